/*
 * Drives an equaliser that hands each band to one of two children, a dynamic EQ or a static IIR
 * EQ, and checks routing, frequency response, bypass, allocation and metering. The Hybrid harness
 * owns the host and the equaliser. Set issues a parameter change from the UI thread, and the
 * children show it after the next Process call, so tests run a short block before they inspect
 * anything. Static responses are measured with an impulse and compared with the designer's
 * coefficients in scipy. The meter tests count samples from the moment a delegate has a
 * subscriber.
 */
#include "dsp/eq/DynamicEQMeterDelegates.h"
#include "dsp/eq/HybridDynamicEQ.h"
#include "dsp/eq/tests/EqualizerTestHost.h"
#include "dsp/filters/IIRDesign.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace DSP::Shared::HybridDynamicEQ;
using DSP::Shared::DynamicEQ::DynamicEQ;
using DSP::Shared::EqualizerIIR::EqualizerIIR;
using XqCore::Private::String;
constexpr float kRate = 48000.0f;

struct Hybrid {
    explicit Hybrid(HybridDynamicEQ::Options o = {})
        : eq(std::make_unique<HybridDynamicEQ>(&host, kRate, DSP::kConfigStereo, std::move(o)))
    {
        // The requirement is known only once the equaliser exists, and the memory has to be in
        // place before the first block is processed.
        host.ReserveProcessingMemory(eq->GetTotalMemoryRequirement());
    }
    // Turns a kind and band into the flat parameter index. Callers spell out T, so the type of a
    // literal such as 0u or 6.0f does not decide which type is set.
    template <class T> void Set(std::uint32_t kind, std::uint32_t band, T v)
    {
        (void)eq->SetParamValueOnThread<T>(DSP::UIThread, eq->GetParamIndex(kind, band), v);
    }
    // Filters both buffers in place and takes the length from l, so r must be at least as long.
    // The last block is shortened: 1000 samples in blocks of 250 give four calls, 24000 in blocks
    // of 512 end with one of 448.
    void Process(std::vector<float>& l, std::vector<float>& r, std::uint32_t block = 512)
    {
        for (std::size_t at = 0; at < l.size(); at += block) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, l.size() - at));
            float* ch[2] = {l.data() + at, r.data() + at};
            // A new scope is opened for each block, so a long buffer looks to the host like a
            // series of separate process calls.
            DSP::ProcessCallScope call(host, nullptr);
            eq->ProcessInPlace(n, ch);
        }
    }
    // Declared before eq because the equaliser receives its address: members are built in this
    // order and destroyed in reverse, so the host outlives it.
    EqTest::GestureHost host;
    std::unique_ptr<HybridDynamicEQ> eq;
};

TEST(HybridDynamicEQ, ParameterLayout)
{
    Hybrid h;
    // The indices fit four leading parameters followed by eight entries per kind. Frequencies
    // start at 4 and gains at 12, so the gain of band 3 is 12 + 2 = 14, and fifteen kinds end at 4
    // + 15 * 8 - 1 = 123.
    EXPECT_EQ(h.eq->GetNumParams(), 124u);
    EXPECT_EQ(h.eq->GetParamIndexForID(String("Band 1 Frequency")), 4u);
    EXPECT_EQ(h.eq->GetParamIndexForID(String("Band 3 Gain")), 14u);
    EXPECT_EQ(h.eq->GetParamIndexForID(String("Band 8 Saturation Asymmetry")), 123u);
    EXPECT_EQ(h.eq->GetMeterPrefix(), String("Dynamic EQ"));
    HybridDynamicEQ::Options aux;
    aux.aux = true;
    // Seven ranges do not match eight bands. Band index 3 lies within the seven, yet its minimum
    // is expected to be 0.2 and not 1.0, so a list of the wrong length is ignored as a whole.
    aux.qRanges.assign(7, value_range<float>{1.0f, 2.0f});
    Hybrid a(aux);
    EXPECT_EQ(a.eq->GetMeterPrefix(), String("Aux: Dynamic EQ"));
    EXPECT_EQ(a.eq->GetQRange(3).min, 0.2f);
    const auto& providers = h.eq->GetMeterResultProviders();
    for (const char* name : {"Dynamic EQ Gain Band 1", "Dynamic EQ Gain Peak Hold Band 1",
                             "Dynamic EQ Level Band 8", "Dynamic EQ Freq Band 8"})
        EXPECT_EQ(providers.count(String(name)), 1u) << name;
}

TEST(HybridDynamicEQ, FreshHybridPassesNoiseBitExactly)
{
    for (int round = 0; round < 2; ++round) {
        Hybrid h;
        auto l = EqTest::Noise(24000, 11 + round), r = EqTest::Noise(24000, 12 + round);
        const auto l0 = l, r0 = r;
        h.Process(l, r);
        // Compared for exact equality, so even a rounding error from an idle band would fail.
        EXPECT_EQ(l, l0) << round;
        EXPECT_EQ(r, r0) << round;
    }
}

TEST(HybridDynamicEQ, EveryBandRunsInExactlyOneChild)
{
    Hybrid h;
    std::vector<float> l(64), r(64);
    for (bool enable : {true, false}) {
        for (std::uint32_t shape = 0; shape < kNumHybridShapes; ++shape) {
            h.Set<bool>(HybridDynamicEQ::kEnable, 2, enable);
            h.Set<unsigned int>(HybridDynamicEQ::kShape, 2, shape);
            h.Process(l, r);
            // Reads the enable flag from the DSP thread's side, which is the value the child
            // processes with.
            const bool inDynamic = h.eq->GetDynamicEQ().GetParamValue<bool>(
                DSP::DSPThread, h.eq->GetDynamicEQ().GetParamIndex(DynamicEQ::kEnable, 2));
            const bool inStatic = h.eq->GetStaticEQ().GetParamValue<bool>(
                DSP::DSPThread, h.eq->GetStaticEQ().GetParamIndex(EqualizerIIR::kEnable, 2));
            if (enable) {
                // Unequal flags mean exactly one child is on. With both on the band would be
                // applied twice, with neither it would be lost.
                EXPECT_NE(inDynamic, inStatic) << shape;
                EXPECT_EQ(inStatic, IsPassShape(shape)) << shape;
            } else {
                // Switching the band off has to reach both children, whichever of them the shape
                // would select.
                EXPECT_FALSE(inDynamic || inStatic) << shape;
            }
        }
    }
    // The mappings answer for either kind of shape: the bell has static number 7 and the brickwall
    // low-pass has dynamic number 1. The numberings differ, so a shape number must be converted
    // before it is passed on.
    EXPECT_EQ(ToDynamicShape(kBell), 0u);
    EXPECT_EQ(ToIIRShape(ToDynamicShape(kProportionalQ)), 18u);
    EXPECT_EQ(ToStaticShape(kResonantHighPass), 4u);
    EXPECT_EQ(ToStaticShape(kBell), 7u);
    EXPECT_EQ(ToDynamicShape(kBrickwallLowPass), 1u);
    HybridEQShapeDelegate d(kRate, nullptr);
    EXPECT_EQ(d.GetSectionCount(2), 2u);
    EXPECT_EQ(d.GetSectionCount(7), 1u);
}

TEST(HybridDynamicEQ, StaticSwitchAndDynamicsModeReachTheDynamicChild)
{
    Hybrid h;
    DynamicEQ& dyn = h.eq->GetDynamicEQ();
    std::vector<float> l(64), r(64);
    // The static switch does not move a band to the other child. The dynamic child keeps it and
    // changes its detection mode, 2 when dynamic and 3 with an overridden shape when static.
    h.Set<bool>(HybridDynamicEQ::kIsStatic, 0, false);
    h.Set<unsigned int>(HybridDynamicEQ::kDynamicsMode, 1, 1u);
    h.Process(l, r);
    EXPECT_EQ(dyn.GetBand(0).detectionMode, 2u);
    EXPECT_FALSE(dyn.GetBand(0).shapeOverridden);
    EXPECT_TRUE(dyn.GetBand(1).expansionMode);
    // Both switches are turned back on the same instance, since a band has to leave a mode as well
    // as enter it.
    h.Set<bool>(HybridDynamicEQ::kIsStatic, 0, true);
    h.Set<unsigned int>(HybridDynamicEQ::kDynamicsMode, 1, 0u);
    h.Process(l, r);
    EXPECT_EQ(dyn.GetBand(0).detectionMode, 3u);
    EXPECT_TRUE(dyn.GetBand(0).shapeOverridden);
    EXPECT_FALSE(dyn.GetBand(1).expansionMode);
}

// The measured response of one static band against the designer's coefficients through scipy.
const char* kResponseScript = R"PY(
import sys, numpy as np, scipy.signal as ss
vals = [float(v) for v in sys.stdin.read().split()]
n = int(vals[0]); sos = np.array(vals[1:1+6*n]).reshape(n, 6); h = np.array(vals[1+6*n:])
sos[:, 3:] = sos[:, 3:] / sos[:, 3:4]
w = np.geomspace(30, 18000, 60) / 48000 * 2 * np.pi
_, ref = ss.sosfreqz(sos, w)
H = np.fft.rfft(h, 1 << 16); f = np.arange(len(H)) * 2 * np.pi / (1 << 16)
meas = np.interp(w, f, np.abs(H))
refdb = 20*np.log10(np.abs(ref)); keep = refdb > -60
print(np.max(np.abs(20*np.log10(meas[keep]) - refdb[keep])))
)PY";

TEST(HybridDynamicEQ, StaticBandsMatchTheirDesigns)
{
    DSP::IIRDesign design(kRate);
    for (std::uint32_t shape = 0; shape < kNumHybridShapes; ++shape) {
        Hybrid h;
        h.Set<unsigned int>(HybridDynamicEQ::kShape, 0, shape);
        h.Set<float>(HybridDynamicEQ::kGain, 0, 6.0f);
        h.Set<float>(HybridDynamicEQ::kFrequency, 0, 1200.0f);
        h.Set<float>(HybridDynamicEQ::kQ, 0, 1.0f);
        // The other seven bands are switched off so that the impulse response belongs to band 0
        // alone.
        for (std::uint32_t b = 1; b < 8; ++b)
            h.Set<bool>(HybridDynamicEQ::kEnable, b, false);
        // Let shape changes, fades and coefficient glides settle.
        std::vector<float> l(96000), r(96000);
        // Two seconds of silence let the changes finish without putting signal into the filter
        // memory, so the impulse below meets a settled filter at rest.
        h.Process(l, r);
        std::vector<float> il(1 << 16, 0.0f), ir(1 << 16, 0.0f);
        // After the in-place call il holds the impulse response itself. Its 65536 samples match
        // the FFT length in the script, so nothing is padded or cut.
        il[0] = ir[0] = 1.0f;
        h.Process(il, ir);
        // The settings repeat those sent to band 0 above, and both places must change together.
        // The returned count is in coefficients, not sections, so 12 means two sections.
        const auto c = DesignHybridBand(shape, kRate, 1200.0, 6.0, 1.0, true,
                                        value_range<float>{-30.0f, 15.0f}, h.eq->GetQRange(0), design);
        ASSERT_GT(c.count, 0u) << shape;
        // The script splits its input by position: the section count, six coefficients per
        // section, then the impulse response. Points where the reference is at or below -60 dB are
        // skipped.
        std::string input = std::to_string(c.count / 6) + " ";
        std::vector<double> coefficients(c.coefficients.begin(), c.coefficients.begin() + c.count);
        input += EqTest::Join(coefficients) + EqTest::Join(il);
        const auto err = EqTest::Scipy(kResponseScript, {}, input);
        // The script prints one number, the largest deviation in dB. Checking the size first keeps
        // err[0] from being read when nothing was printed.
        ASSERT_EQ(err.size(), 1u);
        EXPECT_LT(err[0], 0.05) << "shape " << kHybridShapeNames[shape];
    }
}

TEST(HybridDynamicEQ, NoAllocationWhileProcessingWithCommands)
{
    Hybrid h;
    auto l = EqTest::Noise(4096, 5), r = EqTest::Noise(4096, 6);
    // Runs once before counting starts, so work done only on the first block is not charged to the
    // rounds below.
    h.Process(l, r);
    for (int round = 0; round < 4; ++round) {
        for (std::uint32_t b = 0; b < 8; ++b) {
            // Each round changes four parameters on all eight bands, so the next block has to take
            // over 32 changes at once. The shape index shifts with the round and runs from 0 to 10
            // overall.
            h.Set<bool>(HybridDynamicEQ::kIsStatic, b, round % 2 == 0);
            h.Set<float>(HybridDynamicEQ::kGain, b, -3.0f - round);
            h.Set<float>(HybridDynamicEQ::kQ, b, 1.0f + round);
            h.Set<unsigned int>(HybridDynamicEQ::kShape, b, (b + round) % 18);
        }
        float* ch[2] = {l.data(), r.data()};
        DSP::ProcessCallScope call(h.host, nullptr);
        // Created after the Set calls and the scope, so allocations made while sending commands do
        // not count. What follows covers the block that receives the changes and a short one of 17
        // samples after it.
        XqTest::AllocationCounter counter;
        h.eq->ProcessInPlace(4096, ch);
        h.eq->ProcessInPlace(17, ch);
        EXPECT_EQ(counter.Count(), 0u) << round;
    }
    for (float v : l)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(HybridDynamicEQ, BypassLeavesBuffersAndChildrenAlone)
{
    Hybrid h;
    (void)h.eq->SetParamValueOnThread<bool>(DSP::UIThread, HybridDynamicEQ::kBypass, true);
    // Bypass is a global parameter and was set by its own index, without a band. Band 0 now gets
    // settings away from its defaults, which must not touch the signal while bypass is on.
    h.Set<bool>(HybridDynamicEQ::kIsStatic, 0, false);
    h.Set<float>(HybridDynamicEQ::kGain, 0, -12.0f);
    auto l = EqTest::Noise(4096, 1), r = EqTest::Noise(4096, 2);
    const auto l0 = l;
    h.Process(l, r);
    EXPECT_EQ(l, l0);
}

TEST(DynamicEQMeterDelegates, PeakHoldHoldsThenReleases)
{
    DSP::Shared::DynamicEQ::MeterDelegates::GainPeakHold hold;
    // One-pole coefficient for a time constant of 0.3 s: 1 - exp(-1 / 14400), about 0.0000694 per
    // sample.
    hold.releaseCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / (0.3 * kRate)));
    // 0.6 s at 48 kHz. A peak at index 1 is therefore held up to index 28800 and starts to release
    // at 28801.
    hold.holdLength = 28800;
    std::vector<float> g(60000, 0.8f);
    // Unity at index 0, then a single dip to 0.5 before the steady 0.8. The value furthest from
    // unity counts as the peak, so the dip is what gets held.
    g[0] = 1.0f;
    g[1] = 0.5f;
    hold.Process(g.data(), static_cast<std::uint32_t>(g.size()));
    EXPECT_EQ(g[1], 0.5f);
    EXPECT_EQ(g[28800], 0.5f);
    EXPECT_GT(g[28801], 0.5f);
    // While releasing, the held gain may climb back to the input's 0.8 but not beyond it. Index 0
    // is left out because it is 1.0.
    for (std::size_t i = 1; i < g.size(); ++i)
        ASSERT_LE(g[i], 0.8f) << i;
    // An exact match, so the release has to arrive at the input. A plain exponential from 0.5
    // towards 0.8 would still be near 0.77 after the samples that remain.
    EXPECT_EQ(g.back(), 0.8f);
    std::vector<float> back(100000, 1.0f);
    // Ends the hold by hand, so the release from the 0.8 still held begins with the first sample.
    hold.holdCounter = 0;
    hold.Process(back.data(), 100000);
    EXPECT_EQ(back.back(), 1.0f);
    // A boost followed by a cut: the cut is a new peak at once.
    std::vector<float> flip = {1.4f, 0.7f};
    hold.Process(flip.data(), 2);
    EXPECT_EQ(flip[1], 0.7f);
}

TEST(DynamicEQMeterDelegates, NothingPublishedWithoutSubscriber)
{
    Hybrid h;
    auto* meters = h.eq->GetMeterDelegates();
    auto l = EqTest::Noise(4096, 1), r = EqTest::Noise(4096, 2);
    h.Process(l, r);
    // The phase stays at 0 after 4096 samples because positions are counted only for a delegate
    // with a subscriber. The held value likewise remains at unity gain.
    EXPECT_EQ(meters->GetPhase(meters->GetGainDelegate(0)), 0u);
    EXPECT_EQ(meters->GetGainDelegate(0).GetDecimation(), 50u);
    EXPECT_EQ(meters->GetPeakHold(0).held, 1.0f);
}

TEST(DynamicEQMeterDelegates, PublicationFollowsSamplePositions)
{
    Hybrid h;
    auto* meters = h.eq->GetMeterDelegates();
    auto& gain = meters->GetGainDelegate(0);
    auto& peak = meters->GetGainPeakHoldDelegate(0);
    h.Set<bool>(HybridDynamicEQ::kIsStatic, 0, false);
    gain.AddSubscriber();
    peak.AddSubscriber();
    std::vector<float> l(30), r(30);
    h.Process(l, r, 30); // delivers the shuttles
    const std::uint32_t start = meters->GetPhase(gain);
    // The phase is the number of samples seen since subscribing. Position 0 counts as a multiple
    // of 50, so this first block already posts one result.
    EXPECT_EQ(start, 30u);
    auto& manager = gain.GetManager();
    std::vector<float> a(30), b(30), c(120);
    // Covers positions 30 to 59 and posts at 50, although no block starts or ends there.
    h.Process(a, b, 30);
    EXPECT_EQ(meters->GetPhase(gain), 60u);
    // 60 .. 179: positions 100 and 150 are multiples of 50.
    std::vector<float> cl(120), cr(120);
    const std::size_t before = manager.postedResults.size();
    h.Process(cl, cr, 120);
    EXPECT_EQ(meters->GetPhase(gain), 180u);
    // Positions 100 and 150 (the first two blocks posted 0 and 50).
    EXPECT_EQ(before, 2u);
    EXPECT_EQ(manager.postedResults.size() - before, 2u);
    for (auto* result : manager.postedResults) {
        EXPECT_EQ(result->uSampleFrames, 50u);
        EXPECT_FALSE(result->channel.has_value());
    }
    // Each delegate keeps its own phase: the level delegate has no subscriber and has not moved.
    EXPECT_EQ(meters->GetPhase(meters->GetLevelDelegate(0)), 0u);
    // The delegates belong to h, so the subscriptions are given back while it still exists.
    peak.RemoveSubscriber();
    gain.RemoveSubscriber();
}

// The frequency stream carries the band's frequency at every sample position that is a multiple
// of 50, also for a band that is off.
TEST(DynamicEQMeterDelegates, FrequencyStreamCarriesTheEffectiveFrequency)
{
    Hybrid h;
    auto* meters = h.eq->GetMeterDelegates();
    auto& frequency = meters->GetFrequencyDelegate(1);
    h.Set<float>(HybridDynamicEQ::kFrequency, 1, 5123.0f);
    frequency.AddSubscriber();
    std::vector<float> l(30), r(30);
    h.Process(l, r, 30); // delivers the shuttles
    auto& manager = frequency.GetManager();
    const std::size_t before = manager.postedResults.size();
    std::vector<float> cl(1000), cr(1000);
    // Continues at position 30 and ends at 1029, which contains the multiples 50 to 1000, twenty
    // in all. The block edges at 280, 530 and 780 fall between them.
    h.Process(cl, cr, 250);
    EXPECT_EQ(before, 1u);
    ASSERT_EQ(manager.postedResults.size() - before, 20u);
    for (auto* result : manager.postedResults) {
        // The loop includes the result posted in the very first block, so the new frequency has to
        // apply from position 0, with no glide from the default.
        EXPECT_EQ(result->fValue, 5123.0f);
        EXPECT_EQ(result->uSampleFrames, 50u);
    }
    frequency.RemoveSubscriber();
}

} // namespace
