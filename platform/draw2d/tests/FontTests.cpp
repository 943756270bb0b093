#include "platform/draw2d/Canvas.h"
#include "platform/draw2d/Font.h"

#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/NumpyOracle.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <hb.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A face scripts/setup installs (fonts-liberation2).
const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

TEST(Draw2DFont, FacesFromFilesAndCopiedBytes)
{
    EXPECT_FALSE(Draw2D::Face::FromFile("/nonexistent/font.ttf"));
    EXPECT_FALSE(Draw2D::Face::FromFile(kSans, 5));
    const char junk[] = "not a font at all";
    EXPECT_FALSE(Draw2D::Face::FromBytes(junk, sizeof junk));
    EXPECT_FALSE(Draw2D::Face::FromBytes(nullptr, 0));

    std::ifstream in(kSans, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    auto face = Draw2D::Face::FromBytes(bytes.data(), bytes.size());
    std::fill(bytes.begin(), bytes.end(), 0); // the face keeps its own copy
    ASSERT_TRUE(face);
    EXPECT_EQ(face->FamilyName(), "Liberation Sans");
    EXPECT_FALSE(face->IsBold());
    const std::vector<std::uint32_t> glyphs = face->GlyphsFor(U"A\u4E2D");
    EXPECT_NE(glyphs[0], 0u);
    EXPECT_EQ(glyphs[1], 0u); // no CJK in this face
}

// A file's face reads the file in place: every editor of a process would otherwise hold a copy of
// each system font it resolves, and a CJK collection is tens of megabytes. No other test opens it.
TEST(Draw2DFont, AFilesFaceDoesNotCopyTheFile)
{
    const char* const path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; // fonts-dejavu-core
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::size_t>(in.tellg());
    ASSERT_GT(size, 100000u);
    std::shared_ptr<Draw2D::Face> face;
    std::size_t largest = 0;
    {
        XqTest::AllocationCounter counter;
        face = Draw2D::Face::FromFile(path);
        largest = counter.Largest();
    }
    ASSERT_TRUE(face);
    EXPECT_EQ(face->FamilyName(), "DejaVu Sans");
    EXPECT_TRUE(face->IsBold());
    EXPECT_NE(face->GlyphsFor(U"A")[0], 0u);
    EXPECT_LT(largest, size / 4) << "the largest allocation while opening a file of " << size << " bytes";
}

TEST(Draw2DFont, AdvancesInkBoundsAndMetricsAgreeWithFontTools)
{
    auto face = Draw2D::Face::FromFile(kSans);
    ASSERT_TRUE(face);
    const Draw2D::Font font(face, 20.0f);
    const std::string text = "minimum 1.5";
    const Draw2D::ShapedRun run = font.Shape(text);
    const Draw2D::Rect ink = font.InkBounds(run);
    const Draw2D::FontMetrics metrics = font.Metrics();
    const std::string script = std::string("import sys\n"
                                           "from fontTools.ttLib import TTFont\n"
                                           "f = TTFont(sys.argv[1])\n"
                                           "k = 20 / f['head'].unitsPerEm\n"
                                           "cmap = f.getBestCmap(); glyf = f['glyf']; hmtx = f['hmtx']\n"
                                           "pen = 0; box = None\n"
                                           "for ch in sys.argv[2]:\n"
                                           "    g = cmap[ord(ch)]\n"
                                           "    gl = glyf[g]\n"
                                           "    if gl.numberOfContours != 0:\n"
                                           "        b = (pen + gl.xMin * k, -gl.yMax * k, pen + gl.xMax * k, -gl.yMin * k)\n"
                                           "        box = b if box is None else (min(box[0], b[0]), min(box[1], b[1]), "
                                           "max(box[2], b[2]), max(box[3], b[3]))\n"
                                           "    pen += hmtx[g][0] * k\n"
                                           "hh = f['hhea']\n"
                                           "print(pen, *box, -hh.ascent * k, -hh.descent * k)\n");
    const std::vector<double> want = XqTest::RunNumberOracle(script, "", {kSans, text});
    ASSERT_EQ(want.size(), 7u);
    EXPECT_NEAR(run.advance, want[0], 1.0);
    EXPECT_NEAR(ink.left, want[1], 1.0);
    EXPECT_NEAR(ink.top, want[2], 1.0);
    EXPECT_NEAR(ink.right, want[3], 1.0);
    EXPECT_NEAR(ink.bottom, want[4], 1.0);
    EXPECT_NEAR(metrics.ascent, want[5], 1.0);
    EXPECT_NEAR(metrics.descent, want[6], 1.0);

    // No ink for blanks; nothing for a size that is not positive.
    EXPECT_EQ(font.InkBounds(font.Shape("   ")).right, 0.0f);
    Draw2D::Font none(face, -4.0f);
    EXPECT_EQ(none.Size(), 0.0f);
    EXPECT_EQ(none.Shape("abc").advance, 0.0f);
}

TEST(Draw2DFont, ShapedRunsDrawInsideTheirInkBounds)
{
    auto face = Draw2D::Face::FromFile(kSans);
    ASSERT_TRUE(face);
    const Draw2D::Font font(face, 16.0f);
    const Draw2D::ShapedRun run = font.Shape("Typo");
    const Draw2D::Rect ink = font.InkBounds(run);
    std::vector<std::uint32_t> px(80 * 30, 0u);
    auto canvas = Draw2D::Canvas::Wrap(px.data(), 80, 30, 320);
    Draw2D::Paint paint;
    paint.colour = 0xFFFFFFFFu;
    canvas->DrawGlyphRun(font, run, {10, 20}, paint);
    int minX = 80, maxX = -1, minY = 30, maxY = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            if (px[y * 80 + x] >> 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0);
    EXPECT_NEAR(minX, 10 + ink.left, 1.0);
    EXPECT_NEAR(maxX + 1, 10 + ink.right, 1.0);
    EXPECT_NEAR(minY, 20 + ink.top, 1.0);
    EXPECT_NEAR(maxY + 1, 20 + ink.bottom, 1.0);
}

// Glyph indices and pen positions (pixels from the run's start at `size`) of HarfBuzz's own
// shaping of the text, with the ink box of each glyph: left and width.
struct HarfBuzzGlyph {
    std::uint32_t index;
    double x, inkLeft, inkWidth;
};

std::vector<HarfBuzzGlyph> HarfBuzzRun(const std::string& text, double size)
{
    hb_blob_t* blob = hb_blob_create_from_file(kSans);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const double k = size / hb_face_get_upem(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<HarfBuzzGlyph> glyphs;
    double pen = 0.0;
    for (unsigned int i = 0; i < count; ++i) {
        hb_glyph_extents_t ink{};
        hb_font_get_glyph_extents(font, info[i].codepoint, &ink);
        glyphs.push_back({info[i].codepoint, pen + pos[i].x_offset * k, ink.x_bearing * k, ink.width * k});
        pen += pos[i].x_advance * k;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return glyphs;
}

// The alpha of a W × H canvas after the text is drawn white at `origin` (user units) under a
// uniform scale.
std::vector<int> DrawnAlpha(const std::string& text, float size, Draw2D::Point origin, float scale, int w, int h)
{
    auto face = Draw2D::Face::FromFile(kSans);
    const Draw2D::Font font(face, size);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h), 0u);
    auto canvas = Draw2D::Canvas::Wrap(px.data(), w, h, w * 4);
    canvas->Scale(scale, scale);
    Draw2D::Paint paint;
    paint.colour = 0xFFFFFFFFu;
    canvas->DrawGlyphRun(font, font.Shape(text), origin, paint);
    canvas.reset();
    std::vector<int> alpha(px.size());
    for (std::size_t i = 0; i < px.size(); ++i)
        alpha[i] = static_cast<int>(px[i] >> 24);
    return alpha;
}

// Unhinted text keeps the fractional advances HarfBuzz gives: every glyph's ink lies where its pen
// position puts it, to the quarter pixel, at any scale and fractional start, rather than at the
// nearest whole pixel (which turns even spacing into gaps of one pixel here and none there). A run
// of capital I's, plain stems one advance of 4.25 pixels apart, shows each glyph's place as the
// centroid of its column of ink.
TEST(Draw2DFont, GlyphsLieWhereHarfBuzzPutsTheirPens)
{
    constexpr float kSize = 15.3f;
    const std::string text = "IIIIIIIIIIII";
    const std::vector<HarfBuzzGlyph> pens = HarfBuzzRun(text, kSize);
    ASSERT_EQ(pens.size(), text.size());
    ASSERT_NEAR(pens[1].x - pens[0].x, 4.25, 0.01);
    struct Case {
        float scale;
        float originX;
    };
    for (const Case c : {Case{1.0f, 10.0f}, Case{1.0f, 10.4f}, Case{1.0f, 10.15f}, Case{2.0f, 10.0f}, Case{2.0f, 10.3f},
                         Case{1.5f, 10.1f}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", start " << c.originX);
        const int w = static_cast<int>(80 * c.scale), h = static_cast<int>(30 * c.scale);
        const std::vector<int> alpha = DrawnAlpha(text, kSize, {c.originX, 20.0f}, c.scale, w, h);
        std::vector<double> column(static_cast<std::size_t>(w), 0.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                column[x] += alpha[static_cast<std::size_t>(y * w + x)];
        std::vector<double> centroids;
        for (int x = 0; x < w;) {
            if (column[x] == 0.0) {
                ++x;
                continue;
            }
            double sum = 0.0, moment = 0.0;
            for (; x < w && column[x] > 0.0; ++x) {
                sum += column[x];
                moment += column[x] * (x + 0.5);
            }
            centroids.push_back(moment / sum);
        }
        ASSERT_EQ(centroids.size(), pens.size());
        for (std::size_t i = 0; i < pens.size(); ++i) {
            const double want = (c.originX + pens[i].x + pens[i].inkLeft + pens[i].inkWidth / 2) * c.scale;
            EXPECT_NEAR(centroids[i], want, 0.15) << "glyph " << i;
        }
    }
}

// A line of text drawn as Cairo fills the same glyph outlines at HarfBuzz's exact pen positions,
// within what placing each glyph to a quarter pixel changes.
TEST(Draw2DFont, TextMatchesItsOutlinesFilledAtHarfBuzzPositions)
{
    constexpr float kSize = 13.0f;
    constexpr int kW = 420, kH = 24;
    const std::string text = "By automatically sharing crash and usage data, those";
    const Draw2D::Point origin{5.3f, 17.0f};
    const std::vector<HarfBuzzGlyph> pens = HarfBuzzRun(text, kSize);

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face ft = nullptr;
    ASSERT_EQ(FT_New_Face(library, kSans, 0, &ft), 0);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, kSize);
    std::vector<cairo_glyph_t> glyphs;
    for (const HarfBuzzGlyph& g : pens)
        glyphs.push_back({g.index, origin.x + g.x, origin.y});
    cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    const std::vector<int> alpha = DrawnAlpha(text, kSize, origin, 1.0f, kW, kH);
    double difference = 0.0, ink = 0.0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int want = data[y * stride + x * 4 + 3];
            difference += std::abs(alpha[static_cast<std::size_t>(y * kW + x)] - want);
            ink += want;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(face);
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
    ASSERT_GT(ink, 0.0);
    EXPECT_LT(difference / ink, 0.12);
}

} // namespace
