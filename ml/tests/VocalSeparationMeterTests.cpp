#include "ml/BackgroundVocalSeparator.h"

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/meters/VocalBalanceDetector.h"
#include "dsp/meters/VocalsLUFSDetector.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/TestElementHost.h"

#include "dsp/meters/tests/ResultCollector.h"

#include "PassThroughInference.h"
#include "StandInModels.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using SourceSeparationTwo::BackgroundVocalSeparator;
using SourceSeparationTwo::MakeVocalSeparatorFactory;

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kHop = 1024;
constexpr std::uint32_t kMaxBlock = 1024;
constexpr std::uint32_t kBlock = 2500; // longer than the largest block the host announces

// A voice on the mid channel and an accompaniment on the side: left = v + a, right = v - a. The
// stand-in model passes the mid through as the voice, so the stems are (v, v) and (a, -a).
float Voice(std::uint64_t n)
{
    return 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(n) / kRate));
}
float Accompaniment(std::uint64_t n)
{
    return 0.05f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1500.0 * static_cast<double>(n) / kRate));
}

struct Mix {
    std::vector<float> left, right;
    explicit Mix(std::uint64_t start, std::uint32_t frames) : left(frames), right(frames)
    {
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] = Voice(start + i) + Accompaniment(start + i);
            right[i] = Voice(start + i) - Accompaniment(start + i);
        }
    }
};

// libebur128's short-term loudness of a two-channel stem of `frames` frames, given per sample.
template <typename Stem> double ShortTerm(std::uint64_t frames, Stem&& stem)
{
    ebur128_state* st = ebur128_init(2, static_cast<unsigned long>(kRate), EBUR128_MODE_S);
    std::vector<float> interleaved;
    interleaved.reserve(2 * frames);
    for (std::uint64_t n = 0; n < frames; ++n) {
        const auto [l, r] = stem(n);
        interleaved.push_back(l);
        interleaved.push_back(r);
    }
    ebur128_add_frames_float(st, interleaved.data(), frames);
    double value = 0.0;
    ebur128_loudness_shortterm(st, &value);
    ebur128_destroy(&st);
    return value;
}

class VocalSeparationMeterThreadedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(XqStandIn::StandInModels::Get().Error(), "") << "python3-onnx is installed by scripts/setup";
        SKIP_WITHOUT_RUNTIME();
        OnnxRuntime::SetLibraryPath(XqStandIn::RuntimeLibrary());
    }

    // A detector as the reference analysis builds it: no host, so the separation runs in Process.
    void Build(const char* model)
    {
        auto separator = MakeVocalSeparatorFactory(XqStandIn::StandInOptions(model))(kRate, kMaxBlock, nullptr);
        ASSERT_NE(separator, nullptr);
        EXPECT_NE(dynamic_cast<SourceSeparationTwo::InlineVocalSeparator*>(separator.get()), nullptr);
        detector = std::make_unique<VocalBalanceDetector::VocalBalanceDetector>(kRate, kMaxBlock, nullptr,
                                                                                 std::move(separator));
    }

    // Feeds `blocks` blocks of the mix; returns the number of frames fed.
    std::uint64_t Feed(int blocks)
    {
        std::uint64_t position = 0;
        for (int b = 0; b < blocks; ++b, position += kBlock) {
            Mix mix(position, kBlock);
            float* channels[2] = {mix.left.data(), mix.right.data()};
            detector->ProcessInPlace(kBlock, channels, 2);
        }
        return position;
    }

    std::unique_ptr<VocalBalanceDetector::VocalBalanceDetector> detector;
};

} // namespace

// The stems reach the detector three hops behind the mix (the separator's latency less the hop it
// is handed out in), so the oracle measures the stems delayed by that much over every finished hop.
TEST_F(VocalSeparationMeterThreadedTest, BalanceIsTheLibebur128DifferenceOfTheSeparatedStems)
{
    Build("mid");
    const std::uint64_t frames = Feed(static_cast<int>(4 * kRate / kBlock));
    const auto* balance = std::get_if<float>(&detector->GetOutcome());
    ASSERT_NE(balance, nullptr);
    const std::uint64_t hops = frames / kHop;
    const std::uint64_t delay = 3 * kHop;
    const auto delayed = [delay](float (*signal)(std::uint64_t), std::uint64_t n) {
        return n < delay ? 0.0f : signal(n - delay);
    };
    const double voice = ShortTerm(hops * kHop, [&](std::uint64_t n) {
        const float v = delayed(&Voice, n);
        return std::pair{v, v};
    });
    const double rest = ShortTerm(hops * kHop, [&](std::uint64_t n) {
        const float a = delayed(&Accompaniment, n);
        return std::pair{a, -a};
    });
    EXPECT_NEAR(*balance, voice - rest, 0.05);
}

TEST_F(VocalSeparationMeterThreadedTest, ASilentVoiceIsNoMeasurement)
{
    Build("silent");
    Feed(40);
    EXPECT_TRUE(std::holds_alternative<VocalBalanceDetector::MeasurementRejected>(detector->GetOutcome()));
}

// The meter module as the plug-in builds it, through the installed factory (with a host, so the
// separation runs on its worker): blocks longer than
// the host's maximum, no allocation on the processing thread, its block untouched, and a valid
// balance once the worker has delivered.
TEST_F(VocalSeparationMeterThreadedTest, InstalledFactoryMakesTheMeterMeasure)
{
    // The separator the meter is given, so that the test can let its worker catch up between
    // blocks: a loaded machine may slow the worker past the hops' due time, which drops them.
    BackgroundVocalSeparator* worker = nullptr;
    DSP::SetVocalSeparatorFactory(
        [&worker, make = MakeVocalSeparatorFactory(XqStandIn::StandInOptions("mid"))](
            float rate, std::uint32_t maxBlock, DSP::ElementHost* elementHost) {
            auto separator = make(rate, maxBlock, elementHost);
            worker = dynamic_cast<BackgroundVocalSeparator*>(separator.get());
            return separator;
        });
    XqTest::TestElementHost host;
    host.maxBlockSize = kMaxBlock;
    PlumblineDSP::VocalsLUFSDetector meter(&host, kRate, DSP::kConfigStereo);
    DSP::SetVocalSeparatorFactory({});
    ASSERT_NE(worker, nullptr) << "the meter does not separate on a worker";
    meter.SetParamValueByID(DSP::UIThread, "ProcessingEnabled", DSP::ParamValue(true));
    meter.SyncParamChanges();
    MeterTest::ResultCollector collector(*meter.GetResultDelegate());

    std::size_t allocations = 0;
    bool unchanged = true;
    const int blocks = static_cast<int>(5 * kRate / kBlock);
    for (int b = 0; b < blocks; ++b) {
        Mix mix(static_cast<std::uint64_t>(b) * kBlock, kBlock);
        const Mix original(static_cast<std::uint64_t>(b) * kBlock, kBlock);
        float* channels[2] = {mix.left.data(), mix.right.data()};
        {
            XqTest::AllocationCounter counter;
            meter.ProcessInPlace(kBlock, channels);
            allocations += counter.Count();
        }
        unchanged = unchanged && mix.left == original.left && mix.right == original.right;
        meter.ServiceCommandQueues();
        // The worker keeps up, as it does in a host on a machine with time to spare.
        worker->WaitUntilIdle();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(host.heapFallbacks, 0);
    // Steady tones: the voice is 12 dB above the accompaniment, less the K-weighting's lift of
    // 1500 Hz over 440 Hz.
    const double expected = ShortTerm(3 * static_cast<std::uint64_t>(kRate), [](std::uint64_t n) {
                                return std::pair{Voice(n), Voice(n)};
                            }) -
                            ShortTerm(3 * static_cast<std::uint64_t>(kRate), [](std::uint64_t n) {
                                return std::pair{Accompaniment(n), -Accompaniment(n)};
                            });
    EXPECT_NEAR(meter.GetLastBalance(), expected, 0.1);
    ASSERT_FALSE(collector.results.empty());
    EXPECT_TRUE(collector.results.back().valid);
    EXPECT_EQ(collector.results.back().value, meter.GetLastBalance());
}

// No runtime, or no model: no separator, so the meter never reports a value, and the block
// passes untouched.
TEST(VocalSeparationAbsentTest, NoRuntimeOrModelLeavesTheMeterInvalid)
{
    OnnxRuntime::Loader nowhere([] { return std::string("/nonexistent/libonnxruntime.so"); });
    struct Case {
        const char* name;
        DSP::VocalSeparatorFactory factory;
    };
    const Case cases[] = {
        {"no runtime", MakeVocalSeparatorFactory(XqStandIn::StandInOptions("mid"), nowhere)},
        {"the real model, absent from this build", MakeVocalSeparatorFactory(SourceSeparationTwo::DefaultSeparatorOptions())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.factory(kRate, kMaxBlock, nullptr), nullptr);
        XqTest::TestElementHost host;
        PlumblineDSP::VocalsLUFSDetector meter(&host, kRate, DSP::kConfigStereo, "Vocals LUFS Detector", c.factory);
        testing::internal::GetCapturedStderr();
        meter.SetParamValueByID(DSP::UIThread, "ProcessingEnabled", DSP::ParamValue(true));
        meter.SyncParamChanges();
        MeterTest::ResultCollector collector(*meter.GetResultDelegate());
        for (int b = 0; b < 20; ++b) {
            Mix mix(static_cast<std::uint64_t>(b) * kBlock, kBlock);
            const Mix original(static_cast<std::uint64_t>(b) * kBlock, kBlock);
            float* channels[2] = {mix.left.data(), mix.right.data()};
            meter.ProcessInPlace(kBlock, channels);
            EXPECT_EQ(mix.left, original.left);
            EXPECT_EQ(mix.right, original.right);
            meter.ServiceCommandQueues();
        }
        ASSERT_EQ(collector.results.size(), 20u);
        for (const MeterTest::Published& p : collector.results)
            EXPECT_FALSE(p.valid);
    }
}

// The hand-over between the processing thread and the worker, with a model of our own so the
// runtime's threads stay out of the picture: blocks given without waiting, a reset in the middle,
// every hop after the reset delivered, none from before it.
TEST(BackgroundVocalSeparatorThreadedTest, HopsAfterAResetAreAllDeliveredAndNoneFromBefore)
{
    SourceSeparationTwo::SeparatorConfig config;
    config.midSide = true;
    std::vector<std::unique_ptr<SourceSeparationTwo::SpectralSourceSeparatorInference>> instances;
    instances.push_back(std::make_unique<XqStandIn::FirstChannelThrough>());
    BackgroundVocalSeparator separator(
        std::make_unique<SourceSeparationTwo::SpectralSourceSeparator>(kRate, 2, config, std::move(instances)), 1024);

    struct Sink final : DSP::VocalSeparator::Sink {
        void OnFirstOutput(const DSP::MultichannelBufferView<const float>& v) override
        {
            firstSamples.push_back(v.ChannelPointers()[0][v.frames - 1]);
        }
        void OnSecondOutput(const DSP::MultichannelBufferView<const float>& r) override
        {
            secondSamples.push_back(r.ChannelPointers()[1][r.frames - 1]);
        }
        std::vector<float> firstSamples, secondSamples;
    } sink;
    // Constant channels: after the first hops the stems are the mid (0.2) and the side (0.1, -0.1).
    std::vector<float> left(700, 0.3f), right(700, 0.1f);
    const float* channels[2] = {left.data(), right.data()};
    const DSP::MultichannelBufferView<const float> block(2, 700, channels);
    // The last of these blocks completes a hop that is still undelivered at the reset.
    for (int b = 0; b < 11; ++b)
        separator.Process(block, sink);
    separator.WaitUntilIdle();
    separator.Reset();
    sink.firstSamples.clear();
    sink.secondSamples.clear();
    for (int b = 0; b < 20; ++b) {
        separator.Process(block, sink);
        std::this_thread::yield();
    }
    separator.WaitUntilIdle();
    separator.Process(DSP::MultichannelBufferView<const float>(2, 0, channels), sink);

    ASSERT_EQ(separator.DroppedFrames(), 0u);
    ASSERT_EQ(sink.firstSamples.size(), 20u * 700u / kHop - separator.DelayHops());
    ASSERT_EQ(sink.secondSamples.size(), sink.firstSamples.size());
    // Three hops of zero history after the reset: nothing from before it leaks out.
    for (int h = 0; h < 3; ++h)
        EXPECT_NEAR(sink.firstSamples[static_cast<std::size_t>(h)], 0.0f, 1e-6f) << h;
    EXPECT_NEAR(sink.firstSamples.back(), 0.2f, 1e-5f);
    EXPECT_NEAR(sink.secondSamples.back(), -0.1f, 1e-5f);
}

namespace {

// Hands the mid through as the voice, as FirstChannelThrough does; on its run number `stallAt` it
// waits until the test lets it go on.
class StallingThrough final : public SourceSeparationTwo::SpectralSourceSeparatorInference {
public:
    struct Gate {
        int stallAt = -1;
        std::atomic<bool> stalled{false};
        std::atomic<bool> open{false};
    };
    explicit StallingThrough(Gate& gate) : m_gate(gate) {}
    void Process(const SourceSeparationTwo::InferenceInput& input,
                 const SourceSeparationTwo::InferenceOutput& output) noexcept override
    {
        if (m_runs++ == m_gate.stallAt) {
            m_gate.stalled.store(true);
            while (!m_gate.open.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_through.Process(input, output);
    }
    std::span<const std::span<float>> RecurrentStates() noexcept override { return m_through.RecurrentStates(); }
    bool IsUsable() const noexcept override { return true; }
    std::uint64_t FailedRuns() const noexcept override { return 0; }

private:
    Gate& m_gate;
    int m_runs = 0;
    XqStandIn::FirstChannelThrough m_through;
};

std::unique_ptr<SourceSeparationTwo::SpectralSourceSeparator> StallingSeparator(StallingThrough::Gate& gate)
{
    SourceSeparationTwo::SeparatorConfig config;
    config.midSide = true;
    std::vector<std::unique_ptr<SourceSeparationTwo::SpectralSourceSeparatorInference>> instances;
    instances.push_back(std::make_unique<StallingThrough>(gate));
    return std::make_unique<SourceSeparationTwo::SpectralSourceSeparator>(kRate, 2, config, std::move(instances));
}

// Every hop in full, in the order the sink received them, and how many had come by the end of
// each call.
struct HopRecorder final : DSP::VocalSeparator::Sink {
    void OnFirstOutput(const DSP::MultichannelBufferView<const float>& v) override { Keep(v, first); }
    void OnSecondOutput(const DSP::MultichannelBufferView<const float>& r) override { Keep(r, second); }
    static void Keep(const DSP::MultichannelBufferView<const float>& view, std::vector<std::vector<float>>& into)
    {
        std::vector<float> hop(view.ChannelPointers()[0], view.ChannelPointers()[0] + view.frames);
        hop.insert(hop.end(), view.ChannelPointers()[1], view.ChannelPointers()[1] + view.frames);
        into.push_back(std::move(hop));
    }
    std::vector<std::vector<float>> first, second;
};

} // namespace

// A worker that stalls for a while (less than the delay) and otherwise keeps up: every hop reaches
// the sink exactly DelayHops hops after the call in which the separator, run in the caller's
// thread, hands it out, none is lost, and each is the hop that separator hands out.
TEST(BackgroundVocalSeparatorThreadedTest, HopsComeOutAtAFixedDelayThroughAStallingWorker)
{
    constexpr std::uint32_t kFrames = 512;
    StallingThrough::Gate gate, never;
    gate.stallAt = 6;
    BackgroundVocalSeparator separator(StallingSeparator(gate), 2048);
    SourceSeparationTwo::InlineVocalSeparator reference(StallingSeparator(never), 2048);
    const std::uint32_t delay = separator.DelayHops();
    EXPECT_EQ(delay, 3u);

    HopRecorder background, inline_;
    std::vector<float> left(kFrames), right(kFrames);
    const float* channels[2] = {left.data(), right.data()};
    std::uint64_t fed = 0;
    std::uint32_t seed = 1;
    std::vector<std::string> late;
    const auto play = [&] {
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            left[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            right[i] = 0.5f * left[i] + 0.1f * static_cast<float>(i % 7);
        }
        const DSP::MultichannelBufferView<const float> block(2, kFrames, channels);
        separator.Process(block, background);
        reference.Process(block, inline_);
        fed += kFrames;
        const std::uint64_t due = fed / kHop > delay ? fed / kHop - delay : 0;
        if (background.first.size() != due || background.second.size() != due)
            late.push_back("after " + std::to_string(fed) + " frames: " + std::to_string(background.first.size()) +
                           " hops, " + std::to_string(due) + " due");
    };
    bool stallSeen = false;
    for (int b = 0; b < 60; ++b) {
        play();
        if (!stallSeen) {
            // The worker keeps up (it is given the time it needs) until it stalls.
            while (!separator.IsIdle() && !gate.stalled.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stallSeen = gate.stalled.load();
            // It stays stalled while the next (delay - 1) hops arrive, then catches up.
            for (std::uint32_t k = 0; stallSeen && k < (delay - 1) * kHop / kFrames; ++k)
                play();
            gate.open.store(stallSeen);
        }
        separator.WaitUntilIdle();
    }
    EXPECT_TRUE(stallSeen);
    EXPECT_TRUE(late.empty()) << ::testing::PrintToString(late);
    EXPECT_EQ(separator.DroppedFrames(), 0u);
    EXPECT_EQ(separator.DroppedHops(), 0u);
    ASSERT_EQ(inline_.first.size(), fed / kHop);
    ASSERT_EQ(background.first.size(), fed / kHop - delay);
    for (std::size_t h = 0; h < background.first.size(); ++h) {
        EXPECT_EQ(background.first[h], inline_.first[h]) << "voice of hop " << h;
        EXPECT_EQ(background.second[h], inline_.second[h]) << "rest of hop " << h;
    }
}

TEST(VocalSeparationAbsentTest, InstallingSetsTheProcessWideFactory)
{
    DSP::SetVocalSeparatorFactory({});
    SourceSeparationTwo::InstallVocalSeparatorFactory();
    EXPECT_TRUE(static_cast<bool>(DSP::GetVocalSeparatorFactory()));
    DSP::SetVocalSeparatorFactory({});
}
