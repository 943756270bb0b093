/*
 * Drives a scroll view through layout, wheel, drag and direct position calls, and checks where its
 * content ends up and what its bars draw. Most tests build a small scene that sets sizes and
 * direction, attaches the content and lays everything out, so frames are valid from the start.
 * Scroll offsets are read from the origin of the content's frame, which moves to negative
 * coordinates as the view scrolls toward the end. Bars are checked as recorded fill calls in the
 * strip's own coordinates, and once as real pixels against Cairo. After a property or child is
 * changed, the tests run a layout before they read the frames that depend on it.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/Flex.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"

#include "ControlsTestSupport.h"
#include "tools/testsupport/Python.h"
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Glass::Color;
using Glass::CompositeEvent;
using Glass::Float4Dim;
using Glass::MouseEvent;
using Glass::MouseListener;
using Glass::Orientation;
using Glass::Overflow;
using Glass::ScrollEvent;
using Glass::ScrollView;
using Glass::SetProperty;
using Glass::View;
using GlassTest::R;
namespace SP = Glass::ScrollViewProperties;
using XqCore::Private::String;

// Records the fills with the colour and anti-alias state they were made with.
class Fills : public ControlsTest::Recording {
public:
    // Grows in drawing order and is never emptied by the class itself, so a recorder used twice
    // must be cleared in between.
    std::vector<std::string> fills;
    void FillRect(const Rect& r) override
    {
        fills.push_back(fmt::format("rect {} #{:08X}", ControlsTest::Box(r), fillColor.ToARGB()));
    }
    // Expects a single radius for all four corners; boost::get throws if the variant holds another
    // form. The anti-alias state is recorded because it is set apart from the call.
    void FillRoundedRect(const Rect& r, const Float4Dim& radii) override
    {
        fills.push_back(fmt::format("round {} r{} aa{:d} #{:08X}", ControlsTest::Box(r),
                                    boost::get<float>(radii), antiAlias, fillColor.ToARGB()));
    }
};

// A scroll view of the given size around content of the given size.
struct Scene {
    std::shared_ptr<ScrollView> view;
    std::shared_ptr<View> content;

    // The size goes into the flex settings as well as the frame, since layout assigns frames anew.
    // Layout comes last, when direction and content are both in place.
    Scene(float w, float h, float contentW, float contentH, Orientation direction = Orientation::vertical)
        : view(View::Make<ScrollView>(R(0, 0, w, h))), content(View::Make<View>(R(0, 0, contentW, contentH)))
    {
        content->GetFlex().SetWidth(contentW);
        content->GetFlex().SetHeight(contentH);
        SetProperty<SP::ScrollDirection>(*view, direction);
        view->SetContentView(content);
        view->LayoutIfNeeded();
    }
    // Relies on the child order background, content, horizontal strip, vertical strip. While the
    // view has no attached content there are only three children and these positions no longer
    // fit.
    View& VerticalStrip() const { return *view->GetChildren().at(3); }
    View& HorizontalStrip() const { return *view->GetChildren().at(2); }
    // Draws just the strip into a fresh recorder and returns its first fill, or an empty text if
    // nothing was filled. "round 0,90 4x10" means a bar 4 wide and 10 high, 90 below the top of
    // the strip.
    std::string Bar(View& strip) const
    {
        Fills fills;
        strip.Draw(strip.GetBounds(), fills);
        return fills.fills.empty() ? "" : fills.fills.front();
    }
    // The delta is added to the content's origin, so a negative one moves toward the end. ScrollBy
    // has the opposite sign.
    void Wheel(float dx, float dy) const
    {
        CompositeEvent<ScrollEvent> event(ScrollEvent{dx, dy});
        view->ScrollWheel(event);
    }
    // The negative of the scroll position: at position 900 this is -900.
    float Y() const { return content->GetFrame().origin.y; }
    float X() const { return content->GetFrame().origin.x; }
};

// Kind 0 presses, 1 moves and anything else releases. The event goes straight to the strip without
// hit testing, so it arrives even when the strip is hidden or the point lies far outside. The cast
// throws std::bad_cast if the view takes no mouse events.
void Mouse(View& strip, int kind, float x, float y, std::int32_t button = 0)
{
    CompositeEvent<MouseEvent> event(MouseEvent{{x, y}, button == 0 ? 1u : 2u, button, 1});
    auto& listener = dynamic_cast<MouseListener&>(strip);
    if (kind == 0)
        listener.MouseDown(event);
    else if (kind == 1)
        listener.MouseMoved(event);
    else
        listener.MouseUp(event);
}

TEST(ScrollView, DefaultsTypesAndPlaceholders)
{
    Glass::RegisterControlsPropertyTypes();
    auto view = View::Make<ScrollView>(R(0, 0, 200, 100));
    EXPECT_EQ(view->GetPropertyValue<SP::BackgroundColor>(), (Color{0, 0, 0, 0}));
    // 86, 96 and 104 are 56, 60 and 68 in hexadecimal. The text form leaves out the alpha of a
    // fully opaque colour.
    const Color handle = view->GetPropertyValue<SP::HandleColor>();
    EXPECT_EQ(handle, (Color{86.0f / 255.0f, 96.0f / 255.0f, 104.0f / 255.0f, 1.0f}));
    EXPECT_EQ(handle.ToString(), "566068");
    EXPECT_EQ(view->GetPropertyValue<SP::HandleWidth>(), 4.0f);
    EXPECT_EQ(view->GetPropertyValue<SP::HandleMargin>(), 1.0f);
    EXPECT_EQ(view->GetPropertyValue<SP::ScrollDirection>(), Orientation::vertical);
    for (const auto& [name, type] :
         std::vector<std::pair<const char*, const char*>>{{"BackgroundColor", "Glass::Color"},
                                                          {"HandleColor", "Glass::Color"},
                                                          {"HandleWidth", "Float"},
                                                          {"HandleMargin", "Float"},
                                                          {"ScrollDirection", "Enum: Orientation"}}) {
        const auto found = view->GetPropertyHolder()->FindProperty(String(name));
        // Stops the test here, because the next line dereferences the result.
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->second.typeName.value.StdString(), type) << name;
    }
    EXPECT_EQ(view->GetFlex().GetOverflow(), Overflow::Scroll);

    // Background, content, horizontal strip, vertical strip; the content is a 100×100 placeholder.
    const auto children = view->GetChildren();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], view->GetBackgroundView());
    EXPECT_EQ(children[1], view->GetContentView());
    EXPECT_EQ(view->GetContentView()->GetFrame(), R(0, 0, 100, 100));
    EXPECT_NE(view->GetContentView(), view->GetBackgroundView());

    // The property text form reads the direction by name.
    Util::PropertySerializer serializer;
    Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
    // The direction was vertical up to here, so the check after it can pass only if the text was
    // really parsed and stored.
    EXPECT_TRUE(serializer
                    .DeserializeProperty(*view->GetPropertyHolder(), String("ScrollDirection"),
                                         String("Enum: Orientation"), String("horizontal"))
                    .IsValid());
    EXPECT_EQ(view->GetPropertyValue<SP::ScrollDirection>(), Orientation::horizontal);
}

TEST(ScrollView, TallContentGivesTheRightStripAndABarThatFollowsTheScroll)
{
    Scene s(200, 100, 200, 1000);
    EXPECT_EQ(s.content->GetFrame(), R(0, 0, 200, 1000));
    // The strip stands at the right edge less its width and margin: 200 - 4 - 1 = 195.
    EXPECT_EQ(s.VerticalStrip().GetFrame(), R(195, 0, 4, 100));
    EXPECT_TRUE(s.VerticalStrip().IsVisible());
    EXPECT_FALSE(s.HorizontalStrip().IsVisible());
    EXPECT_EQ(s.view->GetBackgroundView()->GetFrame(), R(0, 0, 200, 100));
    // The bar's share of the track equals the visible share of the content: 100 of 1000 gives 10
    // of 100. The corner radius is half the handle width.
    EXPECT_EQ(s.Bar(s.VerticalStrip()), "round 0,0 4x10 r2 aa1 #FF566068");

    s.view->ScrollToEnd();
    EXPECT_EQ(s.Y(), -900.0f);
    EXPECT_EQ(s.view->GetScrollPosition(), 900.0f);
    EXPECT_EQ(s.Bar(s.VerticalStrip()), "round 0,90 4x10 r2 aa1 #FF566068");

    // Halfway through the 900 points of scrolling puts the bar halfway through its 90 points of
    // free track, at 45.
    s.view->SetScrollPosition(450);
    EXPECT_EQ(s.Bar(s.VerticalStrip()), "round 0,45 4x10 r2 aa1 #FF566068");
    s.view->ResetScrollPosition();
    EXPECT_EQ(s.Y(), 0.0f);

    // Wider and further-off strips follow their properties at the next layout.
    SetProperty<SP::HandleWidth>(*s.view, 6.0f);
    SetProperty<SP::HandleMargin>(*s.view, 2.0f);
    s.view->LayoutIfNeeded();
    // 200 - 6 - 2 = 192, and the radius grows with the width to 3.
    EXPECT_EQ(s.VerticalStrip().GetFrame(), R(192, 0, 6, 100));
    EXPECT_EQ(s.Bar(s.VerticalStrip()), "round 0,0 6x10 r3 aa1 #FF566068");
}

// The bar as drawn into a window buffer, against pycairo's anti-aliased rounded rectangle of the
// same geometry over the area around the strip.
TEST(ScrollView, TheBarsPixelsMatchARoundedRectangleOfCairo)
{
    Scene s(200, 100, 200, 1000);
    // Places the bar at 195,45 in window coordinates, the same rectangle the script draws.
    s.view->SetScrollPosition(450);
    UI::BaseMemoryDrawContext target{String("scroll")};
    target.Resize({200, 100}, 1.0f);
    UI::DrawWindow(target, s.view->GetBackingView());
    const UI::Native::DIBSection& b = *target.GetBuffer();
    // Prints rows 40 to 59 and columns 190 to 199, one 8-digit hexadecimal number per pixel. Cairo
    // stores this format with premultiplied alpha, so the window buffer has to hold premultiplied
    // colours too for the raw values to agree.
    const std::string script = R"(
import cairo, math
surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 200, 100)
cr = cairo.Context(surface)
x, y, w, h, r = 195, 45, 4, 10, 2
cr.new_sub_path()
cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
cr.close_path()
cr.set_source_rgba(86 / 255, 96 / 255, 104 / 255, 1)
cr.fill()
surface.flush()
data = surface.get_data()
stride = surface.get_stride()
for row in range(40, 60):
    print(' '.join('%08x' % int.from_bytes(data[row * stride + 4 * col:row * stride + 4 * col + 4], 'little')
                   for col in range(190, 200)))
)";
    const XqTest::PythonResult oracle = XqTest::RunPython(script);
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    const std::vector<std::string> rows = XqTest::OutputLines(oracle.out);
    ASSERT_EQ(rows.size(), 20u);
    // Counts pixels with any alpha. The bar covers about 40, so the final check keeps two blank
    // images from passing as equal.
    int lit = 0;
    for (int row = 40; row < 60; ++row)
        for (int col = 190; col < 200; ++col) {
            // Each pixel takes nine characters, eight digits and a space, so column 192 starts at
            // character 18 of its row.
            const std::uint32_t want = static_cast<std::uint32_t>(
                std::stoul(rows[static_cast<std::size_t>(row - 40)].substr(static_cast<std::size_t>(col - 190) * 9, 8),
                           nullptr, 16));
            // Here the stride counts whole pixels, while the script's stride counts bytes.
            const std::uint32_t got = b.bits[row * b.stride + col];
            lit += (got >> 24) != 0;
            // Covered pixels match exactly; the corners' coverage may differ by a few levels.
            const int tolerance = (want >> 24) == 0xFF || want == 0 ? 0 : 8;
            // Compares each channel by itself, so a small difference in one cannot hide or inflate
            // another.
            for (const int shift : {0, 8, 16, 24}) {
                const int g = static_cast<int>((got >> shift) & 0xFF);
                const int w = static_cast<int>((want >> shift) & 0xFF);
                EXPECT_LE(std::abs(g - w), tolerance)
                    << fmt::format("({}, {}) {:08x} vs {:08x}", col, row, got, want);
            }
        }
    EXPECT_GT(lit, 30);
}

TEST(ScrollView, ColoursRedrawWithTheNewValues)
{
    Scene s(200, 100, 200, 1000);
    // Six digits carry no alpha, and the colour comes out opaque: FF in front of FF0000.
    ASSERT_TRUE(SetProperty<SP::HandleColor>(*s.view, *Color::Parse("ff0000")));
    EXPECT_EQ(s.Bar(s.VerticalStrip()), "round 0,0 4x10 r2 aa1 #FFFF0000");
    Fills fills;
    // Drawing the view itself records just its background, not its children. The fill is made even
    // when the colour is fully transparent.
    s.view->Draw(s.view->GetBounds(), fills);
    EXPECT_EQ(fills.fills, std::vector<std::string>{"rect 0,0 200x100 #00000000"});
    ASSERT_TRUE(SetProperty<SP::BackgroundColor>(*s.view, Color{0, 0, 1, 1}));
    // The recorder keeps the earlier fill, which would otherwise make the list two entries long.
    fills.fills.clear();
    s.view->Draw(s.view->GetBounds(), fills);
    EXPECT_EQ(fills.fills, std::vector<std::string>{"rect 0,0 200x100 #FF0000FF"});
}

TEST(ScrollView, WheelStepsRoundHalvesAwayFromZeroAndClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Adds a half to the magnitude, cuts it down and puts the sign back: -2.5 becomes 3, then -3,
    // so the content lands at -103.
    const auto oracle = [](float x) { return std::copysign(std::floor(std::fabs(x) + 0.5f), x); };
    for (const float delta : {0.4f, -0.6f, -2.5f, 2.5f, 1.5f, -0.5f, 0.0f, -7.49f}) {
        // A new scene for each delta keeps the steps from adding up, and starting at 100 leaves
        // room in both directions.
        Scene s(200, 100, 200, 1000);
        s.view->SetScrollPosition(100);
        s.Wheel(0, delta);
        EXPECT_EQ(s.Y(), -100.0f + oracle(delta)) << delta;
    }
    // A delta that is not finite leaves the offset where it was, and later steps still work.
    Scene s(200, 100, 200, 1000);
    s.view->SetScrollPosition(100);
    for (const float delta : {nan, inf, -inf}) {
        s.Wheel(0, delta);
        EXPECT_EQ(s.Y(), -100.0f) << delta;
    }
    // The direct calls must ignore NaN as the wheel does; once stored, it would spoil every later
    // sum.
    s.view->SetScrollPosition(nan);
    s.view->ScrollBy(nan);
    EXPECT_EQ(s.Y(), -100.0f);
    // The horizontal delta does nothing in the vertical direction.
    s.Wheel(-30, 0);
    EXPECT_EQ(s.Y(), -100.0f);

    // Past either end the content stops there and the stored offset is the clamped one.
    s.Wheel(0, -5000);
    // The limit is the content's height less the view's: 1000 - 100 = 900. Had the overshoot been
    // kept, the single step that follows would show no movement.
    EXPECT_EQ(s.Y(), -900.0f);
    s.Wheel(0, 1);
    EXPECT_EQ(s.Y(), -899.0f);
    s.view->ScrollBy(5000);
    EXPECT_EQ(s.Y(), -900.0f);
    // The sum is rounded: -900 + 10.5 goes to -890.
    s.view->ScrollBy(-10.5f);
    EXPECT_EQ(s.Y(), -890.0f);
    s.view->ScrollBy(-5000);
    EXPECT_EQ(s.Y(), 0.0f);
    s.view->ScrollBy(2);
    EXPECT_EQ(s.Y(), -2.0f);
    // A position before the start is clamped to 0.
    s.view->SetScrollPosition(-40);
    EXPECT_EQ(s.Y(), 0.0f);
}

TEST(ScrollView, DraggingTheBarMovesTheContentAndStopsAtBothEnds)
{
    Scene s(200, 100, 200, 1000);
    View& strip = s.VerticalStrip();
    // The bar is 10 long on a 100 track: each point of drag is 10 points of content.
    Mouse(strip, 0, 500, 300);
    Mouse(strip, 1, 500, 345);
    EXPECT_EQ(s.Y(), -450.0f);
    EXPECT_EQ(s.Bar(strip), "round 0,45 4x10 r2 aa1 #FF566068");
    Mouse(strip, 1, 500, 1000);
    EXPECT_EQ(s.Y(), -900.0f);
    // The pointer passed the end by a long way, yet moving back 10 acts at once and gives -800.
    // The drag therefore measures from the last pointer place after a clamp, not from the original
    // press. The same holds at the top below.
    Mouse(strip, 1, 500, 990);
    EXPECT_EQ(s.Y(), -800.0f);
    Mouse(strip, 1, 500, -2000);
    EXPECT_EQ(s.Y(), 0.0f);
    Mouse(strip, 1, 500, -1990);
    EXPECT_EQ(s.Y(), -100.0f);
    Mouse(strip, 2, 500, -1990);
    // Released: moves do nothing, and the wheel goes on from the committed place.
    Mouse(strip, 1, 500, 0);
    EXPECT_EQ(s.Y(), -100.0f);
    // One step from -100 gives -101, which shows that the drag's result became the stored offset.
    s.Wheel(0, -1);
    EXPECT_EQ(s.Y(), -101.0f);

    // A right press starts nothing; nor does the strip across the direction.
    Mouse(strip, 0, 0, 0, 1);
    Mouse(strip, 1, 0, 50, 1);
    EXPECT_EQ(s.Y(), -101.0f);
    Mouse(s.HorizontalStrip(), 0, 0, 0);
    Mouse(s.HorizontalStrip(), 1, 0, 50);
    EXPECT_EQ(s.Y(), -101.0f);
}

// Content of 60 in a height of 100 leaves nothing to scroll, so every way of moving it must end at
// 0.
TEST(ScrollView, ContentThatFitsStaysAtTheStart)
{
    Scene s(200, 100, 200, 60);
    EXPECT_FALSE(s.VerticalStrip().IsVisible());
    s.Wheel(0, -20);
    EXPECT_EQ(s.Y(), 0.0f);
    EXPECT_EQ(s.view->GetScrollPosition(), 0.0f);
    s.view->ScrollToEnd();
    EXPECT_EQ(s.Y(), 0.0f);
    s.view->ScrollBy(30);
    EXPECT_EQ(s.Y(), 0.0f);
    // The hidden strip still receives these events. Its bar has no length, and a drag must still
    // leave the content at a valid offset.
    Mouse(s.VerticalStrip(), 0, 0, 0);
    Mouse(s.VerticalStrip(), 1, 0, 50);
    EXPECT_EQ(s.Y(), 0.0f);
    // Compares the text up to the first digit of the bar's width, which is 0 here; the rest is
    // left open.
    EXPECT_EQ(s.Bar(s.VerticalStrip()).substr(0, 11), "round 0,0 0");
}

TEST(ScrollView, HorizontalDirectionUsesTheBottomStripAndTheHorizontalDelta)
{
    Scene s(200, 100, 1000, 300, Orientation::horizontal);
    EXPECT_EQ(s.content->GetFrame(), R(0, 0, 1000, 300));
    // The bottom strip mirrors the vertical one: 100 - 4 - 1 = 95. Its bar is 200 / 1000 of the
    // 200 long track, which is 40.
    EXPECT_EQ(s.HorizontalStrip().GetFrame(), R(0, 95, 200, 4));
    EXPECT_TRUE(s.HorizontalStrip().IsVisible());
    // Overflow across the direction shows the right strip too.
    EXPECT_TRUE(s.VerticalStrip().IsVisible());
    EXPECT_EQ(s.Bar(s.HorizontalStrip()), "round 0,0 40x4 r2 aa1 #FF566068");
    // Both deltas are given, but the vertical one must not move the content although it is taller
    // than the view.
    s.Wheel(-30, -7);
    EXPECT_EQ(s.X(), -30.0f);
    EXPECT_EQ(s.Y(), 0.0f);
    EXPECT_EQ(s.view->GetScrollPosition(), 30.0f);
    s.view->ScrollToEnd();
    EXPECT_EQ(s.X(), -800.0f);
    EXPECT_EQ(s.Bar(s.HorizontalStrip()), "round 160,0 40x4 r2 aa1 #FF566068");
    Mouse(s.HorizontalStrip(), 0, 100, 0);
    // The content has 800 points to scroll and the bar 160 points of track, so each point of drag
    // is 5 of content. Moving 80 left from the end goes from -800 to -400.
    Mouse(s.HorizontalStrip(), 1, 20, 0);
    EXPECT_EQ(s.X(), -400.0f);
    Mouse(s.HorizontalStrip(), 2, 20, 0);

    // Back to vertical: the x offset stays, the y axis scrolls.
    SetProperty<SP::ScrollDirection>(*s.view, Orientation::vertical);
    s.view->LayoutIfNeeded();
    s.Wheel(0, -50);
    EXPECT_EQ(s.X(), -400.0f);
    EXPECT_EQ(s.Y(), -50.0f);
}

TEST(ScrollView, ReplacingTheContentOrTheBackground)
{
    Scene s(200, 100, 200, 1000);
    s.view->SetScrollPosition(300);
    auto next = View::Make<View>(R(0, 0, 200, 500));
    next->GetFlex().SetHeight(500);
    s.view->SetContentView(next);
    s.view->LayoutIfNeeded();
    EXPECT_TRUE(s.content->GetParent().expired());
    EXPECT_EQ(s.view->GetChildren().at(1), next);
    // The old position of 300 is not carried over to new content, even though 300 would still be
    // in range for a height of 500.
    EXPECT_EQ(s.view->GetScrollPosition(), 0.0f);
    s.view->ScrollToEnd();
    // The limit follows the new content: 500 - 100 = 400.
    EXPECT_EQ(next->GetFrame().origin.y, -400.0f);

    // An empty pointer leaves a detached placeholder; a later view works as usual.
    s.view->SetContentView(nullptr);
    EXPECT_TRUE(next->GetParent().expired());
    const auto placeholder = s.view->GetContentView();
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->GetParent().expired());
    EXPECT_TRUE(placeholder->GetChildren().empty());
    EXPECT_EQ(placeholder->GetFrame(), R(0, 0, 100, 100));
    // Background and the two strips remain; the placeholder is returned by the getter but isn't a
    // child.
    EXPECT_EQ(s.view->GetChildren().size(), 3u);
    s.view->SetContentView(s.content);
    s.view->LayoutIfNeeded();
    EXPECT_EQ(s.view->GetChildren().at(1), s.content);
    s.view->ScrollBy(10);
    EXPECT_EQ(s.Y(), -10.0f);

    // Holding the old background keeps it alive, so its missing parent can be checked after the
    // swap.
    const auto oldBackground = s.view->GetBackgroundView();
    auto background = View::Make<View>(R(0, 0, 10, 10));
    s.view->SetBackgroundView(background);
    s.view->LayoutIfNeeded();
    EXPECT_TRUE(oldBackground->GetParent().expired());
    EXPECT_EQ(s.view->GetChildren().at(0), background);
    // Layout stretches the background to the view, whatever size it came with.
    EXPECT_EQ(background->GetFrame(), R(0, 0, 200, 100));
    s.view->SetBackgroundView(nullptr);
    EXPECT_TRUE(background->GetParent().expired());
    EXPECT_EQ(s.view->GetBackgroundView()->GetFrame(), R(0, 0, 100, 100));
}

TEST(ScrollView, ClampRectIntoBoundsAppliesTheUpperLimitFirst)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        View::Rect in, out;
    };
    // The second bounds start at 500,500 yet expect the same results, so only the size of the
    // bounds matters, not their origin. A rectangle 300 wide in 200 is first pushed to 200 - 300 =
    // -100 and then raised to 0; the opposite order would leave it at -100.
    for (const View::Rect bounds : {R(0, 0, 200, 100), R(500, 500, 200, 100)})
        for (const Case& c : std::vector<Case>{{R(150, 20, 80, 30), R(120, 20, 80, 30)},
                                               {R(-10, 90, 50, 30), R(0, 70, 50, 30)},
                                               {R(10, 10, 300, 30), R(0, 10, 300, 30)},
                                               {R(120, 20, 80, 30), R(120, 20, 80, 30)},
                                               {R(10, 10, 30, 300), R(10, 0, 30, 300)}})
            EXPECT_EQ(ScrollView::ClampRectIntoBounds(c.in, bounds), c.out) << ControlsTest::Box(c.in);
    // A NaN coordinate passes through unchanged, and the other axis is still handled on its own.
    const View::Rect kept = ScrollView::ClampRectIntoBounds(R(nan, 20, 80, 30), R(0, 0, 200, 100));
    EXPECT_TRUE(std::isnan(kept.origin.x));
    EXPECT_EQ(kept.origin.y, 20.0f);
}

} // namespace
