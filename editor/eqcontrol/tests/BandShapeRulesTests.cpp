/*
 * Checks the shape rules, the choice of filter designer, the visible interval and the latency
 * formula that the equalizer views share. The two shape tables hold one row per shape and are
 * compared in size with the enumeration first, so adding a shape fails the tests until both tables
 * have it. Routing is observed through a fake pair of designers that notes its arguments and
 * returns empty coefficients. The other tests compare results with numbers worked out by hand.
 */
#include "dsp/filters/IIRDesign.h"
#include "editor/eqcontrol/BandCoefficients.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/eqcontrol/EqualizerIntervalController.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace Controller;

// SetUp runs once, before the first test of the program, so the controllers are installed for
// every test here.
struct Registration : ::testing::Environment {
    void SetUp() override { InstallEqualizerViewControllers(); }
};
// Initialising this constant is what registers the environment, ahead of main running the tests.
// The framework takes ownership of the object, so nothing here deletes it.
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);

// Rows are filled by position, so the order of the five flags has to match the columns of the
// table below.
struct ShapeRow {
    BandShape shape;
    bool slope, gain, pass, ignoresQ, staticOnly;
};

// The predicates of every shape, as the views are meant to offer their controls.
const ShapeRow kShapes[] = {
    {BandShape::Bell, false, true, false, false, false},
    {BandShape::Proportional_Q, false, true, false, false, false},
    {BandShape::Vintage_Bell, false, true, false, false, false},
    {BandShape::Band_Shelf, false, true, false, false, false},
    {BandShape::Analog_Low_Shelf, false, true, false, false, false},
    {BandShape::Resonant_Low_Shelf, false, true, false, false, false},
    {BandShape::Vintage_Low_Shelf, false, true, false, false, false},
    {BandShape::Analog_High_Shelf, false, true, false, false, false},
    {BandShape::Resonant_High_Shelf, false, true, false, false, false},
    {BandShape::Vintage_High_Shelf, false, true, false, false, false},
    {BandShape::Flat_Lowpass, true, false, true, false, true},
    {BandShape::Resonant_Lowpass, false, false, true, false, true},
    {BandShape::Flat_Highpass, true, false, true, false, true},
    {BandShape::Resonant_Highpass, false, false, true, false, true},
    {BandShape::Baxandall_Bass, false, true, false, true, false},
    {BandShape::Baxandall_Treble, false, true, false, true, false},
    {BandShape::Brickwall_Lowpass, false, false, true, true, true},
    {BandShape::Brickwall_Highpass, false, false, true, true, true},
    {BandShape::Surgical_Bell, false, true, false, false, true},
    {BandShape::Surgical_Low_Shelf, false, true, false, false, true},
    {BandShape::Surgical_High_Shelf, false, true, false, false, true},
    {BandShape::Surgical_Lowpass, false, false, true, false, true},
    {BandShape::Surgical_Highpass, false, false, true, false, true},
};

TEST(BandShapeRules, PredicatesOfEveryShape)
{
    // Stops the test at once on a mismatch, since a loop over a short table would pass without
    // covering every shape.
    ASSERT_EQ(std::size(kShapes), BandShape::_size());
    for (const ShapeRow& r : kShapes) {
        SCOPED_TRACE(r.shape._to_string());
        EXPECT_EQ(IsSlopeShape(r.shape), r.slope);
        EXPECT_EQ(ShapeHasGain(r.shape), r.gain);
        EXPECT_EQ(IsPassShape(r.shape), r.pass);
        EXPECT_EQ(ShapeIgnoresQ(r.shape), r.ignoresQ);
        EXPECT_EQ(IsStaticOnlyShape(r.shape), r.staticOnly);
        // Has no column of its own: the surgical shapes are expected to be the tail of the
        // enumeration, from Surgical_Bell to the end.
        EXPECT_EQ(IsSurgicalShape(r.shape), r.shape >= BandShape::Surgical_Bell);
    }
    // 22 is the last valid number. The values just outside either end fall back to Bell, so a
    // stored or received number always yields a usable shape.
    EXPECT_EQ(ReadBandShape(23), BandShape::Bell);
    EXPECT_EQ(ReadBandShape(-1), BandShape::Bell);
    EXPECT_EQ(ReadBandShape(22), BandShape::Surgical_Highpass);
    EXPECT_EQ(BandShapeToHybridType()(99), 0);
}

// Each map is linear between the ends of the Q range. For Q 5 in 2 to 8 the position is 3 / 6 =
// 0.5, which gives 6 + 0.5 x 42 = 27 as slope and 1 + 0.5 x 23 = 12.5 as shelf scale.
TEST(BandShapeRules, QMapsAtTheEndsTheMiddleAndADegenerateRange)
{
    const value_range<float> range{2.0f, 8.0f};
    // With no width the position would be a division by zero; the maps are expected to return
    // their lower end instead, whatever the input.
    const value_range<float> flat{2.0f, 2.0f};
    EXPECT_FLOAT_EQ(QToSlope(2.0f, range), 6.0f);
    EXPECT_FLOAT_EQ(QToSlope(8.0f, range), 48.0f);
    EXPECT_FLOAT_EQ(QToSlope(5.0f, range), 27.0f);
    EXPECT_FLOAT_EQ(QToSlope(7.0f, flat), 6.0f);
    EXPECT_FLOAT_EQ(SlopeToQ(48.0f, range), 8.0f);
    EXPECT_FLOAT_EQ(SlopeToQ(27.0f, range), 5.0f);
    EXPECT_FLOAT_EQ(SlopeToQ(30.0f, flat), 2.0f);
    EXPECT_FLOAT_EQ(QToShelfScale(2.0f, range), 1.0f);
    EXPECT_FLOAT_EQ(QToShelfScale(8.0f, range), 24.0f);
    EXPECT_FLOAT_EQ(QToShelfScale(5.0f, range), 12.5f);
    EXPECT_FLOAT_EQ(QToShelfScale(7.0f, flat), 1.0f);
    EXPECT_FLOAT_EQ(ShelfScaleToQ(24.0f, range), 8.0f);
    EXPECT_FLOAT_EQ(ShelfScaleToQ(12.0f, flat), 2.0f);
    // Not clamped.
    EXPECT_FLOAT_EQ(QToSlope(11.0f, range), 69.0f);
}

TEST(BandShapeRules, AppliedGainBoostsInModeZeroAndCutsOtherwise)
{
    struct Case {
        float gain;
        unsigned int mode;
        float applied;
    };
    // Mode 0 lets only positive gain through and the other modes only negative gain: 6 dB stays 6
    // in mode 0 and becomes 0 in mode 1, while -3 dB does the reverse.
    for (const Case c : {Case{6, 0, 6}, Case{6, 1, 0}, Case{-3, 2, -3}, Case{-3, 0, 0}, Case{-3, 1, -3}})
        EXPECT_EQ(AppliedBandGain(c.gain, c.mode), c.applied) << c.gain << " " << c.mode;
}

// Records where a band's design is routed instead of designing it.
class RecordingDesigners : public DSP::Shared::HybridDynamicEQ::HybridBandDesigners {
public:
    // One designer call with its arguments. The design pointer is kept for comparing addresses
    // only; the object behind it may be gone once the call has returned.
    struct Call {
        bool iir = false;
        std::uint32_t type = 0;
        bool delegate = false;
        const DSP::IIRDesign* design = nullptr;
        double rate = 0, frequency = 0, gain = 0, q = 0;
        value_range<float> gainRange, qRange;
    };

    DSP::Filter::NonAllocatingIIRCoefficients<36> DesignStatic(std::uint32_t type, double rate, double f, double g,
                                                               double q, DSP::IIRDesign& design,
                                                               value_range<float> gainRange,
                                                               value_range<float> qRange) const override
    {
        calls.push_back({true, type, false, &design, rate, f, g, q, gainRange, qRange});
        return {};
    }
    DSP::Filter::NonAllocatingIIRCoefficients<36>
    DesignDynamic(std::uint32_t type, double rate, double f, double g, double q,
                  DSP::Shared::DynamicEQ::OverrideShapeDelegate* delegate, value_range<float> gainRange,
                  value_range<float> qRange) const override
    {
        // This designer receives no design object, hence the null. Of the delegate only its
        // presence is kept, which is what the static switch is expected to change.
        calls.push_back({false, type, delegate != nullptr, nullptr, rate, f, g, q, gainRange, qRange});
        return {};
    }
    // Mutable because the overridden methods are const and still have to record.
    mutable std::vector<Call> calls;
};

// Passes go to the IIR designer with its own type, the rest to the dynamic designer (through the
// static designs only when asked); the surgical shapes as their plain counterparts.
TEST(BandCoefficients, EveryShapeIsRoutedToItsDesigner)
{
    // The type is meaningful only together with the designer, because the two number their types
    // separately: 3 is Resonant_Lowpass for the IIR designer and Baxandall_Bass for the dynamic
    // one.
    struct Route {
        BandShape shape;
        bool iir;
        std::uint32_t type;
    };
    const Route kRoutes[] = {
        {BandShape::Bell, false, 0},
        {BandShape::Proportional_Q, false, 1},
        {BandShape::Vintage_Bell, false, 9},
        {BandShape::Band_Shelf, false, 2},
        {BandShape::Analog_Low_Shelf, false, 6},
        {BandShape::Resonant_Low_Shelf, false, 12},
        {BandShape::Vintage_Low_Shelf, false, 10},
        {BandShape::Analog_High_Shelf, false, 5},
        {BandShape::Resonant_High_Shelf, false, 13},
        {BandShape::Vintage_High_Shelf, false, 11},
        {BandShape::Flat_Lowpass, true, 7},
        {BandShape::Resonant_Lowpass, true, 3},
        {BandShape::Flat_Highpass, true, 8},
        {BandShape::Resonant_Highpass, true, 4},
        {BandShape::Baxandall_Bass, false, 3},
        {BandShape::Baxandall_Treble, false, 4},
        {BandShape::Brickwall_Lowpass, true, 9},
        {BandShape::Brickwall_Highpass, true, 10},
        {BandShape::Surgical_Bell, false, 0},
        {BandShape::Surgical_Low_Shelf, false, 6},
        {BandShape::Surgical_High_Shelf, false, 5},
        {BandShape::Surgical_Lowpass, true, 7},
        {BandShape::Surgical_Highpass, true, 8},
    };
    ASSERT_EQ(std::size(kRoutes), BandShape::_size());
    DSP::IIRDesign design(44100.0f);
    // All numeric arguments differ from each other, so two of them passed in the wrong order would
    // show up in the comparisons below.
    const value_range<float> gainRange{-30.0f, 15.0f};
    const value_range<float> qRange{0.2f, 12.0f};
    for (const Route& r : kRoutes) {
        // Both settings run for every shape, 46 calls in all, because a pass has to ignore the
        // switch while the others have to follow it.
        for (const bool useStatic : {false, true}) {
            SCOPED_TRACE(std::string(r.shape._to_string()) + (useStatic ? " static" : " dynamic"));
            RecordingDesigners designers;
            (void)ComputeBandCoefficients(r.shape, 44100.0, 1234.0, -4.5, 2.5, useStatic, gainRange, qRange, design,
                                          designers);
            // Must hold before the first element is read. It also proves that no shape reaches
            // both designers.
            ASSERT_EQ(designers.calls.size(), 1u);
            const RecordingDesigners::Call& call = designers.calls[0];
            EXPECT_EQ(call.iir, r.iir);
            EXPECT_EQ(call.type, r.type);
            // A pass never touches the caller's design object; a dynamic design gets the static
            // designs only when asked.
            EXPECT_EQ(call.delegate, !r.iir && useStatic);
            if (r.iir) {
                EXPECT_NE(call.design, &design);
            }
            EXPECT_EQ(call.rate, 44100.0);
            EXPECT_EQ(call.frequency, 1234.0);
            EXPECT_EQ(call.gain, -4.5);
            EXPECT_EQ(call.q, 2.5);
            // One end of each range is enough to detect a swap: -30 against 0.2 here, 12 against
            // 15 in the next line.
            EXPECT_EQ(call.gainRange.min, gainRange.min);
            EXPECT_EQ(call.qRange.max, qRange.max);
        }
    }
}

// Covers three cases: twelve values with the flag set form a cascade, the same twelve with the
// flag cleared do not, and four values form one even with the flag cleared.
TEST(BandCoefficients, FlagFollowsTheSourceOrTheCount)
{
    DSP::Filter::NonAllocatingIIRCoefficients<36> source;
    const double values[12] = {1, 2, 3, 1, 5, 6, 7, 8, 9, 1, 11, 12};
    source.Set(values, 12);
    const DSP::Filter::Coefficients cascade = ToCoefficients(source);
    EXPECT_TRUE(cascade.IsCascade());
    EXPECT_EQ(cascade.GetCoefficients(), std::vector<double>(values, values + 12));
    source.standardLayout = false;
    EXPECT_FALSE(ToCoefficients(source).IsCascade());
    source.Set(values, 4);
    // Cleared again after Set, so the case holds whatever Set does to the flag.
    source.standardLayout = false;
    EXPECT_TRUE(ToCoefficients(source).IsCascade());
}

// Keeps a copy of each announced interval in order, so the steps between two values can be
// examined and not just the final one.
struct IntervalLog : Trackable {
    explicit IntervalLog(Connectable<const value_range<float>&>& signal)
    {
        signal.Connect(*this, [this](const value_range<float>& v) { seen.push_back(v); });
    }
    std::vector<value_range<float>> seen;
};

TEST(EqualizerInterval, StartsAtItsDefaultAndAnnouncesOrderedSteps)
{
    const auto interval = MakeEqualizerIntervalController();
    EXPECT_FLOAT_EQ(interval->GetValue().min, 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(interval->GetValue().max, 0.8f);
    EXPECT_FLOAT_EQ(interval->GetDefaultValue().min, 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(interval->GetDefaultValue().max, 0.8f);

    // Connected after the default value was checked, so the log starts empty and counts only the
    // changes made below.
    IntervalLog log(interval->GetValueChangedSignal());
    interval->SetValue({0.1f, 0.5f});
    // Both ends change, and each change is announced by itself. The minimum goes first: from 4/9
    // to 0.8 the interval becomes 0.1 to 0.8, then 0.1 to 0.5.
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_FLOAT_EQ(log.seen[0].min, 0.1f);
    EXPECT_FLOAT_EQ(log.seen[0].max, 0.8f);
    EXPECT_FLOAT_EQ(log.seen[1].min, 0.1f);
    EXPECT_FLOAT_EQ(log.seen[1].max, 0.5f);

    // The new minimum lies above the old maximum: the maximum moves first.
    log.seen.clear();
    interval->SetValue({0.9f, 1.0f});
    ASSERT_EQ(log.seen.size(), 2u);
    // Moving the minimum first would announce 0.9 to 0.5, an inverted interval. With the maximum
    // first the steps are 0.1 to 1.0 and then 0.9 to 1.0, so listeners never see the ends crossed.
    for (const value_range<float>& v : log.seen)
        EXPECT_LE(v.min, v.max);
    EXPECT_FLOAT_EQ(log.seen[1].min, 0.9f);
    EXPECT_FLOAT_EQ(log.seen[1].max, 1.0f);

    interval->ResetToDefault();
    EXPECT_FLOAT_EQ(interval->GetValue().min, 4.0f / 9.0f);
    EXPECT_FLOAT_EQ(interval->GetValue().max, 0.8f);
}

TEST(EqualizerInterval, StorageClampsEachEndToItsBounds)
{
    FloatIntervalParam storage(0.25f, 0.75f, {0.0f, 1.0f});
    // Each end is clamped by itself: -0.5 rises to 0 and 2 falls to 1, and the write is not
    // rejected as a whole.
    storage.SetValue({-0.5f, 2.0f});
    EXPECT_EQ(storage.GetValue().min, 0.0f);
    EXPECT_EQ(storage.GetValue().max, 1.0f);
}

TEST(EqualizerLatency, FromTheModeAndTheSamplingRate)
{
    EnumParamMemory mode(0, value_range<unsigned int>{0, 4}, std::vector<XqCore::Private::String>{});
    struct Case {
        unsigned int mode;
        float rate;
        std::uint32_t samples;
    };
    // At 48000 Hz mode 0 gives 0.7 x 48000 / 48 = 700, the next power of two is 1024, and 1024 / 2
    // - 1 = 511. At 100 Hz the quotient is about 1.5, so the smallest size of 8 applies and gives
    // 3.
    const Case kCases[] = {{0, 48000, 511}, {1, 48000, 1023}, {4, 48000, 8191},
                           {0, 44100, 511}, {4, 96000, 16383}, {0, 100, 3}};
    for (const Case& c : kCases) {
        mode.SetValue(c.mode);
        EXPECT_EQ(EqualizerLatencySamples(&mode, c.rate), c.samples) << c.mode << " at " << c.rate;
    }
    // A missing parameter and a missing rate each give 0 on their own; the other argument is valid
    // in both calls.
    EXPECT_EQ(EqualizerLatencySamples(nullptr, 48000.0f), 0u);
    EXPECT_EQ(EqualizerLatencySamples(&mode, std::nullopt), 0u);
}

} // namespace
