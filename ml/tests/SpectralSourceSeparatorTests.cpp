/*
 * Tests the separator with an inference object that copies its first input channel to one stem and
 * counts its runs, so that stems and state are predictable. Audio goes through Process in place
 * while the stems come out hop by hop through two callbacks, which Collected joins into streams. A
 * Python script writes the input and the expected streams to a temporary folder as raw floats;
 * ReadFloats loads them and ExpectClose compares.
 */
#include "ml/SpectralSourceSeparator.h"

#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include "PassThroughInference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using SourceSeparationTwo::InferenceInput;
using SourceSeparationTwo::InferenceOutput;
using SourceSeparationTwo::SeparatorCallbacks;
using SourceSeparationTwo::SeparatorConfig;
using SourceSeparationTwo::SpectralSourceSeparator;
using SourceSeparationTwo::SpectralSourceSeparatorInference;

using XqStandIn::FirstChannelThrough;

std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> Instances(int count)
{
    std::vector<std::unique_ptr<SpectralSourceSeparatorInference>> instances;
    for (int i = 0; i < count; ++i)
        instances.push_back(std::make_unique<FirstChannelThrough>());
    return instances;
}

// Takes the file as raw floats in the machine's byte order and drops a trailing partial one. A
// file that cannot be opened gives an empty vector.
std::vector<float> ReadFloats(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), values.size() * sizeof(float), reinterpret_cast<char*>(values.data()));
    return values;
}

// Appends every hop that a callback receives to a planar two-channel stream.
struct Collected {
    Collected()
    {
        // 262144 samples per channel exceed the one second at 96000 Hz that the longest case
        // delivers.
        for (auto& c : channels)
            c.reserve(1 << 18); // no allocation while collecting
    }
    std::vector<float> channels[2];
    int calls = 0;
    // The callback keeps a pointer to this object, which must therefore stay where it is while the
    // callback is in use. Two channels are read from each view.
    std::function<void(const DSP::MultichannelBufferView<float>&)> Into()
    {
        return [this](const DSP::MultichannelBufferView<float>& view) {
            ++calls;
            for (int c = 0; c < 2; ++c)
                channels[c].insert(channels[c].end(), view.ChannelPointers()[c],
                                   view.ChannelPointers()[c] + view.frames);
        };
    }
};

void ExpectClose(const std::vector<float>& got, const float* want, std::size_t count, const std::string& what)
{
    ASSERT_GE(got.size(), count) << what;
    // Tracks the largest difference, so a bad stream gives one message with its worst sample
    // instead of thousands. `count` must be at least 1, because sample 0 is read in any case.
    std::size_t worst = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(got[i] - want[i]) > std::abs(got[worst] - want[worst]))
            worst = i;
    }
    EXPECT_NEAR(got[worst], want[worst], 2e-5f) << what << " at sample " << worst;
}

} // namespace

// Host frame sizes and latency at the common host rates, and the pool scratch of the vocal configuration.
TEST(SpectralSourceSeparatorTest, HostFrameSizesAndLatencyFollowTheHostRate)
{
    struct Case {
        float rate;
        int fft, hop, length, latency;
    };
    // In each row the transform is two hops and the latency four: 4 * 941 = 3764. The length is
    // two values for each bin, with the model's 1025 bins as the minimum: 1882 / 2 + 1 = 942 bins
    // still give 2050, while 4096 / 2 + 1 = 2049 bins give 4098.
    for (const Case& c : {Case{44100, 1882, 941, 2050, 3764}, Case{48000, 2048, 1024, 2050, 4096},
                          Case{88200, 3762, 1881, 3764, 7524}, Case{96000, 4096, 2048, 4098, 8192}}) {
        SCOPED_TRACE(c.rate);
        const auto sizes = SourceSeparationTwo::ComputeHostFrameSizes(c.rate, 48000.0f, 2048, 1024);
        EXPECT_EQ(sizes.hostFftSize, c.fft);
        EXPECT_EQ(sizes.hostHop, c.hop);
        EXPECT_EQ(sizes.spectrumLength, c.length);
        EXPECT_EQ(SourceSeparationTwo::SeparatorLatency(c.rate, 48000.0f, 2048, 1024, 3, 2), c.latency);
    }
    SeparatorConfig config;
    config.midSide = true;
    const SpectralSourceSeparator separator(48000.0f, 2, config, Instances(1));
    EXPECT_EQ(separator.GetMemoryRequirement(), 82080u);
    EXPECT_EQ(separator.GetLatency(), 4096);
}

// Block output and the stems against numpy, at a rate whose FFT is not a power of two, at the
// model's rate and at a rate with bins above the model's range; blocks of odd lengths and longer
// than the largest block the separator was told of. No allocation while processing.
TEST(SpectralSourceSeparatorTest, OutputIsTheDelayedInputAndStemsFollowTheRouting)
{
    struct Case {
        float rate;
        bool midSide;
        std::int32_t channelMode;
        const char* routing;
    };
    const std::vector<Case> cases{
        {44100, true, 1, "mid"}, {48000, true, 1, "mid"}, {96000, true, 1, "mid"},
        {48000, false, 0, "each"}, // one instance per channel, left and right
        {48000, true, 7, "none"},  // a channel mode without instances
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + c.routing);
        SeparatorConfig config;
        config.maxBlockSize = 4096;
        config.midSide = c.midSide;
        config.options.channelMode = c.channelMode;
        const int instances = c.channelMode == 0 ? 2 : c.channelMode == 1 ? 1 : 0;
        SpectralSourceSeparator separator(c.rate, 2, config, Instances(instances));
        const int frames = static_cast<int>(c.rate);
        XqTest::TempFolder folder;
        // The script is told the separator's own latency and hop, so it checks the output against
        // what is reported; the expected figures themselves are fixed in the test above.
        const auto oracle = XqTest::RunPythonFile(
            std::string(XqTest::TestDir()) + "/python/separation_stems.py",
            {folder.Path(), "3", std::to_string(frames), std::to_string(separator.GetLatency()),
             std::to_string(separator.HostHop()), c.routing});
        ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
        std::vector<float> samples = ReadFloats(folder.Join("input"));
        ASSERT_EQ(samples.size(), 2u * static_cast<std::size_t>(frames));
        const std::vector<float> sum = ReadFloats(folder.Join("sum"));

        Collected first, second;
        const SeparatorCallbacks callbacks{first.Into(), second.Into()};
        std::size_t allocations = 0;
        const int blocks[] = {1, 4095, 9000, 512, separator.HostHop() - 1, 3};
        for (int done = 0, b = 0; done < frames; ++b) {
            const int n = std::min(blocks[b % 6], frames - done);
            // Planar layout: the right channel starts `frames` samples in. Processing writes the
            // output over `samples`, which is what gets compared below.
            float* channels[2] = {samples.data() + done, samples.data() + frames + done};
            const DSP::MultichannelBufferView<float> block(2, static_cast<std::uint32_t>(n), channels);
            // Each length runs once uncounted, plus the first again, since early calls may
            // allocate. Counting starts with the second 4095-frame block.
            if (b > 6) {
                XqTest::AllocationCounter counter;
                separator.Process(block, callbacks);
                allocations += counter.Count();
            } else {
                separator.Process(block, callbacks);
            }
            done += n;
        }
        EXPECT_EQ(allocations, 0u);
        ExpectClose(samples, sum.data(), samples.size(), "block output");

        // Rounds down, as an unfinished hop delivers nothing: 44100 / 941 gives 46 hops, so 43286
        // stem samples are compared per channel.
        const std::size_t hops = static_cast<std::size_t>(frames / separator.HostHop());
        if (std::string(c.routing) == "none") {
            EXPECT_EQ(first.calls + second.calls, 0);
            continue;
        }
        EXPECT_EQ(static_cast<std::size_t>(first.calls), hops);
        EXPECT_EQ(static_cast<std::size_t>(second.calls), hops);
        const std::size_t stemFrames = hops * static_cast<std::size_t>(separator.HostHop());
        const std::vector<float> firstWant = ReadFloats(folder.Join("first"));
        const std::vector<float> secondWant = ReadFloats(folder.Join("second"));
        for (int ch = 0; ch < 2; ++ch) {
            const std::size_t at = static_cast<std::size_t>(ch) * static_cast<std::size_t>(frames);
            ExpectClose(first.channels[ch], firstWant.data() + at, stemFrames, "first stem " + std::to_string(ch));
            ExpectClose(second.channels[ch], secondWant.data() + at, stemFrames, "second stem " + std::to_string(ch));
        }
    }
}

// The first hop completes at exactly one hop of input; the model starts from a zero state on the
// first two hops after construction and after Reset, and carries its state afterwards.
TEST(SpectralSourceSeparatorTest, FirstHopsRunFromAZeroStateAfterConstructionAndReset)
{
    SeparatorConfig config;
    config.midSide = true;
    auto instances = Instances(1);
    // Taken before the vector is moved; the object stays at its address, now owned by the
    // separator, and can be read until that is destroyed.
    auto* model = static_cast<FirstChannelThrough*>(instances[0].get());
    SpectralSourceSeparator separator(48000.0f, 2, config, std::move(instances));
    Collected first, second;
    const SeparatorCallbacks callbacks{first.Into(), second.Into()};
    std::vector<float> left(4096, 0.25f), right(4096, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    const auto run = [&](std::uint32_t frames) {
        separator.Process(DSP::MultichannelBufferView<float>(2, frames, channels), callbacks);
    };
    // One frame short of the 1024-frame hop nothing may come out; the next frame completes it.
    run(1023);
    EXPECT_EQ(first.calls + second.calls, 0);
    run(1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    run(3 * 1024);
    separator.Reset();
    // Six hops run in all, four before Reset. The first two see 0, so the 1 added by the first is
    // dropped; the third sees the 1 left by the second, and the fourth sees 2. After Reset both
    // hops see 0 again.
    run(2 * 1024);
    // The model adds one to its state on every run.
    EXPECT_EQ(model->statesSeen, (std::vector<float>{0, 0, 1, 2, 0, 0}));
}
