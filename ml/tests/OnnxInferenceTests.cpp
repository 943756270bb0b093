#include "ml/OnnxInference.h"
#include "ml/OnnxRuntime.h"

#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include "StandInModels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using SourceSeparationTwo::InferenceInput;
using SourceSeparationTwo::InferenceOutput;
using SourceSeparationTwo::OnnxInference;
using SourceSeparationTwo::SpectralSourceSeparatorOptions;
using namespace XqStandIn;

constexpr int kModelBins = 1025;
constexpr int kChannels = 2;
// The input holds three frames per channel, the output only one, which is why RandomInput
// multiplies by this and NanOutput does not.
constexpr int kInputFrames = 3;

// The static is built on the first call and shared by the tests that only need a working runtime.
// Tests about loading itself make their own Loader, so that what was loaded here cannot influence
// them.
OnnxRuntime::Loader& RealRuntime()
{
    static OnnxRuntime::Loader loader([] { return RuntimeLibrary(); });
    return loader;
}

// Channel buffers of `bins` bins per frame, and the view over them.
struct Buffers {
    // The pointers are taken once the channel vectors have their final size, so data must not be
    // resized afterwards. They stay right when a Buffers is moved, as push_back does with a
    // temporary, because the floats keep their addresses. The pointers of a copy would still lead
    // into the source.
    Buffers(int count, std::size_t floats, float fill) : data(static_cast<std::size_t>(count), std::vector<float>(floats, fill))
    {
        for (auto& b : data)
            pointers.push_back(b.data());
    }
    // The first field counts the floats of one channel, not its bins: 1025 bins give 1025 * 3 * 2
    // = 6150 for an input and 2050 for an output. There must be at least one channel, since
    // front() is read.
    InferenceInput Input() const { return {data.front().size(), pointers.data(), pointers.size()}; }
    InferenceOutput Output() { return {data.front().size(), pointers.data(), pointers.size()}; }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// The same seed gives the same values, which lets a test rebuild an input instead of keeping it.
Buffers RandomInput(int bins, unsigned seed)
{
    Buffers input(kChannels, static_cast<std::size_t>(bins) * kInputFrames * 2, 0.0f);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (auto& channel : input.data)
        for (float& v : channel)
            v = value(rng);
    return input;
}

// NaN fails both ASSERT_NEAR and AllZero, so each float that Process should write has to be
// written, zeros included.
Buffers NanOutput(int bins)
{
    return Buffers(kChannels, static_cast<std::size_t>(bins) * 2, std::numeric_limits<float>::quiet_NaN());
}

// NaN counts as non-zero here, because NaN != 0.0f is true.
bool AllZero(const Buffers& buffers)
{
    for (const auto& b : buffers.data)
        for (float v : b)
            if (v != 0.0f)
                return false;
    return true;
}

// The same steps run by the runtime's JavaScript binding, which packs and carries state itself.
nlohmann::json RunOracle(const std::string& model, int bins, const std::vector<Buffers>& steps, int timedRuns = 0)
{
    // Steps are nested as step, channel, floats, with each channel in the same order as in the
    // views given to Process.
    nlohmann::json request{{"model", model}, {"bins", bins}, {"timedRuns", timedRuns}, {"steps", nlohmann::json::array()}};
    for (const Buffers& step : steps)
        request["steps"].push_back(step.data);
    // Python only relays: it hands the request to node on standard input, sets NODE_PATH so that
    // the runtime's package is found, and passes on both output streams and the exit code.
    const std::string script = R"(
import os, subprocess, sys
env = dict(os.environ, NODE_PATH=sys.argv[2])
r = subprocess.run(["node", sys.argv[1]], input=sys.stdin.buffer.read(), capture_output=True, env=env)
sys.stdout.buffer.write(r.stdout)
sys.stderr.buffer.write(r.stderr)
sys.exit(r.returncode)
)";
    const auto result = XqTest::RunPython(
        script, {std::string(XqTest::TestDir()) + "/separation_oracle.js", RuntimeFolder() + "/node_modules"},
        request.dump());
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? nlohmann::json::parse(result.out) : nlohmann::json();
}

class OnnxInferenceThreadedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // models.
        ASSERT_EQ(StandInModels::Get().Error(), "") << "python3-onnx is installed by scripts/setup";
    }
};

// Input and output views with as many bins as the model, fewer (the rest of the model's bins stay
// zero; only the bins the view has are written) and more (extra input bins ignored, extra output
// bins zero). Three steps, so the carried state takes part.
TEST_F(OnnxInferenceThreadedTest, StepsMatchTheJavaScriptBindingForEveryViewWidth)
{
    SKIP_WITHOUT_RUNTIME();
    for (const int bins : {kModelBins, 600, 1100}) {
        SCOPED_TRACE("bins per frame " + std::to_string(bins));
        // A new instance for each width starts with fresh state; the three steps below then share
        // it. The 0 leaves the warm-up run on.
        OnnxInference inference(StandInOptions(), 0, RealRuntime());
        ASSERT_TRUE(inference.IsUsable()) << inference.FailureReason();
        std::vector<Buffers> steps;
        for (unsigned s = 0; s < 3; ++s)
            steps.push_back(RandomInput(bins, 11 + s));
        const nlohmann::json oracle = RunOracle(StandInModels::Get().ModelPath("vocal"), bins, steps);
        ASSERT_EQ(oracle["outputs"].size(), steps.size());
        for (std::size_t s = 0; s < steps.size(); ++s) {
            Buffers output = NanOutput(bins);
            inference.Process(steps[s].Input(), output.Output());
            // The oracle's output covers the model's 1025 bins whatever the view width, channel
            // after channel. Channel 1, bin 0, part 1 is thus at (1 * 1025 + 0) * 2 + 1 = 2051,
            // while in its own output buffer it is at 1.
            const std::vector<float> expected = oracle["outputs"][s].get<std::vector<float>>();
            for (int c = 0; c < kChannels; ++c) {
                for (int bin = 0; bin < bins; ++bin) {
                    for (int part = 0; part < 2; ++part) {
                        const float got = output.data[c][static_cast<std::size_t>(bin * 2 + part)];
                        // With 1100 bins, bins 1025 to 1099 have no counterpart in the oracle's
                        // output and must be zero.
                        const float want =
                            bin < kModelBins ? expected[static_cast<std::size_t>((c * kModelBins + bin) * 2 + part)] : 0.0f;
                        ASSERT_NEAR(got, want, 1e-6f) << "step " << s << " channel " << c << " bin " << bin << " part " << part;
                    }
                }
            }
        }
    }
}

TEST_F(OnnxInferenceThreadedTest, StateAdvancesEachStepAndClearingItRepeatsTheFirstStep)
{
    SKIP_WITHOUT_RUNTIME();
    const Buffers input = RandomInput(kModelBins, 5);
    std::vector<float> firstAfterConstruction;
    // The two rounds differ only in the warm-up run, so their first steps can be compared with
    // each other.
    for (const std::int32_t skipWarmUp : {0, 1}) {
        OnnxInference inference(StandInOptions(), skipWarmUp, RealRuntime());
        ASSERT_TRUE(inference.IsUsable()) << inference.FailureReason();
        // Fatal, because the next lines index both states.
        ASSERT_EQ(inference.RecurrentStates().size(), 2u);
        EXPECT_EQ(inference.RecurrentStates()[0].size(), 7168u);
        EXPECT_EQ(inference.RecurrentStates()[1].size(), 2u);

        Buffers first = NanOutput(kModelBins);
        Buffers second = NanOutput(kModelBins);
        Buffers afterReset = NanOutput(kModelBins);
        inference.Process(input.Input(), first.Output());
        inference.Process(input.Input(), second.Output());
        // Both steps get the same input, so only the carried state can make them differ.
        EXPECT_NE(first.data, second.data) << "the state did not change the second step";
        // The spans refer to the instance's own state, so writing zeros through them puts it back
        // to its starting values without building a new instance.
        for (const std::span<float> state : inference.RecurrentStates())
            std::fill(state.begin(), state.end(), 0.0f);
        inference.Process(input.Input(), afterReset.Output());
        EXPECT_EQ(first.data, afterReset.data);
        // The warm-up run leaves no state behind.
        if (firstAfterConstruction.empty())
            firstAfterConstruction = first.data[0];
        else
            EXPECT_EQ(first.data[0], firstAfterConstruction);
    }
}

// The runtime's own session run allocates (its execution frame), which no caller can prevent; the
// paths around it allocate nothing: a refused view and an unusable instance.
TEST_F(OnnxInferenceThreadedTest, ProcessAllocatesNothingWhereItDoesNotRunTheModel)
{
    SKIP_WITHOUT_RUNTIME();
    OnnxInference usable(StandInOptions(), 1, RealRuntime());
    ASSERT_TRUE(usable.IsUsable()) << usable.FailureReason();
    // An empty location makes loading fail, which gives the unusable instance.
    OnnxRuntime::Loader nowhere([] { return std::string(); });
    // Building the unusable instance logs a line; capturing it keeps it out of the test output.
    testing::internal::CaptureStderr();
    OnnxInference unusable(StandInOptions(), 1, nowhere);
    testing::internal::GetCapturedStderr();
    const Buffers input = RandomInput(kModelBins, 3);
    Buffers output = NanOutput(kModelBins);
    const InferenceInput oneChannel{input.data[0].size(), input.pointers.data(), 1};
    // Created after the buffers and both instances, so that their allocations stay out of the
    // count.
    XqTest::AllocationCounter counter;
    usable.Process(oneChannel, output.Output());
    unusable.Process(input.Input(), output.Output());
    EXPECT_EQ(counter.Count(), 0u);
}

TEST_F(OnnxInferenceThreadedTest, ViewsWithTooFewBuffersGiveZerosWithoutRunning)
{
    SKIP_WITHOUT_RUNTIME();
    OnnxInference inference(StandInOptions(), 1, RealRuntime());
    ASSERT_TRUE(inference.IsUsable()) << inference.FailureReason();
    const Buffers input = RandomInput(kModelBins, 4);
    Buffers output = NanOutput(kModelBins);
    // The buffers are complete, but the view announces one channel where the model has two.
    const InferenceInput oneChannel{input.data[0].size(), input.pointers.data(), 1};
    inference.Process(oneChannel, output.Output());
    EXPECT_TRUE(AllZero(output));
    // Now the output is one channel short. The buffer that is there must still be filled with
    // zeros.
    Buffers oneOutput(1, kModelBins * 2, std::numeric_limits<float>::quiet_NaN());
    inference.Process(input.Input(), oneOutput.Output());
    EXPECT_TRUE(AllZero(oneOutput));
    // Nothing ran, so the state is still the initial one.
    for (const std::span<float> state : inference.RecurrentStates())
        EXPECT_TRUE(std::all_of(state.begin(), state.end(), [](float v) { return v == 0.0f; }));
}

struct UnusableCase {
    const char* name;
    // A callable rather than a string, because that is what a Loader takes.
    std::function<std::string()> library; // the runtime's location
    SpectralSourceSeparatorOptions options;
    const char* logged;                   // part of the one log line
};

// Each failure leaves an instance that says it is unusable, logs once and writes only zeros.
TEST_F(OnnxInferenceThreadedTest, FailuresGiveAnUnusableInstanceAndOneLogLine)
{
    // The inner lambda keeps its own copy of the path, so the callable remains valid after fixed
    // returns.
    const auto fixed = [](std::string path) { return [path] { return path; }; };
    const auto configured = [](const char* name) { return [name] { return std::string(XqTest::ConfiguredPath(name)); }; };
    SpectralSourceSeparatorOptions badLayout = StandInOptions();
    badLayout.inputLayout = {2, 0, 3, 4, 0};
    // The cases down to the old interface level fail while the library is loaded. The others load
    // the real runtime and fail on the model or its options.
    const std::vector<UnusableCase> cases{
        {"no location", fixed(""), StandInOptions(), "location is unknown"},
        {"relative location", fixed("lib/libonnxruntime.so"), StandInOptions(), "not an absolute path"},
        {"missing library", fixed("/nonexistent/libonnxruntime.so"), StandInOptions(), "no ONNX runtime library at"},
        {"a folder", fixed("/tmp"), StandInOptions(), "no ONNX runtime library at"},
        {"no entry", configured("XQ_ORT_STANDIN_NOENTRY"), StandInOptions(), "has no entry OrtGetApiBase"},
        {"old interface level", configured("XQ_ORT_STANDIN_OLDLEVEL"), StandInOptions(),
         "1.14.1 at \"" /* then the path */},
        {"model not in the archive", RuntimeLibrary, StandInOptions("absent"), "\"models/standin_absent.onnx\" is not among the resources"},
        {"the real model, which this build has no copy of", RuntimeLibrary, SpectralSourceSeparatorOptions(),
         "is not among the resources"},
        {"renamed tensors", RuntimeLibrary, StandInOptions("renamed"), "input 0 \"spectrogram_in\" is not the expected tensor"},
        {"state inputs swapped", RuntimeLibrary, StandInOptions("swapped"), "input 1 \"input_states_normalize\" is not"},
        {"one state pair too few", RuntimeLibrary, StandInOptions("fewer"), "the model has 2 inputs and 2 outputs, the options 3"},
        {"layout without a part dimension", RuntimeLibrary, badLayout, "input layout lacks"},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Skipped case by case, not for the whole test: the library cases also run on a machine
        // without the runtime.
        if (c.library() == RuntimeLibrary() && !RuntimeInstalled())
            continue; // the model cases need the real runtime
        // A new loader for each case, since one that has loaded a table keeps it and would hide a
        // later failure.
        OnnxRuntime::Loader loader(c.library);
        testing::internal::CaptureStderr();
        // Declared outside the macro, whose statement has a scope of its own, so that the instance
        // can be used below.
        std::unique_ptr<OnnxInference> inference;
        ASSERT_NO_THROW(inference = std::make_unique<OnnxInference>(c.options, 0, loader));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(inference->IsUsable());
        EXPECT_NE(inference->FailureReason().find(c.logged), std::string::npos) << inference->FailureReason();
        // One newline means one line, and the check below requires that line to contain the whole
        // failure reason.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(inference->FailureReason()), std::string::npos) << log;

        const Buffers input = RandomInput(kModelBins, 1);
        Buffers output = NanOutput(kModelBins);
        inference->Process(input.Input(), output.Output());
        EXPECT_TRUE(AllZero(output));
    }
}

TEST_F(OnnxInferenceThreadedTest, OnlyTheOnnxBackendCreatesAnInference)
{
    SpectralSourceSeparatorOptions other;
    // Only the backend is changed from the default options, so the null results come from it and
    // not from the missing model.
    other.backend = 2;
    EXPECT_EQ(SourceSeparationTwo::CreateInference(other), nullptr);
    other.backend = 0;
    EXPECT_EQ(SourceSeparationTwo::CreateInference(other), nullptr);
    // The default options name the real model, which is not shipped: an instance that is not
    // usable, never an exception.
    testing::internal::CaptureStderr();
    const auto inference = SourceSeparationTwo::CreateInference(SpectralSourceSeparatorOptions());
    testing::internal::GetCapturedStderr();
    ASSERT_NE(inference, nullptr);
    EXPECT_FALSE(inference->IsUsable());
}

// The processing thread and the reference analysis each run their own instance; both may be built
// at once through the one process-wide loader. Each thread's steps must equal the same steps run
// alone. (Not a ThreadSanitizer suite: the runtime's own worker threads hand memory over by means
// that the sanitizer cannot see in an uninstrumented library, so it reports races inside it.)
TEST_F(OnnxInferenceThreadedTest, InstancesBuiltAndRunAtOnceOnTwoThreadsMatchRunsAlone)
{
    SKIP_WITHOUT_RUNTIME();
    OnnxRuntime::Loader loader([] { return RuntimeLibrary(); });
    // The instance is built inside the lambda, so on two threads construction can overlap as well
    // as the runs. An unusable instance returns an empty list, which the size checks below turn
    // into a failure.
    const auto runSteps = [&loader](unsigned seed) {
        OnnxInference inference(StandInOptions(), 0, loader);
        std::vector<std::vector<float>> outputs;
        if (!inference.IsUsable())
            return outputs;
        for (unsigned s = 0; s < 4; ++s) {
            // The threads use seeds 100 to 103 and 200 to 203, so no input is common to both.
            const Buffers input = RandomInput(kModelBins, seed + s);
            Buffers output = NanOutput(kModelBins);
            inference.Process(input.Input(), output.Output());
            outputs.push_back(output.data[0]);
            outputs.push_back(output.data[1]);
        }
        return outputs;
    };
    // Each thread assigns only its own element, and both are read after the joins, so no lock is
    // needed.
    std::vector<std::vector<float>> together[2];
    std::thread a([&] { together[0] = runSteps(100); });
    std::thread b([&] { together[1] = runSteps(200); });
    a.join();
    b.join();
    // Four steps with two channels each give 8 entries.
    ASSERT_EQ(together[0].size(), 8u);
    ASSERT_EQ(together[1].size(), 8u);
    EXPECT_EQ(together[0], runSteps(100));
    EXPECT_EQ(together[1], runSteps(200));
    // Guards against a pass in which both threads return the same output whatever their input.
    EXPECT_NE(together[0], together[1]);
}

// Loading runs none of the runtime's threads, so the loader's own locking is checked here.
TEST(OnnxRuntimeLoaderThreadedTest, ConcurrentFirstLoadsShareOneTable)
{
    SKIP_WITHOUT_RUNTIME();
    // A loader of its own, so that the first load happens in the threads below and not in an
    // earlier test.
    OnnxRuntime::Loader loader([] { return RuntimeLibrary(); });
    // Sized in advance, so each thread writes its own slot and the vector does not reallocate
    // under them.
    std::vector<const OnnxRuntime::Api*> seen(6, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&loader, &seen, i] { seen[i] = loader.Load().api; });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (const OnnxRuntime::Api* api : seen)
        EXPECT_EQ(api, seen[0]);
    EXPECT_FALSE(seen[0]->Version().empty());
}

TEST(OnnxRuntimeLoaderTest, KeepsTheTableOnceLoadedAndRetriesAfterAFailure)
{
    SKIP_WITHOUT_RUNTIME();
    std::string location = "/nonexistent/libonnxruntime.so";
    // Captures location by reference, so each change below is what the loader sees if it asks
    // again.
    OnnxRuntime::Loader loader([&location] { return location; });
    // The failure must not be remembered: the next Load, with a valid location, has to succeed.
    EXPECT_EQ(loader.Load().api, nullptr);
    location = RuntimeLibrary();
    const OnnxRuntime::Loader::Result loaded = loader.Load();
    ASSERT_NE(loaded.api, nullptr) << loaded.error;
    EXPECT_FALSE(loaded.api->Version().empty());
    location = "/nonexistent/libonnxruntime.so";
    // The location is bad again, yet the same table comes back, so pointers handed out earlier
    // stay in use.
    EXPECT_EQ(loader.Load().api, loaded.api);
}

} // namespace
