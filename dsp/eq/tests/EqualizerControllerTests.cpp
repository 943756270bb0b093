/*
 * Exercises the controllers that sit between a user interface and the equalizer's raw parameters.
 * A band controller joins five parameters into one record, and its Q and slope controllers
 * translate the raw Q, 0.2 to 12, into the scale that the current shape shows. Shape therefore
 * decides what a Q value means, and tests set it before they read or write Q. Changes come back as
 * signals, and the test host counts the gestures opened and ended around the writes.
 */
#include "dsp/eq/BandController.h"
#include "dsp/eq/EqualizerControllerSet.h"
#include "dsp/eq/EqualizerIIR.h"
#include "dsp/eq/QController.h"
#include "dsp/eq/tests/EqualizerTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace EqualizerControllerTests {

namespace {

namespace Eq = DSP::Shared::EqualizerIIR;
using Controller::Equalizer::BandController;
using Controller::Equalizer::BandParams;
using Controller::Equalizer::FlatSlopeController;
using Controller::Equalizer::QController;
using XqCore::Private::String;

// Builds a mono equalizer of 12 bands and picks out its first band, which the tests drive through
// controllers.
class EqualizerControllerTest : public ::testing::Test {
protected:
    EqualizerControllerTest()
    {
        eq = std::make_unique<Eq::EqualizerIIR>(&host, 48000.0f, DSP::kConfigMono, 12u, nullptr);
        host.SetInSetupState(false);
        set = dynamic_cast<Controller::Equalizer::ControllerSet*>(eq->GetControllerSet());
        band = set->GetBandController(0);
    }

    void SetShape(std::uint32_t shape) { band->GetShapeController()->SetValue(shape); }
    void SetElementQ(float q) { band->GetElementQController()->SetValue(q); }

    // Declared before eq so that it outlives the equalizer, which was given its address. The set
    // and band pointers below own nothing.
    EqTest::GestureHost host;
    std::unique_ptr<Eq::EqualizerIIR> eq;
    Controller::Equalizer::ControllerSet* set = nullptr;
    BandController* band = nullptr;
};

TEST_F(EqualizerControllerTest, SetBindsEveryBandByName)
{
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetNumBands(), 12u);
    EXPECT_EQ(set->GetBandController(12), nullptr);
    EXPECT_EQ(band->GetGainController(), set->GetFloatParam("Band 1 Gain"));
    // Controllers are indexed from 0 and parameter names from 1, so index 9 is "Band 10". An index
    // equal to the band count returns null, as checked above.
    EXPECT_EQ(set->GetBandController(9)->GetElementQController(), set->GetFloatParam("Band 10 Q"));
    EXPECT_EQ(set->GetBandController(2)->GetOnOffController(), set->GetBoolParam("Band 3 Enable"));
    EXPECT_EQ(eq->GetControllerSet(), set);

    Eq::EqualizerIIR empty(&host, 48000.0f, DSP::kConfigMono, 0u, nullptr);
    auto* emptySet = dynamic_cast<Controller::Equalizer::ControllerSet*>(empty.GetControllerSet());
    ASSERT_NE(emptySet, nullptr);
    EXPECT_EQ(emptySet->GetNumBands(), 0u);
    // Lookup goes by type as well as by name: Bypass is a bool, so asking for a float of that name
    // gives null. It exists even with no bands.
    EXPECT_EQ(emptySet->GetFloatParam("Bypass"), nullptr);
    EXPECT_NE(emptySet->GetBoolParam("Bypass"), nullptr);
}

TEST_F(EqualizerControllerTest, QControllerMappingTable)
{
    QController* q = band->GetQController();
    struct Case {
        std::uint32_t shape;
        float elementQ;
        float shown;
    } reads[] = {
        {Eq::kBell, 0.707f, 0.707f},         {Eq::kLowShelf, 0.707f, (0.707f - 0.2f) / 11.8f * 23.0f + 1.0f},
        {Eq::kHighShelf, 12.0f, 24.0f},      {Eq::kFlatHighPass, 0.2f, 6.0f},
        {Eq::kFlatHighPass, 12.0f, 48.0f},   {Eq::kFlatHighPass, 1.04f, 6.0f},
        {Eq::kFlatHighPass, 1.05f, 12.0f},   {Eq::kVintageHighShelf, 12.0f, 1.0f},
        {Eq::kVintageHighShelf, 0.2f, 0.0f}, {Eq::kResonantLowShelf, 12.0f, 2.5f},
        {Eq::kBaxandallBass, 3.0f, 3.0f},
    };
    for (const Case& c : reads) {
        SetShape(c.shape);
        SetElementQ(c.elementQ);
        EXPECT_NEAR(q->GetValue(), c.shown, 1e-5f) << c.shape << " " << c.elementQ;
    }
    EXPECT_NEAR((0.707f - 0.2f) / 11.8f * 23.0f + 1.0f, 1.98822f, 1e-4f);

    // Writing runs the mapping backwards without snapping: 30 on a flat low pass is stored as the
    // raw value for 30, not for 24.
    struct Write {
        std::uint32_t shape;
        float shown;
        float elementQ;
    } writes[] = {
        {Eq::kLowShelf, 1.0f, 0.2f},
        {Eq::kFlatLowPass, 30.0f, 0.2f + 11.8f * 24.0f / 42.0f},
        {Eq::kResonantLowShelf, 0.2f, 0.2f},
        {Eq::kVintageLowShelf, 0.5f, 6.1f},
        {Eq::kBell, 4.0f, 4.0f},
    };
    for (const Write& w : writes) {
        SetShape(w.shape);
        q->SetValue(w.shown);
        EXPECT_NEAR(band->GetElementQController()->GetValue(), w.elementQ, 1e-5f) << w.shape;
    }
    SetShape(Eq::kFlatLowPass);
    // The raw Q is still 4.0 from the last write above. It maps to 6 + 3.8 / 11.8 * 42 = 19.5,
    // which is nearer to 24 than to 12.
    EXPECT_EQ(q->GetValue(), 24.0f);
    EXPECT_EQ(q->GetValueRange().min, 6.0f);
    EXPECT_EQ(q->GetValueRange().max, 48.0f);
    EXPECT_EQ(q->GetDefaultValue(), 6.0f);
    q->ResetToDefault();
    EXPECT_NEAR(band->GetElementQController()->GetValue(), 0.2f, 1e-6f);
    SetShape(Eq::kBell);
    EXPECT_EQ(q->GetValueRange().max, 12.0f);
    EXPECT_FLOAT_EQ(q->GetDefaultValue(), 0.707f);
}

TEST_F(EqualizerControllerTest, QControllerFollowsTheShape)
{
    QController* q = band->GetQController();
    std::vector<float> heard;
    Trackable tracker;
    q->GetValueChangedSignal().Connect(tracker, [&](const float& v) { heard.push_back(v); });
    // The raw Q stays at 0.707, yet its shown value moves to 1.988, so a shape change alone must
    // raise the Q signal, and just once.
    SetShape(Eq::kLowShelf);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0], 1.98822f, 1e-4f);
}

TEST_F(EqualizerControllerTest, SlopeControllerTable)
{
    FlatSlopeController* slope = band->GetSlopeController();
    EXPECT_EQ(slope->GetValueName(0), String("6"));
    EXPECT_EQ(slope->GetValueName(3), String("48"));
    EXPECT_EQ(slope->GetValueName(4), String());
    EXPECT_EQ(slope->GetDefaultValue(), 0u);
    EXPECT_EQ(slope->GetValueRange().max, 3u);
    // Raw Q for slopes 6, 12, 24 and 48. Index 1 is slope 12, which lies (12 - 6) / 42 of the way
    // along the range.
    const float raw[4] = {0.2f, 0.2f + 11.8f * 6.0f / 42.0f, 0.2f + 11.8f * 18.0f / 42.0f, 12.0f};
    for (unsigned int i = 0; i < 4; ++i) {
        slope->SetValue(i);
        EXPECT_NEAR(band->GetElementQController()->GetValue(), raw[i], 1e-5f);
        EXPECT_EQ(slope->GetValue(), i);
    }
    // The switch from 24 to 48 is at the midpoint 36: raw 8.6 maps to 35.9 and gives index 2,
    // while 8.7 maps to 36.3 and gives index 3.
    SetElementQ(8.6f);
    EXPECT_EQ(slope->GetValue(), 2u);
    SetElementQ(8.7f);
    EXPECT_EQ(slope->GetValue(), 3u);
    // An index out of range gets the raw Q of index 1, slope 12, not that of the last entry.
    EXPECT_NEAR(FlatSlopeController::IndexToRawQ(9), raw[1], 1e-6f);
}

TEST_F(EqualizerControllerTest, OneBandWriteEmitsOneRecord)
{
    std::vector<BandParams> heard;
    Trackable tracker;
    band->GetValueChangedSignal().Connect(tracker, [&](const BandParams& p) { heard.push_back(p); });
    band->GetGainController()->SetValue(4.0f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (BandParams(1000.0f, 4.0f, 0.707f, 0, false)));

    heard.clear();
    BandParams p = band->GetValue();
    p.frequency = 250.0f;
    band->SetValue(p);
    // The record write goes through five parameters, but listeners must hear one combined record
    // rather than one per parameter.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].frequency, 250.0f);
    EXPECT_EQ(eq->GetParamValue<float>(DSP::UIThread, eq->GetParamIndex(Eq::EqualizerIIR::kFrequency, 0)),
              250.0f);
    // Each element parameter saw one gesture around its write.
    EXPECT_EQ(host.OpenGestures(), 0);
    // One gesture from the gain write and five from the record write, which wraps all five
    // parameters even though only the frequency differed.
    EXPECT_EQ(host.ended, 1 + 5);

    // Flat Low-Pass with Q 1.0 reads slope 6; writing the record back sets Q to slope 6's raw Q.
    SetShape(Eq::kFlatLowPass);
    SetElementQ(1.0f);
    p = band->GetValue();
    // Raw 1.0 maps to 8.85, just under the midpoint 9, so it reads as 6. Reading a record and
    // writing it back can therefore move the raw Q.
    EXPECT_EQ(p.q, 6.0f);
    p.frequency = 300.0f;
    band->SetValue(p);
    EXPECT_NEAR(band->GetElementQController()->GetValue(), 0.2f, 1e-6f);
    p.q = 12.0f;
    band->SetValue(p);
    EXPECT_NEAR(band->GetElementQController()->GetValue(), 0.2f + 11.8f * 6.0f / 42.0f, 1e-5f);

    // Shape and q change together: q is converted with the old shape.
    SetShape(Eq::kBell);
    p = band->GetValue();
    p.shape = Eq::kLowShelf;
    p.q = 12.0f;
    band->SetValue(p);
    // Under Bell, 12 is stored unchanged as raw 12. The low shelf then shows that top of the raw
    // range as 24, so the record read back differs from the one written.
    EXPECT_EQ(band->GetElementQController()->GetValue(), 12.0f);
    EXPECT_EQ(band->GetValue().q, 24.0f);

    // Records compare by value, so one that holds NaN is unequal even to itself.
    BandParams nan(1.0f, 0.0f, NAN, 0, false);
    EXPECT_FALSE(nan == nan);
}

TEST_F(EqualizerControllerTest, NestedBandWritesAreQueued)
{
    std::vector<float> heard;
    bool once = false;
    Trackable tracker;
    band->GetValueChangedSignal().Connect(tracker, [&](const BandParams& p) {
        heard.push_back(p.frequency);
        // Without this flag the handler would write again on each signal it causes and not come to
        // an end.
        if (!once) {
            once = true;
            BandParams next = p;
            next.frequency = 777.0f;
            band->SetValue(next);
        }
    });
    BandParams p = band->GetValue();
    p.frequency = 500.0f;
    band->SetValue(p);
    // The write made inside the handler is reported after the outer one, so listeners see 500 and
    // then 777, with neither lost.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], 500.0f);
    EXPECT_EQ(heard[1], 777.0f);
}

TEST_F(EqualizerControllerTest, ShapePredicates)
{
    // Though it is a pass filter, the brickwall shape has no slope control: UsesSlope holds for
    // the flat one below, not here.
    SetShape(Eq::kBrickwallLowPass);
    EXPECT_TRUE(band->IgnoresGain());
    EXPECT_TRUE(band->IgnoresQ());
    EXPECT_FALSE(band->UsesSlope());
    SetShape(Eq::kFlatHighPass);
    EXPECT_TRUE(band->UsesSlope());
    SetShape(Eq::kBaxandallTreble);
    EXPECT_FALSE(band->IgnoresGain());
    EXPECT_TRUE(band->IgnoresQ());
}

TEST_F(EqualizerControllerTest, DestroyingTheSetMidGestureEndsEveryGesture)
{
    // A second set on the same equalizer, so that it can be destroyed while the fixture's own set
    // stays alive.
    auto own = std::make_unique<Controller::Equalizer::ControllerSet>(eq.get());
    auto gesture = own->GetBandController(4)->Grab();
    // Grabbing a band opens one gesture for each of its five parameters; index 4 is "Band 5" by
    // name.
    EXPECT_EQ(host.OpenGestures(), 5);
    EXPECT_EQ(host.open["Band 5 Q"], 1);
    // The set goes away while the gesture handle is still held, so its destruction has to end the
    // open gestures.
    own.reset();
    EXPECT_EQ(host.OpenGestures(), 0);
    // The handle outlives its set. Releasing it now must not end the gestures a second time, so
    // the count stays at 0.
    gesture.reset();
    EXPECT_EQ(host.OpenGestures(), 0);
}

} // namespace

} // namespace EqualizerControllerTests
