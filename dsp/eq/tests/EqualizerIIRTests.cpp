/*
 * Drives one equalizer through its public interface: parameters are changed on the UI thread,
 * blocks are run in place, and the output is compared with scipy running the band's display design
 * from a zero state. Other tests read counters and in-flight marks instead of audio, to show which
 * side computed a design and whether a change has been delivered. What matters in nearly every
 * test is whether a change is posted inside or outside a ProcessCallScope: inside, its command
 * waits for the next block; outside, it runs at once. Audio comparisons first run silence, so that
 * wait and fade are over while the filter states are still zero.
 */
#include "dsp/element/SmoothIIRFilter.h"
#include "dsp/eq/EqualizerControllerSet.h"
#include "dsp/eq/EqualizerIIR.h"
#include "dsp/eq/EqualizerIIRCommands.h"
#include "dsp/eq/tests/EqualizerTestHost.h"
#include "dsp/filters/IIRDesign.h"
#include "dsp/filters/SVFIIRFilter.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace EqualizerIIRTests {

namespace {

namespace Eq = DSP::Shared::EqualizerIIR;
using Eq::EqualizerIIR;
using XqCore::Private::String;

// Sample counts below assume this rate: 20 ms are 960 samples, so wait plus fade make the 1920 of
// kSettle.
constexpr float kRate = 48000.0f;
// 20 ms wait plus 20 ms fade.
constexpr std::uint32_t kSettle = 1920;

// Builds a mono equalizer with the default configuration, which has eight bands and starts
// bypassed, so a test that wants to hear a band must switch bypass off and enable that band.
class EqualizerIIRTest : public ::testing::Test {
protected:
    explicit EqualizerIIRTest(DSP::ChannelConfig config = DSP::kConfigMono, Eq::EqualizerConfig eqConfig = {})
    {
        // The host gets its block size before the equalizer is constructed with a pointer to it,
        // and setup state ends only once the equalizer exists.
        host.SetMaxBlockSize(4096);
        eq = std::make_unique<EqualizerIIR>(&host, kRate, config, nullptr, eqConfig);
        host.SetInSetupState(false);
    }

    // Band parameters are addressed by kind first, then by a zero-based band, so band 0 here is
    // "Band 1" in the parameter names. Global kinds such as kBypass are passed with band 0.
    std::uint32_t Index(std::uint32_t kind, std::uint32_t band) const
    {
        return eq->GetParamIndex(kind, band);
    }

    // T has to be the parameter's own type: bool for switches, unsigned int for shapes, float for
    // the rest. The result is dropped, so a test that depends on acceptance calls
    // SetParamValueOnThread itself and asserts on it.
    template <class T> void SetUI(std::uint32_t kind, std::uint32_t band, T value)
    {
        (void)eq->SetParamValueOnThread<T>(DSP::UIThread, Index(kind, band), value);
    }

    // One processing call of a mono block, in place.
    void Process(std::vector<float>& x, std::size_t at = 0, std::size_t n = 0)
    {
        // n == 0 stands for everything from at to the end of the vector, so an empty block cannot
        // be requested through this helper.
        if (n == 0)
            n = x.size() - at;
        // The scope covers just this one call. Commands posted between two Process calls are
        // therefore outside processing, while a test that wants them queued opens a scope of its
        // own.
        DSP::ProcessCallScope call(host, nullptr);
        float* ch[1] = {x.data() + at};
        eq->ProcessInPlace(static_cast<std::uint32_t>(n), ch);
    }
    // Silence moves time forward for waits, fades and queued commands without leaving energy in
    // linear filters that start from zero.
    void ProcessSilence(std::size_t n)
    {
        std::vector<float> z(n, 0.0f);
        Process(z);
    }
    // Looks at every parameter, globals included, so one forgotten mark anywhere makes it true.
    bool AnyInFlight() const
    {
        for (std::uint32_t i = 0; i < eq->GetNumParams(); ++i)
            if (eq->HasChangesInFlight(i))
                return true;
        return false;
    }

    // Declared before eq because members are destroyed in reverse order: the equalizer holds a
    // pointer to the host and has to go first.
    EqTest::GestureHost host;
    std::unique_ptr<EqualizerIIR> eq;
};

// The reference filter: sos holds rows of six coefficients, one row per section, and filtering
// starts from a zero state. A comparison is valid only where the equalizer's band also starts from
// zero at the first sample of x.
std::vector<double> SosFilt(const std::vector<double>& sos, const std::vector<float>& x)
{
    // Both lists arrive on stdin with a '|' between them. Join writes 17 digits and repr prints
    // round-trip values, so the text form adds no error that the 2e-6 tolerances would have to
    // absorb.
    const char* script = R"(
import sys, numpy as np
from scipy import signal
data = sys.stdin.read().split('|')
sos = np.array([float(v) for v in data[0].split()]).reshape(-1, 6)
x = np.array([float(v) for v in data[1].split()])
print(' '.join(repr(float(v)) for v in signal.sosfilt(sos, x)))
)";
    return EqTest::Scipy(script, {}, EqTest::Join(sos) + "|" + EqTest::Join(x));
}

// Pins the index formula 3 + kind * bands + band, where 3 is the number of globals and the band
// kinds count from 0 at Frequency. Code that addresses parameters by number depends on this order.
TEST_F(EqualizerIIRTest, ParameterLayoutIsKindMajor)
{
    const std::uint32_t n = 8;
    EXPECT_EQ(eq->GetNumParams(), 3 + 8 * n);
    EXPECT_EQ(eq->GetParamIndexForID("Boost/Flatten Gain"), 0u);
    EXPECT_EQ(eq->GetParamIndexForID("Narrow/Widen Q"), 1u);
    EXPECT_EQ(eq->GetParamIndexForID("Bypass"), 2u);
    EXPECT_EQ(eq->GetParamIndexForID("Band 1 Frequency"), 3u);
    // Gain is the second band kind and Band 3 has index 2, so this is 3 + 8 + 2 = 13.
    EXPECT_EQ(eq->GetParamIndexForID("Band 3 Gain"), 3 + n + 2);
    // The eighth kind of the eighth band: 3 + 56 + 7 = 66, the last index of the 67 parameters.
    EXPECT_EQ(eq->GetParamIndexForID("Band 8 Saturation Asymmetry"), 3 + 7 * n + 7);
    EXPECT_EQ(eq->GetParamValue<float>(DSP::DSPThread, Index(EqualizerIIR::kQ, 4)), 0.707f);
    EXPECT_TRUE(eq->GetParamValue<bool>(DSP::DSPThread, EqualizerIIR::kBypass));
    EXPECT_EQ(eq->GetParamInfo("Band 1 Gain").typeCode, 25u);
    auto* shape = eq->FindEnumParam("Band 2 Shape");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetValueLabel(19), String("Band Shelf"));
    // Shape values run from 0 to 19, so the label checked above belongs to the highest one.
    EXPECT_EQ(shape->GetRange().max, 19u);
    EXPECT_FALSE(eq->IsActive(DSP::DSPThread));
    // Six coefficients are one section; each band has a display design from the start, even before
    // it is enabled.
    for (std::uint32_t b = 0; b < n; ++b)
        EXPECT_EQ(eq->GetBandDisplayDesign(b).size(), 6u);
}

// With zero bands just the three globals remain, and even with bypass off the samples have to come
// back bit for bit.
TEST(EqualizerIIRBands, NoBandsOnlyConverts)
{
    EqTest::GestureHost host;
    EqualizerIIR eq(&host, kRate, DSP::kConfigStereo, 0u, nullptr);
    EXPECT_EQ(eq.GetNumParams(), 3u);
    ASSERT_TRUE(eq.SetParamValueOnThread<bool>(DSP::UIThread, EqualizerIIR::kBypass, false));
    auto l = EqTest::Noise(256, 1), r = EqTest::Noise(256, 2);
    const auto l0 = l, r0 = r;
    float* ch[2] = {l.data(), r.data()};
    {
        DSP::ProcessCallScope call(host, nullptr);
        eq.ProcessInPlace(256, ch);
    }
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
}

// A change that carries no usable design is still stored; the audio side designs from it.
TEST(EqualizerIIRBands, ChangesWithoutDesignsAreStored)
{
    EqTest::GestureHost host;
    EqualizerIIR none(&host, kRate, DSP::kConfigMono, 0u, nullptr);
    // Building the command already sets the in-flight mark. With no bands there is nothing to
    // design, so its design list is empty.
    Eq::SetGlobalParamsCommand command(&none, Eq::GlobalParams().SetNarrowWidenQ(30.0f));
    EXPECT_TRUE(command.GetDesigns().empty());
    EXPECT_TRUE(none.HasChangesInFlight(EqualizerIIR::kNarrowWidenQ));
    // Execute returns false although the value is stored, as the lines below show, so its result
    // must not be read as "the change was lost".
    EXPECT_FALSE(command.Execute());
    EXPECT_FALSE(none.HasChangesInFlight(EqualizerIIR::kNarrowWidenQ));
    EXPECT_EQ(none.GetParamValue<float>(DSP::DSPThread, EqualizerIIR::kNarrowWidenQ), 30.0f);

    EqualizerIIR eq(&host, kRate, DSP::kConfigMono, 2u, nullptr);
    // The counts below are relative to this one: one band change adds 1, an empty design list adds
    // 2 because both bands are redesigned, and the global change adds another 2, giving before +
    // 5.
    const auto before = eq.GetProcessingDesignCount();
    const Eq::BandDesignParams inputs;
    // The design has inputs but a null coefficient pointer and zero sections, so it cannot be
    // installed. The gain must be stored all the same.
    eq.ApplyBandChange(1, Eq::BandParams().SetGain(5.0f), Eq::PreparedDesign{nullptr, 0, &inputs});
    EXPECT_EQ(eq.GetBandState(1).gain.load(), 5.0f);
    EXPECT_EQ(eq.GetProcessingDesignCount(), before + 1);
    eq.ApplyPreparedDesigns({});
    EXPECT_EQ(eq.GetProcessingDesignCount(), before + 3);
    // Without a command the values are stored and every band redesigned at once.
    eq.SetGlobalParams(Eq::GlobalParams().SetBoostFlattenGain(10.0f).SetNarrowWidenQ(NAN), false);
    EXPECT_EQ(eq.GetParamValue<float>(DSP::DSPThread, EqualizerIIR::kBoostFlattenGain), 10.0f);
    // NAN in the same change is ignored on its own: the Q percentage keeps its default of 100
    // while the valid gain percentage next to it is taken.
    EXPECT_EQ(eq.GetParamValue<float>(DSP::DSPThread, EqualizerIIR::kNarrowWidenQ), 100.0f);
    EXPECT_EQ(eq.GetProcessingDesignCount(), before + 5);
}

// Two different reasons for untouched audio are covered: first the default bypass, then bypass off
// with a 9 dB band that was never enabled. Since processing is in place, the second run can reuse
// x only because the first left it unchanged.
TEST_F(EqualizerIIRTest, DefaultBypassAndDisabledBandsPassAudioBitExactly)
{
    auto x = EqTest::Noise(3000, 3);
    const auto original = x;
    Process(x);
    EXPECT_EQ(x, original);
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    SetUI<float>(EqualizerIIR::kGain, 1, 9.0f);
    Process(x);
    EXPECT_EQ(x, original);
    // The first block installed every band even while bypassed.
    for (std::uint32_t b = 0; b < eq->GetBandCount(); ++b)
        EXPECT_TRUE(eq->IsBandInstalled(b));
}

TEST_F(EqualizerIIRTest, OneBellEqualsScipyAfterWaitAndFade)
{
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    SetUI<bool>(EqualizerIIR::kEnable, 0, true);
    SetUI<float>(EqualizerIIR::kFrequency, 0, 2500.0f);
    SetUI<float>(EqualizerIIR::kGain, 0, 7.5f);
    SetUI<float>(EqualizerIIR::kQ, 0, 1.7f);
    // Goes 64 samples past wait and fade. The input is silent, so the band's state is still zero
    // when the noise starts and scipy can start from zero too.
    ProcessSilence(kSettle + 64);
    const auto sos = eq->GetBandDisplayDesign(0);
    auto x = EqTest::Noise(4000, 4);
    const auto expected = SosFilt(sos, x);
    // 4000 samples in calls of 700 make five full blocks and one of 500. The result must equal one
    // uninterrupted scipy run, so filter state has to carry over block borders.
    for (std::size_t at = 0; at < x.size(); at += 700)
        Process(x, at, std::min<std::size_t>(700, x.size() - at));
    ASSERT_EQ(expected.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(x[i], expected[i], 2e-6) << i;
    // The carried designs were installed as they were: no design on the audio side.
    EXPECT_EQ(eq->GetProcessingDesignCount(), 8u);
}

// A new design with the same number of sections is faded in after the wait, with the old filter
// running on. A different number of sections takes over at once from a zero state.
TEST_F(EqualizerIIRTest, SameSectionCountCrossfadesOtherCountResets)
{
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    SetUI<bool>(EqualizerIIR::kEnable, 0, true);
    SetUI<float>(EqualizerIIR::kGain, 0, 6.0f);
    ProcessSilence(kSettle);
    const auto bell = eq->GetBandDisplayDesign(0);
    auto x = EqTest::Noise(6000, 5);
    const auto bellOutput = SosFilt(bell, x);
    // y is processed in place while x stays as the dry input, which scipy needs for both
    // references.
    auto y = x;
    Process(y, 0, 2000);
    // Bell to Low Shelf: one section each; the old path goes on for the 20 ms wait.
    SetUI<unsigned int>(EqualizerIIR::kShape, 0, Eq::kLowShelf);
    // 960 samples are exactly the 20 ms wait, so the whole stretch must still be the bell,
    // continued from the 2000 samples before it without a break in its state.
    Process(y, 2000, 960);
    for (std::size_t i = 2000; i < 2960; ++i)
        ASSERT_NEAR(y[i], bellOutput[i], 2e-6) << i;
    EXPECT_EQ(eq->GetBandSectionCount(0), 1u);

    // To two sections and back: the one-section filters start again from a zero state.
    SetUI<unsigned int>(EqualizerIIR::kShape, 0, Eq::kLowPass24);
    Process(y, 2960, 1000);
    // The two-section design is in place after this one call, which also ends the bell-to-shelf
    // change that was still pending.
    EXPECT_EQ(eq->GetBandSectionCount(0), 2u);
    SetUI<unsigned int>(EqualizerIIR::kShape, 0, Eq::kLowShelf);
    const auto shelf = eq->GetBandDisplayDesign(0);
    // Neither wait nor fade is allowed for here: the shelf is compared from its first sample,
    // 3960, against a scipy run that begins there with zero state.
    Process(y, 3960, 900);
    const std::vector<float> segment(x.begin() + 3960, x.begin() + 4860);
    const auto fresh = SosFilt(shelf, segment);
    for (std::size_t i = 0; i < segment.size(); ++i)
        ASSERT_NEAR(y[3960 + i], fresh[i], 2e-6) << i;
}

// Off and on again between two blocks still has to clear the filter, although no sample is
// processed while the band is disabled.
TEST_F(EqualizerIIRTest, DisablingResetsTheBand)
{
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    SetUI<bool>(EqualizerIIR::kEnable, 0, true);
    SetUI<float>(EqualizerIIR::kGain, 0, 6.0f);
    ProcessSilence(kSettle);
    auto x = EqTest::Noise(3000, 6);
    Process(x, 0, 1000);
    SetUI<bool>(EqualizerIIR::kEnable, 0, false);
    SetUI<bool>(EqualizerIIR::kEnable, 0, true);
    Process(x, 1000, 2000);
    // The first 1000 samples of x have been overwritten with output, so the same seed is used
    // again to get the dry input back.
    const std::vector<float> input = EqTest::Noise(3000, 6);
    const auto fresh =
        SosFilt(eq->GetBandDisplayDesign(0), std::vector<float>(input.begin() + 1000, input.end()));
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_NEAR(x[1000 + i], fresh[i], 2e-6) << i;
}

// The band keeps its design through Reset and loses only its history, so the next sample is
// filtered as if it were the first. A Q of 4 makes the band ring longer, which makes leftover
// state easier to see.
TEST_F(EqualizerIIRTest, ResetClearsEveryBandState)
{
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    SetUI<bool>(EqualizerIIR::kEnable, 0, true);
    SetUI<float>(EqualizerIIR::kGain, 0, -8.0f);
    SetUI<float>(EqualizerIIR::kQ, 0, 4.0f);
    ProcessSilence(kSettle);
    auto x = EqTest::Noise(3000, 10);
    const auto input = x;
    Process(x, 0, 1000);
    eq->Reset();
    Process(x, 1000, 2000);
    const auto fresh =
        SosFilt(eq->GetBandDisplayDesign(0), std::vector<float>(input.begin() + 1000, input.end()));
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_NEAR(x[1000 + i], fresh[i], 2e-6) << i;
}

TEST_F(EqualizerIIRTest, StaleCarriedDesignIsRedesignedOnTheAudioSide)
{
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    // This block runs before the count is taken, so the work of the first block does not mix with
    // the designs measured below.
    ProcessSilence(64);
    const std::uint32_t frequency = Index(EqualizerIIR::kFrequency, 0);
    std::uint64_t before = 0;
    {
        // The open scope keeps both commands in the queue, which makes room for the automation
        // change between building a design and installing it.
        DSP::ProcessCallScope call(host, nullptr);
        SetUI<float>(EqualizerIIR::kGain, 0, 6.0f);
        // Automation moves the band on the processing side after the command was built.
        ASSERT_TRUE(eq->SetParamValueOnThread<float>(DSP::DSPThread, frequency, 300.0f));
        // Read after the automation write, so any design caused by that write itself is not
        // counted.
        before = eq->GetProcessingDesignCount();
        eq->SetGlobalParams(Eq::GlobalParams().SetBoostFlattenGain(50.0f), true);
    }
    ProcessSilence(64);
    // The band command's design is stale (frequency moved) and so is the global command's entry for
    // band 0; both are designed on the audio side, every other band is installed as carried.
    EXPECT_EQ(eq->GetProcessingDesignCount(), before + 2);
    EXPECT_FALSE(AnyInFlight());
    EXPECT_EQ(eq->GetParamValue<float>(DSP::DSPThread, EqualizerIIR::kBoostFlattenGain), 50.0f);
    EXPECT_EQ(eq->GetBandState(0).frequency.load(), 300.0f);
    EXPECT_EQ(eq->GetBandState(0).gain.load(), 6.0f);
    // The band stores the user's 6 dB; the 50 percent scaler is applied on top, giving 6 * 0.5 = 3
    // dB.
    EXPECT_FLOAT_EQ(eq->GetEffectiveGain(0, 0), 3.0f);
    // A gain-only global command leaves the Q percentage and its mark alone.
    {
        DSP::ProcessCallScope call(host, nullptr);
        eq->SetGlobalParams(Eq::GlobalParams().SetBoostFlattenGain(60.0f), true);
        EXPECT_TRUE(eq->HasChangesInFlight(EqualizerIIR::kBoostFlattenGain));
        EXPECT_FALSE(eq->HasChangesInFlight(EqualizerIIR::kNarrowWidenQ));
    }
    ProcessSilence(16);
    EXPECT_EQ(eq->GetParamValue<float>(DSP::DSPThread, EqualizerIIR::kNarrowWidenQ), 100.0f);
    EXPECT_FALSE(AnyInFlight());
}

TEST_F(EqualizerIIRTest, SaturationChangesReachTheStateVariableFilter)
{
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    SetUI<bool>(EqualizerIIR::kEnable, 0, true);
    SetUI<float>(EqualizerIIR::kGain, 0, 12.0f);
    SetUI<bool>(EqualizerIIR::kSaturationEnable, 0, true);
    // Gives the equalizer a block before the band state is read and the noise is sent through.
    ProcessSilence(64);
    EXPECT_TRUE(eq->GetBandState(0).saturationEnabled.load());
    // Amount 0 runs the linear state-variable path: a bounded boost, not the input unchanged.
    auto x = EqTest::Noise(48000, 7, 0.25f);
    const auto input = x;
    Process(x);
    double diff = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_TRUE(std::isfinite(x[i]));
        // The sum of absolute differences is 0 if the band passes audio through. This shows that
        // the band acts on the signal, not that its response is exact.
        diff += std::abs(x[i] - input[i]);
    }
    EXPECT_GT(diff, 1.0);
    SetUI<float>(EqualizerIIR::kSaturationAmount, 0, 500.0f);
    SetUI<float>(EqualizerIIR::kSaturationAsymmetry, 0, 1.0f);
    ProcessSilence(16);
    EXPECT_EQ(eq->GetBandState(0).saturationAmount.load(), 500.0f);
    EXPECT_EQ(eq->GetBandState(0).saturationAsymmetry.load(), 1.0f);
    EXPECT_FALSE(AnyInFlight());
}

// Covers the audio path with all bands on, shapes 0, 2, 4 up to 14, and band 3 saturating, so
// several filter layouts are active in the same block.
TEST_F(EqualizerIIRTest, ProcessingAndCommandsDoNotAllocate)
{
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    for (std::uint32_t b = 0; b < 8; ++b) {
        SetUI<bool>(EqualizerIIR::kEnable, b, true);
        SetUI<unsigned int>(EqualizerIIR::kShape, b, b * 2);
    }
    SetUI<bool>(EqualizerIIR::kSaturationEnable, 3, true);
    auto x = EqTest::Noise(4096, 8);
    // Runs before any counting, so first-block work is left out of the measurement.
    Process(x);
    for (int round = 0; round < 3; ++round) {
        DSP::ProcessCallScope call(host, nullptr);
        // Posted while processing runs: queued, executed by the next block.
        SetUI<float>(EqualizerIIR::kGain, 1, 3.0f + round);
        SetUI<unsigned int>(EqualizerIIR::kShape, 2, round % 2 ? Eq::kBrickwallLowPass : Eq::kFlatHighPass);
        eq->SetGlobalParams(Eq::GlobalParams().SetNarrowWidenQ(90.0f - round), true);
        eq->PostBandChange(5, Eq::BandParams().SetFrequency(300.0f + round));
        float* ch[1] = {x.data()};
        // Created after the commands were posted: building them on the UI side may allocate,
        // executing them in the block may not.
        XqTest::AllocationCounter counter;
        eq->ProcessInPlace(4096, ch);
        // The second call in the same scope has an odd, short length, so it covers a small block
        // right after one of the full 4096 samples.
        eq->ProcessInPlace(17, ch);
        EXPECT_EQ(counter.Count(), 0u) << round;
    }
    // More than one design per band means that some were computed on the processing side, so the
    // test does more than install carried ones.
    EXPECT_GT(eq->GetProcessingDesignCount(), 8u);
}

// A mark left behind would keep a parameter in flight for good and a poll would no longer update
// its UI value, so each way a command can end is checked.
TEST_F(EqualizerIIRTest, InFlightMarksReturnToZero)
{
    // Executed, empty, out of range and destroyed unexecuted.
    {
        // Only the fields set in the BandParams are marked. Leaving the block destroys the command
        // unexecuted, and its destructor has to take the marks back.
        Eq::SetBandParamsCommand command(eq.get(), 2,
                                         Eq::BandParams().SetGain(3.0f).SetSaturationAmount(4.0f));
        EXPECT_TRUE(eq->HasChangesInFlight(Index(EqualizerIIR::kGain, 2)));
        EXPECT_TRUE(eq->HasChangesInFlight(Index(EqualizerIIR::kSaturationAmount, 2)));
        EXPECT_FALSE(eq->HasChangesInFlight(Index(EqualizerIIR::kQ, 2)));
    }
    EXPECT_FALSE(AnyInFlight());
    {
        Eq::SetGlobalParamsCommand command(eq.get(), Eq::GlobalParams().SetNarrowWidenQ(40.0f));
        EXPECT_TRUE(eq->HasChangesInFlight(EqualizerIIR::kNarrowWidenQ));
        EXPECT_FALSE(eq->HasChangesInFlight(EqualizerIIR::kBoostFlattenGain));
    }
    EXPECT_FALSE(AnyInFlight());
    {
        Eq::SetBandParamsCommand empty(eq.get(), 1, Eq::BandParams());
        Eq::SetBandParamsCommand outside(eq.get(), 99, Eq::BandParams().SetGain(1.0f));
        // Non-finite fields are dropped when the command is built, so this one behaves like the
        // empty one: no marks, and gain and Q of band 1 keep 0 and 0.707.
        Eq::SetBandParamsCommand notFinite(eq.get(), 1, Eq::BandParams().SetGain(NAN).SetQ(INFINITY));
        EXPECT_FALSE(AnyInFlight());
        EXPECT_FALSE(empty.Execute());
        EXPECT_FALSE(outside.Execute());
        EXPECT_FALSE(notFinite.Execute());
    }
    EXPECT_FALSE(AnyInFlight());
    EXPECT_EQ(eq->GetBandState(1).gain.load(), 0.0f);
    EXPECT_EQ(eq->GetBandState(1).q.load(), 0.707f);
    // Allocated with new and handed over to PostCommand; the test neither deletes it nor uses it
    // again.
    auto* command = new Eq::SetBandParamsCommand(eq.get(), 0, Eq::BandParams().SetQ(2.0f));
    // No processing scope is open, so the command runs inside this call and the new Q is there
    // without a block.
    eq->PostCommand(command);
    EXPECT_FALSE(AnyInFlight());
    EXPECT_EQ(eq->GetBandState(0).q.load(), 2.0f);
}

TEST_F(EqualizerIIRTest, CommandsQueuedAtDestructionAreDroppedSafely)
{
    {
        // Both commands are posted inside the scope and no block follows, so they are still queued
        // when the equalizer is destroyed.
        DSP::ProcessCallScope call(host, nullptr);
        SetUI<float>(EqualizerIIR::kGain, 0, 2.0f);
        eq->SetGlobalParams(Eq::GlobalParams().SetBoostFlattenGain(20.0f), true);
        EXPECT_TRUE(AnyInFlight());
    }
    eq.reset();
    // Reaching this line is the result: destruction has to cope with queued commands that still
    // refer to the equalizer.
    SUCCEED();
}

TEST_F(EqualizerIIRTest, PollNeverOverwritesInFlightValues)
{
    const std::uint32_t gain = Index(EqualizerIIR::kGain, 3);
    {
        DSP::ProcessCallScope call(host, nullptr);
        SetUI<float>(EqualizerIIR::kGain, 3, 4.5f);
    }
    EXPECT_TRUE(eq->HasChangesInFlight(gain));
    // At this point the UI holds 4.5 and the processing side still 0. A poll that ignored the mark
    // would take the 0 for a new value and undo the user's change.
    eq->SyncParamChanges();
    EXPECT_EQ(eq->GetParamValue<float>(DSP::UIThread, gain), 4.5f);
    EXPECT_EQ(eq->GetParamValue<float>(DSP::DSPThread, gain), 0.0f);
    ProcessSilence(16);
    // The block has executed the command; servicing the queues comes before the poll, so the poll
    // sees the mark cleared and both sides at 4.5.
    eq->ServiceCommandQueues();
    eq->SyncParamChanges();
    EXPECT_FALSE(eq->HasChangesInFlight(gain));
    EXPECT_EQ(eq->GetParamValue<float>(DSP::DSPThread, gain), 4.5f);
    EXPECT_EQ(eq->GetParamValue<float>(DSP::UIThread, gain), 4.5f);
}

TEST_F(EqualizerIIRTest, ElementSideChangesReachTheUIAndItsDesigns)
{
    const std::uint32_t f = Index(EqualizerIIR::kFrequency, 1);
    const auto designs = eq->GetDisplayDesignCount();
    // The change is made on the processing side, as automation would do, so the UI learns of it
    // only through the poll.
    ASSERT_TRUE(eq->SetParamValueOnThread<float>(DSP::DSPThread, f, 440.0f));
    eq->SyncParamChanges();
    EXPECT_EQ(eq->GetParamValue<float>(DSP::UIThread, f), 440.0f);
    EXPECT_EQ(eq->GetDisplayDesignCount(), designs + 1);
    // A poll without changes and a repeated state design nothing more.
    eq->SyncParamChanges();
    // Passing the state the UI already has must be recognised as unchanged, which keeps the count
    // at one design for the whole sequence.
    eq->UpdateBandDisplayDesigns(1, eq->GetBandParams(1, 1), eq->GetGlobalParams(1));
    EXPECT_EQ(eq->GetDisplayDesignCount(), designs + 1);
    // Non-finite values from outside never reach the filters.
    ASSERT_TRUE(eq->SetParamValueOnThread<float>(DSP::DSPThread, f, NAN));
    SetUI<bool>(EqualizerIIR::kBypass, 0, false);
    // The band has to be on, because a disabled band passes audio through and the check would
    // prove nothing about the NAN frequency.
    SetUI<bool>(EqualizerIIR::kEnable, 1, true);
    auto x = EqTest::Noise(2048, 9);
    Process(x);
    for (float v : x)
        ASSERT_TRUE(std::isfinite(v));
}

// A band counts as neutral while it is disabled or while its shape has no effect at 0 dB. Band 1
// has no gain set either, yet as an enabled low pass it is not neutral.
TEST_F(EqualizerIIRTest, NeutralityAndQueries)
{
    EXPECT_TRUE(eq->IsBandNeutral(1, 0));
    SetUI<bool>(EqualizerIIR::kEnable, 0, true);
    EXPECT_TRUE(eq->IsBandNeutral(1, 0));
    SetUI<float>(EqualizerIIR::kGain, 0, 6.0f);
    EXPECT_FALSE(eq->IsBandNeutral(1, 0));
    SetUI<unsigned int>(EqualizerIIR::kShape, 1, Eq::kLowPass);
    SetUI<bool>(EqualizerIIR::kEnable, 1, true);
    EXPECT_FALSE(eq->IsBandNeutral(1, 1));
    // Band numbers out of range are answered rather than rejected: neutral here, a default state
    // with 1000 Hz below, and the display design of band 0, which is the same object and not a
    // copy.
    EXPECT_TRUE(eq->IsBandNeutral(1, 99));
    const Eq::BandState outside = eq->GetBandParams(1, 99);
    EXPECT_EQ(outside.frequency.load(), 1000.0f);
    EXPECT_EQ(&eq->GetBandDisplayDesign(99), &eq->GetBandDisplayDesign(0));
    EXPECT_EQ(eq->BandQToSlope(0, 12.0f), 48u);
    // The neutral design ignores the scalers.
    eq->SetGlobalParams(Eq::GlobalParams().SetBoostFlattenGain(0.0f), true);
    EXPECT_EQ(eq->GetBandDisplayDesign(0).size(), 6u);
    // At 0 percent the display design of the 6 dB bell is scaled flat, while the neutral design
    // still shows the full 6 dB, so the two differ.
    EXPECT_NE(eq->GetBandDisplayDesign(0), eq->GetBandNeutralDisplayDesign(0));
    EXPECT_FLOAT_EQ(eq->GetEffectiveGain(1, 0), 0.0f);
    EXPECT_FLOAT_EQ(eq->GetEffectiveFrequency(1, 1), 20000.0f);
}

TEST(EqualizerIIRConfig, PerBandQRangesAndShapeCommands)
{
    EqTest::GestureHost host;
    Eq::EqualizerConfig config;
    config.bandCount = 2;
    config.perBandQRanges = {{0.5f, 2.0f}, {1.0f, 30.0f}};
    config.shapeCommands = true;
    EqualizerIIR eq(&host, kRate, DSP::kConfigMono, nullptr, config);
    EXPECT_EQ(eq.FindFloatParam("Band 2 Q")->GetRange().max, 30.0f);
    EXPECT_EQ(eq.GetBandQRange(0).min, 0.5f);
    {
        // The scope holds the shape command in the queue; outside it the command would have run
        // already and the mark would be gone.
        DSP::ProcessCallScope call(host, nullptr);
        ASSERT_TRUE(eq.SetParamValueOnThread<unsigned int>(DSP::UIThread,
                                                           eq.GetParamIndex(EqualizerIIR::kShape, 1), 7));
        // The band command carries the shape, so its parameter is marked until it has run.
        EXPECT_TRUE(eq.HasChangesInFlight(eq.GetParamIndex(EqualizerIIR::kShape, 1)));
    }
    Eq::EqualizerConfig mismatched;
    mismatched.bandCount = 3;
    // One range for three bands: the list does not match the band count, so band 2 gets the
    // default range.
    mismatched.perBandQRanges = {{0.5f, 2.0f}};
    EqualizerIIR other(&host, kRate, DSP::kConfigMono, nullptr, mismatched);
    EXPECT_EQ(other.GetBandQRange(2), Eq::kDefaultQRange);
}

} // namespace

} // namespace EqualizerIIRTests
