/*
 * Checks the progress ring by measuring its ink: each arc is drawn alone on an empty target and
 * the alpha of its pixels is added up, which approximates stroke width times arc length. That
 * gives the ring's share, radius and place without comparing single pixels. Further tests cover
 * clamping and the requests for a redraw, and compare three arcs with stored images.
 */
#include "editor/targetlist/ProgressArc.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace ProgressArcTests {

namespace {

using Rodedo::ProgressArc;

// The arc drawn alone over nothing: the coverage (alpha / 255) of every pixel.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<double> alpha;

    // Pixels are stored row by row without gaps, so the index is y * width + x; the caller keeps x
    // and y in range.
    double At(int x, int y) const { return alpha[static_cast<std::size_t>(y * width + x)]; }
    double Total() const
    {
        double sum = 0;
        for (double a : alpha)
            sum += a;
        return sum;
    }
    // Top-left, top-right, bottom-right, bottom-left around the centre.
    std::array<double, 4> Quadrants() const
    {
        std::array<double, 4> q{};
        // Doubling the coordinate compares it with the middle without a fraction: at width 40, x =
        // 19 gives 38 and is left, x = 20 gives 40 and is right.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                q[static_cast<std::size_t>(2 * x < width ? (2 * y < height ? 0 : 3) : (2 * y < height ? 1 : 2))] +=
                    At(x, y);
        return q;
    }
};

Coverage Draw(ProgressArc& arc, int width, int height)
{
    UI::BaseMemoryDrawContext target{XqCore::Private::String("arc")};
    target.Resize({width, height}, 1.0f);
    UI::DrawWindow(target, arc.GetBackingView());
    const auto& buffer = *target.GetBuffer();
    Coverage c{buffer.size.width, buffer.size.height, {}};
    // The buffer's rows are `stride` pixels apart, which may exceed the width, so they are copied
    // one at a time. The top byte of a pixel is its alpha.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.alpha.push_back((buffer.bits[y * buffer.stride + x] >> 24) / 255.0);
    return c;
}

std::shared_ptr<ProgressArc> MakeArc(float width, float height)
{
    return Glass::View::Make<ProgressArc>(GlassTest::R(0, 0, width, height));
}

TEST(ProgressArc, CoversItsShareOfTheRingClockwiseFromTwelve)
{
    constexpr double kPi = 3.14159265358979;
    const struct {
        float progress;
        std::array<bool, 4> inked; // top-left, top-right, bottom-right, bottom-left
    } cases[] = {
        {0.0f, {false, false, false, false}},
        {0.25f, {false, true, false, false}},
        {0.5f, {false, true, true, false}},
        {1.0f, {true, true, true, true}},
        {std::nanf(""), {false, false, false, false}},
    };
    for (const auto& c : cases) {
        auto arc = MakeArc(40, 40);
        arc->SetStrokeWidth(3.3f);
        arc->SetProgress(c.progress);
        const Coverage drawn = Draw(*arc, 40, 40);
        // Not-a-number must draw nothing. It is turned into 0 here, since it would otherwise make
        // the expected area not-a-number too.
        const double share = std::isnan(c.progress) ? 0.0 : c.progress;
        // Stroke x radius x swept angle, the radius 40 / 2 - 2.
        const double expected = 3.3 * 18.0 * 2 * kPi * share;
        // A full ring has 3.3 x 18 x 2 pi, about 373 pixels of ink, and a quarter about 93. One
        // percent of zero is zero, hence the tiny constant.
        EXPECT_NEAR(drawn.Total(), expected, 0.01 * expected + 1e-9) << c.progress;
        // A quadrant counts as inked above one whole pixel, so soft edges that spill over a
        // boundary do not count.
        const auto quadrants = drawn.Quadrants();
        for (std::size_t q = 0; q < 4; ++q)
            EXPECT_EQ(quadrants[q] > 1.0, c.inked[q]) << c.progress << " quadrant " << q << ": " << quadrants[q];
    }
}

// 40 wide and 20 high: radius 20 / 2 - 2 = 8 round (20, 10); with the default stroke of 2.5 the
// ring's ink lies 6.75 to 9.25 from the centre.
TEST(ProgressArc, TheRingSitsOnHalfTheShorterSideLessTheInset)
{
    auto arc = MakeArc(40, 20);
    arc->SetProgress(1.0f);
    const Coverage drawn = Draw(*arc, 40, 20);
    double inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Distance from the pixel's middle to the ring's centre. The band from 6 to 10 leaves
            // 0.75 on either side of the ink for softened edges.
            const double d = std::hypot(x + 0.5 - 20.0, y + 0.5 - 10.0);
            (d > 6.0 && d < 10.0 ? inside : outside) += drawn.At(x, y);
        }
    EXPECT_NEAR(inside, 2.5 * 8 * 2 * 3.14159265358979, 0.01 * 2.5 * 8 * 2 * 3.14159265358979);
    EXPECT_LT(outside, 0.5);

    arc->SetInset(5.0f); // radius 5
    EXPECT_NEAR(Draw(*arc, 40, 20).Total(), 2.5 * 5 * 2 * 3.14159265358979, 0.01 * 2.5 * 5 * 2 * 3.14159265358979);
    // The radius is 20 / 2 - 10 = 0, and the result must be exactly empty, not a dot as wide as
    // the stroke.
    arc->SetInset(10.0f); // no radius left: nothing
    EXPECT_EQ(Draw(*arc, 40, 20).Total(), 0.0);
}

TEST(ProgressArc, OnlyANewProgressAsksForARedrawAndItIsClamped)
{
    GlassTest::Scene scene;
    scene.window->GetRootView()->SetFlexEnabled(false);
    auto arc = MakeArc(40, 40);
    scene.window->GetRootView()->AddChild(arc);
    arc->SetFrame(GlassTest::R(10, 20, 40, 40));
    // The order matters: each stored value, 1, 0, 0.4 and 1, differs from the one before it, so
    // each call has a reason to ask for a redraw.
    const struct {
        float given;
        float stored;
    } clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}};
    for (const auto& c : clamps) {
        scene.frame.ClearDirtyRects();
        arc->SetProgress(c.given);
        EXPECT_EQ(arc->GetProgress(), c.stored) << c.given;
        EXPECT_FALSE(scene.frame.GetDirtyRects().empty()) << c.given;
    }
    // Clamping lets not-a-number through, so a reader of GetProgress has to expect it.
    arc->SetProgress(std::nanf(""));
    EXPECT_TRUE(std::isnan(arc->GetProgress())) << "kept as given";

    // Colour, stroke width and inset ask for no redraw. They take effect with the next drawing, so
    // a caller sets them before the progress that triggers it.
    scene.frame.ClearDirtyRects();
    arc->SetColor(Glass::Color(1, 0, 0, 1));
    arc->SetStrokeWidth(6.0f);
    arc->SetInset(4.0f);
    EXPECT_TRUE(scene.frame.GetDirtyRects().empty());
    arc->SetProgress(0.25f);
    // Drawn where it stands in the window, at (10, 20).
    const Coverage drawn = Draw(*arc, 60, 70);
    // The radius is 40 / 2 - 4 = 16 and a quarter turn is pi / 2, so the ink is 6 x 16 x pi / 2,
    // about 151 pixels.
    EXPECT_NEAR(drawn.Total(), 6.0 * 16 * 3.14159265358979 / 2, 0.01 * 6.0 * 16 * 3.14159265358979 / 2);
}

// Three arcs over a dark ground: a quarter, 60 percent and a full ring (scripts/regen-glass-goldens
// writes the images afresh).
TEST(ProgressArc, MatchesItsGoldenAtScaleOneAndTwo)
{
    auto ground = Glass::View::Make<Glass::Pane>(GlassTest::R(0, 0, 130, 40));
    ground->SetFlexEnabled(false);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(
        *ground, Glass::ColorOrGradient(Glass::Color::FromRGB(0x313A42, 1.0f)));
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*ground, Glass::Private::Float4Dim(0.0f));
    const float progress[] = {0.25f, 0.6f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        auto arc = MakeArc(30, 30);
        ground->AddChild(arc);
        // The arcs start at 10, 50 and 90, with 10 points between them and at both ends of the
        // 130-point ground.
        arc->SetFrame(GlassTest::R(10.0f + 40.0f * static_cast<float>(i), 5, 30, 30));
        arc->SetStrokeWidth(3.3f);
        arc->SetProgress(progress[i]);
    }
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("arcs")};
        target.Resize({130, 40}, scale);
        UI::DrawWindow(target, ground->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "progress-arc@1x.png" : "progress-arc@2x.png", target, 1);
    }
}

} // namespace

} // namespace ProgressArcTests
