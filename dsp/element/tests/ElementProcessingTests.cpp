#include "dsp/element/DryDelayLine.h"
#include "dsp/element/ElementImpl.h"
#include "tools/testsupport/TestElementHost.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace ElementProcessingTests {

namespace {

using XqTest::TestElementHost;

const DSP::ChannelConfig kMono = static_cast<DSP::ChannelConfig>(0);
const DSP::ChannelConfig kStereo = static_cast<DSP::ChannelConfig>(1);

struct Call {
    std::uint32_t frames;
    std::uint32_t hostOffset;
    std::ptrdiff_t pointerOffset;
};

// Halves its input, reports a settable latency and activity, and records every sub-block.
class Halver : public DSP::ElementImpl {
public:
    Halver(DSP::ElementHost* host, DSP::ChannelConfig config, std::uint32_t maxLatency = 0)
        : DSP::ElementImpl(host, "Halver", 48000.0f, config, DSP::ElementOptions{}), m_maxLatency(maxLatency)
    {
    }
    bool IsActive(DSP::ElementThreadID) const override { return active.load(); }

    std::vector<Call> calls;
    float* blockStart = nullptr;
    std::uint32_t latency = 0;
    std::atomic<bool> active{true};
    TestElementHost* testHost = nullptr;
    int resets = 0;

protected:
    std::uint32_t GetLatencyInternal(DSP::ElementThreadID) const override { return latency; }
    std::uint32_t GetMaxLatencyInternal() const override { return m_maxLatency; }
    void ResetInternal() override { ++resets; }
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override
    {
        if (testHost)
            calls.push_back({frames, testHost->offset, channels[0] - blockStart});
        for (std::uint32_t c = 0; c < GetNumChannels(); ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                channels[c][i] *= 0.5f;
    }

private:
    std::uint32_t m_maxLatency;
};

TEST(ElementProcessing, LongBlocksAreCutIntoSubBlocksOfTheMaximumSize)
{
    TestElementHost host;
    Halver e(&host, kMono);
    e.testHost = &host;
    std::vector<float> samples(20000, 1.0f);
    float* ch[] = {samples.data()};
    e.blockStart = samples.data();
    e.ProcessInPlace(20000, ch);
    ASSERT_EQ(e.calls.size(), 3u);
    const Call expected[] = {{8192, 0, 0}, {8192, 8192, 8192}, {3616, 16384, 16384}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.calls[i].frames, expected[i].frames);
        EXPECT_EQ(e.calls[i].hostOffset, expected[i].hostOffset);
        EXPECT_EQ(e.calls[i].pointerOffset, expected[i].pointerOffset);
    }
    EXPECT_EQ(host.offset, 20000u);
    EXPECT_EQ(samples.back(), 0.5f);

    e.calls.clear();
    host.offset = 77;
    e.ProcessInPlace(512, ch);
    ASSERT_EQ(e.calls.size(), 1u);
    EXPECT_EQ(host.offset, 0u); // a single sub-block leaves the offset at 0
}

TEST(ElementProcessing, FixedBlockSizeHandsOutWholeChunksDelayedByOneLessThanTheSize)
{
    TestElementHost host;
    Halver e(&host, kMono);
    e.testHost = &host;
    e.SetFixedBlockSize(100);
    e.calls.reserve(64);
    EXPECT_EQ(e.GetFixedBlockLatency(), 99u);
    std::vector<float> input(1000), output;
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = float(i + 1);
    const std::uint32_t blocks[] = {64, 1, 200, 35, 300, 400};
    std::size_t at = 0;
    for (std::uint32_t n : blocks) {
        std::vector<float> x(input.begin() + at, input.begin() + at + n);
        float* ch[] = {x.data()};
        e.blockStart = x.data();
        XqTest::AllocationCounter counter;
        e.ProcessInPlace(n, ch);
        EXPECT_EQ(counter.Count(), 0u);
        output.insert(output.end(), x.begin(), x.end());
        at += n;
    }
    for (const Call& c : e.calls)
        EXPECT_EQ(c.frames, 100u);
    EXPECT_EQ(e.calls.size(), 10u);
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ(output[i], i < 99 ? 0.0f : 0.5f * input[i - 99]) << i;
    e.ForceReset(); // the FIFOs start again from silence
    float x[1] = {7.0f};
    float* ch[] = {x};
    e.ProcessInPlace(1, ch);
    EXPECT_EQ(x[0], 0.0f);
}

TEST(ElementProcessing, LaneOutOfRangeDoesNothingAndResetRunsOnceUntilForced)
{
    TestElementHost host;
    Halver e(&host, kMono);
    std::vector<std::string> log;
    float x[4] = {1, 1, 1, 1};
    float* ch[] = {x};
    e.ProcessRegion(1, 4, ch);
    EXPECT_EQ(x[0], 1.0f);
    e.Reset();
    e.Reset();
    EXPECT_EQ(e.resets, 1);
    e.ForceReset();
    EXPECT_EQ(e.resets, 2);
    EXPECT_TRUE(e.IsInResetState());
    e.ProcessInPlace(4, ch);
    EXPECT_FALSE(e.IsInResetState());
}

TEST(ElementProcessing, MemoryRequirementAndFaderLengthFollowTheLayout)
{
    TestElementHost host;
    Halver e(&host, kStereo);
    EXPECT_EQ(e.GetTotalMemoryRequirement(), 0u);
    e.SetBypassCrossfadeEnabled(true);
    EXPECT_EQ(e.GetTotalMemoryRequirement(), 65564u);
    EXPECT_EQ(host.reserved, 65564u);
    Halver child(&host, kStereo);
    e.AddChild(&child);
    child.SetBypassCrossfadeEnabled(true); // ignored on a child
    EXPECT_FALSE(child.IsBypassCrossfadeEnabled());
    EXPECT_EQ(e.GetRegionMargin(), 96000u);
}

TEST(ElementProcessing, ProcessingTakesScratchFromThePoolAndNeverAllocates)
{
    TestElementHost host;
    Halver e(&host, kStereo, 64);
    e.latency = 16;
    e.SetBypassCrossfadeEnabled(true);
    std::vector<float> l(1024, 1.0f), r(1024, 1.0f);
    float* ch[] = {l.data(), r.data()};
    e.ProcessInPlace(1024, ch); // first block settles the delay lines
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 8; ++i) {
        e.active = (i % 3) != 0;
        e.ProcessInPlace(1024, ch);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(host.heapFallbacks, 0);
    EXPECT_EQ(host.PoolInUse(), 0u);
}

std::string Join(const std::vector<float>& v)
{
    std::ostringstream out;
    out.precision(9);
    for (float f : v)
        out << f << ' ';
    return out.str();
}

std::vector<double> ParseDoubles(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> v;
    double d;
    while (in >> d)
        v.push_back(d);
    return v;
}

TEST(ElementProcessing, BypassFadesToTheLatencyDelayedDrySignal)
{
    TestElementHost host;
    Halver e(&host, kMono, 64);
    e.latency = 32;
    e.SetBypassCrossfadeEnabled(true);
    const int block = 256, blocks = 6, switchBlock = 2;
    std::vector<float> input(block * blocks), output;
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.01f * float(i)) + 0.25f * std::cos(0.37f * float(i));
    for (int b = 0; b < blocks; ++b) {
        if (b == switchBlock)
            e.active = false;
        std::vector<float> x(input.begin() + b * block, input.begin() + (b + 1) * block);
        float* ch[] = {x.data()};
        e.ProcessInPlace(block, ch);
        output.insert(output.end(), x.begin(), x.end());
    }
    const char* script = R"(
import sys, numpy as np
x = np.array(sys.stdin.read().split(), dtype=np.float64)
L, start, n = 32, int(sys.argv[1]), 480
dry = np.concatenate([np.zeros(L), x])[:len(x)]
proc = 0.5 * x
w = np.ones(len(x))
w[:start] = 0.0
i = np.arange(n)
w[start:start + n] = 0.5 - 0.5 * np.cos(i * np.pi / n)
out = dry * w + proc * (1 - w)
print(' '.join(repr(v) for v in out))
)";
    const XqTest::PythonResult r =
        XqTest::RunPython(script, {std::to_string(switchBlock * block)}, Join(input));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<double> expected = ParseDoubles(r.out);
    ASSERT_EQ(expected.size(), output.size());
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR(output[i], expected[i], 1e-5) << "at " << i;
    EXPECT_TRUE(e.IsFullyBypassed());
}

TEST(ElementProcessing, DryLineRetargetsThroughA128SampleCrossfade)
{
    DSP::DryDelayLine line(201);
    line.SetDelay(50); // a fresh line takes it at once
    EXPECT_EQ(line.GetDelay(), 50u);
    std::vector<float> input(1200), output(1200);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = float(i % 97) - 40.0f;
    const std::uint32_t block = 100, change = 400;
    for (std::uint32_t at = 0; at < input.size(); at += block) {
        if (at == change)
            line.SetDelay(100);
        line.ProcessBlock(input.data() + at, output.data() + at, block);
    }
    EXPECT_EQ(line.GetDelay(), 100u);
    const char* script = R"(
import sys, numpy as np
x = np.array(sys.stdin.read().split(), dtype=np.float64)
c = int(sys.argv[1])
def delayed(d):
    return np.concatenate([np.zeros(d), x])[:len(x)]
old, new = delayed(50), delayed(100)
f = np.zeros(len(x))
k = np.arange(len(x) - c)
f[c:] = np.minimum((k + 1) / 128.0, 1.0)
f[c + 127:] = 1.0
print(' '.join(repr(v) for v in (1 - f) * old + f * new))
)";
    const XqTest::PythonResult r = XqTest::RunPython(script, {std::to_string(change)}, Join(input));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<double> expected = ParseDoubles(r.out);
    ASSERT_EQ(expected.size(), output.size());
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR(output[i], expected[i], 1e-4) << "at " << i;
}

TEST(ElementProcessing, DryLineEdgeCases)
{
    DSP::DryDelayLine single(1);
    float x[3] = {1, 2, 3}, y[3] = {};
    single.ProcessBlock(x, y, 3);
    EXPECT_EQ(y[2], 3.0f);

    DSP::DryDelayLine line(8);
    line.SetDelay(8); // beyond length - 1: ignored
    EXPECT_EQ(line.GetDelay(), 0u);
    float block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    line.ProcessInPlace(8, block);
    EXPECT_EQ(line.GetDelay(), 0u);
    line.SetDelay(3);
    EXPECT_EQ(line.GetTargetDelay(), 3u); // running: waits as a pending change
    line.Clear();
    EXPECT_EQ(line.GetDelay(), 3u); // a pending delay becomes the delay
}

} // namespace

} // namespace ElementProcessingTests
