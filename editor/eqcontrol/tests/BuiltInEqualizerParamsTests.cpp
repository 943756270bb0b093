/*
 * Checks the two parameters that translate an equalizer band between the element's terms and the
 * views': the shape number, and the Q shown as a slope, a shelf scale or a plain Q. ElementBand
 * keeps an in-memory shape and Q for the element and lays the view parameters over them, the view
 * Q taking its range from the view shape. The tests write on one side and read on the other, so
 * values travel both ways through the same objects. The expected Q numbers come from a linear
 * mapping of the element range onto the range of the current shape.
 */
#include "controller/ParamMemory.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/BuiltInEqualizerParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controller;
using XqCore::Private::String;

// The element's two band parameters the view parameters stand on.
struct ElementBand {
    explicit ElementBand(value_range<float> qRange = {2.0f, 8.0f}, float qDefault = 3.5f)
        : shape(0, value_range<unsigned int>{0, 17}, std::vector<String>{}), q(qDefault, qRange)
    {
        // Runs again for every ElementBand, so registering has to tolerate repeats; the table test
        // alone builds eight.
        RegisterEqualizerViewShapes();
    }
    // The view parameters take pointers to members declared above them, so shape and q must stay
    // ahead of viewShape, and viewShape ahead of viewQ.
    EnumParamMemory shape;
    FloatParamMemory q;
    BuiltInEqualizerShapeParam viewShape{&shape};
    BuiltInEqualizerQParam viewQ{&viewShape, &q};
};

// The element's shape numbers in the views' terms, in the element's order.
const BandShape kElementShapes[] = {
    BandShape::Bell,
    BandShape::Proportional_Q,
    BandShape::Band_Shelf,
    BandShape::Analog_Low_Shelf,
    BandShape::Analog_High_Shelf,
    BandShape::Flat_Highpass,
    BandShape::Flat_Lowpass,
    BandShape::Resonant_Highpass,
    BandShape::Resonant_Lowpass,
    BandShape::Baxandall_Bass,
    BandShape::Baxandall_Treble,
    BandShape::Vintage_Bell,
    BandShape::Vintage_Low_Shelf,
    BandShape::Vintage_High_Shelf,
    BandShape::Resonant_Low_Shelf,
    BandShape::Resonant_High_Shelf,
    BandShape::Brickwall_Highpass,
    BandShape::Brickwall_Lowpass,
};

TEST(BuiltInEqualizerShapeParam, ConvertsEveryElementShapeBothWays)
{
    ElementBand band;
    EXPECT_EQ(band.viewShape.GetValueRange().min, 0u);
    EXPECT_EQ(band.viewShape.GetValueRange().max, 22u);
    EXPECT_EQ(band.viewShape.GetDefaultValue(), 0u);
    for (unsigned int element = 0; element < std::size(kElementShapes); ++element) {
        const auto expected = static_cast<unsigned int>(kElementShapes[element]._to_integral());
        band.shape.SetValue(element);
        EXPECT_EQ(band.viewShape.GetValue(), expected) << element;
        // Moves the element off the expected shape first, so that the next check fails if the
        // write through the view does nothing.
        band.shape.SetValue(element == 0 ? 1 : 0);
        band.viewShape.SetValue(expected);
        EXPECT_EQ(band.shape.GetValue(), element) << element;
    }
    // The surgical shapes, and a value clamped onto the last of them, set the element's Bell.
    for (unsigned int view : {18u, 19u, 20u, 21u, 22u, 30u}) {
        // Starts from Flat_Highpass, so a 0 afterwards was really written.
        band.shape.SetValue(5);
        band.viewShape.SetValue(view);
        EXPECT_EQ(band.shape.GetValue(), 0u) << view;
        EXPECT_EQ(band.viewShape.GetValue(), 0u) << view;
    }
}

TEST(BuiltInEqualizerShapeParam, NamesWithBlanks)
{
    ElementBand band;
    EXPECT_EQ(band.viewShape.GetValueName(BandShape::Resonant_High_Shelf), String("Resonant High Shelf"));
    EXPECT_EQ(band.viewShape.GetValueName(BandShape::Surgical_Low_Shelf), String("Surgical Low Shelf"));
    // The name lookup does not clamp as SetValue does: 30 gives Bell's name, not that of shape 22.
    EXPECT_EQ(band.viewShape.GetValueName(30), String("Bell"));
}

// Value, range, default and units of the view Q by shape, over the element Q range [2, 8] with
// default 3.5 and value 5.
TEST(BuiltInEqualizerQParam, ShowsSlopeShelfScaleOrPlainQByShape)
{
    struct Case {
        BandShape shape;
        float value;
        value_range<float> range;
        float defaultValue;
        const char* units;
    };
    // Q 5 lies halfway through [2, 8] and the default 3.5 a quarter of the way. Over [6, 48] that
    // gives 6 + 0.5 * 42 = 27 and 6 + 0.25 * 42 = 16.5; over [1, 24] it gives 12.5 and 6.75. The
    // other shapes keep the element's own numbers.
    const Case kCases[] = {
        {BandShape::Flat_Highpass, 27.0f, {6, 48}, 16.5f, "dB/oct"},
        {BandShape::Flat_Lowpass, 27.0f, {6, 48}, 16.5f, "dB/oct"},
        {BandShape::Analog_High_Shelf, 12.5f, {1, 24}, 6.75f, ""},
        {BandShape::Vintage_Low_Shelf, 12.5f, {1, 24}, 6.75f, ""},
        {BandShape::Bell, 5.0f, {2, 8}, 3.5f, ""},
        {BandShape::Baxandall_Bass, 5.0f, {2, 8}, 3.5f, ""},
        {BandShape::Resonant_Lowpass, 5.0f, {2, 8}, 3.5f, ""},
        {BandShape::Surgical_Low_Shelf, 5.0f, {2, 8}, 3.5f, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shape._to_string());
        ElementBand band;
        band.q.SetValue(5.0f);
        // A surgical shape cannot reach the element; read the Q against the view shape itself.
        EnumParamMemory standIn(c.shape, value_range<unsigned int>{0, 22}, std::vector<String>{});
        // The cast gives both branches the common base EnumParam; the two pointer types do not
        // convert to each other.
        BuiltInEqualizerQParam q(IsSurgicalShape(c.shape) ? static_cast<EnumParam*>(&standIn) : &band.viewShape,
                                 &band.q);
        // The shape is set after the Q parameter was built, so the Q has to follow a later change
        // and not just read the shape once.
        if (!IsSurgicalShape(c.shape))
            band.viewShape.SetValue(c.shape);
        EXPECT_FLOAT_EQ(q.GetValue(), c.value);
        EXPECT_EQ(q.GetValueRange().min, c.range.min);
        EXPECT_EQ(q.GetValueRange().max, c.range.max);
        EXPECT_FLOAT_EQ(q.GetDefaultValue(), c.defaultValue);
        EXPECT_EQ(q.GetUnit(), String(c.units));
    }
}

TEST(BuiltInEqualizerQParam, WritesTheElementQThroughTheViewRange)
{
    ElementBand band;
    // Writing runs the mapping backwards: 27 is halfway through [6, 48], so the element gets 2 +
    // 0.5 * 6 = 5.
    band.viewShape.SetValue(BandShape::Flat_Highpass);
    band.viewQ.SetValue(48.0f);
    EXPECT_FLOAT_EQ(band.q.GetValue(), 8.0f);
    band.viewQ.SetValue(6.0f);
    EXPECT_FLOAT_EQ(band.q.GetValue(), 2.0f);
    band.viewQ.SetValue(27.0f);
    EXPECT_FLOAT_EQ(band.q.GetValue(), 5.0f);
    // 60 lies above the slope range and is held at 48, which is the element's 8.
    band.viewQ.SetValue(60.0f);
    EXPECT_FLOAT_EQ(band.q.GetValue(), 8.0f);

    band.viewShape.SetValue(BandShape::Analog_Low_Shelf);
    band.viewQ.SetValue(1.0f);
    EXPECT_FLOAT_EQ(band.q.GetValue(), 2.0f);
    band.viewQ.SetValue(24.0f);
    EXPECT_FLOAT_EQ(band.q.GetValue(), 8.0f);

    // Bell shows the plain Q, so 3.25 passes through unscaled.
    band.viewShape.SetValue(BandShape::Bell);
    band.viewQ.SetValue(3.25f);
    EXPECT_FLOAT_EQ(band.q.GetValue(), 3.25f);
    // An element change reaches the view's listeners in the view's terms.
    band.viewShape.SetValue(BandShape::Flat_Lowpass);
    // Connected after the switch to Flat_Lowpass, so the list holds just the element's change: 8
    // is the top of its range and is heard as 48.
    std::vector<float> heard;
    Trackable lifetime;
    band.viewQ.GetValueChangedSignal().Connect(lifetime, [&](const float& v) { heard.push_back(v); });
    band.q.SetValue(8.0f);
    EXPECT_EQ(heard, std::vector<float>{48.0f});
}

// With both element ends at 3 the position within the range would be 0 / 0. Reads then settle on
// the start of the view range, 6 for a pass and 1 for a shelf, and the view range shrinks to that
// one point.
TEST(BuiltInEqualizerQParam, EqualRangeEndsReadTheStartAndWriteTheEnd)
{
    ElementBand band({3.0f, 3.0f}, 3.0f);
    band.viewShape.SetValue(BandShape::Flat_Lowpass);
    EXPECT_EQ(band.viewQ.GetValue(), 6.0f);
    EXPECT_EQ(band.viewQ.GetValueRange().min, 6.0f);
    EXPECT_EQ(band.viewQ.GetValueRange().max, 6.0f);
    EXPECT_EQ(band.viewQ.GetDefaultValue(), 6.0f);
    band.viewQ.SetValue(6.0f);
    EXPECT_EQ(band.q.GetValue(), 3.0f);
    band.viewShape.SetValue(BandShape::Vintage_Low_Shelf);
    EXPECT_EQ(band.viewQ.GetValue(), 1.0f);
    EXPECT_EQ(band.viewQ.GetValueRange().min, 1.0f);
    EXPECT_EQ(band.viewQ.GetValueRange().max, 1.0f);
}

// Going from Bell to Flat_Highpass alters all three while the element Q stays at 5. The value
// comes first, so a listener hears 27 while the last range it knows is still [2, 8]; one that
// clamped to that range would end up at 8.
TEST(BuiltInEqualizerQParam, AShapeChangeAnnouncesValueThenRangeThenDefault)
{
    ElementBand band;
    band.q.SetValue(5.0f);
    std::vector<std::string> events;
    Trackable lifetime;
    band.viewQ.GetValueChangedSignal().Connect(lifetime,
                                               [&](const float& v) { events.push_back("value " + std::to_string(v)); });
    band.viewQ.GetValueRangeChangedSignal().Connect(lifetime, [&](const value_range<float>& r) {
        events.push_back("range " + std::to_string(r.min) + " " + std::to_string(r.max));
    });
    band.viewQ.GetDefaultValueChangedSignal().Connect(
        lifetime, [&](float v) { events.push_back("default " + std::to_string(v)); });
    band.viewShape.SetValue(BandShape::Flat_Highpass);
    const std::vector<std::string> expected = {"value 27.000000", "range 6.000000 48.000000", "default 16.500000"};
    EXPECT_EQ(events, expected);
}

} // namespace
