/*
 * Tests the built-in equalizer view controller against a real DSP set, mostly through the fixture,
 * which builds the set, its value tree and the controller over both. One test sends impulses
 * through the element and lets a Python script compare their spectrum with the coefficients the
 * controller hands to the curve. The others check which element parameters and meters the bands
 * are wired to, the fixed answers for features this equalizer lacks, the derived static switch and
 * the saved interval. The last one builds a bare tree by hand to see what remains when the element
 * publishes no keys.
 */
#include "BuiltInEqualizerFixture.h"

#include "controller/ParamMemory.h"
#include "dsp/filters/IIRDesign.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/SelectedBandsController.h"
#include "tools/testsupport/NumpyOracle.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using EqControlTest::BuiltInEqualizer;
using XqCore::Private::String;

// Per case: rate, response length and coefficient count, then the coefficients (doubles of the first file), and the
// impulse response (floats of the second). Prints, per case,
// the largest difference in dB between the response of the coefficients and the measured one, at
// every FFT bin from 20 Hz to 20 kHz where the response is above -60 dB.
constexpr const char* kResponseScript = R"PY(
import sys, numpy as np, scipy.signal as ss
d = np.fromfile(sys.argv[1], dtype=np.float64)
irs = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
cases = int(d[0]); at = 1; start = 0
for i in range(cases):
    rate, n, count = d[at], int(d[at + 1]), int(d[at + 2]); at += 3
    c = d[at:at + count]; at += count
    ir = irs[start:start + n]; start += n
    if count == 0 or count % 6:
        print(1e9); continue
    sos = c.reshape(-1, 6).copy()
    a0 = sos[:, 3:4].copy()
    sos[:, :3] /= a0; sos[:, 3:] /= a0
    k = np.arange(n // 2 + 1); f = k * rate / n
    keep = (f >= 20) & (f <= 20000)
    _, ref = ss.sosfreqz(sos, worN=2 * np.pi * f[keep] / rate)
    meas = np.abs(np.fft.rfft(ir))[keep]
    refdb = 20 * np.log10(np.abs(ref) + 1e-300)
    loud = refdb > -60
    print(np.max(np.abs(20 * np.log10(meas[loud] + 1e-300) - refdb[loud])))
)PY";

// Writes the values as raw memory with no header, the layout np.fromfile expects, so T must match
// the dtype in the script: double for the coefficients, float for the responses. A failed ASSERT
// leaves just this function and the calling test runs on, with the failure recorded.
template <class T> void WriteFile(const std::string& path, const std::vector<T>& values)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(values.data(), sizeof(T), values.size(), file), values.size());
    std::fclose(file);
}

// What the curve shows is what the audio does: for every element shape at three rates and three
// settings of band 0, the magnitude of the coefficients the controller hands the curve equals the
// measured response of the element to an impulse.
TEST(BuiltInEqualizerViewControllerThreaded, BandCurvesMatchTheElementsAudio)
{
    struct Setting {
        float frequency, gain, q;
    };
    const Setting kSettings[] = {{1000.0f, 6.0f, 1.0f}, {150.0f, -9.0f, 4.0f}, {6000.0f, 4.0f, 2.5f}};
    // The first entry is a placeholder for the number of cases, which is filled in once the loops
    // have run.
    std::vector<double> data = {0.0};
    std::vector<float> responses;
    std::vector<std::string> labels;
    // The response length doubles above 50 kHz to keep the FFT bins equally narrow: 48000 / 65536
    // and 96000 / 131072 are both about 0.73 Hz, fine enough for a narrow band at 150 Hz.
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        // One set serves a whole rate, so band 0 carries its state from one case into the next,
        // and each case has to settle before it is measured.
        BuiltInEqualizer eq(rate);
        // Long enough for the steepest passes to ring out.
        const std::size_t length = rate > 50000.0f ? 1 << 17 : 1 << 16;
        DSP::IIRDesign design(rate);
        eq.Band<Controller::BoolParam>(0, "Enable")->SetValue(true);
        for (unsigned int shape = 0; shape < PlumblineDSP::kEQElementShapeCount; ++shape) {
            for (const Setting& s : kSettings) {
                eq.Band<Controller::EnumParam>(0, "Shape")->SetValue(shape);
                eq.Band<Controller::FloatParam>(0, "Frequency")->SetValue(s.frequency);
                eq.Band<Controller::FloatParam>(0, "Gain")->SetValue(s.gain);
                eq.Band<Controller::FloatParam>(0, "Q")->SetValue(s.q);
                // Shape changes fade and coefficients glide: let them settle.
                std::vector<float> silence(static_cast<std::size_t>(rate), 0.0f);
                // One second of silence also flushes what is left of the previous impulse. At
                // 44100 Hz this takes 87 blocks, 86 of 512 samples and a last one of 68.
                eq.Process(silence);
                std::vector<float> impulse(length, 0.0f);
                impulse[0] = 1.0f;
                // Process works in place, so afterwards the vector holds the left channel's
                // impulse response instead of the impulse.
                eq.Process(impulse);
                // Gain and frequency are passed in, but shape and Q are not, so the controller has
                // to take those from the band as set above.
                const DSP::Filter::Coefficients c =
                    eq.controller->GetFirstChannelBandCoefficients(0, s.gain, s.frequency, &design);
                // The script reads each case in this order: rate, length, coefficient count, then
                // the coefficients. It expects six per section, numerator first, and divides by
                // the fourth. An empty set or a count that is no multiple of six makes it print
                // 1e9, which fails the limit below.
                data.push_back(rate);
                data.push_back(static_cast<double>(length));
                data.push_back(static_cast<double>(c.GetCoefficients().size()));
                data.insert(data.end(), c.GetCoefficients().begin(), c.GetCoefficients().end());
                // The responses follow one another without separators; the script finds each by
                // adding up the lengths stored with the cases.
                responses.insert(responses.end(), impulse.begin(), impulse.end());
                labels.push_back(std::string(PlumblineDSP::kEQElementShapeLabels[shape]) + " at " +
                                 std::to_string(rate) + " Hz, " + std::to_string(s.frequency) + " Hz " +
                                 std::to_string(s.gain) + " dB Q " + std::to_string(s.q));
            }
        }
    }
    // Each shape adds nine cases, three rates times three settings, and one label stands for one
    // case.
    data[0] = static_cast<double>(labels.size());
    XqTest::TempFolder folder;
    const std::string coefficients = folder.Join("coefficients.f64");
    const std::string measured = folder.Join("responses.f32");
    WriteFile(coefficients, data);
    WriteFile(measured, responses);
    const std::vector<double> errors = XqTest::RunNumberOracle(kResponseScript, "", {coefficients, measured});
    // Has to stop the test on a mismatch, because the loop below indexes both vectors with the
    // same counter.
    ASSERT_EQ(errors.size(), labels.size());
    // The limit is 0.1 dB at the worst bin. A NaN from the script fails too, since it does not
    // compare as less.
    for (std::size_t i = 0; i < labels.size(); ++i)
        EXPECT_LT(errors[i], 0.1) << labels[i];
}

// Bands count from 0 in the controller and in the parameter keys but from 1 in the meter names, so
// band 0 belongs to "Dynamic EQ Gain Band 1". Comparing pointers shows that the bands use the
// element's own parameters and not copies.
TEST(BuiltInEqualizerViewControllerThreaded, BandsAreTheElementsByIndexAndTheirMetersByNumber)
{
    BuiltInEqualizer eq;
    auto& c = *eq.controller;
    const auto bands = c.GetFirstEQController();
    ASSERT_EQ(bands->GetNumBands(), 8);
    // Both channels share one band controller, while each has a selection of its own.
    EXPECT_EQ(c.GetSecondEQController(), bands);
    EXPECT_NE(c.GetFirstSelectedBandsController(), nullptr);
    EXPECT_NE(c.GetFirstSelectedBandsController(), c.GetSecondSelectedBandsController());
    const Controller::KeyValueCoding& meters = *eq.set.GetMeterSet()->LookupKey("EQ").GetAs<Controller::KeyValueCoding>();
    using Provider = Controller::BuiltInEqualizerViewController::MeterProvider;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Rodedo::EQBandControllerOptions& o = bands->GetBand(i)->GetOptions();
        EXPECT_EQ(o.frequency, eq.Band<Controller::FloatParam>(i, "Frequency"));
        EXPECT_EQ(o.gain, eq.Band<Controller::FloatParam>(i, "Gain"));
        EXPECT_EQ(o.q, eq.Band<Controller::FloatParam>(i, "Q"));
        EXPECT_EQ(o.enable, eq.Band<Controller::BoolParam>(i, "Enable"));
        EXPECT_EQ(o.visible, eq.Band<Controller::BoolParam>(i, "Visible"));
        EXPECT_EQ(o.threshold, eq.Band<Controller::FloatParam>(i, "Threshold"));
        EXPECT_EQ(o.dynamicsMode, eq.Band<Controller::EnumParam>(i, "DynamicsMode"));
        // Every band gets the same parameter here, the solo latch, which reads false even after a
        // write.
        EXPECT_EQ(o.dynamicFrequency, c.GetBandSoloLatchController());
        // These two are parameters derived from the element's, not the element's own, so there is
        // no pointer to compare them with.
        ASSERT_NE(o.shape, nullptr);
        ASSERT_NE(o.isStatic, nullptr);
        const auto meter = [&](const char* format) {
            return Controller::GetParam<Provider>(meters, String(fmt::format(fmt::runtime(format), i + 1)));
        };
        // Without this check the comparisons with the gain meter would also pass if both sides
        // were null.
        ASSERT_NE(meter("Dynamic EQ Gain Band {}"), nullptr);
        EXPECT_EQ(c.GetDynamicGainMeter(i), meter("Dynamic EQ Gain Band {}"));
        EXPECT_EQ(c.GetDynamicGainPeakHoldMeter(i), meter("Dynamic EQ Gain Peak Hold Band {}"));
        EXPECT_EQ(c.GetDynamicLevelMeter(i), meter("Dynamic EQ Level Band {}"));
        EXPECT_EQ(bands->GetBand(i)->GetGainResultProvider(), meter("Dynamic EQ Gain Band {}"));
        EXPECT_NE(c.GetDisplayQController(i), nullptr);
    }
    // An index outside 0 to 7 gives null or an empty coefficient set instead of reading past the
    // bands.
    EXPECT_EQ(c.GetDynamicGainMeter(8), nullptr);
    EXPECT_EQ(c.GetDisplayQController(8), nullptr);
    EXPECT_EQ(c.GetDisplayQController(-1), nullptr);
    EXPECT_TRUE(c.GetFirstChannelBandCoefficients(8, 0.0f, 1000.0f, nullptr).GetCoefficients().empty());
    EXPECT_TRUE(c.GetFirstChannelBandCoefficients(-1, 0.0f, 1000.0f, nullptr).GetCoefficients().empty());

    eq.Band<Controller::BoolParam>(2, "Enable")->SetValue(true);
    // Element shape 11 is the Vintage_Bell.
    eq.Band<Controller::EnumParam>(2, "Shape")->SetValue(11);
    DSP::IIRDesign design(48000.0f);
    const auto first = c.GetFirstChannelBandCoefficients(2, 3.0f, 800.0f, &design);
    EXPECT_FALSE(first.GetCoefficients().empty());
    EXPECT_EQ(c.GetSecondChannelBandCoefficients(2, 3.0f, 800.0f, &design), first);
    // Without a design object the result is the same as with one made for 48000 Hz, the rate the
    // fixture gave the controller.
    EXPECT_EQ(c.GetFirstChannelBandCoefficients(2, 3.0f, 800.0f, nullptr), first);
}

TEST(BuiltInEqualizerViewControllerThreaded, FixedAnswersAndConstantControllers)
{
    BuiltInEqualizer eq;
    auto& c = *eq.controller;
    // Holds each of the view shapes 0 to 17 once. The surgical ones, 18 to 22, are left out
    // because the element would turn them into Bell.
    EXPECT_EQ(c.GetSupportedBandShapesController()->GetValue(), String("0,1,3,4,7,12,10,13,11,14,15,2,6,9,5,8,17,16"));
    EXPECT_EQ(c.GetSamplingRate(), 48000.0f);
    EXPECT_TRUE(c.GetIsActiveFunction()());
    EXPECT_FALSE(c.HasBandSolo());
    EXPECT_TRUE(c.SupportsDynamics());
    EXPECT_FALSE(c.IsReservedFeatureSupported());
    // With no band solo the four pointers are null, so callers have to check them before use.
    const Controller::BandSoloControllers solo = c.GetBandSoloControllers();
    EXPECT_EQ(solo.enable, nullptr);
    EXPECT_EQ(solo.bandIndex, nullptr);
    EXPECT_EQ(solo.cutoffLow, nullptr);
    EXPECT_EQ(solo.cutoffHigh, nullptr);
    EXPECT_EQ(c.GetLatencyModeController(), nullptr);
    // A null latency controller is a valid argument here and counts as no latency.
    EXPECT_EQ(Controller::EqualizerLatencySamples(c.GetLatencyModeController(), c.GetSamplingRate()), 0u);
    EXPECT_EQ(c.GetShowExtraCurvesController(), nullptr);
    EXPECT_EQ(c.GetAuxCurveController(), nullptr);
    EXPECT_FALSE(c.GetFirstChannelAuxCoefficients(0, 0.0f, 1000.0f, nullptr));
    EXPECT_EQ(c.GetAltSoloController(), nullptr);
    EXPECT_EQ(c.GetSecondIntervalController(), nullptr);
    EXPECT_EQ(c.GetBypassController(), Controller::GetParam<Controller::BoolParam>(eq.set, "EQ.Bypass"));
    // Needed beside the line above, which would also hold if both lookups gave null.
    EXPECT_NE(c.GetBypassController(), nullptr);

    const auto applied = c.GetAppliedGainFunction();
    // The second argument decides: with 0 the gain comes back unchanged, with 1 it is replaced by
    // 0.
    EXPECT_EQ(applied(6.0f, 0), 6.0f);
    EXPECT_EQ(applied(6.0f, 1), 0.0f);
    const auto unity = c.GetIsShapeResponseUnityAtZeroGainFn();
    // A lowpass still shapes the signal at zero gain, so it is not unity. 99 is no shape and is
    // answered like Bell.
    EXPECT_FALSE(unity(BandShape::Flat_Lowpass));
    EXPECT_TRUE(unity(0));
    EXPECT_TRUE(unity(99));

    // These accept a write and drop it, so a view may bind to them without a special case; their
    // value stays 0.
    for (Controller::EnumParam* constant :
         {c.GetSelectedChannelController(), c.GetProcessingMethodController(), c.GetEQModeController()}) {
        constant->SetValue(1);
        EXPECT_EQ(constant->GetValue(), 0u);
    }
    for (Controller::BoolParam* alwaysFalse : {c.GetBandSoloLatchController(), c.GetReservedBoolControllerA(),
                                               c.GetReservedBoolControllerB(), c.GetReservedBoolControllerC()}) {
        alwaysFalse->SetValue(true);
        EXPECT_FALSE(alwaysFalse->GetValue());
    }
}

// The band's static switch is derived: it reads true while the shape allows nothing else, and
// otherwise shows the element's switch. Writes go to the element in both cases, so the stored
// choice comes back when the shape changes.
TEST(BuiltInEqualizerViewControllerThreaded, StaticOnlyShapesReadStaticAndStillWriteTheSwitch)
{
    BuiltInEqualizer eq;
    Rodedo::EQBandController& band = *eq.controller->GetFirstEQController()->GetBand(3);
    Controller::BoolParam& derived = *band.GetOptions().isStatic;
    Controller::BoolParam& elementStatic = *eq.Band<Controller::BoolParam>(3, "IsStatic");
    Controller::EnumParam& viewShape = *band.GetOptions().shape;

    viewShape.SetValue(BandShape::Flat_Lowpass);
    EXPECT_EQ(eq.Band<Controller::EnumParam>(3, "Shape")->GetValue(), 6u);
    elementStatic.SetValue(false);
    EXPECT_TRUE(derived.GetValue());
    elementStatic.SetValue(true);
    // The write lands in the element although the derived value does not move.
    derived.SetValue(false);
    EXPECT_FALSE(elementStatic.GetValue());
    EXPECT_TRUE(derived.GetValue());
    // Bell allows dynamics, so the false stored a moment ago now shows through.
    viewShape.SetValue(BandShape::Bell);
    EXPECT_FALSE(derived.GetValue());
    derived.SetValue(true);
    EXPECT_TRUE(elementStatic.GetValue());
    EXPECT_TRUE(derived.GetValue());
}

// The interval is saved as one 64-bit number and carried to a second controller. The ends are
// compared exactly, so packing must keep the float bits.
TEST(BuiltInEqualizerViewControllerThreaded, ViewStateIsTheRulersInterval)
{
    BuiltInEqualizer eq;
    auto& c = *eq.controller;
    ASSERT_NE(c.GetIntervalController(), nullptr);
    EXPECT_FLOAT_EQ(c.GetIntervalValue()->min, 4.0f / 9.0f);
    c.SetIntervalValue({0.25f, 0.5f});
    const std::optional<std::uint64_t> state = c.GetViewState();
    ASSERT_TRUE(state);

    BuiltInEqualizer other;
    other.controller->SetViewState(*state);
    EXPECT_EQ(other.controller->GetIntervalValue()->min, 0.25f);
    EXPECT_EQ(other.controller->GetIntervalValue()->max, 0.5f);
    // A state with a non-finite end changes nothing.
    other.controller->SetViewState(0x7FC00000u);
    // The low 32 bits of that state form a quiet NaN when read as a float; the minimum must still
    // be the 0.25 restored before.
    EXPECT_EQ(other.controller->GetIntervalValue()->min, 0.25f);
}

// An element node without the keys leaves every band on its record's defaults.
TEST(BuiltInEqualizerViewControllerThreaded, MissingKeysLeaveTheDefaults)
{
    // This test does without the fixture, whose constructor otherwise makes this call.
    Controller::InstallEqualizerViewControllers();
    // The maps hold plain pointers to one another, so each is declared before the one that refers
    // to it and outlives it.
    Controller::KeyValueCodingMap element;
    Controller::KeyValueCodingMap dsp;
    dsp.emplace("EQ", Controller::KVCAny(static_cast<Controller::KVCObject*>(&element)));
    Controller::KeyValueCodingMap root;
    root.emplace("dsp", Controller::KVCAny(static_cast<Controller::KVCObject*>(&dsp)));
    // The function telling whether the view is active is left empty, and the tree has no "meter"
    // entry either; construction has to cope with both.
    const auto c = Controller::MakeBuiltInEqualizerViewController(&root, {}, 44100.0f);
    EXPECT_EQ(c->GetBypassController(), nullptr);
    EXPECT_EQ(c->GetDynamicGainMeter(0), nullptr);
    const Rodedo::EQBandController& band = *c->GetFirstEQController()->GetBand(0);
    EXPECT_EQ(band.GetOptions().frequency, nullptr);
    EXPECT_EQ(band.GetFrequency(), 440.0f);
    EXPECT_TRUE(band.IsStatic());
    EXPECT_EQ(c->GetDisplayQController(0), nullptr);
    // Even without parameters a band yields coefficients, worked out from its default values.
    EXPECT_FALSE(c->GetFirstChannelBandCoefficients(0, 0.0f, 1000.0f, nullptr).GetCoefficients().empty());
}

} // namespace
