/*
 * Checks a four-band solo filter by running seeded noise or a sine through it and comparing the
 * output with SciPy's Butterworth filters, with the dry input or with a twin instance. A small
 * fixture joins a plug-in host to one filter instance. Parameters are set through it between
 * blocks, and audio is then overwritten in place, at most 512 frames per host call in the shared
 * mono path. What a test sees depends on timing: a change made before the first processed block
 * acts at once, while a later one starts a 30 ms crossfade.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/eq/BandSolo.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

namespace BandSoloTests {

namespace {

using PlumblineDSP::BandSolo;
constexpr std::uint32_t kBlock = 512;

// Uniform noise within ±0.5. The same seed gives the same samples, so twins and references can be
// fed equal input, and different seeds keep channels distinguishable.
std::vector<float> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v) {
        x = d(rng);
    }
    return v;
}

// A band solo on the plug-in host, its declared memory reserved.
struct Solo {
    explicit Solo(float fs, DSP::ChannelConfig config = DSP::kConfigMono)
    {
        // The order matters: the block size is fixed before the filter is built, the reservation
        // needs the finished filter's requirement, and set-up ends only once the memory is there.
        host.SetMaxBlockSize(kBlock);
        solo = std::make_unique<BandSolo>(&host, fs, config);
        host.ReserveProcessingMemory(solo->GetTotalMemoryRequirement());
        host.SetInSetupState(false);
    }
    void Set(bool enabled, unsigned band)
    {
        // The index goes first, so that enabling finds the new band already chosen instead of the
        // one set before.
        solo->SetParamValueByID(DSP::UIThread, "Band Solo Index", DSP::ParamValue(band));
        solo->SetParamValueByID(DSP::UIThread, "Band Solo Enabled", DSP::ParamValue(enabled));
    }
    // Mono blocks in place, from at to at + n.
    void Process(std::vector<float>& x, std::size_t at, std::size_t n)
    {
        for (std::size_t s = at; s < at + n; s += kBlock) {
            // The last piece may be short: 4000 samples make seven blocks of 512 and one of 416.
            const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(kBlock, at + n - s));
            DSP::ProcessCallScope call(host, nullptr);
            float* ch[1] = {x.data() + s};
            solo->ProcessInPlace(frames, ch);
        }
    }
    void Process(std::vector<float>& x) { Process(x, 0, x.size()); }

    // Declared before the filter, so it is destroyed after it; the filter was given a pointer to
    // this host.
    DSP::PluginElementHost host;
    std::unique_ptr<BandSolo> solo;
};

// Reference output, filtered from a zero state: a high-pass at the band's lower edge, then a
// low-pass at its upper edge. Band 2 gets 2000 Hz and 8000 Hz; band 0 has only the low-pass and
// band 3 only the high-pass.
std::vector<double> ScipyBand(const std::vector<float>& x, float fs, unsigned band)
{
    std::ostringstream in;
    // Nine significant digits carry a float through text without loss.
    in.precision(9);
    for (float v : x) {
        in << v << '\n';
    }
    const XqTest::PythonResult r = XqTest::RunPython(R"(
import sys, numpy as np
from scipy import signal
fs, band = float(sys.argv[1]), int(sys.argv[2])
x = np.loadtxt(sys.stdin)
edges = [250.0, 2000.0, 8000.0]
if band > 0:
    x = signal.sosfilt(signal.butter(8, edges[band - 1], 'highpass', fs=fs, output='sos'), x)
if band < 3:
    x = signal.sosfilt(signal.butter(8, edges[band], 'lowpass', fs=fs, output='sos'), x)
print(' '.join('%.9g' % v for v in x))
)",
                                                     {std::to_string(fs), std::to_string(band)}, in.str());
    // EXPECT because ASSERT needs a function returning void; after a failed run, whatever was
    // printed is still parsed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<double> y;
    for (double v = 0; out >> v;) {
        y.push_back(v);
    }
    return y;
}

// Share of the incoming signal at frame i of an n-frame fade: 0 at the start, 0.5 at n / 2, and 1
// only at i = n, the first frame after the fade.
float Weight(std::uint32_t i, std::uint32_t n)
{
    return 0.5f - 0.5f * std::cos(static_cast<float>(i) * std::numbers::pi_v<float> / static_cast<float>(n));
}

} // namespace

TEST(BandSolo, ParametersEdgesAndFadeLengths)
{
    Solo s(48000.0f);
    EXPECT_EQ(s.solo->GetName(), XqCore::Private::String("Plumb Line Band Solo"));
    EXPECT_EQ(s.solo->GetParamIndexForID("Band Solo Enabled"), 0u);
    EXPECT_EQ(s.solo->GetParamIndexForID("Band Solo Index"), 1u);
    const auto* index = s.solo->FindEnumParam("Band Solo Index");
    ASSERT_NE(index, nullptr);
    // Values count from 0 but labels from 1: value 3 reads "4".
    for (unsigned v = 0; v < 4; ++v) {
        EXPECT_EQ(index->GetValueLabel(v), XqCore::Private::String(std::to_string(v + 1)));
    }
    EXPECT_FALSE(BandSolo::LowerEdge(0));
    EXPECT_EQ(*BandSolo::LowerEdge(3), 8000.0f);
    EXPECT_EQ(*BandSolo::UpperEdge(1), 2000.0f);
    EXPECT_FALSE(BandSolo::UpperEdge(3));
    // An eighth-order Butterworth is four second-order sections with Q = 1 / (2 cos((2i + 1) pi /
    // 16)); i = 0 gives 1 / (2 x 0.9808) = 0.5098.
    const double q[] = {0.5098, 0.6013, 0.9000, 2.5629};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(BandSolo::ButterworthSectionQ(i), q[i], 1e-4);
    }
    // 30 ms in samples: 44100 x 0.03 = 1323.
    EXPECT_EQ(Solo(44100.0f).solo->GetFadeLength(), 1323u);
    EXPECT_EQ(s.solo->GetFadeLength(), 1440u);
    EXPECT_EQ(Solo(96000.0f).solo->GetFadeLength(), 2880u);
    EXPECT_GT(s.solo->GetTotalMemoryRequirement(), 3u * kBlock * 4u);
}

// Enabled right after construction: the stages switch in at once, so the whole output is the
// steady-state filter.
TEST(BandSolo, SteadyStatesMatchScipyButterworth)
{
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        for (unsigned band = 0; band < 4; ++band) {
            const std::vector<float> x = Noise(8192, band + 1);
            Solo s(fs);
            s.Set(true, band);
            std::vector<float> y(x);
            s.Process(y);
            const std::vector<double> ref = ScipyBand(x, fs, band);
            ASSERT_EQ(ref.size(), y.size());
            double err = 0.0, energy = 0.0;
            for (std::size_t i = 0; i < y.size(); ++i) {
                err += (y[i] - ref[i]) * (y[i] - ref[i]);
                energy += ref[i] * ref[i];
            }
            // Error RMS relative to the reference's RMS; 2e-4 is about -74 dB.
            EXPECT_LT(std::sqrt(err / energy), 2e-4) << fs << " band " << band;
        }
    }
}

TEST(BandSolo, DisabledIsBitIdentical)
{
    const std::vector<float> x = Noise(4000, 5);
    Solo s(48000.0f);
    std::vector<float> y(x);
    s.Process(y);
    EXPECT_EQ(y, x);
    // Enabled and disabled again before any crossfade block: both stages leave at once.
    s.Set(true, 1);
    s.Set(false, 1);
    EXPECT_EQ(s.solo->GetLowPassSwitchState(), 0u);
    EXPECT_EQ(s.solo->GetHighPassSwitchState(), 0u);
    s.Process(y);
    EXPECT_EQ(y, x);
}

// Band 0 switches in at once, then fades out with the raised cosine against a twin that stays on.
TEST(BandSolo, FadeOutFollowsRaisedCosine)
{
    for (float fs : {44100.0f, 48000.0f}) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::lround(fs * 0.03));
        // Four settled blocks, the fade itself, and 1000 frames in which only the dry input may
        // remain.
        const std::vector<float> x = Noise(4 * kBlock + n + 1000, 11);
        Solo a(fs), b(fs);
        a.Set(true, 0);
        b.Set(true, 0);
        std::vector<float> ya(x), yb(x);
        a.Process(ya, 0, 4 * kBlock);
        b.Process(yb, 0, 4 * kBlock);
        EXPECT_EQ(ya, yb);
        b.Set(false, 0); // queued for the next block while the host counts as processing
        a.Process(ya, 4 * kBlock, x.size() - 4 * kBlock);
        b.Process(yb, 4 * kBlock, x.size() - 4 * kBlock);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::size_t f = 4 * kBlock + i;
            const float w = Weight(i, n);
            // The twin supplies the filtered signal that the fading instance no longer outputs
            // alone.
            ASSERT_NEAR(yb[f], (1.0f - w) * ya[f] + w * x[f], 1e-6f) << fs << " " << i;
        }
        // Exact equality: once the fade is over, the input must pass untouched, not merely
        // closely.
        for (std::size_t f = 4 * kBlock + n; f < x.size(); ++f) {
            ASSERT_EQ(yb[f], x[f]) << f;
        }
        EXPECT_EQ(b.solo->GetLowPassSwitchState(), 0u);
    }
}

// After the flags were cleared, band 0 -> 3 fades the low-pass out and the high-pass in; once both
// fades are over the output is the 8 kHz high-pass.
TEST(BandSolo, MovingBetweenBandsFadesStages)
{
    const float fs = 48000.0f;
    const std::vector<float> x = Noise(20 * kBlock, 4);
    Solo s(fs);
    s.Set(true, 0);
    std::vector<float> y(x);
    s.Process(y, 0, 2 * kBlock);
    s.Set(true, 3);
    s.Process(y, 2 * kBlock, kBlock);
    // One block of 512 leaves the 1440-frame fades midway: 3 is a stage on its way out, 1 a stage
    // on its way in. Later they rest at 0 (out) and 2 (in).
    EXPECT_EQ(s.solo->GetLowPassSwitchState(), 3u);
    EXPECT_EQ(s.solo->GetHighPassSwitchState(), 1u);
    s.Process(y, 3 * kBlock, x.size() - 3 * kBlock);
    EXPECT_EQ(s.solo->GetLowPassSwitchState(), 0u);
    EXPECT_EQ(s.solo->GetHighPassSwitchState(), 2u);
    // The reference starts at frame 1024, where the high-pass comes in, hence the shifted index
    // below. Comparing from frame 6144 leaves out the fade, which ends at 2464, and the start-up
    // transient.
    const std::vector<double> ref = ScipyBand(std::vector<float>(x.begin() + 2 * kBlock, x.end()), fs, 3);
    double err = 0.0, energy = 0.0;
    for (std::size_t f = 12 * kBlock; f < x.size(); ++f) {
        const double r = ref[f - 2 * kBlock];
        err += (y[f] - r) * (y[f] - r);
        energy += r * r;
    }
    EXPECT_LT(std::sqrt(err / energy), 1e-3);
}

TEST(BandSolo, SinePassesItsBandAndNotOthers)
{
    const float fs = 48000.0f;
    std::vector<float> x(24000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / fs));
    }
    // Level in dB relative to the input. The first half is skipped as settling time; a unit sine
    // has mean square 0.5, so its 12000 remaining samples sum to 6000, which is 0 dB.
    auto level = [&](unsigned band) {
        Solo s(fs);
        s.Set(true, band);
        std::vector<float> y(x);
        s.Process(y);
        double sum = 0.0;
        for (std::size_t i = 12000; i < y.size(); ++i) {
            sum += static_cast<double>(y[i]) * y[i];
        }
        return 10.0 * std::log10(sum / 6000.0);
    };
    EXPECT_NEAR(level(1), 0.0, 0.1);
    EXPECT_LT(level(3), -40.0);
}

TEST(BandSolo, MonoAndStereoAgreePerChannel)
{
    const std::vector<float> l = Noise(3000, 21), r = Noise(3000, 22);
    Solo stereo(48000.0f, DSP::kConfigStereo), left(48000.0f), right(48000.0f);
    stereo.Set(true, 2);
    left.Set(true, 2);
    right.Set(true, 2);
    std::vector<float> sl(l), sr(r), ml(l), mr(r);
    // Blocks are driven by hand because the fixture's own loop passes a single channel.
    for (std::size_t s = 0; s < l.size(); s += kBlock) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(kBlock, l.size() - s));
        DSP::ProcessCallScope call(stereo.host, nullptr);
        float* ch[2] = {sl.data() + s, sr.data() + s};
        stereo.solo->ProcessInPlace(frames, ch);
    }
    left.Process(ml);
    right.Process(mr);
    for (std::size_t i = 0; i < l.size(); ++i) {
        ASSERT_NEAR(sl[i], ml[i], 1e-6f) << i;
        ASSERT_NEAR(sr[i], mr[i], 1e-6f) << i;
    }
}

TEST(BandSolo, ProcessingTakesOnlyDeclaredScratch)
{
    Solo s(48000.0f, DSP::kConfigStereo);
    std::vector<float> l = Noise(kBlock, 1), r = Noise(kBlock, 2);
    s.Set(true, 0);
    // Round 0 switches in at once and round 1 starts a 1440-frame fade. That outlasts two blocks,
    // so the disable in round 3 arrives while it is still running.
    for (int round = 0; round < 4; ++round) {
        if (round == 1) {
            s.Set(true, 2); // two-stage transition: all three buffers
        }
        if (round == 3) {
            s.Set(false, 2);
        }
        DSP::ProcessCallScope call(s.host, nullptr);
        float* ch[2] = {l.data(), r.data()};
        // Created after the parameter changes and the call scope, so only the processing itself is
        // counted.
        XqTest::AllocationCounter counter;
        s.solo->ProcessInPlace(kBlock, ch);
        EXPECT_EQ(counter.Count(), 0u) << round;
        // Scratch taken during a call must be given back before it returns.
        EXPECT_EQ(s.host.GetUsedProcessingMemory(), 0u) << round;
    }
    // A host block beyond the maximum is processed in pieces that fit the declared memory.
    std::vector<float> bl = Noise(3 * kBlock + 7, 3), br = Noise(3 * kBlock + 7, 4);
    s.Set(true, 1);
    DSP::ProcessCallScope call(s.host, nullptr);
    float* ch[2] = {bl.data(), br.data()};
    XqTest::AllocationCounter counter;
    // 1543 frames in a single call, bypassing the fixture's splitting, so the filter has to divide
    // them itself, odd remainder included.
    s.solo->ProcessInPlace(3 * kBlock + 7, ch);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace BandSoloTests
