/*
 * Checks what a ruler draws and how it turns wheel and mouse events into a new visible interval.
 * The drawing tests set properties and label values, paint into a recording context and compare
 * the texts, anchors and fills it noted. The event tests call the handlers directly and read the
 * interval back from the controller, the state that ruler and test share. The last test instead
 * renders two rulers into memory and compares them with stored images at two scales.
 */
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"
#include "glass/plot/tests/PlotTestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace RulerViewTest {
namespace {

using namespace Glass;
namespace P = RulerViewProperties;
using Interval = value_range<float>;
using Direction = DirectionalFloatInterval::Direction;
using Point = Geometry::PointType<float>;

// Records texts with their anchors and alignments, and the filled rectangles.
class TextRecording : public PlotTest::SilentDrawContext {
public:
    struct Text {
        std::string text;
        Point at;
        int alignment;
    };
    std::vector<Text> texts;
    std::vector<std::string> fills;

    void FillRect(const Rect& r) override
    {
        fills.push_back(fmt::format("rect {},{} {}x{}", r.origin.x, r.origin.y, r.size.width, r.size.height));
    }
    void FillGradient(const LinearGradient&, const Rect&, const Float4Dim&) override
    {
        fills.push_back("gradient");
    }
    void FillGradientBetween(const Rect&, Point start, Point end, std::vector<Color> colours,
                             const Float4Dim&) override
    {
        fills.push_back(fmt::format("between {},{} {},{} a{}-{}", start.x, start.y, end.x, end.y,
                                    colours.at(0).alpha, colours.at(1).alpha));
    }
    void DrawText(const Typeface&, const std::string& text, Point at, int alignment) override
    {
        texts.push_back({text, at, alignment});
    }
    // Each text measures 20 x 10 whatever the font, so the expected backdrops can be worked out by
    // hand.
    Size MeasureText(const Typeface&, const std::string&) override { return {20.0f, 10.0f}; }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Text& t : texts)
            out.push_back(t.text);
        return out;
    }
};

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> MakeController(Interval value,
                                                                                  Interval reset = {0, 1})
{
    auto controller = std::make_shared<Glass::Controller::LogicalFloatIntervalController>(
        std::make_unique<::Controller::ParamMemoryStorage<Interval>>(value));
    // The default value is what a double click on the ruler brings back.
    controller->SetDefaultValue(reset);
    return controller;
}

std::shared_ptr<RulerView> MakeRuler(float w, float h, RulerViewOrientation orientation)
{
    // Registration comes before the first property is set. It runs again for each ruler made, so
    // it has to bear repeated calls.
    RegisterPlotPropertyTypes();
    auto ruler = View::Make<RulerView>(View::Rect(0, 0, w, h));
    SetProperty<P::Orientation>(*ruler, orientation);
    return ruler;
}

TextRecording Paint(RulerView& ruler)
{
    TextRecording recording;
    ruler.Draw(ruler.GetBounds(), recording);
    return recording;
}

TEST(RulerView, DefaultsOrderAndNames)
{
    auto ruler = MakeRuler(100, 100, RulerViewOrientation::Left);
    EXPECT_EQ(ruler->GetPropertyValue<P::MaxZoom>(), 10.0f);
    EXPECT_EQ(ruler->GetPropertyValue<P::KPrecision>(), std::optional<int>(0));
    EXPECT_FALSE(ruler->GetPropertyValue<P::Units>());
    EXPECT_TRUE(ruler->GetPropertyValue<P::ShowRulerBackground>());
    EXPECT_EQ(ruler->GetPropertyValue<P::Background>(), RulerViewBackgroundMode::None);
    EXPECT_EQ(std::get<Color>(ruler->GetPropertyValue<P::BackgroundGradientColor>()).alpha, 0.0f);
    EXPECT_EQ(ruler->GetPropertyValue<P::TextColor>(),
              (Color{165.0f / 255, 172.0f / 255, 178.0f / 255, 1.0f}));
    EXPECT_EQ(ruler->GetPropertyValue<P::FloatScale>().GetName(), "linear");

    const auto definitions = HasProperties<RulerView, P::List>::MakeDefinitions(ruler.get());
    // The count and some positions and names are pinned, so adding or moving a property means
    // changing these lines.
    ASSERT_EQ(definitions.size(), 21u);
    EXPECT_EQ(definitions.front()->GetName(), "Show Ruler Background");
    EXPECT_EQ(definitions[2]->GetName(), "Axis Unit Orientation");
    EXPECT_EQ(definitions[2]->GetTypeName(), "Optional: Enum: RulerViewAxisUnitPlacement");
    EXPECT_EQ(definitions[3]->GetTypeName(), "Optional: Int");
    EXPECT_EQ(definitions[6]->GetName(), "UnitBackdropColor");
    EXPECT_EQ(definitions.back()->GetName(), "Text Color");

    // A write of another type is refused and leaves the value.
    Util::PropertyHolder& holder = *ruler->GetPropertyHolder();
    EXPECT_FALSE(holder.SetValue<int>(XqCore::Private::String("Max Zoom"), 3));
    EXPECT_EQ(ruler->GetPropertyValue<P::MaxZoom>(), 10.0f);
    EXPECT_TRUE(SetProperty<P::KPrecision>(*ruler, std::nullopt));
    EXPECT_FALSE(ruler->GetPropertyValue<P::KPrecision>());
}

// The second argument is the number of decimals of a plain number, the third the decimals once a
// value of 1000 or more is shortened with k. Without the third nothing is shortened, so 20000
// stays whole; a negative value is not shortened either.
TEST(RulerView, NumberTexts)
{
    using Private::RulerLabelNumber;
    EXPECT_EQ(RulerLabelNumber(2000, 0, 0), "2k");
    EXPECT_EQ(RulerLabelNumber(1000, 0, 0), "1k");
    EXPECT_EQ(RulerLabelNumber(999, 0, 0), "999");
    EXPECT_EQ(RulerLabelNumber(-2000, 0, 0), "-2000");
    EXPECT_EQ(RulerLabelNumber(1500, 0, 1), "1.5k");
    EXPECT_EQ(RulerLabelNumber(20000, 0, std::nullopt), "20000");
    // 12.25 is exact in binary, so the tie goes to the even digit and gives 12.2, not 12.3.
    EXPECT_EQ(RulerLabelNumber(12.25f, 1, std::nullopt), "12.2");
    EXPECT_EQ(RulerLabelNumber(12.25f, -1, std::nullopt), "12.250000");
}

// A key is the smallest zoom Z at which its values are labelled, and entries add up rather than
// replace each other. The window shows 0 to 1000 of 4000, so 250 would be in sight; it is missing
// only because its key is above 1600.
TEST(RulerView, ZoomKeysChooseTheEntries)
{
    auto ruler = MakeRuler(400, 30, RulerViewOrientation::Bottom);
    SetProperty<P::DirectionalFloatInterval>(*ruler, {Direction::Increasing, 0, 4000});
    ruler->SetLabelValues({{0.0f, {0.0f}}, {830.0f, {500.0f}}, {1714.0f, {250.0f}}});
    ruler->SetVisibleIntervalController(MakeController({0.0f, 0.25f}));
    // Z = 400 / 0.25 = 1600: keys 0 and 830 are labelled, 1714 is not.
    EXPECT_EQ(Paint(*ruler).Texts(), (std::vector<std::string>{"0", "500"}));

    // Without a controller Z is the axis length itself.
    auto plain = MakeRuler(400, 30, RulerViewOrientation::Bottom);
    // The bound is inclusive: with Z = 400 the key 400 counts and 400.5 does not.
    plain->SetLabelValues({{400.0f, {0.0f}}, {400.5f, {1.0f}}});
    EXPECT_EQ(Paint(*plain).Texts(), (std::vector<std::string>{"0"}));
}

// The margins come off the left and right ends of a horizontal ruler and the top and bottom of a
// vertical one. Increasing puts the minimum at the left or the bottom, Decreasing at the other
// end. For Bottom that gives 10 + 1 = 11 or 200 - 30 + 1 = 171, and for Left 100 - 30 + 2 = 72 or
// 10 + 2 = 12.
TEST(RulerView, AnchorsPerOrientationAndFlip)
{
    struct Case {
        RulerViewOrientation orientation;
        Direction direction;
        Point minimumAt;
        int alignment;
    };
    // 200 x 100, start margin 10, end margin 30, label offset (1, 2), the minimum's label.
    const Case cases[] = {
        {RulerViewOrientation::Bottom, Direction::Increasing, {11, 102}, 0},
        {RulerViewOrientation::Top, Direction::Increasing, {11, 102}, 0},
        {RulerViewOrientation::Bottom, Direction::Decreasing, {171, 102}, 0},
        {RulerViewOrientation::Left, Direction::Increasing, {1, 72}, 0},
        {RulerViewOrientation::Left, Direction::Decreasing, {1, 12}, 0},
        {RulerViewOrientation::Right, Direction::Increasing, {201, 72}, 2},
    };
    for (const Case& c : cases) {
        auto ruler = MakeRuler(200, 100, c.orientation);
        SetProperty<P::StartMargin>(*ruler, 10);
        SetProperty<P::EndMargin>(*ruler, 30);
        SetProperty<P::LabelOffset>(*ruler, {1, 2});
        SetProperty<P::DirectionalFloatInterval>(*ruler, {c.direction, -50, 50});
        ruler->SetLabelValues({{0.0f, {-50.0f}}});
        const TextRecording r = Paint(*ruler);
        ASSERT_EQ(r.texts.size(), 1u);
        EXPECT_EQ(r.texts[0].at, c.minimumAt) << static_cast<int>(c.orientation);
        EXPECT_EQ(r.texts[0].alignment, c.alignment);
    }
}

// Decreasing over 0 to 200 on a ruler 200 high puts each value at the pixel of the same number.
// The margin ends the labelled part at 200 - 15 = 185, inclusive, so 185 stays and 185.5 goes.
TEST(RulerView, BottomExclusionMargin)
{
    auto ruler = MakeRuler(40, 200, RulerViewOrientation::Left);
    SetProperty<P::YBottomExclusionMargin>(*ruler, 15);
    SetProperty<P::DirectionalFloatInterval>(*ruler, {Direction::Decreasing, 0, 200});
    ruler->SetLabelValues({{0.0f, {185.0f, 185.5f}}});
    EXPECT_EQ(Paint(*ruler).Texts(), (std::vector<std::string>{"185"}));
    SetProperty<P::YBottomExclusionMargin>(*ruler, 0);
    EXPECT_EQ(Paint(*ruler).texts.size(), 2u);
}

// By default the unit follows each number; in Axis mode the numbers stand alone and the unit is
// drawn once, after them, here at the lower right corner.
TEST(RulerView, UnitsPerLabelAndForTheAxis)
{
    auto ruler = MakeRuler(300, 20, RulerViewOrientation::Bottom);
    SetProperty<P::DirectionalFloatInterval>(*ruler, {Direction::Increasing, 0, 2000});
    SetProperty<P::Units>(*ruler, std::string("Hz"));
    ruler->SetLabelValues({{0.0f, {100.0f, 1000.0f}}});
    EXPECT_EQ(Paint(*ruler).Texts(), (std::vector<std::string>{"100 Hz", "1k Hz"}));

    SetProperty<P::UnitMode>(*ruler, RulerViewUnitMode::Axis);
    SetProperty<P::UnitBackdropColor>(*ruler, Color{0, 0, 0, 1});
    TextRecording r = Paint(*ruler);
    EXPECT_EQ(r.Texts(), (std::vector<std::string>{"100", "1k", "Hz"}));
    EXPECT_EQ(r.texts.back().at, (Point{300, 20}));
    EXPECT_EQ(r.texts.back().alignment, 2);
    // Text 20 x 10: 24 x 14, right-aligned at 300, top 20 - 14 + 2.
    EXPECT_EQ(r.fills, (std::vector<std::string>{"rect 278,8 24x14"}));

    // A vertical ruler's backdrop runs from the corner to the anchor.
    for (const auto& [orientation, expected] : {std::pair{RulerViewOrientation::Left, "rect 0,0 30x12"},
                                                {RulerViewOrientation::Right, "rect 0,0 70x12"}}) {
        auto vertical = MakeRuler(40, 100, orientation);
        SetProperty<P::Units>(*vertical, std::string("dB"));
        SetProperty<P::UnitMode>(*vertical, RulerViewUnitMode::Axis);
        SetProperty<P::UnitBackdropColor>(*vertical, Color{0, 0, 0, 1});
        // The offset counts from the top corner at x 0 for Left and x 40 for Right, so the anchor
        // is at x 30 or 40 + 30 = 70.
        SetProperty<P::UnitOffset>(*vertical, {30, 12});
        EXPECT_EQ(Paint(*vertical).fills, (std::vector<std::string>{expected}));
    }
}

// For a Right ruler 40 wide the gradient starts at x 40 and ends at x 0, both at half the height.
// With no colours set it fades from alpha 0.6 to 0.
TEST(RulerView, GradientBackgroundRunsFromTheOuterEdge)
{
    auto ruler = MakeRuler(40, 100, RulerViewOrientation::Right);
    SetProperty<P::Background>(*ruler, RulerViewBackgroundMode::Gradient);
    EXPECT_EQ(Paint(*ruler).fills, (std::vector<std::string>{"between 40,50 0,50 a0.6-0"}));
    SetProperty<P::ShowRulerBackground>(*ruler, false);
    EXPECT_TRUE(Paint(*ruler).fills.empty());
}

// An axis interval or a visible window of no width leaves no scale to place values on, so both
// give no labels. The last step opens the window and gets three labels that the test never set,
// which shows that the earlier results are not empty for lack of label values.
TEST(RulerView, EmptyAxisOrWindowDrawsNoLabels)
{
    auto ruler = MakeRuler(200, 20, RulerViewOrientation::Bottom);
    SetProperty<P::DirectionalFloatInterval>(*ruler, {Direction::Increasing, 5, 5});
    EXPECT_TRUE(Paint(*ruler).texts.empty());
    SetProperty<P::DirectionalFloatInterval>(*ruler, {Direction::Increasing, 0, 1});
    ruler->SetVisibleIntervalController(MakeController({0.5f, 0.5f}));
    EXPECT_TRUE(Paint(*ruler).texts.empty());
    ruler->SetVisibleIntervalController(MakeController({0.0f, 1.0f}));
    EXPECT_EQ(Paint(*ruler).texts.size(), 3u);
}

// A negative dy zooms in and a positive one zooms out.
CompositeEvent<ScrollEvent, MouseEvent> Wheel(float dy, Point at)
{
    return CompositeEvent<ScrollEvent, MouseEvent>(ScrollEvent{0, dy}, MouseEvent{at});
}

CompositeEvent<MouseEvent> Mouse(Point at, int button = 0, int clicks = 1)
{
    return CompositeEvent<MouseEvent>(MouseEvent{at, 1u, button, clicks});
}

// The tolerance covers float error and the rounding of expected values to five decimals.
void ExpectInterval(const Interval& v, float min, float max)
{
    EXPECT_NEAR(v.min, min, 2e-5f);
    EXPECT_NEAR(v.max, max, 2e-5f);
}

// A step of -120 scales the span by 0.9 ^ 0.6 = 0.93874 and keeps the value under the pointer in
// place. From 0 to 1 with the pointer in the middle, half of the lost 0.06126 goes off each end,
// giving 0.03063 to 0.96937. Zooming out stops at 0 to 1.
TEST(RulerView, WheelZoomsAboutThePointer)
{
    struct Case {
        Interval start;
        float dy;
        float pointerX;
        Interval expected;
    };
    // The third case starts at the smallest span that the default MaxZoom of 10 allows, 0.1. The
    // new minimum is 0.5 - 0.05 * 0.93874 = 0.45306 and the span is held at 0.1, so the window
    // shifts instead of shrinking. In the fourth, with the pointer at the right end, such a shift
    // would pass 1, so the window stays at 0.9 to 1.
    const Case cases[] = {
        {{0, 1}, -120, 250, {0.03063f, 0.96937f}},
        {{0, 1}, 120, 250, {0, 1}},
        {{0.45f, 0.55f}, -120, 250, {0.45306f, 0.55306f}},
        {{0.9f, 1.0f}, -120, 500, {0.9f, 1.0f}},
    };
    for (const Case& c : cases) {
        auto ruler = MakeRuler(500, 20, RulerViewOrientation::Bottom);
        auto controller = MakeController(c.start);
        ruler->SetVisibleIntervalController(controller);
        auto wheel = Wheel(c.dy, {c.pointerX, 5});
        ruler->ScrollWheel(wheel);
        EXPECT_FALSE(wheel.ignored);
        ExpectInterval(controller->GetValue(), c.expected.min, c.expected.max);
    }
}

// Pixels moved times span over axis length gives the shift: 50 * 0.2 / 500 = 0.02, added to both
// ends.
TEST(RulerView, DragKeepsTheSpan)
{
    auto ruler = MakeRuler(500, 20, RulerViewOrientation::Bottom);
    auto controller = MakeController({0.2f, 0.4f});
    ruler->SetVisibleIntervalController(controller);
    auto press = Mouse({100, 5});
    ruler->MouseDown(press);
    auto drag = Mouse({150, 5});
    ruler->MouseMoved(drag);
    ExpectInterval(controller->GetValue(), 0.22f, 0.42f);

    // 0.2 of a span of 0.2 over 500 pixels is 500 pixels.
    controller->SetValue({0.7f, 0.9f});
    // The move builds on the value set from outside during the drag: 0.7 + 0.2 = 0.9 would put the
    // maximum at 1.1, so the interval is held at 0.8 to 1 with its span intact.
    auto far = Mouse({650, 5});
    ruler->MouseMoved(far);
    ExpectInterval(controller->GetValue(), 0.8f, 1.0f);

    auto release = Mouse({650, 5});
    ruler->MouseUp(release);
    auto after = Mouse({100, 5});
    ruler->MouseMoved(after);
    ExpectInterval(controller->GetValue(), 0.8f, 1.0f);

    // A right press starts no drag; a double click resets and starts one.
    auto right = Mouse({100, 5}, 1);
    ruler->MouseDown(right);
    ruler->MouseMoved(after);
    ExpectInterval(controller->GetValue(), 0.8f, 1.0f);
    auto twice = Mouse({100, 5}, 0, 2);
    ruler->MouseDown(twice);
    ExpectInterval(controller->GetValue(), 0.0f, 1.0f);
}

// An event that the ruler cannot use has to come back marked as ignored, and that goes for a
// release as well as a press.
TEST(RulerView, WithoutAControllerEveryEventIsPassedOn)
{
    auto ruler = MakeRuler(500, 20, RulerViewOrientation::Bottom);
    auto wheel = Wheel(-120, {250, 5});
    auto press = Mouse({1, 1});
    auto drag = Mouse({5, 1});
    auto release = Mouse({5, 1});
    ruler->ScrollWheel(wheel);
    ruler->MouseDown(press);
    ruler->MouseMoved(drag);
    ruler->MouseUp(release);
    EXPECT_TRUE(wheel.ignored && press.ignored && drag.ignored && release.ignored);
}

// The end margins 500 and 600 leave an axis of 0 and -100 pixels, and the zoom limits 0 and NaN
// give no usable smallest span. The interval must then stay exactly equal, not just near, after
// both a wheel step and a drag.
TEST(RulerView, NoAxisOrNoZoomLimitMovesNothing)
{
    const float nan = std::nanf("");
    for (const auto& [endMargin, maxZoom] :
         {std::pair{500.0f, 10.0f}, {600.0f, 10.0f}, {0.0f, 0.0f}, {0.0f, nan}}) {
        auto ruler = MakeRuler(500, 20, RulerViewOrientation::Bottom);
        SetProperty<P::EndMargin>(*ruler, endMargin);
        SetProperty<P::MaxZoom>(*ruler, maxZoom);
        auto controller = MakeController({0.2f, 0.4f});
        ruler->SetVisibleIntervalController(controller);
        auto wheel = Wheel(-120, {250, 5});
        ruler->ScrollWheel(wheel);
        auto press = Mouse({100, 5});
        ruler->MouseDown(press);
        auto drag = Mouse({150, 5});
        ruler->MouseMoved(drag);
        EXPECT_EQ(controller->GetValue().min, 0.2f);
        EXPECT_EQ(controller->GetValue().max, 0.4f);
    }
}

TEST(RulerView, SharedControllerRedrawsAfterReplacement)
{
    auto ruler = MakeRuler(500, 20, RulerViewOrientation::Bottom);
    auto first = MakeController({0, 1});
    ruler->SetVisibleIntervalController(first);
    ruler->SetVisibleIntervalController(nullptr);
    // The count is back to the test's own share, so the ruler keeps nothing that owns the replaced
    // controller.
    EXPECT_EQ(first.use_count(), 1);
    first->SetValue({0.1f, 0.2f});
    EXPECT_FALSE(ruler->GetVisibleIntervalController());
}

// A horizontal ruler with a gradient background and per-label units beside a vertical one with
// an axis unit on a backdrop and its lowest label excluded, in a pinned face.
TEST(RulerView, RulersMatchTheirGoldenAtScaleOneAndTwo)
{
    RegisterPlotPropertyTypes();
    auto root = View::Make<View>(View::Rect(0, 0, 200, 120));
    auto across = View::Make<RulerView>(View::Rect(40, 96, 160, 24));
    auto down = View::Make<RulerView>(View::Rect(0, 0, 40, 96));
    root->AddChild(across);
    root->AddChild(down);
    across->SetFrame(View::Rect(40, 96, 160, 24));
    down->SetFrame(View::Rect(0, 0, 40, 96));
    for (RulerView* ruler : {across.get(), down.get()}) {
        SetProperty<P::Font>(*ruler, Typeface(FontName{"Liberation Sans"}, 10.0f));
        SetProperty<P::Background>(*ruler, RulerViewBackgroundMode::Gradient);
        SetProperty<P::BackgroundColor>(*ruler, Color{0.1f, 0.12f, 0.16f, 1.0f});
        SetProperty<P::BackgroundGradientColor>(*ruler, Color{0.25f, 0.3f, 0.4f, 1.0f});
        SetProperty<P::StartMargin>(*ruler, 12);
        SetProperty<P::EndMargin>(*ruler, 12);
    }
    SetProperty<P::Orientation>(*across, RulerViewOrientation::Bottom);
    SetProperty<P::DirectionalFloatInterval>(*across, {Direction::Increasing, 0, 2000});
    SetProperty<P::Units>(*across, std::string("Hz"));
    // Replaces the 12 set for both rulers in the loop, which leaves an axis of 160 - 12 - 30 =
    // 118.
    SetProperty<P::EndMargin>(*across, 30);
    SetProperty<P::LabelOffset>(*across, {-10, -7});
    across->SetLabelValues({{0.0f, {0.0f, 1000.0f, 2000.0f}}});
    SetProperty<P::Orientation>(*down, RulerViewOrientation::Left);
    SetProperty<P::DirectionalFloatInterval>(*down, {Direction::Increasing, -24, 24});
    SetProperty<P::Units>(*down, std::string("dB"));
    SetProperty<P::UnitMode>(*down, RulerViewUnitMode::Axis);
    SetProperty<P::UnitBackdropColor>(*down, Color{0.0f, 0.0f, 0.0f, 1.0f});
    SetProperty<P::UnitOffset>(*down, {20, 12});
    SetProperty<P::StartMargin>(*down, 20);
    // The axis ends at 96 - 12 = 84, where -24 sits; that is below the limit of 96 - 14 = 82, so
    // its label is left out.
    SetProperty<P::YBottomExclusionMargin>(*down, 14);
    SetProperty<P::LabelOffset>(*down, {3, 4});
    down->SetLabelValues({{0.0f, {-24.0f, 0.0f, 24.0f}}});
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("rulers")};
        target.Resize({200, 120}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "rulers@1x.png" : "rulers@2x.png", target, 24);
    }
}

} // namespace
} // namespace RulerViewTest
