/*
 * Checks where a magnitude tick view puts its ticks and how it paints them, plus a value-to-pixel
 * mapping that mirrors a logarithm about zero. TicksScene owns one view inside a widget scene;
 * tests change it through named properties or property text, size it with SetGeometry and read the
 * offsets back. Offsets depend on the tick values, the range, the orientation and the last size,
 * so the order of property changes and resizes matters. Painting is checked by reading single
 * pixels from a drawn buffer.
 */
#include "canvas/widgets/audio/MagTicksView.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/Orientation.h"
#include "canvas/widgets/audio/MagScale.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/MirrorLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace MagTicksViewTests {

namespace {

using UI::MagTicksView;
using WidgetTest::String;

struct TicksScene : WidgetTest::WidgetScene {
    MagTicksView* view;
    explicit TicksScene(std::vector<float> ticks)
        : view(new MagTicksView(&frame, nullptr, String("Mag Ticks"), std::move(ticks)))
    {
    }
    // Runs before the base scene is torn down, so the view goes while the frame it was built on
    // still exists.
    ~TicksScene() { delete view; }
    void Horizontal() { view->SetValue<UI::Orientation>(String("Orientation"), UI::Horizontal); }
    bool SetTypeText(const char* text)
    {
        // Goes through the serializer, as text, so that the name lookup is tested as well; an
        // unknown name shows up as an invalid change.
        auto change = serializer.DeserializeProperty(*view, String("Tick Scale Type"), String("Tick Scale Type"),
                                                     String(text));
        const bool applied = change.IsValid();
        change.Release();
        return applied;
    }
};

TEST(MagTicksView, PlacesTicksTopValueFirstInBothOrientations)
{
    struct Case {
        const char* what;
        std::vector<float> ticks;
        bool horizontal;
        const char* type;
        // With a length of 101 the offsets run from 0 to 100: -40 in -60..0 lies 40/60 of the way
        // from the top value, 66.7, cut to 66.
        std::vector<int> offsets;
    } cases[] = {
        {"decibels, vertical", {-60, -40, -20, 0}, false, nullptr, {100, 66, 33, 0}},
        {"decibels, horizontal: 0 dB at the left", {-60, -40, -20, 0}, true, nullptr, {100, 66, 33, 0}},
        {"outside the range at the ends", {-60, -70, 6, 0}, false, nullptr, {100, 100, 0, 0}},
        {"mirror log, vertical", {-100, -10, 0, 10, 100}, false, "Mirror Log", {100, 64, 50, 36, 0}},
        {"mirror log, horizontal", {-100, -10, 0, 10, 100}, true, "mirror log", {0, 36, 50, 64, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TicksScene s(c.ticks);
        if (c.horizontal)
            s.Horizontal();
        if (c.type) {
            ASSERT_TRUE(s.SetTypeText(c.type));
        }
        // The length of 101 goes along the orientation's axis and 12 across it; swapping them
        // would squeeze the offsets into 0..11.
        s.view->SetGeometry(0, 0, c.horizontal ? 101 : 12, c.horizontal ? 12 : 101);
        EXPECT_EQ(s.view->GetTickOffsets(), c.offsets);
        EXPECT_EQ(s.view->GetScale().GetScaleType(), 0) << "mirror log leaves the scale's type alone";
    }
}

TEST(MagTicksView, ReadsTheScaleTypeFromItsNamesInAnyCase)
{
    TicksScene s({-60, 0});
    EXPECT_TRUE(s.SetTypeText("MIRROR LOG"));
    EXPECT_FALSE(s.SetTypeText("Mirror-Log"));
    EXPECT_TRUE(s.SetTypeText("Linear"));
    EXPECT_EQ(s.view->GetScale().GetScaleType(), 3);
    EXPECT_TRUE(s.SetTypeText("90 dB + Inf."));
    EXPECT_EQ(s.view->GetScale().GetScaleType(), 1);
}

TEST(MagTicksView, NothingBeforeTheFirstResizeAndAChangeBeforeItUsesOnePixel)
{
    TicksScene s({-60, -30, 0});
    EXPECT_TRUE(s.view->GetTickOffsets().empty());
    s.view->SetValue<value_range<float>>(String("Range"), {-60.0f, 0.0f});
    EXPECT_EQ(s.view->GetTickOffsets(), (std::vector<int>{0, 0, 0}));

    // A new orientation keeps the old length until the next resize.
    s.view->SetGeometry(0, 0, 10, 61);
    s.Horizontal();
    EXPECT_EQ(s.view->GetTickOffsets(), (std::vector<int>{60, 30, 0}));
    s.view->SetGeometry(0, 0, 31, 61);
    EXPECT_EQ(s.view->GetTickOffsets(), (std::vector<int>{30, 15, 0}));

    // At length 31 the new range puts -30 at the far end, 30, and -60 is clamped onto the same
    // pixel.
    s.view->SetValue<value_range<float>>(String("Range"), {-30.0f, 0.0f});
    EXPECT_EQ(s.view->GetTickOffsets(), (std::vector<int>{30, 30, 0}));
}

TEST(MagTicksView, LinesInTheWindowColourAtTheDisabledAlphaWhileDisabled)
{
    TicksScene s({-60, -40, -20, 0});
    s.view->SetColor(0xFFC8C8C8u);
    s.view->SetGeometry(0, 0, 8, 101);
    // Redraws on each call, so a pixel read after a property change shows the new state. The low
    // byte is enough because the colour is grey.
    auto pixel = [&](int x, int y) {
        auto dc = WidgetTest::DrawInto(s.view, {8, 101});
        return dc->GetBuffer()->bits[y * dc->GetBuffer()->stride + x] & 0xFFu;
    };
    EXPECT_EQ(pixel(3, 66), 0xC8u);
    EXPECT_EQ(pixel(7, 33), 0xC8u);
    EXPECT_EQ(pixel(3, 65), 0u);
    s.view->SetEnabled(false);
    EXPECT_NEAR(static_cast<int>(pixel(3, 66)), 200 * 100 / 255, 1);
    // 300 does not fit in a byte; its low eight bits, 300 - 256 = 44, are what the drawing uses.
    s.view->SetValue<unsigned int>(String("Disabled Alpha"), 300u);
    EXPECT_NEAR(static_cast<int>(pixel(3, 66)), 200 * 44 / 255, 1);
}

TEST(MirrorLogValueToPixel, SplitsTheSpanAtZeroByTheLogsOfTheEnds)
{
    struct Case {
        float v;
        std::pair<int, int> positions;
        value_range<float> range;
        int expected;
    } cases[] = {
        {0.0f, {0, 100}, {-10.0f, 1000.0f}, 25},   // log10(10) : log10(1000)
        {1000.0f, {0, 100}, {-10.0f, 1000.0f}, 100},
        {-10.0f, {0, 100}, {-10.0f, 1000.0f}, 0},
        {-20.0f, {0, 100}, {-10.0f, 1000.0f}, 0},   // clamped
        {0.0f, {0, 100}, {-60.0f, 0.0f}, 100},
        {5.0f, {0, 100}, {1.0f, 10.0f}, 0},         // a range without zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(MirrorLogValueToPixel(c.v, c.positions, c.range), c.expected) << c.v;
}

} // namespace

} // namespace MagTicksViewTests
