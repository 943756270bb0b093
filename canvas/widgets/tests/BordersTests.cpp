/*
 * Tests the border styles' pixels, their colour sources and the names under which they are
 * serialized. Most tests draw a window that paints just its border over white, then read the
 * darkness of chosen pixels as the border's alpha. The last one compares styles 1 to 5 with stored
 * images at two scales.
 */
#include "canvas/widgets/Borders.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace BordersTests {

namespace {

using namespace WidgetTest;
using UI::Borders;

// A window that draws only its border, over a white context.
class Bordered : public CanvasTest::TestWindow {
public:
    // The window is placed at the origin with the border's right and bottom edges, so the border's
    // rectangle is in the window's own coordinates. An empty colour and key are allowed and leave
    // the border without a colour.
    Bordered(UI::Frame* frame, Borders::BorderStyle style, checked_value<unsigned int> colour,
             checked_value<String> key = {}, Rect rect = {0, 99, 0, 99})
        : TestWindow(frame, nullptr, "bordered", Rect{0, rect.right, 0, rect.bottom}, 0),
          border(this, style, colour, rect, key)
    {
        // The white context has to show through, because the coverage is measured against white.
        fill = false;
    }
    void Draw(UI::DrawContext& dc) override { border.Draw(&dc); }
    Borders border;
};

// How much of black over white each pixel shows: 255 - the grey level.
struct Coverage {
    std::unique_ptr<UI::OffscreenMemoryDrawContext> dc;
    int operator()(int x, int y) const
    {
        const auto& px = *dc->GetBuffer();
        // One byte is enough because black over white gives equal channels. Black at alpha 220
        // leaves a level of 35, and 255 - 35 is 220 again. Coloured ink would give a wrong
        // reading.
        return 255 - static_cast<int>(px.bits[y * px.stride + x] & 0xff);
    }
};

Coverage DrawBorder(UI::Window* w, int size = 100)
{
    return {DrawInto(w, {size, size}, 1.0f, 0xffffffffu)};
}

TEST(Borders, NothingWithoutAColourOrStyle)
{
    WidgetScene s;
    for (int style = 0; style <= 6; ++style) {
        // No colour is passed and the palette has no "Missing" entry, so the border ends up with
        // nothing to draw with.
        Bordered b(&s.frame, static_cast<Borders::BorderStyle>(style), {}, String("Missing"));
        const Coverage c = DrawBorder(&b);
        for (auto [x, y] : {std::pair{0, 0}, {50, 0}, {0, 50}, {99, 99}, {98, 50}, {50, 2}})
            EXPECT_EQ(c(x, y), 0) << style;
    }
    // The opposite case: a colour is there but the style is None.
    Bordered none(&s.frame, Borders::None, 0xff000000u);
    EXPECT_EQ(DrawBorder(&none)(0, 0), 0);
}

TEST(Borders, ShadedStylesFollowTheirWeightTablesAndTheOwnersAlpha)
{
    struct Probe {
        int x, y, alpha;
    };
    struct Case {
        Borders::BorderStyle style;
        std::uint32_t colour;
        unsigned ownerAlpha;
        std::vector<Probe> probes;
    };
    // Probes are x, y and the expected alpha. Where the colour or the owner has an alpha of its
    // own, the opaque figures are scaled by it: with 0x80, row 0 goes from 220 to 220 x 128 / 255
    // = 110. With an owner alpha of 128, a side line of 21 becomes 11. The rounded style is drawn
    // in white so that its frame adds no coverage and the black shadow is read alone.
    const Case cases[] = {
        {Borders::ShadowFromTop, 0xff000000u, 255,
         {{50, 0, 220}, {50, 1, 255}, {50, 2, 117}, {50, 3, 29}, {50, 4, 0}, {50, 99, 91}, {50, 98, 26},
          {0, 50, 170}, {1, 50, 56}, {99, 50, 170}, {98, 50, 56}, {2, 50, 0}}},
        // The colour's own alpha weights every line.
        {Borders::ShadowFromTop, 0x80000000u, 255, {{50, 1, 128}, {50, 0, 110}, {0, 50, 85}}},
        {Borders::ShadowFromTopLeft, 0xff000000u, 255,
         {{50, 0, 128}, {0, 50, 128}, {99, 50, 21}, {50, 1, 64}, {1, 50, 64}, {50, 2, 21}, {2, 50, 21},
          {50, 99, 21}, {50, 50, 0}}},
        {Borders::ShadowFromTopLeft, 0xff000000u, 128, {{50, 0, 64}, {0, 50, 64}, {99, 50, 11}}},
        // The frame spans 0-97; the shadow is black at fixed alphas whatever the colour.
        {Borders::RoundedRectShadowBottomRight, 0xffffffffu, 255,
         {{98, 3, 39}, {98, 50, 39}, {98, 96, 39}, {98, 97, 0}, {99, 50, 12}, {99, 4, 12}, {99, 3, 0},
          {50, 98, 39}, {50, 99, 12}, {97, 97, 39}}},
    };
    for (const Case& c : cases) {
        WidgetScene s;
        Bordered b(&s.frame, c.style, c.colour);
        b.SetAlpha(c.ownerAlpha);
        const Coverage cov = DrawBorder(&b);
        // The tolerance of 2 absorbs rounding in the blend.
        for (const Probe& p : c.probes)
            EXPECT_NEAR(cov(p.x, p.y), p.alpha, 2) << c.style << " " << c.ownerAlpha << " at " << p.x << "," << p.y;
    }
}

TEST(Borders, PaletteKeysAndTheStyleNames)
{
    WidgetScene s;
    s.canvas.SetPaletteColor(String("Edge"), 0xff000000u);
    Bordered keyed(&s.frame, Borders::Outline, 0xff00ff00u, String("Edge"));
    // The palette's black wins over the green passed to the constructor.
    EXPECT_EQ(keyed.border.GetColor(), checked_value<unsigned int>(0xff000000u));
    EXPECT_EQ(DrawBorder(&keyed)(50, 0), 255);
    EXPECT_EQ(DrawBorder(&keyed)(50, 1), 0);
    s.canvas.SetPaletteColor(String("Edge"), 0x40000000u);
    // The border is told of the new palette by hand here; it then looks its key up again and takes
    // the alpha of 0x40, which is 64.
    keyed.border.OnPaletteChanged();
    EXPECT_NEAR(DrawBorder(&keyed)(50, 0), 64, 1);
    // A key the palette lacks leaves the colour as it is.
    Bordered missing(&s.frame, Borders::Outline, 0xff000000u, String("Nowhere"));
    missing.border.OnPaletteChanged();
    EXPECT_EQ(missing.border.GetColor(), checked_value<unsigned int>(0xff000000u));

    // Registered once per canvas, written and read by name.
    Util::PropertySerializer& serializer = s.canvas.GetPropertySerializer();
    EXPECT_TRUE(serializer.IsTypeRegistered("Border Style"));
    // False means that the name is already taken: creating the borders above has registered the
    // type on this canvas.
    EXPECT_FALSE(serializer.RegisterNamedEnumType<Borders::BorderStyle>("Border Style", Borders::GetBorderStyleNames()));
    const auto read = serializer.Deserialize(String("Border Style"), String("rounded rect shadow bottom right"));
    ASSERT_TRUE(read);
    // any_cast throws unless the stored type matches exactly, so this checks the enum type as well
    // as its value.
    EXPECT_EQ(boost::any_cast<Borders::BorderStyle>(read->value), Borders::RoundedRectShadowBottomRight);
}

TEST(Borders, EveryStyleMatchesGoldenImages)
{
    for (float scale : {1.0f, 2.0f}) {
        WidgetScene s;
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", Rect{0, 129, 0, 29}, 0xffe8e8e8u);
        struct Part : CanvasTest::TestWindow {
            Part(UI::Frame* f, UI::Window* parent, int x, Borders::BorderStyle style)
                : TestWindow(f, parent, "part", Rect{x, x + 21, 4, 25}, 0),
                  border(this, style, 0xff203040u, Rect{0, 21, 0, 21})
            {
            }
            void Draw(UI::DrawContext& dc) override { border.Draw(&dc); }
            Borders border;
        };
        // Parts are 22 pixels wide and 25 apart, from x 4 to x 104, so the last ends at 125 inside
        // the 130 pixel root.
        for (int style = 1; style <= 5; ++style)
            new Part(&s.frame, root, 4 + (style - 1) * 25, static_cast<Borders::BorderStyle>(style));
        auto dc = DrawInto(root, {130, 30}, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "borders.png" : "borders@2x.png", *dc, 1);
        delete root;
    }
}

} // namespace

} // namespace BordersTests
