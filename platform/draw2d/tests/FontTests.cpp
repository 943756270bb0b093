#include "platform/draw2d/Canvas.h"
#include "platform/draw2d/Font.h"

#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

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

} // namespace
