/*
 * Checks the AltSolo element against a reference filter run in Python, and checks its parameters,
 * bypass, reset, scratch use and heap use. A test builds the element on a PoolHost, sets
 * parameters by name and then processes a signal in place, since a new setting is taken up by the
 * next processed block. Where the filtered sound matters, the same input goes as text through
 * Oracle, and ExpectClose compares both results sample by sample. Parameters a test leaves alone
 * keep the defaults pinned in the first test, and the oracle calls rely on those values.
 */
#include "dsp/blocks/AltSolo.h"
#include "XqBase/Util/ChannelConfig.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

// A host with a fixed scratch pool and a processing lock; nothing else.
class PoolHost : public DSP::ElementHost {
public:
    // Keeps the largest single request, not the sum of them.
    void ReserveProcessingMemory(std::uint32_t bytes) override { reserved = std::max(reserved, bytes); }
    void* AllocateProcessingMemory(std::uint32_t bytes) override
    {
        // The pool works as a stack with `used` as its top. A request that does not fit goes to
        // the heap and is counted, so a test can tell that the pool was too small.
        if (used + bytes > pool.size()) {
            ++overflows;
            return ::operator new(bytes);
        }
        void* p = pool.data() + used;
        used += bytes;
        return p;
    }
    void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override
    {
        char* p = static_cast<char*>(block);
        // The address decides whether the block came from the pool or the heap. A pool block only
        // lowers the top by its size, so blocks must come back in reverse order and with the size
        // they were taken with.
        if (p >= pool.data() && p < pool.data() + pool.size()) {
            used -= bytes;
        } else {
            ::operator delete(block);
        }
    }
    bool IsProcessingActive() override { return false; }
    Atomic::CriticalSection& GetProcessingLock() override { return lock; }

    std::vector<char> pool = std::vector<char>(1 << 20);
    std::size_t used = 0;
    std::uint32_t reserved = 0;
    int overflows = 0;
    Atomic::CriticalSection lock{"AltSoloTestLock"};
};

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    // The seed fixes the sequence, so a failing sample index can be reproduced.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v) {
        x = d(rng);
    }
    return v;
}

// Processes a mono signal in random blocks.
std::vector<float> ProcessBlocks(DSP::AltSolo::AltSolo& e, std::vector<float> x, unsigned seed)
{
    std::mt19937 rng(seed);
    for (std::size_t at = 0; at < x.size();) {
        // Sizes run from 1 to 700 and the last block is cut to what is left. Uneven blocks expose
        // filter state that is not carried over a block border.
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1 + rng() % 700, x.size() - at));
        float* ch[1] = {x.data() + at};
        e.ProcessInPlace(n, ch);
        at += n;
    }
    return x;
}

std::string Join(const std::vector<float>& v)
{
    std::ostringstream out;
    // Nine significant digits are enough to bring a float back unchanged, so the script filters
    // the same input as the element.
    out.precision(9);
    for (float f : v) {
        out << f << " ";
    }
    return out.str();
}

// Cookbook band-pass (constant 0 dB peak) times the gain factor, through scipy's lfilter; with a
// change at sample s: the old band alone for one ramp, then a linear crossfade to the new band.
const char* kOracle = R"(
import sys, numpy as np
from scipy.signal import lfilter
fs, f1, q1, g1, f2, q2, g2, s = [float(v) for v in sys.argv[1:9]]; s = int(s)
x = np.array([float(v) for v in sys.stdin.read().split()])
def band(f, q, g):
    gain = 0.0 if g < -400 else float(np.exp(np.float32(g) * np.float32(0.115129255)))
    w = 2 * np.pi * f / fs; al = np.sin(w) / (2 * q)
    b = np.array([al, 0, -al]) / (1 + al) * gain; a = np.array([1 + al, -2 * np.cos(w), 1 - al]) / (1 + al)
    if f > fs / 2: b, a = np.array([gain, 0, 0]), np.array([1.0, 0, 0])
    return b, a
b1, a1 = band(f1, q1, g1)
y = lfilter(b1, a1, x)
if s >= 0:
    b2, a2 = band(f2, q2, g2)
    new = lfilter(b2, a2, x[s:])
    inc = 1.0 / float(np.float32(np.float32(0.02) * np.float32(fs)))
    ramp = np.minimum(-1 + inc * np.arange(len(new)), 1.0)
    y[s:] = y[s:] + np.maximum(ramp, 0) * (new - y[s:])
print(' '.join(repr(float(v)) for v in y))
)";

// A negative swap skips the crossfade branch of the script, so f2, q2 and g2 then have no effect.
std::vector<double> Oracle(const std::vector<float>& x, double fs, double f1, double q1, double g1,
                           double f2 = 0, double q2 = 1, double g2 = 0, long swap = -1)
{
    const XqTest::PythonResult r =
        XqTest::RunPython(kOracle,
                          {std::to_string(fs), std::to_string(f1), std::to_string(q1), std::to_string(g1),
                           std::to_string(f2), std::to_string(q2), std::to_string(g2), std::to_string(swap)},
                          Join(x));
    // A function that returns a value cannot use ASSERT. After a failed script the result is
    // normally too short, and the size check in ExpectClose stops the comparison.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<double> y;
    std::istringstream in(r.out);
    for (double v; in >> v;) {
        y.push_back(v);
    }
    return y;
}

void ExpectClose(const std::vector<float>& got, const std::vector<double>& want, double tolerance)
{
    // Equal sizes are required first because the loop indexes both vectors by the length of one.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i], want[i], tolerance) << "sample " << i;
    }
}

TEST(AltSolo, ParametersDefaultsAndMemory)
{
    PoolHost host;
    DSP::AltSolo::AltSolo e(&host, 48000.0f, DSP::kConfigStereo);
    EXPECT_EQ(e.GetName().StdString(), "AltSolo");
    EXPECT_EQ(e.GetNumParams(), 4u);
    EXPECT_EQ(e.GetFrequency(), 200.0f);
    EXPECT_EQ(e.GetGain(), 0.0f);
    EXPECT_EQ(e.GetQ(), 3.0f);
    EXPECT_EQ(e.GetGainFactor(), 1.0f);
    EXPECT_FALSE(e.IsSoloActive());
    for (const char* name : {"Alt Solo Freq", "Alt Solo Gain", "Alt Solo Q", "Alt Solo Active"}) {
        EXPECT_EQ(e.GetParams().count(name), 1u) << name;
    }
    EXPECT_EQ(e.GetLatency(DSP::DSPThread), 0u);
    EXPECT_GE(e.GetTotalMemoryRequirement(), 8192u * 8);

    // The setter alone is not enough here: the factor is read after a block has run. For -30 dB it
    // is exp(-3.454) = 0.0316, for 15 dB exp(1.727) = 5.62.
    EXPECT_TRUE(e.SetParamValueByID(DSP::UIThread, "Alt Solo Gain", DSP::ParamValue(-30.0f)));
    std::vector<float> x(16, 0.0f);
    float* ch[2] = {x.data(), x.data()};
    e.ProcessInPlace(16, ch);
    EXPECT_EQ(e.GetGainFactor(), std::exp(-30.0f * 0.115129255f));
    EXPECT_NEAR(e.GetGainFactor(), 0.0316, 1e-4);
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Gain", DSP::ParamValue(15.0f));
    e.ProcessInPlace(16, ch);
    EXPECT_NEAR(e.GetGainFactor(), 5.62, 0.01);
}

TEST(AltSolo, InactivePassesBitExact)
{
    PoolHost host;
    DSP::AltSolo::AltSolo e(&host, 48000.0f, DSP::kConfigStereo);
    // Different noise per channel makes swapped or mixed channels show up, and comparing whole
    // vectors allows no rounding at all.
    const std::vector<float> a = Noise(5000, 1), b = Noise(5000, 2);
    std::vector<float> l = a, r = b;
    float* ch[2] = {l.data(), r.data()};
    e.ProcessInPlace(5000, ch);
    EXPECT_EQ(l, a);
    EXPECT_EQ(r, b);
}

TEST(AltSolo, ActiveIsTheBandPassTimesTheGain)
{
    PoolHost host;
    DSP::AltSolo::AltSolo e(&host, 48000.0f, DSP::kConfigMono);
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Gain", DSP::ParamValue(6.0f));
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Active", DSP::ParamValue(true));
    const std::vector<float> x = Noise(6000, 3);
    const std::vector<float> y = ProcessBlocks(e, x, 4);
    // 200 Hz and Q 3 are the element's defaults; only the gain was changed, to a factor of about
    // 2.
    ExpectClose(y, Oracle(x, 48000, 200, 3, 6), 2e-6);
    // All scratch taken during the blocks has been given back, and no request had to leave the
    // pool.
    EXPECT_EQ(host.used, 0u);
    EXPECT_EQ(host.overflows, 0);
}

TEST(AltSolo, BandChangeWarmsUpThenCrossfades)
{
    PoolHost host;
    DSP::AltSolo::AltSolo e(&host, 48000.0f, DSP::kConfigMono);
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Active", DSP::ParamValue(true));
    // The first active block starts from silent state with a transition between two identical
    // sets, which has run out (1920 samples) before the change.
    const std::vector<float> x = Noise(7000, 5);
    std::vector<float> y(x);
    float* first[1] = {y.data()};
    e.ProcessInPlace(3000, first);
    // Both settings arrive before the next block, so they must act as one change: the oracle
    // models a single swap at sample 3000 straight to 1000 Hz and Q 0.5.
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Freq", DSP::ParamValue(1000.0f));
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Q", DSP::ParamValue(0.5f)); // the latest request wins
    float* rest[1] = {y.data() + 3000};
    e.ProcessInPlace(4000, rest);
    // One ramp is 0.02 s, or 960 samples. The script's ramp starts at -1, so the old band sounds
    // alone until sample 3960, and the new one has taken over completely by 4920.
    ExpectClose(y, Oracle(x, 48000, 200, 3, 0, 1000, 0.5, 0, 3000), 2e-6);
}

TEST(AltSolo, ResetMidTransitionAndFlatBandAboveNyquist)
{
    PoolHost host;
    DSP::AltSolo::AltSolo e(&host, 48000.0f, DSP::kConfigMono);
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Active", DSP::ParamValue(true));
    std::vector<float> warm = Noise(500, 6);
    float* w[1] = {warm.data()};
    e.ProcessInPlace(500, w);
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Freq", DSP::ParamValue(3000.0f));
    // Only 800 samples have run by now, fewer than the 1920 of one full transition, so Reset has
    // unfinished state to clear.
    e.ProcessInPlace(300, w); // mid-transition
    e.Reset();
    const std::vector<float> x = Noise(3000, 7);
    // The oracle starts at 3000 Hz from silence with no swap. Any leftover of the 200 Hz band or
    // of the old filter memory would exceed the tolerance.
    ExpectClose(ProcessBlocks(e, x, 8), Oracle(x, 48000, 3000, 3, 0), 2e-6);

    // At 32000 Hz the Nyquist frequency is 16000, so a 20000 Hz band cannot be designed and only
    // the gain is left, a factor of about 0.501.
    DSP::AltSolo::AltSolo low(&host, 32000.0f, DSP::kConfigMono);
    low.SetParamValueByID(DSP::UIThread, "Alt Solo Freq", DSP::ParamValue(20000.0f));
    low.SetParamValueByID(DSP::UIThread, "Alt Solo Gain", DSP::ParamValue(-6.0f));
    low.SetParamValueByID(DSP::UIThread, "Alt Solo Active", DSP::ParamValue(true));
    const std::vector<float> z = Noise(2000, 9);
    const std::vector<float> flat = ProcessBlocks(low, z, 10);
    const float g = std::exp(-6.0f * 0.115129255f);
    for (std::size_t i = 0; i < z.size(); ++i) {
        ASSERT_NEAR(flat[i], z[i] * g, 1e-7) << i;
    }
}

TEST(AltSolo, ProcessingDoesNotAllocate)
{
    PoolHost host;
    DSP::AltSolo::AltSolo e(&host, 48000.0f, DSP::kConfig51);
    e.SetParamValueByID(DSP::UIThread, "Alt Solo Active", DSP::ParamValue(true));
    std::vector<float> x = Noise(4096, 11);
    // All six channels share one buffer; the audio is not checked here, only the allocations.
    float* ch[6] = {x.data(), x.data(), x.data(), x.data(), x.data(), x.data()};
    e.ProcessInPlace(16, ch); // delivers the pending change
    // Counting starts after the first block, so setup is left out. The 4096 samples that follow
    // cover the rest of the 1920-sample transition as well as the steady state.
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 8; ++i) {
        e.ProcessInPlace(512, ch);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
