/*
 * Tests panes at three levels: the shape calls they issue, their behaviour towards accessibility
 * and mouse wheels, and the pixels they produce. For the first, a recording context turns each
 * shape call into a line of text, which a table compares with the expected lines. The pixel tests
 * draw the pane's backing view into a memory context at scale one and two, and either compare it
 * with a stored image or count pixels.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/SilentDrawContext.h"

#include "GlassScene.h"
#include "PaneScene.h"
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace GlassTest;
using Glass::Float4Dim;
namespace PP = Glass::PaneProperties;

// Float4Dim is a variant of one float or four. The pointer form of boost::get returns null when
// the variant holds the array, whereas the reference form below would throw on the wrong
// alternative.
std::string Radii(const Float4Dim& radii)
{
    if (const float* one = boost::get<float>(&radii))
        return fmt::format("{}", *one);
    const auto& four = boost::get<std::array<float, 4>>(radii);
    return fmt::format("{},{},{},{}", four[0], four[1], four[2], four[3]);
}

// Gives text such as "0.5,0.5 39x19". The expected strings rely on whole floats printing without a
// decimal point.
std::string Box(const Glass::DrawContext::Rect& r)
{
    return fmt::format("{},{} {}x{}", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// Records the shape calls, with the state that the pane set for them.
class Recording : public GlassTest::SilentDrawContext {
public:
    std::vector<std::string> calls;

    // No case expects a plain FillRect or StrokeRect; they are recorded so that a pane that used
    // one would fail the comparison.
    void FillRect(const Rect& r) override { calls.push_back("FillRect " + Box(r)); }
    void FillRoundedRect(const Rect& r, const Float4Dim& radii) override
    {
        // The bool is printed as 0 or 1 through {:d}, and the colour as ARGB, so opaque red reads
        // #FFFF0000.
        calls.push_back(fmt::format("FillRoundedRect {} r{} aa{:d} #{:08X}", Box(r), Radii(radii), antiAlias,
                                    fillColor.ToARGB()));
    }
    void FillGradient(const Glass::LinearGradient&, const Rect& r, const Float4Dim& radii) override
    {
        calls.push_back(fmt::format("FillGradient {} r{}", Box(r), Radii(radii)));
    }
    void StrokeRect(const Rect& r) override { calls.push_back("StrokeRect " + Box(r)); }
    void StrokeRoundedRect(const Rect& r, const Float4Dim& radii) override
    {
        calls.push_back(fmt::format("StrokeRoundedRect {} r{} w{} #{:08X}", Box(r), Radii(radii), strokeWidth,
                                    strokeColor.ToARGB()));
    }
};

TEST(Pane, DrawsBackgroundAndBorderWithLimitedRadii)
{
    // An empty optional leaves the property unset, so its default applies: no background, no
    // border colour, border width 1 and radius 1. The fill radius is the smaller of the radius and
    // half the shorter side: on 40 x 20 a radius of 100 becomes 10. A border is inset by half its
    // width, and that half also comes off the limited radius: width 2 and radius 100 give 10 - 1 =
    // 9. Nothing clamps the results at zero, so width 8 on 10 x 6 yields the size 2x-2 and
    // negative radii.
    struct Case {
        const char* what;
        float width, height;
        std::optional<Glass::ColorOrGradient> background;
        std::optional<Glass::Color> border;
        std::optional<float> borderWidth;
        std::optional<Float4Dim> radius;
        std::vector<std::string> calls;
    } cases[] = {
        {"nothing by default", 40, 20, {}, {}, {}, {}, {}},
        {"a colour fill with the default radius",
         40,
         20,
         Glass::Color(1, 0, 0, 1),
         {},
         {},
         {},
         {"FillRoundedRect 0,0 40x20 r1 aa1 #FFFF0000"}},
        {"a fill radius at most half the shorter side",
         40,
         20,
         Glass::Color(1, 0, 0, 1),
         {},
         {},
         Float4Dim(100.0f),
         {"FillRoundedRect 0,0 40x20 r10 aa1 #FFFF0000"}},
        {"four fill radii each limited",
         40,
         20,
         Glass::Color(1, 0, 0, 1),
         {},
         {},
         Float4Dim(std::array<float, 4>{2, 30, 10, 11}),
         {"FillRoundedRect 0,0 40x20 r2,10,10,10 aa1 #FFFF0000"}},
        {"a gradient gets the radius unchanged",
         40,
         20,
         Glass::ColorOrGradient(GlassTest::Gradient()),
         {},
         {},
         Float4Dim(100.0f),
         {"FillGradient 0,0 40x20 r100"}},
        {"a 1-unit border inset by half",
         40,
         20,
         {},
         Glass::Color(0, 1, 0, 1),
         {},
         {},
         {"StrokeRoundedRect 0.5,0.5 39x19 r0.5 w1 #FF00FF00"}},
        {"a border radius at most the inner limit",
         40,
         20,
         {},
         Glass::Color(0, 1, 0, 1),
         2.0f,
         Float4Dim(100.0f),
         {"StrokeRoundedRect 1,1 38x18 r9 w2 #FF00FF00"}},
        {"border 4 and radius 2 give square corners",
         40,
         20,
         {},
         Glass::Color(0, 1, 0, 1),
         4.0f,
         Float4Dim(2.0f),
         {"StrokeRoundedRect 2,2 36x16 r0 w4 #FF00FF00"}},
        {"a radius under half the width goes negative",
         40,
         20,
         {},
         Glass::Color(0, 1, 0, 1),
         4.0f,
         Float4Dim(1.0f),
         {"StrokeRoundedRect 2,2 36x16 r-1 w4 #FF00FF00"}},
        {"a border wider than the pane makes every radius negative",
         10,
         6,
         {},
         Glass::Color(0, 1, 0, 1),
         8.0f,
         Float4Dim(std::array<float, 4>{0, 1, 2, 3}),
         {"StrokeRoundedRect 4,4 2x-2 r-4,-3,-2,-1 w8 #FF00FF00"}},
        {"fill first, then border",
         40,
         20,
         Glass::Color(0, 0, 0, 1),
         Glass::Color(1, 1, 1, 1),
         {},
         {},
         {"FillRoundedRect 0,0 40x20 r1 aa1 #FF000000", "StrokeRoundedRect 0.5,0.5 39x19 r0.5 w1 #FFFFFFFF"}},
    };
    for (const Case& c : cases) {
        // The pane sits at 5,7, yet all expected boxes start from 0,0, because drawing uses the
        // pane's own bounds.
        auto pane = Glass::View::Make<Glass::Pane>(R(5, 7, c.width, c.height));
        // The background and border colour properties are optional values themselves and take the
        // optional whole; width and radius are plain values and have to be unwrapped.
        if (c.background)
            Glass::SetProperty<PP::BackgroundColor>(*pane, c.background);
        if (c.border)
            Glass::SetProperty<PP::BorderColor>(*pane, c.border);
        if (c.borderWidth)
            Glass::SetProperty<PP::BorderWidth>(*pane, *c.borderWidth);
        if (c.radius)
            Glass::SetProperty<PP::CornerRadius>(*pane, *c.radius);
        Recording dc;
        pane->Draw(pane->GetBounds(), dc);
        EXPECT_EQ(dc.calls, c.calls) << c.what;
        // Holds even for the case that draws nothing.
        EXPECT_TRUE(dc.antiAlias) << c.what;
    }
}

// A pane is ignored until it has a non-empty name. An empty string counts as no name, and an
// override of false does not bring an unnamed pane back.
TEST(Pane, AccessibilityComesFromTheNameAlone)
{
    auto pane = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    UI::AccessibilityInterface* a = pane->GetBackingView()->GetAccessibilityInterface();
    EXPECT_TRUE(a->IsAccessibilityIgnored());
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*pane, std::string());
    EXPECT_TRUE(a->IsAccessibilityIgnored());
    Glass::SetProperty<Glass::AccessibilityProperties::ShouldIgnoreOverride>(*pane, false);
    EXPECT_TRUE(a->IsAccessibilityIgnored());
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(*pane, std::string("Footer"));
    EXPECT_FALSE(a->IsAccessibilityIgnored());
    EXPECT_EQ(a->GetAccessibleName(), XqCore::Private::String("Footer"));
    EXPECT_EQ(a->GetAccessibleRole(), UI::AccessibilityRole::Pane);
    EXPECT_FALSE(a->GetAccessibleValue());
    EXPECT_TRUE(pane->GetBackingView()->IsToolTipBlocker());
    // The four pane properties redraw the pane.
    EXPECT_TRUE(pane->GetPropertyHolder()->FindProperty("BackgroundColor"));
    EXPECT_EQ(pane->GetPropertyValue<PP::BorderWidth>(), 1.0f);
}

TEST(Pane, WheelsGoToTheNearestListeningAncestor)
{
    // Stands at the top of the chain and keeps each delta it gets, so the test sees both the value
    // and how often it arrived.
    struct Scroller : Glass::View, Glass::ScrollListener {
        using View::View;
        void ScrollWheel(Glass::Event& e) override
        {
            deltas.push_back(dynamic_cast<Glass::ScrollEvent&>(e).deltaY);
        }
        std::vector<float> deltas;
    };
    auto scroller = Glass::View::Make<Scroller>(R(0, 0, 100, 100));
    auto outer = Glass::View::Make<Glass::Pane>(R(0, 0, 100, 100));
    // A plain view that is no scroll listener, so the search from the inner pane has to pass over
    // it.
    auto middle = Glass::View::Make<Glass::View>(R(0, 0, 100, 100));
    auto inner = Glass::View::Make<Glass::Pane>(R(0, 0, 100, 100));
    scroller->AddChild(outer);
    outer->AddChild(middle);
    middle->AddChild(inner);
    EXPECT_TRUE(inner->GetBackingView()->OnMouseWheel({1, 1}, 0, -2.5f, 0));
    // The outer pane is the nearest listener; it passes the wheel on again.
    EXPECT_EQ(scroller->deltas, std::vector<float>{-2.5f});
    // With no ancestor at all to take the wheel, the pane still reports it as handled.
    auto lonely = Glass::View::Make<Glass::Pane>(R(0, 0, 10, 10));
    EXPECT_TRUE(lonely->GetBackingView()->OnMouseWheel({1, 1}, 0, 1, 0));
}

// The size is in units and the scale multiplies it, so scale 2 gives a buffer of 320 x 200 pixels.
UI::BaseMemoryDrawContext& Render(UI::BaseMemoryDrawContext& target, Glass::View& root, float scale)
{
    target.Resize({160, 100}, scale);
    UI::DrawWindow(target, root.GetBackingView());
    return target;
}

TEST(Pane, AWindowOfPanesMatchesItsGoldenAtScaleOneAndTwo)
{
    // One tree is drawn at both scales, so any difference between the two images comes from the
    // target and not from the panes.
    const std::shared_ptr<Glass::Pane> root = GlassTest::PaneScene();
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("panes")};
        Render(target, *root, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "panes@1x.png" : "panes@2x.png", target, 1);
    }
}

TEST(Pane, AtScaleTwoTheSameBorderHasFourTimesThePixelsAndStaysCrisp)
{
    auto pane = Glass::View::Make<Glass::Pane>(R(0, 0, 20, 10));
    Glass::SetProperty<PP::BorderColor>(*pane, Glass::Color(1, 1, 1, 1));
    // The default radius of 1 would curve the outline and leave partly covered pixels at the
    // corners.
    Glass::SetProperty<PP::CornerRadius>(*pane, Float4Dim(0.0f));
    std::size_t opaque[2] = {};
    for (const int s : {1, 2}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("crisp")};
        target.Resize({20, 10}, static_cast<float>(s));
        UI::DrawWindow(target, pane->GetBackingView());
        const UI::Native::DIBSection& b = *target.GetBuffer();
        ASSERT_EQ(b.size.width, 20 * s);
        // Runs over the full stride, so pixels beyond the width, if there are any, must be 0 or
        // opaque white as well. The interior stays 0 because the pane has no background.
        for (int i = 0; i < b.stride * b.size.height; ++i) {
            const std::uint32_t p = b.bits[i];
            // Every touched pixel is fully covered: nothing half-lit at the edges.
            EXPECT_TRUE(p == 0u || p == 0xFFFFFFFFu) << s << " " << i;
            opaque[s - 1] += p == 0xFFFFFFFFu;
        }
    }
    // The outline of 20 x 10 is 56 pixels at scale 1.
    EXPECT_EQ(opaque[0], 56u);
    // At scale 2 the outline is 2 pixels thick on 40 x 20: 800 - 36 * 16 = 224 = 4 * 56. At scale
    // 1 it is 2 * 20 + 2 * 10 - 4 = 56.
    EXPECT_EQ(opaque[1], 4 * opaque[0]);
}

} // namespace
