/*
 * Exercises two float adapters that stand between a remote band's parameters and a readout.
 * LegacyRemoteQParam converts a stored Q into the units of the band's current shape and back,
 * while RemoteDisplayQ hands on a value already in display units and takes only its unit text from
 * the shape. Both hold pointers to the shape and value parameters, so the tests write on one side
 * and read on the other, and count the announcements that follow.
 */
#include "controller/ParamMemory.h"
#include "editor/eq/LegacyRemoteQParams.h"
#include "editor/eqcontrol/BandShapeRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

struct RemoteBand {
    // The range up to 127 is wider than the set of shapes, so a test can store a number such as 99
    // that names none.
    explicit RemoteBand(unsigned int shapeValue) : shape(shapeValue, value_range<unsigned int>{0, 127}, std::vector<String>{})
    {
        Controller::RegisterEqualizerViewShapes();
    }
    Controller::EnumParamMemory shape;
    Controller::FloatParamMemory q{1.0f, {0.1f, 40.0f}};
};

// Reading the remote Q, writing the display value, and the display range, by shape.
TEST(LegacyRemoteQParam, ShowsTheLegacyQInTheShapesUnits)
{
    // Each row checks both directions: `remote` is stored and must read as `shown`, then `written`
    // goes in through the adapter and must be stored as `remoteAfter`.
    struct Case {
        BandShape shape;
        float remote, shown;
        float written, remoteAfter;
        value_range<float> range;
        const char* units;
    };
    // The mapping is linear between the two ranges: 27 dB/oct lies halfway through 6 to 48, so it
    // is stored as 0.1 + 0.5 * 39.9 = 20.05. Bell and Resonant_Lowpass pass unchanged.
    const Case kCases[] = {
        {BandShape::Flat_Highpass, 0.1f, 6.0f, 27.0f, 20.05f, {6, 48}, "dB/oct"},
        {BandShape::Flat_Lowpass, 40.0f, 48.0f, 6.0f, 0.1f, {6, 48}, "dB/oct"},
        {BandShape::Analog_Low_Shelf, 40.0f, 24.0f, 1.0f, 0.1f, {1, 24}, ""},
        {BandShape::Vintage_High_Shelf, 0.1f, 1.0f, 24.0f, 40.0f, {1, 24}, ""},
        {BandShape::Bell, 3.3f, 3.3f, 7.5f, 7.5f, {0.1f, 40}, ""},
        {BandShape::Resonant_Lowpass, 3.3f, 3.3f, 7.5f, 7.5f, {0.1f, 40}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shape._to_string());
        RemoteBand band(c.shape);
        UI::LegacyRemoteQParam q(&band.shape, &band.q);
        band.q.SetValue(c.remote);
        EXPECT_NEAR(q.GetValue(), c.shown, 1e-4);
        q.SetValue(c.written);
        EXPECT_NEAR(band.q.GetValue(), c.remoteAfter, 1e-4);
        EXPECT_NEAR(q.GetValueRange().min, c.range.min, 1e-5);
        EXPECT_NEAR(q.GetValueRange().max, c.range.max, 1e-5);
        EXPECT_EQ(q.GetUnit(), String(c.units));
        EXPECT_EQ(q.GetDefaultValue(), 1.0f);
    }
}

TEST(LegacyRemoteQParam, AShapeChangeAnnouncesTheValueAndMovesTheRange)
{
    RemoteBand band(BandShape::Bell);
    band.q.SetValue(20.05f);
    UI::LegacyRemoteQParam q(&band.shape, &band.q);
    std::vector<float> values;
    Trackable lifetime;
    q.GetValueChangedSignal().Connect(lifetime, [&](const float& v) { values.push_back(v); });
    // Only the shape is written, yet the shown value moves from 20.05 to 27, so listeners need
    // exactly one announcement.
    band.shape.SetValue(BandShape::Flat_Lowpass);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 27.0f, 1e-4);
    EXPECT_EQ(q.GetValueRange().min, 6.0f);
    EXPECT_EQ(q.GetValueRange().max, 48.0f);
    // A value that is no shape reads as Bell.
    band.shape.SetValue(99);
    EXPECT_NEAR(q.GetValue(), 20.05f, 1e-4);
    EXPECT_EQ(q.GetUnit(), String());
}

TEST(RemoteDisplayQ, PassesTheValueThroughWithUnitsByShape)
{
    RemoteBand band(BandShape::Bell);
    Controller::FloatParamMemory display(30.0f, {6.0f, 48.0f}, "units");
    UI::RemoteDisplayQ q(&band.shape, &display);
    EXPECT_EQ(q.GetValue(), 30.0f);
    EXPECT_EQ(q.GetValueRange().max, 48.0f);
    std::vector<float> values;
    Trackable lifetime;
    q.GetValueChangedSignal().Connect(lifetime, [&](const float& v) { values.push_back(v); });
    for (const BandShape shape : {BandShape::Bell, BandShape::Flat_Highpass, BandShape::Analog_Low_Shelf,
                                  BandShape::Flat_Lowpass, BandShape::Surgical_Lowpass}) {
        band.shape.SetValue(shape);
        EXPECT_EQ(q.GetUnit(), String(Controller::IsSlopeShape(shape) ? "dB/oct" : "")) << shape._to_string();
    }
    EXPECT_EQ(values.size(), 4u); // every change of the shape, the first set being no change
    // Drops the shape announcements, so the last comparison sees just one entry per value write,
    // whether it came through the adapter or directly.
    values.clear();
    q.SetValue(12.0f);
    EXPECT_EQ(display.GetValue(), 12.0f);
    display.SetValue(20.0f);
    EXPECT_EQ(values, (std::vector<float>{12.0f, 20.0f}));

    // A null shape is allowed; the unit then falls back to the value parameter's own text.
    UI::RemoteDisplayQ withoutShape(nullptr, &display);
    EXPECT_EQ(withoutShape.GetUnit(), String("units"));
}

} // namespace
