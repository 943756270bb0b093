/*
 * Checks the colour conversions and the two gradient widgets against Python's colorsys and against
 * positions worked out by hand. The conversion test collects its results in one flat list and
 * compares it with the script's output. The widget tests place a field or a strip under a root
 * window, drive it through setters or mouse handlers, and read back pixels, the marker position
 * and the emitted values. Rectangles include both edges, and mouse y runs down while marker
 * positions count up from the bottom.
 */
#include "canvas/composite/ColorPickerGradient.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using UI::ColorPickerGradient1D;
using UI::ColorPickerGradient2D;
using UI::Point;
using UI::Rect;
using XqCore::Private::String;

// Random colours in both models plus the corners where the formulas change branch.
TEST(ColorConversion, AgreesWithColorsys)
{
    // The fixed seed gives the same colours on each run, so a failure can be repeated.
    std::mt19937 rng(84);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<double> hsv;
    std::vector<double> rgb;
    for (int i = 0; i < 3000; ++i) {
        for (int k = 0; k < 3; ++k)
            hsv.push_back(unit(rng));
        // Odd rounds use fractional channels and even rounds whole bytes, both on the 0 to 255
        // scale.
        for (int k = 0; k < 3; ++k)
            rgb.push_back(i % 2 ? unit(rng) * 255.0 : byte(rng));
    }
    // Hues on sector borders, with 1.0 having to wrap round to red, each without and with full
    // saturation.
    for (double h : {0.0, 1.0 / 6.0, 0.5, 5.0 / 6.0, 1.0})
        for (double s : {0.0, 1.0})
            hsv.insert(hsv.end(), {h, s, 0.75});
    // Greys have no spread between channels and so no hue to compute. The others tie two channels
    // for the largest, except 255, 0, 254, whose hue is negative before it wraps, and 10, 20, 20
    // and 20, 20, 10 repeat ties at low values.
    for (const std::vector<double>& c : std::vector<std::vector<double>>{
             {0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
             {255, 0, 254}, {10, 20, 20}, {20, 20, 10}})
        rgb.insert(rgb.end(), c.begin(), c.end());

    std::vector<double> ours;
    for (std::size_t i = 0; i < hsv.size(); i += 3) {
        const auto c = UI::HSVToRGB(hsv[i], hsv[i + 1], hsv[i + 2]);
        // HSVToRGB answers in 0 to 255 and colorsys in 0 to 1, so the result is scaled down here.
        // In the other direction the script scales its input.
        ours.insert(ours.end(), {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0});
    }
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const auto c = UI::RGBToHSV(rgb[i], rgb[i + 1], rgb[i + 2]);
        // All RGB results come first and all HSV results after them, the same order in which the
        // script prints its two blocks.
        ours.insert(ours.end(), c.begin(), c.end());
    }
    const std::vector<double> expected = XqTest::RunNumberOracle(
        std::string(XqTest::kNumpyPrelude) +
            "import colorsys\n"
            "hsv, rgb = L[0].reshape(-1, 3), L[1].reshape(-1, 3) / 255.0\n"
            "out([colorsys.hsv_to_rgb(*c) for c in hsv])\n"
            "out([colorsys.rgb_to_hsv(*c) for c in rgb])\n",
        XqTest::NumberLines({hsv, rgb}));
    // The loop below indexes both lists by the same i, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(expected.size(), ours.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(ours[i] - expected[i]));
    EXPECT_LT(worst, 1e-6);
}

struct FieldScene : CanvasTest::Scene {
    CanvasTest::TestWindow* root;
    ColorPickerGradient2D* field;
    FieldScene(Rect place, Rect rootRect = {0, 39, 0, 29})
    {
        root = new CanvasTest::TestWindow(&frame, nullptr, "root", rootRect, 0xFF123456u);
        field = new ColorPickerGradient2D(&frame, root, String("field"));
        field->SetGeometry(place.left, place.top, place.Width(), place.Height());
    }
    // This body runs before the base scene is destroyed, so the windows go while their frame still
    // exists.
    ~FieldScene() { delete root; }
};

// Each device pixel of the field against colorsys, per mode and scale; the cross-hair is kept
// out of the way at the top-right corner and checked apart.
TEST(ColorPickerGradient2D, FieldMatchesNumpyPerPixel)
{
    struct Case {
        std::uint32_t mode;
        double fixed;
        float scale;
    };
    for (const Case c : {Case{0, 0.3, 1.0f}, Case{1, 0.6, 1.0f}, Case{2, 0.8, 1.0f}, Case{0, 0.9, 2.0f}, Case{2, 0.4, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scale " << c.scale);
        FieldScene s({3, 25, 2, 18});
        s.field->SetModeAndFixedComponent(c.mode, c.fixed);
        const auto dc = WidgetTest::DrawInto(s.root, {40, 30}, c.scale);
        const auto buffer = dc->GetBuffer();
        // The scales are whole numbers, so a logical pixel covers exactly k by k device pixels.
        // The 23 x 17 field becomes 46 x 34 at scale 2.
        const int k = static_cast<int>(c.scale);
        const int w = 23 * k;
        const int h = 17 * k;
        // The mode says which HSV component is fixed; the other two run along x and y in their
        // usual order. In mode 1 with 0.6, the pixel at x, y is hue x, saturation 0.6, value y.
        // The bottom row has y = 0, and channels round half up.
        const std::vector<double> expected = XqTest::RunNumberOracle(
            std::string(XqTest::kNumpyPrelude) +
                "import colorsys\n"
                "mode, fixed, w, h = int(L[0][0]), L[0][1], int(L[0][2]), int(L[0][3])\n"
                "px = []\n"
                "for r in range(h):\n"
                "    for c in range(w):\n"
                "        x, y = c / (w - 1), (h - 1 - r) / (h - 1)\n"
                "        hsv = [(fixed, x, y), (x, fixed, y), (x, y, fixed)][mode]\n"
                "        px.append(np.floor(np.clip(np.array(colorsys.hsv_to_rgb(*hsv)) * 255, 0, 255) + 0.5))\n"
                "out(px)\n",
            XqTest::NumberLines({{double(c.mode), c.fixed, double(w), double(h)}}));
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(w * h * 3));
        int exact = 0;
        int off = 0;
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col) {
                // The cross-hair at the field's (0, 0) covers the bottom-left corner.
                if (col < 7 * k && r >= h - 7 * k)
                    continue;
                // The field starts at logical 3, 2, so both offsets grow with the scale. Alpha is
                // left out of the comparison.
                const std::uint32_t p = buffer->bits[(2 * k + r) * buffer->stride + 3 * k + col];
                const std::size_t e = static_cast<std::size_t>((r * w + col) * 3);
                const int d = std::max({std::abs(int((p >> 16) & 0xFF) - int(expected[e])),
                                        std::abs(int((p >> 8) & 0xFF) - int(expected[e + 1])),
                                        std::abs(int(p & 0xFF) - int(expected[e + 2]))});
                exact += d == 0;
                off += d > 1;
            }
        EXPECT_EQ(off, 0);
        // A channel may differ by one, but rarely. At scale 1, 391 - 49 = 342 pixels are compared
        // and 342 * 99 / 100 gives 338, so at least 339 have to be exact.
        EXPECT_GT(exact, (w * h - 49 * k * k) * 99 / 100);
    }
}

// A field hanging over the buffer's edges writes only inside the buffer and the clip, and its
// colours stay those of an unclipped field.
TEST(ColorPickerGradient2D, WritesOnlyInsideBufferAndClip)
{
    FieldScene whole({0, 19, 0, 19}, {0, 19, 0, 19});
    // This moves the cross-hair to the top-right corner. Reaching six pixels, it starts at column
    // 13, and the comparison below ends at field column 12.
    whole.field->SetPoint({19, 19}, false);
    const auto full = WidgetTest::DrawInto(whole.root, {20, 20});

    FieldScene s({-5, 14, -5, 14}, {0, 39, 0, 29});
    s.field->SetPoint({19, 19}, false);
    const auto dc = WidgetTest::DrawInto(s.root, {12, 12});
    // Field pixel (a, b) sits at (a - 5, b - 5) in the small buffer.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dc->GetBuffer()->bits[y * 12 + x], full->GetBuffer()->bits[(y + 5) * 20 + x + 5]) << x << "," << y;

    FieldScene clipped({0, 19, 0, 19}, {0, 19, 0, 19});
    clipped.field->SetPoint({19, 19}, false);
    UI::OffscreenMemoryDrawContext ctx(String("clip"));
    ctx.Resize({20, 20}, 1.0f);
    // Blue marks the pixels the field has not written. The check works both ways: inside the clip
    // the blue has to be gone, outside it has to remain.
    ctx.FillRect({0, 19, 0, 19}, UI::DrawContext::DrawMode::Fill, 0xFF0000FFu, 255);
    ctx.SetClipRect({2, 9, 4, 12});
    clipped.field->Draw(ctx);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x <= 9 && y >= 4 && y <= 12;
            const std::uint32_t p = ctx.GetBuffer()->bits[y * 20 + x] | 0xFF000000u;
            EXPECT_EQ(p == 0xFF0000FFu, !inside) << x << "," << y;
        }
}

TEST(ColorPickerGradient2D, OnePixelAxisGivesFractionZero)
{
    FieldScene s({0, 0, 0, 9}, {0, 9, 0, 9});
    std::vector<std::array<double, 2>> got;
    s.field->valueChanged.Connect(*s.root, [&](double x, double y, bool) { got.push_back({x, y}); });
    // With a single column the width less one is zero, so the x fraction cannot come from a
    // division and is defined as 0. The given x of 3 clamps to that column, while 9 is the top of
    // ten rows.
    s.field->SetPoint({3, 9}, true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 0.0);
    EXPECT_EQ(got[0][1], 1.0);
    EXPECT_EQ(s.field->GetPoint(), (Point{0, 9}));
    // Mode 2 takes hue from x and saturation from y, with the value fixed at 1. Row 6 lies three
    // steps above the bottom, so saturation is 3/9 and green and blue are 255 * 2/3 = 170, which
    // is AA.
    s.field->SetModeAndFixedComponent(2, 1.0);
    const auto dc = WidgetTest::DrawInto(s.root, {10, 10});
    // Hue 0 on every row, saturation falling to 0 at the bottom; the cross-hair covers rows 0 to 5.
    EXPECT_EQ(dc->GetBuffer()->bits[6 * 10] | 0xFF000000u, 0xFFFFAAAAu);
    EXPECT_EQ(dc->GetBuffer()->bits[9 * 10] | 0xFF000000u, 0xFFFFFFFFu);
}

TEST(ColorPickerGradient2D, PointsClampRoundAndEmitEveryTime)
{
    FieldScene s({0, 100, 0, 50});
    std::vector<std::array<double, 3>> got;
    s.field->valueChanged.Connect(*s.root, [&](double x, double y, bool byUser) { got.push_back({x, y, double(byUser)}); });
    s.field->SetValues(0.996, 0.25);
    EXPECT_EQ(s.field->GetPoint(), (Point{100, 13})); // 99.6 and 12.5 round half away
    // Setting the same values again still emits, so a listener cannot take an emission as proof of
    // a change.
    s.field->SetValues(0.996, 0.25);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1][2], 0.0);
    // Drags past the edges clamp; y counts up from the bottom.
    EXPECT_TRUE(s.field->OnLeftMouseDown({-7, 60}, 0));
    EXPECT_EQ(s.frame.GetCaptureWindow(), s.field);
    // The field is 51 rows high, so mouse y 60 becomes 50 - 60 = -10 and clamps to 0. In the move
    // below, y = -3 becomes 53 and clamps to 50.
    EXPECT_EQ(s.field->GetPoint(), (Point{0, 0}));
    s.field->OnMouseMove({500, -3}, 0);
    EXPECT_EQ(s.field->GetPoint(), (Point{100, 50}));
    EXPECT_EQ(got.back(), (std::array<double, 3>{1.0, 1.0, 1.0}));
    s.field->OnLeftMouseUp({0, 0}, 0);
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
}

struct StripScene : CanvasTest::Scene {
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", Rect{0, 39, 0, 119}, 0xFF000000u);
    ColorPickerGradient1D* strip = new ColorPickerGradient1D(&frame, root, String("strip"));
    std::vector<std::pair<double, bool>> got;
    explicit StripScene(int height)
    {
        // The geometry is set before the signal is connected, so the record holds only what a test
        // does itself.
        strip->SetGeometry(0, 0, 15, height);
        strip->valueChanged.Connect(*root, [this](double v, bool byUser) { got.emplace_back(v, byUser); });
    }
    ~StripScene() { delete root; }
};

TEST(ColorPickerGradient1D, ValuesTruncateToRowsAndRowsEmitEveryTime)
{
    StripScene s(101);
    // Here 0.999 * 100 = 99.9 is cut to row 99, where the two-dimensional field would round. Row
    // 99 then reads back as 99 / 100.
    s.strip->SetValue(0.999);
    EXPECT_EQ(s.strip->GetPosition(), 99);
    s.strip->SetPosition(99, false);
    ASSERT_EQ(s.got.size(), 2u);
    EXPECT_DOUBLE_EQ(s.got[1].first, 0.99);
    // Drags clamp to the strip and count rows from the bottom.
    s.strip->OnLeftMouseDown({4, 130}, 0);
    EXPECT_EQ(s.strip->GetPosition(), 0);
    s.strip->OnMouseMove({4, 60}, 0);
    EXPECT_EQ(s.strip->GetPosition(), 40);
    EXPECT_EQ(s.got.back(), (std::pair<double, bool>{0.4, true}));
    s.strip->OnLeftMouseUp({4, 60}, 0);
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);

    // A strip of one row has no distance to divide by, and its value is 0.
    StripScene one(1);
    one.strip->SetPosition(0, false);
    ASSERT_EQ(one.got.size(), 1u);
    EXPECT_EQ(one.got[0].first, 0.0);
}

// Both ends of the hue strip are red, so a jump between them is refused; the other modes and
// any way round through an inner row move freely.
TEST(ColorPickerGradient1D, HueEndsRefuseDirectJumps)
{
    struct Case {
        std::uint32_t mode;
        std::vector<int> rows;
        int end;
        std::size_t emissions;
    };
    // A strip starts at row 0, so a first move to 100 is a direct jump. In {50, 100, 0} the first
    // two moves are accepted and the last is refused, leaving row 100 and two emissions; a refused
    // move emits nothing.
    for (const Case& c : {Case{0, {100}, 0, 0}, Case{0, {50, 100, 0}, 100, 2}, Case{0, {99, 100}, 100, 2},
                         Case{0, {100, 50, 0}, 0, 2}, Case{1, {100}, 100, 1}, Case{2, {100, 0}, 0, 2}}) {
        StripScene s(101);
        s.strip->SetMode(c.mode);
        for (int r : c.rows)
            s.strip->SetPosition(r, true);
        EXPECT_EQ(s.strip->GetPosition(), c.end) << c.mode << " " << c.rows.size();
        EXPECT_EQ(s.got.size(), c.emissions) << c.mode << " " << c.rows.size();
    }
}

} // namespace
