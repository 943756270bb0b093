#include "platform/draw2d/Canvas.h"
#include "platform/draw2d/Image.h"

#include "tools/testsupport/NumpyOracle.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Draw2D::Canvas;
using Draw2D::Paint;
using Draw2D::Point;
using Draw2D::Rect;

struct Pixels {
    int width;
    int height;
    std::vector<std::uint32_t> data;

    Pixels(int w, int h) : width(w), height(h), data(static_cast<std::size_t>(w) * h, 0u) {}
    std::unique_ptr<Canvas> MakeCanvas() { return Canvas::Wrap(data.data(), width, height, width * 4); }
    std::uint32_t At(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
    int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
    int Count(std::uint32_t value) const
    {
        int n = 0;
        for (std::uint32_t v : data)
            n += v == value;
        return n;
    }
    int NonZero() const { return static_cast<int>(data.size()) - Count(0u); }
    // Opaque colours that differ from pixel to pixel.
    void FillPattern()
    {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFFu);
    }
    // One line of the alpha bytes for an oracle's stdin.
    std::string AlphaLine() const
    {
        std::ostringstream out;
        for (std::uint32_t v : data)
            out << (v >> 24) << ' ';
        return out.str();
    }
};

Paint Fill(std::uint32_t argb, bool aa = false)
{
    Paint p;
    p.colour = argb;
    p.antiAlias = aa;
    return p;
}

Paint Stroke(std::uint32_t argb, float width, bool aa = true)
{
    Paint p = Fill(argb, aa);
    p.stroke = true;
    p.strokeWidth = width;
    return p;
}

// Largest difference per pixel between the drawn alpha and the numpy oracle's coverage, which
// samples `inside(X, Y)` (a numpy expression over coordinate arrays) at 2048 well-spread points
// per pixel (an R2 low-discrepancy sequence, so straight edges do not quantise the coverage).
int WorstAgainstSupersampled(const Pixels& px, const std::string& inside)
{
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "W, H = int(sys.argv[1]), int(sys.argv[2])\n"
                               "PX, PY = np.meshgrid(np.arange(W, dtype=float), np.arange(H, dtype=float))\n"
                               "n = 2048\n"
                               "cov = np.zeros((H, W))\n"
                               "for i in range(n):\n"
                               "    X = PX + (0.5 + i * 0.7548776662466927) % 1\n"
                               "    Y = PY + (0.5 + i * 0.5698402909980532) % 1\n"
                               "    cov += (" + inside + ")\n"
                               "want = np.round(cov / n * 255)\n"
                               "got = L[0].reshape(H, W)\n"
                               "out([np.abs(got - want).max()])\n";
    const std::vector<double> worst = XqTest::RunNumberOracle(
        script, px.AlphaLine() + "\n", {std::to_string(px.width), std::to_string(px.height)});
    return worst.empty() ? 999 : static_cast<int>(worst[0]);
}

TEST(Draw2DCanvas, WrapRefusesWhatCairoCannotTake)
{
    std::vector<std::uint32_t> memory(16);
    EXPECT_FALSE(Canvas::Wrap(nullptr, 4, 4, 16));
    EXPECT_FALSE(Canvas::Wrap(memory.data(), 0, 4, 16));
    EXPECT_FALSE(Canvas::Wrap(memory.data(), 4, 4, 12));
    EXPECT_TRUE(Canvas::Wrap(memory.data(), 4, 4, 16));
}

TEST(Draw2DCanvas, ScaleTranslateAndClipInExactBytes)
{
    {
        // A 10 × 10 rectangle at scale 2 covers 20 × 20 device pixels, premultiplied BGRA.
        Pixels px(40, 40);
        auto canvas = px.MakeCanvas();
        canvas->Scale(2, 2);
        canvas->DrawRect(Rect::FromXYWH(0, 0, 10, 10), Fill(0x80FF0000u));
        EXPECT_EQ(px.Count(0x80800000u), 400);
        EXPECT_EQ(px.NonZero(), 400);
    }
    {
        // The clip is given before the translation and stays where it was put.
        Pixels px(40, 40);
        auto canvas = px.MakeCanvas();
        canvas->Scale(2, 2);
        canvas->ClipRect(Rect::FromXYWH(0, 0, 10, 10));
        canvas->Translate(5, 5);
        canvas->DrawRect(Rect::FromXYWH(0, 0, 10, 10), Fill(0xFF00FF00u));
        EXPECT_EQ(px.At(10, 10), 0xFF00FF00u);
        EXPECT_EQ(px.At(19, 19), 0xFF00FF00u);
        EXPECT_EQ(px.At(20, 20), 0u);
        EXPECT_EQ(px.At(9, 9), 0u);
        EXPECT_EQ(px.NonZero(), 100);
    }
    {
        Pixels px(20, 20);
        auto canvas = px.MakeCanvas();
        canvas->ClipRect(Rect::FromXYWH(2, 2, 0, 10));
        canvas->DrawRect(Rect::FromXYWH(0, 0, 20, 20), Fill(0xFFFFFFFFu));
        EXPECT_EQ(px.NonZero(), 0);
        canvas->Restore(); // unmatched: nothing happens
    }
    {
        // Save and restore bring back the matrix and the clip.
        Pixels px(20, 20);
        auto canvas = px.MakeCanvas();
        canvas->Save();
        canvas->Scale(0, 0);
        canvas->ClipRect(Rect::FromXYWH(0, 0, 1, 1));
        canvas->Restore();
        EXPECT_EQ(canvas->GetMatrix(), Draw2D::Matrix{});
        canvas->DrawRect(Rect::FromXYWH(0, 0, 20, 20), Fill(0xFFFFFFFFu));
        EXPECT_EQ(px.Count(0xFFFFFFFFu), 400);
    }
}

TEST(Draw2DCanvas, AntiAliasedShapesMatchSupersampledCoverage)
{
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
        std::string inside;
    };
    const Paint white = Fill(0xFFFFFFFFu, true);
    const std::vector<Case> cases = {
        {"oval", [&](Canvas& c) { c.DrawOval(Rect::FromXYWH(3.3f, 4.1f, 40, 22), white); },
         "((X - 23.3) / 20) ** 2 + ((Y - 15.1) / 11) ** 2 <= 1"},
        {"rounded rect, one radius",
         [&](Canvas& c) { c.DrawRRect(Draw2D::RRect::FromRectXY(Rect::FromXYWH(2.5f, 3, 40, 24), 8, 8), white); },
         "(X >= 2.5) & (X <= 42.5) & (Y >= 3) & (Y <= 27) & ~(((X < 10.5) | (X > 34.5)) & ((Y < 11) | (Y > 19)) & "
         "(np.minimum((X - 10.5) ** 2, (X - 34.5) ** 2) + np.minimum((Y - 11) ** 2, (Y - 19) ** 2) > 64))"},
        // Radii 30 and 30 on a 40-wide side shrink together by 40/60: a capsule of radius 20.
        {"rounded rect, too large",
         [&](Canvas& c) { c.DrawRRect(Draw2D::RRect::FromRectXY(Rect::FromXYWH(4, 4, 40, 40), 30, 30), white); },
         "(X - 24) ** 2 + (Y - 24) ** 2 <= 400"},
        {"rounded rect, negative radius is square",
         [&](Canvas& c) { c.DrawRRect(Draw2D::RRect::FromRectXY(Rect::FromXYWH(4.5f, 4.5f, 30, 20), -3, -3), white); },
         "(X >= 4.5) & (X <= 34.5) & (Y >= 4.5) & (Y <= 24.5)"},
        {"triangle",
         [&](Canvas& c) {
             Draw2D::Path path;
             path.MoveTo({3.2f, 4.7f});
             path.LineTo({46.1f, 12.3f});
             path.LineTo({17.9f, 33.4f});
             path.Close();
             c.DrawPath(path, white);
         },
         "((X - 3.2) * (12.3 - 4.7) - (Y - 4.7) * (46.1 - 3.2) <= 0) & "
         "((X - 46.1) * (33.4 - 12.3) - (Y - 12.3) * (17.9 - 46.1) <= 0) & "
         "((X - 17.9) * (4.7 - 33.4) - (Y - 33.4) * (3.2 - 17.9) <= 0)"},
        {"stroked rect, width 3",
         [&](Canvas& c) { c.DrawRect(Rect::FromXYWH(10, 10, 20, 12), Stroke(0xFFFFFFFFu, 3)); },
         "(X >= 8.5) & (X <= 31.5) & (Y >= 8.5) & (Y <= 23.5) & ~((X > 11.5) & (X < 28.5) & (Y > 11.5) & (Y < 20.5))"},
        {"round-cap line",
         [&](Canvas& c) {
             Paint p = Stroke(0xFFFFFFFFu, 6);
             p.cap = Draw2D::Cap::Round;
             c.DrawLine({8, 10}, {40, 30}, p);
         },
         "np.hypot(X - (8 + np.clip(((X-8)*32 + (Y-10)*20) / (32*32+20*20), 0, 1) * 32), "
         "Y - (10 + np.clip(((X-8)*32 + (Y-10)*20) / (32*32+20*20), 0, 1) * 20)) <= 3"},
    };
    for (const Case& c : cases) {
        Pixels px(50, 36);
        auto canvas = px.MakeCanvas();
        c.draw(*canvas);
        // Within 3 levels: curves come within 2, shallow straight edges within 3 (Cairo's
        // rasteriser samples 15 rows a pixel; the kit's finer coverage mask takes it that far).
        EXPECT_LE(WorstAgainstSupersampled(px, c.inside), 3) << c.name;
    }
}

// An outline drawn anti-aliased in white, with the verbs that pycairo lays for it (0 move, 1 line,
// 2 cubic, 3 close, each with its points), optionally under a clip of whole device pixels.
struct OutlineCase {
    bool stroke;
    float width;
    int cap; // Butt, Round, Square
    float dashOn, dashOff;
    float scale, tx, ty;
    Draw2D::Path path;
    std::vector<float> verbs;
    std::optional<Rect> clip; // device pixels
    bool asRect = false;      // drawn by DrawRect from the first and third points
};

std::vector<std::uint32_t> DrawOutline(const OutlineCase& c, int width, int height)
{
    Pixels px(width, height);
    auto canvas = px.MakeCanvas();
    if (c.clip)
        canvas->ClipRect(*c.clip);
    canvas->Translate(c.tx, c.ty);
    canvas->Scale(c.scale, c.scale);
    Paint p = c.stroke ? Stroke(0xFFFFFFFFu, c.width) : Fill(0xFFFFFFFFu, true);
    p.cap = static_cast<Draw2D::Cap>(c.cap);
    if (c.dashOn > 0)
        p.dashes = {c.dashOn, c.dashOff};
    if (c.asRect)
        canvas->DrawRect({c.verbs[1], c.verbs[2], c.verbs[7], c.verbs[8]}, p);
    else
        canvas->DrawPath(c.path, p);
    return px.data;
}

// pycairo's 2 × 4 finer mask of the whole box of each outline (the canvas's own box, placed as
// the kit places it when nothing clips it) averaged back: one list of width × height alphas per case.
std::vector<std::vector<double>> WholeBoxCoverage(const std::vector<OutlineCase>& cases, int W, int H)
{
    std::ostringstream input;
    for (const OutlineCase& c : cases) {
        char header[160];
        std::snprintf(header, sizeof header, "%d %.9g %d %.9g %.9g %.9g %.9g %.9g", c.stroke ? 1 : 0, c.width, c.cap,
                      c.dashOn, c.dashOff, c.scale, c.tx, c.ty);
        input << header;
        for (float v : c.verbs) {
            std::snprintf(header, sizeof header, " %.9g", v);
            input << header;
        }
        input << "\n";
    }
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "import cairo\n"
                               "W, H = " + std::to_string(W) + ", " + std::to_string(H) + "\n"
                               "for c in L:\n"
                               "    c = [float(np.float32(x)) for x in c]  # the kit's points are single precision\n"
                               "    def lay(cr):\n"
                               "        v = list(c[8:]); i = 0\n"
                               "        while i < len(v):\n"
                               "            k = int(v[i])\n"
                               "            if k == 0: cr.move_to(v[i+1], v[i+2]); i += 3\n"
                               "            elif k == 1: cr.line_to(v[i+1], v[i+2]); i += 3\n"
                               "            elif k == 2: cr.curve_to(*v[i+1:i+7]); i += 7\n"
                               "            else: cr.close_path(); i += 1\n"
                               // The mask's box as the kit places it: its fine grid starts on a device pixel of the box.
                               "    probe = cairo.Context(cairo.ImageSurface(cairo.FORMAT_A8, 1, 1)); probe.set_tolerance(0.02)\n"
                               "    probe.translate(c[6], c[7]); probe.scale(c[5], c[5]); lay(probe)\n"
                               "    x1, y1, x2, y2 = probe.path_extents()\n"
                               "    pad = 2.0 + ((c[1] * c[5] if c[1] > 0 else 1.0) * 2 + 2 if c[0] else 0)\n"
                               "    bx = max(0, int(np.floor(float(np.float32(x1 * c[5] + c[6])) - pad)))\n"
                               "    by = max(0, int(np.floor(float(np.float32(y1 * c[5] + c[7])) - pad)))\n"
                               "    s = cairo.ImageSurface(cairo.FORMAT_A8, W * 2, H * 4)\n"
                               "    cr = cairo.Context(s); cr.set_tolerance(0.02)\n"
                               "    cr.set_antialias(cairo.ANTIALIAS_GRAY)\n"
                               "    cr.scale(2, 4); cr.translate(-bx, -by); cr.translate(c[6], c[7]); cr.scale(c[5], c[5])\n"
                               "    lay(cr)\n"
                               "    if c[0]:\n"
                               "        cr.set_line_cap([cairo.LINE_CAP_BUTT, cairo.LINE_CAP_ROUND, cairo.LINE_CAP_SQUARE][int(c[2])])\n"
                               "        cr.set_line_join(cairo.LINE_JOIN_MITER); cr.set_miter_limit(4)\n"
                               "        if c[3] > 0: cr.set_dash([c[3], c[4]], 0)\n"
                               "        if c[1] > 0: cr.set_line_width(c[1])\n"
                               "        else: cr.set_matrix(cairo.Matrix(2, 0, 0, 4, 0, 0)); cr.set_line_width(1)\n"
                               "        cr.stroke()\n"
                               "    else:\n"
                               "        cr.set_fill_rule(cairo.FILL_RULE_WINDING); cr.fill()\n"
                               "    s.flush()\n"
                               "    a = np.frombuffer(s.get_data(), np.uint8).reshape(H * 4, s.get_stride())[:, :W * 2]\n"
                               "    a = a.astype(int).reshape(H, 4, W, 2).sum(axis=(1, 3))\n"
                               "    full = np.zeros((H, W), int); full[by:, bx:] = ((a + 4) // 8)[:H - by, :W - bx]\n"
                               "    out(full)\n";
    return XqTest::RunNumberOracleLines(script, input.str());
}

void MoveTo(OutlineCase& c, Point p)
{
    c.path.MoveTo(p), c.verbs.insert(c.verbs.end(), {0, p.x, p.y});
}

void LineTo(OutlineCase& c, Point p)
{
    c.path.LineTo(p), c.verbs.insert(c.verbs.end(), {1, p.x, p.y});
}

// Every drawn case byte for byte against the oracle (masked to the case's clip); the pixels each
// case covers.
std::vector<int> ExpectWholeBoxCoverage(const std::vector<OutlineCase>& cases, int W, int H)
{
    std::vector<std::vector<double>> want = WholeBoxCoverage(cases, W, H);
    std::vector<int> covering;
    EXPECT_EQ(want.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        if (k >= want.size() || want[k].size() != static_cast<std::size_t>(W * H)) {
            ADD_FAILURE() << "no oracle for case " << k;
            covering.push_back(0);
            continue;
        }
        const std::vector<std::uint32_t> drawn = DrawOutline(cases[k], W, H);
        int differing = 0, worst = 0, covered = 0;
        for (int i = 0; i < W * H; ++i) {
            const int x = i % W, y = i / W;
            const std::optional<Rect>& clip = cases[k].clip;
            if (clip && !(x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom))
                want[k][i] = 0;
            const int d = std::abs(static_cast<int>(drawn[i] >> 24) - static_cast<int>(want[k][i]));
            differing += d != 0;
            covered += drawn[i] != 0;
            worst = std::max(worst, d);
        }
        EXPECT_EQ(differing, 0) << "case " << k << ", worst " << worst;
        covering.push_back(covered);
    }
    return covering;
}

// Paths are cleared and averaged only where their outline reaches: the coverage must be that of
// the whole box, here pycairo's 2 × 4 finer mask of the entire canvas averaged back, byte for byte.
// The cases reach far from their points (miter spikes, square caps, hairlines, dashes) or cover
// wide spans far from any edge (a star, a U-shaped fill, a curved fill).
TEST(Draw2DCanvas, AntiAliasedPathsGiveTheWholeBoxCoverage)
{
    using Case = OutlineCase;
    std::vector<Case> cases;
    const auto add = [&](bool stroke, float width, int cap, float on, float off, float scale, float tx,
                         float ty, const std::function<void(Case&)>& build) {
        Case c{stroke, width, cap, on, off, scale, tx, ty, {}, {}, {}};
        build(c);
        cases.push_back(std::move(c));
    };
    const auto move = MoveTo;
    const auto line = LineTo;
    const auto wave = [&](Case& c, float amplitude, float period) {
        for (int i = 0; i <= 400; ++i) {
            const float x = 4.0f + i * 0.73f;
            const Point p{x, 60.0f + amplitude * std::sin(x / period) * std::cos(x / 71.0f)};
            i == 0 ? move(c, p) : line(c, p);
        }
    };
    add(true, 1.5f, 0, 0, 0, 1, 0, 0, [&](Case& c) { wave(c, 45, 9); });
    add(true, 1.5f, 0, 0, 0, 0.5f, 13.25f, 7.5f, [&](Case& c) { wave(c, 80, 5); });
    add(true, 1.5f, 0, 2, 2, 1, 0.5f, 0, [&](Case& c) { wave(c, 40, 13); });
    add(true, 0.0f, 0, 0, 0, 2, -150, -30, [&](Case& c) { wave(c, 30, 6); });
    add(true, 6.0f, 0, 0, 0, 1, 0, 0, [&](Case& c) { // miter spikes out to the limit
        for (int i = 0; i < 12; ++i)
            i == 0 ? move(c, {20.0f, 30.0f}) : line(c, {20.0f + i * 22.0f, i % 2 ? 95.0f : 30.0f - i});
    });
    add(true, 8.0f, 2, 0, 0, 1, 0, 0, [&](Case& c) { move(c, {40, 20}), line(c, {42.5f, 100}); });
    add(true, 8.0f, 1, 0, 0, 1, 0, 0, [&](Case& c) { move(c, {250, 60}), line(c, {250, 60}); });
    add(false, 0, 0, 0, 0, 1, 0, 0, [&](Case& c) { // a self-crossing star
        for (int i = 0; i < 32; ++i) {
            const double a = i * 2 * M_PI / 32 * 13;
            const Point p{static_cast<float>(150 + 110 * std::cos(a)),
                          static_cast<float>(60 + 55 * std::sin(a))};
            i == 0 ? move(c, p) : line(c, p);
        }
        c.path.Close(), c.verbs.push_back(3);
    });
    add(false, 0, 0, 0, 0, 1, 0, 0, [&](Case& c) { // U-shaped: rows cross the outline four times
        for (const Point p :
             {Point{10.3f, 5.5f}, Point{30.7f, 5.5f}, Point{30.7f, 90.2f}, Point{270.1f, 90.2f},
              Point{270.1f, 5.5f}, Point{290.6f, 5.5f}, Point{290.6f, 114.5f}, Point{10.3f, 114.5f}})
            p.x == 10.3f && p.y == 5.5f ? move(c, p) : line(c, p);
    });
    add(false, 0, 0, 0, 0, 1, 0, 0, [&](Case& c) { // wider than the canvas on both sides
        move(c, {-40, 110});
        for (int i = 0; i <= 40; ++i)
            line(c, {-40.0f + i * 9.5f, 50.0f + 30.0f * std::sin(i * 0.7f)});
        line(c, {340, 110});
    });
    add(false, 0, 0, 0, 0, 1.5f, 0, 0, [&](Case& c) { // curved, open (closed by the fill)
        move(c, {5, 70});
        c.path.CubicTo({60, -40}, {140, 160}, {195, 10});
        c.verbs.insert(c.verbs.end(), {2, 60, -40, 140, 160, 195, 10});
        line(c, {195, 75});
    });

    for (const int covered : ExpectWholeBoxCoverage(cases, 300, 120))
        EXPECT_GT(covered, 40);
}

// Under a clip the mask is made for the clipped box alone; every pixel inside the clip still has
// the whole box's coverage, and nothing outside it is touched. The clips lie over a large fill's
// edge, corner and middle (a view's background repainted under a small dirty rectangle), across
// strokes, and wholly outside a shape.
TEST(Draw2DCanvas, AntiAliasedShapesUnderAClipGiveTheWholeBoxCoverageThere)
{
    std::vector<OutlineCase> cases;
    const Rect clips[] = {
        {0, 0, 24, 20}, {130, 50, 170, 66}, {280, 100, 300, 120}, {57, 3, 61, 117}, {140, 0, 200, 7}};
    for (const Rect& clip : clips) {
        OutlineCase rect{false, 0, 0, 0, 0, 2, 0.5f, 0, {}, {}, clip, true};
        // A large background at scale 2, as a plot's grid fills its bounds.
        MoveTo(rect, {2.3f, 1.6f}), LineTo(rect, {147.6f, 1.6f}), LineTo(rect, {147.6f, 57.7f}),
            LineTo(rect, {2.3f, 57.7f});
        rect.verbs.push_back(3);
        cases.push_back(rect);
        OutlineCase wave{true, 1.5f, 0, 0, 0, 1, 0, 0, {}, {}, clip};
        for (int i = 0; i <= 400; ++i) {
            const float x = 4.0f + i * 0.73f;
            const Point p{x, 60.0f + 45.0f * std::sin(x / 9.0f) * std::cos(x / 71.0f)};
            i == 0 ? MoveTo(wave, p) : LineTo(wave, p);
        }
        cases.push_back(std::move(wave));
        OutlineCase u{false, 0, 0, 0, 0, 1, 0, 0, {}, {}, clip};
        for (const Point p :
             {Point{10.3f, 5.5f}, Point{30.7f, 5.5f}, Point{30.7f, 90.2f}, Point{270.1f, 90.2f},
              Point{270.1f, 5.5f}, Point{290.6f, 5.5f}, Point{290.6f, 114.5f}, Point{10.3f, 114.5f}})
            p.x == 10.3f && p.y == 5.5f ? MoveTo(u, p) : LineTo(u, p);
        cases.push_back(std::move(u));
    }
    // Each clip over some shape, so that the comparison is not between two empty boxes.
    const std::vector<int> covered = ExpectWholeBoxCoverage(cases, 300, 120);
    for (std::size_t k = 0; k + 2 < covered.size(); k += 3)
        EXPECT_GT(covered[k] + covered[k + 1] + covered[k + 2], 40) << "clip " << k / 3;
}

TEST(Draw2DCanvas, CoverageGammaMapsThePlainCoverage)
{
    // The gamma table against Python's own rounding of 255 (i/255)^g.
    const std::vector<double> want = XqTest::RunNumberOracle(
        std::string(XqTest::kNumpyPrelude) +
            "for g in (0.65, 0.9125, 1.45):\n"
            "    out([min(255, max(0, int(np.floor(255 * (i / 255) ** g + 0.5)))) for i in range(256)])\n",
        "");
    ASSERT_EQ(want.size(), 3u * 256u);
    const float gammas[] = {0.65f, 0.9125f, 1.45f};
    for (int k = 0; k < 3; ++k) {
        const auto table = Draw2D::GammaTable(gammas[k]);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(table[i], want[k * 256 + i]) << gammas[k] << " at " << i;

        // A stroke drawn with the gamma has the plain stroke's coverage mapped through the table.
        Pixels plain(40, 30), mapped(40, 30);
        Paint p = Stroke(0xFFFFFFFFu, 1.3f);
        plain.MakeCanvas()->DrawOval(Rect::FromXYWH(5.2f, 4.7f, 28, 19), p);
        p.coverageGamma = gammas[k];
        mapped.MakeCanvas()->DrawOval(Rect::FromXYWH(5.2f, 4.7f, 28, 19), p);
        int worst = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                worst = std::max(worst, std::abs(mapped.Alpha(x, y) - table[plain.Alpha(x, y)]));
        EXPECT_LE(worst, 1) << gammas[k];
        EXPECT_GT(plain.NonZero(), 50);
    }
}

// Rounded rectangles skip rasterising the middle they settle; a matrix with a negligible shear
// draws the same numbers through the plain whole-box path, so the bytes must agree.
TEST(Draw2DCanvas, RoundedRectanglesMatchTheWholeBoxCoverage)
{
    struct Case {
        Rect rect;
        float radius;
        bool stroke;
        float width;
        float scale;
    };
    const Case cases[] = {
        {{3.5f, 4.5f, 180.5f, 90.5f}, 4.0f, true, 1.0f, 1.0f},   {{3.0f, 4.0f, 180.0f, 90.0f}, 4.0f, false, 0.0f, 1.0f},
        {{2.3f, 6.7f, 150.2f, 70.9f}, 12.0f, false, 0.0f, 2.0f}, {{2.3f, 6.7f, 150.2f, 70.9f}, 0.0f, true, 3.0f, 2.0f},
        {{10.0f, 10.0f, 40.0f, 30.0f}, 30.0f, true, 2.0f, 1.5f}, {{10.0f, 10.0f, 30.0f, 22.0f}, 2.0f, true, 14.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // Over a background of distinct colours, so that a settled middle laid on some other way
        // than through the mask would show.
        Pixels fast(400, 240), plain(400, 240);
        fast.FillPattern();
        plain.FillPattern();
        Paint paint;
        paint.colour = 0xCC3366AAu;
        paint.antiAlias = true;
        paint.stroke = c.stroke;
        paint.strokeWidth = c.width;
        if (c.stroke)
            paint.coverageGamma = 0.8f;
        const auto draw = [&](Pixels& target, double shear) {
            auto canvas = target.MakeCanvas();
            Draw2D::Matrix m = Draw2D::Matrix::Scale(c.scale, c.scale);
            m.xy = shear;
            canvas->SetMatrix(m);
            canvas->DrawRRect(Draw2D::RRect::FromRectXY(c.rect, c.radius, c.radius), paint);
        };
        Pixels background(400, 240);
        background.FillPattern();
        draw(fast, 0.0);
        draw(plain, 1e-30);
        EXPECT_NE(fast.data, background.data);
        EXPECT_EQ(fast.data, plain.data) << c.rect.left << " radius " << c.radius << " stroke " << c.stroke;
    }
}

// A rounded rectangle drawn after another lays a kept mask only when every input of its coverage
// is the same: each variant differs from the base in one of them (or only where the mask is laid),
// and the pair drawn with masks kept must give the pixels of the pair rasterised afresh. The eighth
// steps keep the mask's box and settled middle, so that only the changed input tells the masks apart.
// Masks are kept per thread: each kept pair is drawn on a thread of its own, which starts with
// nothing kept and no mask memory left from earlier shapes.
TEST(Draw2DCanvasThreaded, KeptRoundedRectangleMasksGiveTheFreshPixels)
{
    struct Look {
        Draw2D::RRect shape;
        Paint paint;
        Draw2D::Matrix matrix;
        std::optional<Rect> clip;
    };
    Look base;
    base.shape = Draw2D::RRect::FromRectXY({10.25f, 8.25f, 90.25f, 44.25f}, 4.0f, 4.0f);
    base.paint.colour = 0xCC3366AAu;
    base.paint.antiAlias = true;
    base.paint.stroke = true;
    base.paint.strokeWidth = 1.0f;
    base.paint.coverageGamma = 0.8f;
    base.matrix = Draw2D::Matrix::Translate(20, 10);
    using Change = std::function<void(Look&)>;
    const std::pair<const char*, Change> variants[] = {
        {"the same", [](Look&) {}},
        {"moved by whole pixels", [](Look& l) { l.matrix = Draw2D::Matrix::Translate(57, 31); }},
        {"moved by half a pixel", [](Look& l) { l.matrix = Draw2D::Matrix::Translate(20.5, 10); }},
        {"moved by an eighth of a pixel", [](Look& l) { l.matrix = Draw2D::Matrix::Translate(20.125, 10.125); }},
        {"another colour", [](Look& l) { l.paint.colour = 0x80FF0000u; }},
        {"a gradient", [](Look& l) { l.paint.gradient = Draw2D::LinearGradient{{10, 0}, {90, 0}, {0xFFFF0000u, 0x800000FFu}}; }},
        {"clipped", [](Look& l) { l.clip = Rect{20.0f, 10.0f, 60.0f, 30.0f}; }},
        {"wider", [](Look& l) { l.shape.rect.right += 1.0f; }},
        {"an eighth wider", [](Look& l) { l.shape.rect.right += 0.125f; }},
        {"a larger radius", [](Look& l) { l.shape = Draw2D::RRect::FromRectXY(l.shape.rect, 6.0f, 6.0f); }},
        {"an eighth more radius", [](Look& l) { l.shape = Draw2D::RRect::FromRectXY(l.shape.rect, 4.125f, 4.125f); }},
        {"one corner elliptical", [](Look& l) { l.shape.radii[2] = {4.0f, 7.0f}; }},
        {"filled", [](Look& l) { l.paint.stroke = false; }},
        {"a wider stroke", [](Look& l) { l.paint.strokeWidth = 2.5f; }},
        {"an eighth wider stroke", [](Look& l) { l.paint.strokeWidth = 1.125f; }},
        {"another gamma", [](Look& l) { l.paint.coverageGamma = 1.3f; }},
        {"no gamma", [](Look& l) { l.paint.coverageGamma.reset(); }},
        {"aliased", [](Look& l) { l.paint.antiAlias = false; }},
        {"scaled", [](Look& l) { l.matrix = Draw2D::Matrix::Scale(2, 2); }},
        {"dashed", [](Look& l) { l.paint.dashes = {3.0f, 2.0f}; }},
        {"a hairline", [](Look& l) { l.paint.strokeWidth = 0.0f; }},
    };
    const auto render = [](const std::vector<Look>& looks) {
        Pixels px(240, 160);
        px.FillPattern();
        auto canvas = px.MakeCanvas();
        for (const Look& l : looks) {
            canvas->Save();
            canvas->SetMatrix(l.matrix);
            if (l.clip)
                canvas->ClipRect(*l.clip);
            canvas->DrawRRect(l.shape, l.paint);
            canvas->Restore();
        }
        return px.data;
    };
    for (const bool fill : {false, true}) {
        base.paint.stroke = !fill;
        for (const auto& [what, change] : variants) {
            Look other = base;
            change(other);
            Draw2D::SetMaskCacheCapacity(0);
            const std::vector<std::uint32_t> fresh = render({base, other});
            Draw2D::SetMaskCacheCapacity(std::size_t{8} << 20);
            std::vector<std::uint32_t> kept;
            std::thread([&] { kept = render({base, other}); }).join();
            EXPECT_EQ(kept, fresh) << what << (fill ? ", filled base" : "");
        }
    }
}

TEST(Draw2DCanvas, GradientsFollowALinearInterpolationClampedAtBothEnds)
{
    Pixels px(60, 10);
    auto canvas = px.MakeCanvas();
    Paint p = Fill(0xFF000000u);
    p.gradient = Draw2D::LinearGradient{{10, 0}, {50, 0}, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}};
    canvas->DrawRect(Rect::FromXYWH(0, 0, 60, 10), p);
    std::ostringstream line;
    for (int x = 0; x < 60; ++x)
        line << px.At(x, 5) << ' ';
    const std::vector<double> worst = XqTest::RunNumberOracle(
        std::string(XqTest::kNumpyPrelude) + XqTest::kRampOracle +
            "t = np.clip((np.arange(60) + 0.5 - 10) / 40, 0, 1)\n"
            "out([ramp_error(L[0], t, [[255, 0, 0], [0, 255, 0], [0, 0, 255]])])\n",
        line.str() + "\n");
    ASSERT_EQ(worst.size(), 1u);
    EXPECT_LE(worst[0], 2.0);

    // Stops placed at 0, 0.25 and 1; a list with a non-finite offset spreads evenly again.
    for (const bool placed : {true, false}) {
        p.gradient->positions = placed ? std::vector<float>{0.0f, 0.25f, 1.0f} : std::vector<float>{0.0f, NAN, 1.0f};
        canvas->DrawRect(Rect::FromXYWH(0, 0, 60, 10), p);
        std::ostringstream row;
        for (int x = 0; x < 60; ++x)
            row << px.At(x, 5) << ' ';
        const std::vector<double> error = XqTest::RunNumberOracle(
            std::string(XqTest::kNumpyPrelude) + XqTest::kRampOracle +
                "t = np.clip((np.arange(60) + 0.5 - 10) / 40, 0, 1)\n" +
                (placed ? "t = np.where(t < 0.25, t / 0.25 * 0.5, 0.5 + (t - 0.25) / 0.75 * 0.5)\n" : "") +
                "out([ramp_error(L[0], t, [[255, 0, 0], [0, 255, 0], [0, 0, 255]])])\n",
            row.str() + "\n");
        ASSERT_EQ(error.size(), 1u);
        EXPECT_LE(error[0], 2.0) << placed;
    }
}

TEST(Draw2DCanvas, DashesAndHairlines)
{
    auto render = [](const Paint& p, float scale) {
        Pixels px(60, 20);
        auto canvas = px.MakeCanvas();
        canvas->Scale(scale, scale);
        canvas->DrawLine({2, 5}, {28, 5}, p);
        EXPECT_FALSE(canvas->HasFailed());
        return px.data;
    };
    const Paint solid = Stroke(0xFFFFFFFFu, 2, false);
    const std::vector<std::uint32_t> solidPixels = render(solid, 1);
    const std::vector<std::vector<float>> malformed = {{4}, {4, 2, 1}, {4, -1}, {0, 0}, {NAN, 2}, {INFINITY, 1}};
    for (const auto& dashes : malformed) {
        Paint p = solid;
        p.dashes = dashes;
        EXPECT_EQ(render(p, 1), solidPixels) << dashes.size();
    }
    Paint dashed = solid;
    dashed.dashes = {4, 4};
    const std::vector<std::uint32_t> dashedPixels = render(dashed, 1);
    int lit = 0;
    for (int x = 2; x < 28; ++x)
        lit += dashedPixels[5 * 60 + x] != 0;
    EXPECT_EQ(lit, 14); // on at 2-5, 10-13, 18-21, 26-27

    // A width of zero or less strokes one device pixel, whatever the scale.
    for (float width : {0.0f, -3.0f, NAN}) {
        const std::vector<std::uint32_t> hair = render(Stroke(0xFFFFFFFFu, width, false), 2);
        int rows = 0;
        for (int y = 0; y < 20; ++y)
            rows += hair[y * 60 + 20] != 0;
        EXPECT_EQ(rows, 1) << width;
    }
}

TEST(Draw2DCanvas, DegenerateInputDrawsNothingAndDrawingGoesOn)
{
    const Paint white = Fill(0xFFFFFFFFu, true);
    const std::vector<std::pair<const char*, std::function<void(Canvas&)>>> cases = {
        {"NaN rectangle", [&](Canvas& c) { c.DrawRect({NAN, 0, 10, 10}, white); }},
        {"infinite oval", [&](Canvas& c) { c.DrawOval({0, 0, INFINITY, 10}, white); }},
        {"negative size", [&](Canvas& c) { c.DrawRRect(Draw2D::RRect::FromRectXY({10, 10, 0, 0}, 2, 2), white); }},
        {"scale 0 then draw", [&](Canvas& c) {
             c.Save();
             c.Scale(0, 0);
             c.DrawRect({0, 0, 10, 10}, white);
             c.Restore();
         }},
        {"NaN matrix", [&](Canvas& c) {
             c.Save();
             c.SetMatrix({NAN, 0, 0, 1, 0, 0});
             c.DrawRect({0, 0, 10, 10}, white);
             c.ClipRect({0, 0, 5, 5});
             c.Restore();
         }},
        {"NaN line", [&](Canvas& c) { c.DrawLine({0, NAN}, {5, 5}, Stroke(0xFFFFFFFFu, 1)); }},
        {"NaN path", [&](Canvas& c) {
             Draw2D::Path path;
             path.MoveTo({0, 0});
             path.LineTo({NAN, 4});
             c.DrawPath(path, white);
         }},
        {"gradient without colours", [&](Canvas& c) {
             Paint p = white;
             p.gradient = Draw2D::LinearGradient{{0, 0}, {1, 1}, {}};
             c.DrawRect({0, 0, 10, 10}, p);
         }},
        {"gradient at NaN", [&](Canvas& c) {
             Paint p = white;
             p.gradient = Draw2D::LinearGradient{{NAN, 0}, {1, 1}, {0xFFFFFFFFu, 0xFF000000u}};
             c.DrawRect({0, 0, 10, 10}, p);
         }},
        {"empty image", [&](Canvas& c) { c.DrawImageRect(Draw2D::Image(), {0, 0, 1, 1}, {0, 0, 10, 10}, white); }},
        {"image to a NaN rectangle", [&](Canvas& c) {
             const std::uint32_t pixel = 0xFFFFFFFFu;
             c.DrawImageRect(Draw2D::Image::CopyPixels(&pixel, 1, 1, 4), {0, 0, 1, 1}, {0, 0, NAN, 10}, white);
         }},
    };
    for (const auto& [name, draw] : cases) {
        Pixels px(20, 20);
        auto canvas = px.MakeCanvas();
        draw(*canvas);
        EXPECT_EQ(px.NonZero(), 0) << name;
        canvas->DrawRect({0, 0, 20, 20}, Fill(0xFF336699u));
        EXPECT_EQ(px.Count(0xFF336699u), 400) << name;
        EXPECT_FALSE(canvas->HasFailed()) << name;
    }
}

// Arcs run clockwise on screen from their start angle; a stroked arc covers its share of the ring
// (stroke width x radius x swept angle) and nothing else.
TEST(Canvas, ArcsCoverTheirShareOfTheRingClockwiseFromTheirStart)
{
    const Rect oval{2, 2, 38, 38}; // radius 18 round (20, 20)
    struct Case {
        float start;
        float sweep;
        double turns; // of the ring drawn
        // Which quadrants may hold ink: top-left, top-right, bottom-right, bottom-left.
        std::array<bool, 4> quadrants;
    };
    const Case cases[] = {
        {-90, 90, 0.25, {false, true, false, false}},
        {-90, 180, 0.5, {false, true, true, false}},
        {-90, -90, 0.25, {true, false, false, false}},
        {0, 270, 0.75, {true, false, true, true}},
        {-90, 360, 1.0, {true, true, true, true}},
        {-90, 500, 1.0, {true, true, true, true}},
        {-45, 360, 1.0, {true, true, true, true}},
        {-90, 0, 0.0, {false, false, false, false}},
        {-90, std::nanf(""), 0.0, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        Pixels px(40, 40);
        auto canvas = px.MakeCanvas();
        Draw2D::Path path;
        path.AddArc(oval, c.start, c.sweep);
        Paint paint = Fill(0xFFFFFFFFu, true);
        paint.stroke = true;
        paint.strokeWidth = 3.3f;
        canvas->DrawPath(path, paint);
        double total = 0;
        std::array<double, 4> inQuadrant{};
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const double a = px.Alpha(x, y) / 255.0;
                total += a;
                inQuadrant[static_cast<std::size_t>(y < 20 ? (x < 20 ? 0 : 1) : (x < 20 ? 3 : 2))] += a;
            }
        const double expected = 3.3 * 18 * 2 * 3.14159265358979 * c.turns;
        EXPECT_NEAR(total, expected, 0.01 * expected + 0.5) << c.start << " " << c.sweep;
        for (std::size_t q = 0; q < 4; ++q)
            if (!c.quadrants[q])
                EXPECT_LT(inQuadrant[q], 2.0) << c.start << " " << c.sweep << " quadrant " << q;
            else
                EXPECT_GT(inQuadrant[q], 10.0) << c.start << " " << c.sweep << " quadrant " << q;
    }
    Draw2D::Path flat;
    flat.AddArc(Rect{10, 10, 10, 30}, -90, 90);
    EXPECT_TRUE(flat.IsEmpty());
}

} // namespace
