/*
 * Checks fonts from their metrics and shaped widths to drawn pixels, elided labels and cached
 * widths. For real faces the expected numbers and coverage come from a Python script run as a
 * separate process, so the font code is not measured against itself. Fonts with supplied metrics
 * and their own measuring method give widths that can be counted by hand, which the cache and
 * elision tests rely on. Tests that need installed font files skip when one is missing. The
 * rasteriser is shared by the process and runs while a font with a face is alive, so no test may
 * leave such a font behind.
 */
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/FontFace.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/StringWidthCache.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using UI::Font;
using UI::FontDescription;
using UI::Rect;
using XqCore::Private::String;

// Tests that ask for the family Arial expect it to resolve to this file, or to the bold one below
// when bold is set.
const std::string kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const std::string kCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const std::string kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// GTEST_SKIP returns from the function it stands in, so this must be used directly in a test body;
// in a helper it would leave only the helper. The caller's semicolon ends the streamed message.
#define REQUIRE_FONTS(...)                                                                                   \
    for (const std::string& f : {__VA_ARGS__})                                                               \
        if (!Exists(f))                                                                                      \
    GTEST_SKIP() << "font " << f << " is not installed (scripts/setup installs it)"

std::string Oracle()
{
    return std::string(XqTest::TestDir()) + "/font_oracle.py";
}

// Reading stops at the first token that is not a number, so unexpected output gives a short
// vector. Most callers check the size before they index.
std::vector<double> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> v;
    for (double d; in >> d;)
        v.push_back(d);
    return v;
}

// Escapes only quotes and backslashes. JSON does not allow raw control characters inside a string,
// so text passed here must not contain any; UTF-8 bytes go through unchanged.
std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The canvas is null, so neither a width cache nor a text translator takes part in what these
// fonts measure.
Font MakeFont(const char* face, float size, bool bold = false)
{
    FontDescription d{String(face), size};
    d.bold = bold;
    return Font(nullptr, d);
}

// The stride counts 32-bit words, not bytes, because it indexes the word array directly.
std::uint32_t& PixelAt(UI::Native::DIBSection& s, int x, int y)
{
    return s.bits[y * s.stride + x];
}

// Writes one consecutive run of words, which takes the rows to be packed without padding.
void Fill(UI::Native::DIBSection& s, std::uint32_t word)
{
    for (int i = 0; i < s.size.width * s.size.height; ++i)
        s.bits[i] = word;
}

TEST(Font, CellMetricsComeFromTheWindowsAscentAndDescentOfTheFace)
{
    REQUIRE_FONTS(kSans, kSansBold);
    for (const auto& [file, bold] : {std::pair{kSans, false}, std::pair{kSansBold, true}}) {
        const auto out = XqTest::RunPythonFile(Oracle(), {"metrics", file, "0"});
        ASSERT_EQ(out.exitCode, 0) << out.err;
        const std::vector<double> m = Numbers(out.out); // upem, ascent, descent
        for (float size : {8.0f, 11.0f, 12.0f, 13.5f, 36.0f}) {
            const Font font = MakeFont("Arial", size, bold);
            ASSERT_TRUE(font.IsRealised());
            EXPECT_EQ(font.GetFace()->GetFilePath(), file);
            // Ascent and descent are scaled and rounded up separately, and each gets one extra
            // pixel. A face with 2048 units, ascent 1854 and descent 434 at size 12 gives 10.86,
            // so 11 + 1 = 12, and 2.54, so 3 + 1 = 4: a line height of 16. Rounding the sum
            // instead would give a different height at some sizes.
            const int ascent = static_cast<int>(std::ceil(m[1] * size / m[0])) + 1;
            const int descent = static_cast<int>(std::ceil(m[2] * size / m[0])) + 1;
            EXPECT_EQ(font.GetAscent(), ascent) << size;
            EXPECT_EQ(font.GetDescent(), descent) << size;
            EXPECT_EQ(font.GetLineHeight(), ascent + descent) << size;
        }
    }
}

// Widths are the shaped advances: kerning, accents, faces found for characters the font lacks,
// and nothing for control characters.
TEST(Font, WidthsAreTheShapedAdvancesFallbacksIncluded)
{
    REQUIRE_FONTS(kSans, kCJK, kEmoji);
    struct Case {
        float size;
        std::string text;
        std::vector<std::pair<std::string, std::string>> runs; // file, part of the text
    };
    const std::vector<Case> cases = {
        {11.0f, "Hello, World", {{kSans, "Hello, World"}}},
        {11.0f, "AVAVA Wa To", {{kSans, "AVAVA Wa To"}}},
        {13.5f, "D\xC3\xA9j\xC3\xA0 vu \xE2\x80\x93 \xC3\x87" "a", {{kSans, "D\xC3\xA9j\xC3\xA0 vu \xE2\x80\x93 \xC3\x87" "a"}}},
        {12.0f, "e\xCC\x81t\xC3\xA9", {{kSans, "e\xCC\x81t\xC3\xA9"}}},
        {12.0f, "Mix \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", {{kSans, "Mix "}, {kCJK, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"}}},
        {16.0f, "ok \xF0\x9F\x91\x8D\xF0\x9F\x8E\xB8", {{kSans, "ok "}, {kEmoji, "\xF0\x9F\x91\x8D\xF0\x9F\x8E\xB8"}}},
        {24.0f, "1234567890", {{kSans, "1234567890"}}},
        // Control characters take no room, whatever face might hold a glyph for one.
        {11.0f, "Show \x10" "Design\t\r\x7F" "\xC2\x85" "Grid", {{kSans, "Show DesignGrid"}}},
    };
    // Builds one object per case, such as {"size":11.000000,"runs":[["file",0,"text"]]}. A length
    // above 1 means that an object already follows the opening bracket, so a comma is needed.
    std::string json = "[";
    for (const Case& c : cases) {
        json += (json.size() > 1 ? ",{" : "{") + std::string("\"size\":") + std::to_string(c.size) + ",\"runs\":[";
        for (std::size_t i = 0; i < c.runs.size(); ++i)
            json += (i ? ",[" : "[") + JsonText(c.runs[i].first) + ",0," + JsonText(c.runs[i].second) + "]";
        json += "]}";
    }
    json += "]";
    const auto out = XqTest::RunPythonFile(Oracle(), {"advance"}, json);
    ASSERT_EQ(out.exitCode, 0) << out.err;
    const std::vector<double> expected = Numbers(out.out);
    // The script prints two numbers for each case, and the second is the width compared below. For
    // case 3, for instance, that is element 7.
    ASSERT_EQ(expected.size(), 2 * cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Font font = MakeFont("Arial", cases[i].size);
        ASSERT_TRUE(font.IsRealised());
        // The font measures the full text, control characters included, while the script was given
        // the runs without them. Equal widths therefore show that those characters add nothing.
        EXPECT_EQ(font.MeasureWidth(String(cases[i].text)), static_cast<int>(expected[2 * i + 1])) << cases[i].text;
        EXPECT_EQ(font.GetStringWidth(String(cases[i].text), 1.0f), static_cast<std::uint32_t>(expected[2 * i + 1]));
    }
}

TEST(Font, LoadsTheNamedFamilyFromAFontFileOrFallsBackToTheInstalledFamily)
{
    REQUIRE_FONTS(kSans, kSansBold);
    const std::string broken = std::string(XqTest::TestDir()) + "/font_oracle.py"; // not a font
    struct Case {
        std::string file;
        const char* face;
        bool realised;
        std::string realisedFile;
    };
    // The file given is the bold face and the installed family resolves to the regular one, so the
    // path of the realised face tells which of the two routes was taken. A missing or unusable
    // file is no error in itself; the font stays unrealised only when the family cannot be found
    // either.
    const Case cases[] = {
        {kSansBold, "liberation SANS", true, kSansBold},    // names compare ignoring case
        {kSansBold, "Liberation  Sans ", true, kSans},     // not simplified: the installed family
        {kSansBold, "Arial", true, kSans},                 // not in the file: the installed family
        {broken, "Arial", true, kSans},
        {"/nonexistent/font.ttf", "No Such Face Xq", false, ""},
        {"", "No Such Face Xq", false, ""},
    };
    for (const Case& c : cases) {
        FontDescription d{String(c.face), 12.0f};
        d.fontFile = String(c.file);
        const Font font(nullptr, d);
        ASSERT_EQ(font.IsRealised(), c.realised) << c.file << " " << c.face;
        // An unrealised font has no face to ask for a path, so the path is compared only for the
        // others.
        if (c.realised) {
            EXPECT_EQ(font.GetFace()->GetFilePath(), c.realisedFile) << c.file << " " << c.face;
        }
    }
}

TEST(Font, AnUnrealisedFontMeasuresTenAndDrawsNothing)
{
    Font font = MakeFont("No Such Face Xq", 12.0f);
    EXPECT_FALSE(font.IsRealised());
    EXPECT_EQ(font.GetAscent(), 1);
    EXPECT_EQ(font.GetDescent(), 1);
    // The line height is a fixed 1 here, not the sum of ascent and descent. Likewise a text that
    // is not empty measures 10 whatever its length, and an empty one 0.
    EXPECT_EQ(font.GetLineHeight(), 1);
    EXPECT_EQ(font.MeasureWidth(String("abc")), 10);
    EXPECT_EQ(font.MeasureWidth(String("")), 0);
    EXPECT_EQ(font.GetStringWidth(String("abc"), 1.0f), 10u);

    auto surface = std::make_shared<UI::Native::DIBSection>(UI::Size{40, 20}, 1.0f);
    // A pattern with a different value in each byte, so that a write to any channel, alpha
    // included, shows up.
    Fill(*surface, 0x12345678u);
    EXPECT_EQ(font.DrawText({0, 0}, String("abc"), 0xFFFFFF, 255, {0, 39, 0, 19}, surface, 0, 0, Rect{}),
              (Rect{0, -1, 0, -1}));
    for (int i = 0; i < 40 * 20; ++i)
        ASSERT_EQ(surface->bits[i], 0x12345678u);
}

TEST(Font, SizesThatCannotBeMadeFallBackToTwelvePointsRegular)
{
    REQUIRE_FONTS(kSans);
    for (float size : {0.0f, -3.0f, NAN, INFINITY, 1.0e9f}) {
        FontDescription d{String("Arial"), size};
        // Bold is asked for so that the fallback can be seen to drop it: the style must come out
        // as 0. The description is rewritten as well and reports 12, not the size requested.
        d.bold = true;
        const Font font(nullptr, d);
        ASSERT_TRUE(font.IsRealised()) << size;
        EXPECT_EQ(font.GetDescription().size, 12.0f);
        EXPECT_EQ(font.GetFace()->GetStyle(), 0);
        EXPECT_EQ(font.GetLineHeight(), MakeFont("Arial", 12.0f).GetLineHeight());
    }
}

// A text of a wanted width, found among short runs of one letter.
String TextOfWidth(Font& font, int width)
{
    // Tries each letter repeated up to 11 times, so the placement test gets texts of an exact
    // width without fixing the advances of the face. If nothing matches, the result is empty, and
    // the caller must check for that before using it.
    for (const char* letter : {"i", "l", "t", "r", "n", "a", "e", "o", "m", "W"}) {
        std::string text;
        for (int n = 1; n < 12; ++n) {
            text += letter;
            if (font.MeasureWidth(String(text)) == width)
                return String(text);
        }
    }
    return String();
}

TEST(Font, PlacementByModeAndBoxAndTheCutToClipAndTarget)
{
    REQUIRE_FONTS(kSans);
    Font font = MakeFont("Arial", 12.0f);
    // The rectangles in the table are worked out for this height and would all be wrong with
    // another.
    ASSERT_EQ(font.GetLineHeight(), 16);
    const String eleven = TextOfWidth(font, 11);
    const String twenty = TextOfWidth(font, 20);
    ASSERT_FALSE(eleven.IsEmpty());
    ASSERT_FALSE(twenty.IsEmpty());

    struct Case {
        UI::Point at;
        String text;
        // Horizontally 0 starts the text at the point, 1 centres it and 2 ends it just before the
        // point. Vertically 0, 1 and 2 place the top, the middle and the bottom in the same way.
        int h, v;
        Rect box, clip, drawn;
    };
    const Rect all{0, 199, 0, 59};
    const Rect none{0, -1, 0, -1};
    // Rows lie one below the plain position: at y 10 the 16 rows are 11 to 26, centred on 20 they
    // are 13 to 28, and ending at 20 they are 5 to 20. In the box of 100 by 20, a text 20 wide
    // gets (100 - 20) / 2 = 40 free columns on the left, so 50 to 69, and 2 free rows plus one, so
    // 3 to 18. At y -4 the result 1 to 12 fits rows -4 to 11 being cut to 0 to 11 before that
    // one-row shift.
    const Case cases[] = {
        {{100, 10}, eleven, 0, 0, none, all, {100, 110, 11, 26}},
        {{100, 10}, eleven, 1, 0, none, all, {94, 104, 11, 26}},
        {{100, 10}, eleven, 2, 0, none, all, {89, 99, 11, 26}},
        {{100, 20}, eleven, 0, 1, none, all, {100, 110, 13, 28}},
        {{100, 20}, eleven, 0, 2, none, all, {100, 110, 5, 20}},
        {{0, 0}, twenty, 1, 1, {10, 109, 0, 19}, all, {50, 69, 3, 18}},
        {{195, 0}, eleven, 0, 0, none, all, {195, 199, 1, 16}},       // cut at the target's edge
        {{-5, -4}, eleven, 0, 0, none, all, {0, 5, 1, 12}},
        {{100, 10}, eleven, 0, 0, none, {104, 120, 0, 59}, {104, 110, 11, 26}},
        {{100, 10}, eleven, 0, 0, none, {0, 99, 0, 59}, none},        // wholly outside the clip
        {{250, 10}, eleven, 0, 0, none, all, none},
        {{100, 10}, String(""), 0, 0, none, all, none},
    };
    for (const Case& c : cases) {
        UI::Native::DIBSection surface({200, 60}, 1.0f);
        Fill(surface, 0xFF000000u);
        const Rect drawn = font.RenderText(c.at, c.text, 0xFFFFFF, 255, c.clip, surface, c.h, c.v, c.box);
        EXPECT_EQ(drawn, c.drawn) << c.at.x << "," << c.at.y << " " << c.h << c.v;
        // Only pixels inside the drawn rectangle and the clip change, and some do.
        const Rect allowed = drawn.Intersect(c.clip);
        bool painted = false;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool inside = x >= allowed.left && x <= allowed.right && y >= allowed.top && y <= allowed.bottom;
                // The surface starts opaque black and the text is white, so any coverage changes
                // the word. Pixels outside the allowed rectangle must keep it exactly.
                if (PixelAt(surface, x, y) != 0xFF000000u) {
                    painted = true;
                    ASSERT_TRUE(inside) << x << "," << y;
                }
            }
        EXPECT_EQ(painted, !drawn.IsEmpty() && drawn.Width() > 2);
    }
}

TEST(Font, DrawingScalesPointClipAndBoxByTheSurfaceFactor)
{
    REQUIRE_FONTS(kSans);
    Font font = MakeFont("Arial", 12.0f);
    Font twice = MakeFont("Arial", 24.0f);
    const String text("Gain");
    // The text box at scale 2 is the logical one doubled, its width the face's at twice the size.
    const int w = twice.MeasureWidth(text);
    // 400 by 120 pixels at factor 2 make a logical surface of 200 by 60, the area used as the clip
    // below.
    auto surface = std::make_shared<UI::Native::DIBSection>(UI::Size{400, 120}, 2.0f);
    const Rect drawn = font.DrawText({10, 5}, text, 0xFFFFFF, 255, {0, 199, 0, 59}, surface, 0, 0, Rect{});
    // The point (10, 5) becomes (20, 10), and the one-row shift stays a single pixel, so the top
    // is 11. The height is the 12-point line height doubled, 32 for 16, and not the line height of
    // the 24-point font, whose ascent and descent are rounded on their own.
    EXPECT_EQ(drawn, (Rect{20, 20 + w - 1, 11, 11 + 2 * font.GetLineHeight() - 1}));
    const Rect cut = font.DrawText({10, 5}, text, 0xFFFFFF, 255, {0, 11, 0, 59}, surface, 0, 0, Rect{});
    // The right edge is inclusive, so a clip of 0 to 11 covers 12 logical columns, which are 24
    // pixels, and the last of them is 23.
    EXPECT_EQ(cut.right, 23);
    // Centred in a box, in the box's centre at either scale.
    const Rect centred =
        font.DrawText({0, 0}, text, 0xFFFFFF, 255, {0, 199, 0, 59}, surface, 1, 1, {0, 99, 0, 39});
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 99.5, 1.0);
    // The box doubles to rows 0 to 79 with their centre at 39.5, and the one-row shift makes it
    // 40.5. Columns have no such shift, hence 99.5 above.
    EXPECT_NEAR((centred.top + centred.bottom) / 2.0, 40.5, 1.5);
}

// The ink of a text on surfaces of scale 1 and 2, boxed by numpy: twice as tall and wide, in the
// same logical place; at scale 2 the glyphs are an independent rasteriser's at twice the size.
TEST(Font, TextOnASurfaceOfScaleTwoIsDrawnAtTwiceThePixelSize)
{
    REQUIRE_FONTS(kSans);
    const std::string text = "Hamburgefonstiv 0123";
    // Prints the first and last row and column that hold ink. On a blank surface the index into
    // the empty list fails, so the script exits with an error instead of printing a box.
    const char* inkBox = R"(
import sys, numpy as np
w, h, *pixels = (int(v) for v in sys.stdin.read().split())
ink = np.array(pixels, dtype=np.uint8).reshape(h, w) > 0
rows, cols = np.nonzero(ink.any(axis=1))[0], np.nonzero(ink.any(axis=0))[0]
print(rows[0], rows[-1], cols[0], cols[-1])
)";
    struct Ink {
        std::vector<double> box; // top, bottom, left, right
        std::vector<int> coverage;
    };
    auto draw = [&](Font& font, float scale) {
        const int w = static_cast<int>(240 * scale), h = static_cast<int>(40 * scale);
        auto surface = std::make_shared<UI::Native::DIBSection>(UI::Size{w, h}, scale);
        Fill(*surface, 0xFF000000u);
        font.DrawText({4, 6}, String(text), 0xFFFFFF, 255, {0, 239, 0, 39}, surface, 0, 0, Rect{});
        Ink ink;
        std::string input = std::to_string(w) + " " + std::to_string(h);
        for (int i = 0; i < w * h; ++i) {
            // White on black makes all three colour channels equal to the coverage, so the low
            // byte is enough.
            ink.coverage.push_back(static_cast<int>(surface->bits[i] & 0xFF));
            input += " " + std::to_string(ink.coverage.back());
        }
        const auto out = XqTest::RunPython(inkBox, {}, input);
        // An ASSERT cannot be used in a lambda that returns a value. After a failure the box stays
        // empty, and the size checks in the loop below end the test.
        EXPECT_EQ(out.exitCode, 0) << out.err;
        ink.box = Numbers(out.out);
        return ink;
    };
    // 0 is one-bit text and 1 is antialiased. Both are checked for size and position, but only the
    // antialiased one is compared pixel by pixel with the script's grey coverage.
    for (const int rendering : {0, 1}) {
        FontDescription d{String("Arial"), 13.0f};
        d.textRendering = rendering;
        Font font(nullptr, d);
        const Ink one = draw(font, 1.0f);
        const Ink two = draw(font, 2.0f);
        ASSERT_EQ(one.box.size(), 4u);
        ASSERT_EQ(two.box.size(), 4u);
        const double height1 = one.box[1] - one.box[0] + 1, height2 = two.box[1] - two.box[0] + 1;
        const double width1 = one.box[3] - one.box[2] + 1, width2 = two.box[3] - two.box[2] + 1;
        // A partly covered edge row or column counts whole at either scale.
        EXPECT_NEAR(height2, 2 * height1, 3.0) << rendering;
        EXPECT_NEAR(width2, 2 * width1, 3.0) << rendering;
        EXPECT_NEAR(two.box[0], 2 * one.box[0], 2.0) << rendering;
        EXPECT_NEAR(two.box[2], 2 * one.box[2], 2.0) << rendering;
        if (rendering != 1)
            continue;
        // Everything handed to the script is doubled by hand: y 6 becomes 12, x 4 becomes 8, size
        // 13 becomes 26 and the 240 by 40 area becomes 480 by 80. The ascent is doubled after
        // rounding, just as the renderer's line height is.
        const int baseline = 12 + 2 * font.GetAscent();
        const auto out = XqTest::RunPythonFile(
            Oracle(), {"render", kSans, "26", "480", "80", "8", std::to_string(baseline), text});
        ASSERT_EQ(out.exitCode, 0) << out.err;
        const std::vector<double> expected = Numbers(out.out);
        ASSERT_EQ(expected.size(), two.coverage.size());
        double difference = 0.0, inkOurs = 0.0, inkTheirs = 0.0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            difference += std::abs(two.coverage[i] - expected[i]);
            inkOurs += two.coverage[i];
            inkTheirs += expected[i];
        }
        // The ratio of total ink catches a wrong size or weight, and the summed difference catches
        // glyphs in the wrong place. Two drawings with equal ink and no overlap would give a
        // difference of 2.0, so 0.33 demands that they largely coincide.
        EXPECT_NEAR(inkOurs / inkTheirs, 1.0, 0.03);
        EXPECT_LT(difference / inkTheirs, 0.33);
    }
}

// The glyphs against Pillow drawing the same font file at the same size and baseline.
TEST(Font, AntialiasedGlyphsMatchAnIndependentRasteriser)
{
    REQUIRE_FONTS(kSans);
    const int w = 320, h = 48;
    for (int size : {14, 24}) {
        FontDescription d{String("Arial"), static_cast<float>(size)};
        d.textRendering = 1;
        Font font(nullptr, d);
        const std::string text = "Hamburgefonstiv 0123";
        UI::Native::DIBSection surface({w, h}, 1.0f);
        Fill(surface, 0xFF000000u);
        const Rect drawn = font.RenderText({4, 6}, String(text), 0xFFFFFF, 255, {0, w - 1, 0, h - 1}, surface, 0, 0, Rect{});
        ASSERT_FALSE(drawn.IsEmpty());
        // The text is drawn with its top at y 6, so the script must put its baseline one ascent
        // below that.
        const int baseline = 6 + font.GetAscent();
        const auto out = XqTest::RunPythonFile(
            Oracle(), {"render", kSans, std::to_string(size), std::to_string(w), std::to_string(h), "4",
                       std::to_string(baseline), text});
        ASSERT_EQ(out.exitCode, 0) << out.err;
        const std::vector<double> expected = Numbers(out.out);
        // Has to hold before the loops, which index the script's output with the same y * w + x as
        // the surface.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(w * h));
        // Same ink in the same box; the per-pixel difference stays well below the ink (the oracle
        // puts each glyph on a whole pixel, this renderer keeps the fractional pen position).
        double difference = 0.0, inkOurs = 0.0, inkTheirs = 0.0;
        // Both boxes start inside out, with left at w and right at -1, so the first inked pixel
        // sets all four edges and later ones only widen them.
        Rect boxOurs{w, -1, h, -1}, boxTheirs{w, -1, h, -1};
        auto grow = [](Rect& r, int x, int y) {
            r = {std::min(r.left, x), std::max(r.right, x), std::min(r.top, y), std::max(r.bottom, y)};
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int ours = static_cast<int>(PixelAt(surface, x, y) & 0xFF);
                const int theirs = static_cast<int>(expected[y * w + x]);
                difference += std::abs(ours - theirs);
                inkOurs += ours;
                inkTheirs += theirs;
                if (ours > 0)
                    grow(boxOurs, x, y);
                if (theirs > 0)
                    grow(boxTheirs, x, y);
            }
        // The boxes must agree exactly, because a pixel counts as ink from coverage 1 upwards. One
        // faint column too many on either side fails here even when the totals below agree.
        EXPECT_EQ(boxOurs, boxTheirs) << size;
        EXPECT_NEAR(inkOurs / inkTheirs, 1.0, 0.03) << size;
        EXPECT_LT(difference / inkTheirs, 0.33) << size;
    }
}

TEST(Font, OneBitTextHasNoPartialCoverageAndColourGlyphsKeepTheirColours)
{
    REQUIRE_FONTS(kSans, kEmoji);
    Font font = MakeFont("Arial", 16.0f);
    UI::Native::DIBSection surface({120, 30}, 1.0f);
    Fill(surface, 0xFF000000u);
    font.RenderText({2, 2}, String("Sample"), 0x0000FF, 255, {0, 119, 0, 29}, surface, 0, 0, Rect{});
    int lit = 0;
    for (int i = 0; i < 120 * 30; ++i) {
        // Blue text at full alpha on black leaves just two possible words. Any value between them
        // would be partial coverage, which the default rendering used here must not produce.
        ASSERT_TRUE(surface.bits[i] == 0xFF000000u || surface.bits[i] == 0xFF0000FFu) << std::hex << surface.bits[i];
        lit += surface.bits[i] != 0xFF000000u;
    }
    EXPECT_GT(lit, 60);

    // The thumbs-up sign is yellow whatever the text colour.
    Fill(surface, 0xFF000000u);
    // The text colour is pure blue, so pixels with strong red and green and little blue cannot
    // come from tinting the glyph.
    font.RenderText({2, 2}, String("\xF0\x9F\x91\x8D"), 0x0000FF, 255, {0, 119, 0, 29}, surface, 0, 0, Rect{});
    int yellow = 0;
    for (int i = 0; i < 120 * 30; ++i) {
        const std::uint32_t p = surface.bits[i];
        yellow += ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) > 100 && (p & 0xFF) < 100;
    }
    EXPECT_GT(yellow, 20);
}

TEST(Font, TheRasteriserRunsFromTheFirstLiveFontToTheLast)
{
    REQUIRE_FONTS(kSans);
    // A font that another test left alive in this process would fail this check, or the final
    // count of 0.
    ASSERT_FALSE(UI::FontFace::IsLibraryRunning());
    auto first = std::make_unique<Font>(nullptr, FontDescription{String("Arial"), 11.0f});
    EXPECT_TRUE(UI::FontFace::IsLibraryRunning());
    auto second = std::make_unique<Font>(nullptr, FontDescription{String("Arial"), 13.0f});
    EXPECT_EQ(UI::FontFace::GetLiveCount(), 2);
    // Dropping the first font must not stop the rasteriser under the second, which goes on to
    // measure real text.
    first.reset();
    EXPECT_TRUE(UI::FontFace::IsLibraryRunning());
    EXPECT_GT(second->MeasureWidth(String("still measures")), 10);
    second.reset();
    EXPECT_FALSE(UI::FontFace::IsLibraryRunning());
    EXPECT_EQ(UI::FontFace::GetLiveCount(), 0);
    // Fonts made from given metrics own no face.
    Font supplied(nullptr, FontDescription{String("Arial"), 11.0f}, Font::Metrics{14, 3, 11});
    EXPECT_FALSE(UI::FontFace::IsLibraryRunning());
    EXPECT_EQ(supplied.GetLineHeight(), 14);
    EXPECT_EQ(supplied.GetAscent(), 11);
    EXPECT_EQ(supplied.GetDescription().kind, 1);
}

// A font that counts how often it really measures.
class CountingFont : public Font {
public:
    explicit CountingFont(UI::Canvas* canvas)
        : Font(canvas, FontDescription{String("Counting"), 11.0f}, Metrics{12, 2, 10})
    {
    }
    // A width answered from the cache never gets here, so the counter tells hits from misses.
    int MeasureStringWidth(const String& text, float scale) override
    {
        ++measured;
        // Seven pixels a byte: "abc" gives 3 * 7 = 21 at scale 1 and 42 at scale 2.
        return static_cast<int>(text.StdString().size() * 7 * scale);
    }
    int measured = 0;
};

TEST(Font, WidthsGoThroughTheCanvasCacheUnlessATextFilterIsInstalled)
{
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl settings{String("SOFTWARE/Korvane")};
    // The switch must be off before the canvas is made; the end of the test shows that no cache is
    // created while it is on, even when one is requested.
    settings.SetBool(String("ForceSystemFontRenderer"), false);

    UI::Canvas plain;
    EXPECT_EQ(plain.GetStringWidthCache(), nullptr);
    CountingFont uncached(&plain);
    uncached.GetStringWidth(String("abc"), 1.0f);
    uncached.GetStringWidth(String("abc"), 1.0f);
    // A canvas made without cache options has no cache, so the same text is measured twice.
    EXPECT_EQ(uncached.measured, 2);

    UI::Canvas canvas(UI::Canvas::FontCacheOptions{true, std::nullopt});
    ASSERT_NE(canvas.GetStringWidthCache(), nullptr);
    EXPECT_TRUE(canvas.IsFontCacheEnabled());
    CountingFont font(&canvas);
    EXPECT_EQ(font.GetStringWidth(String("abc"), 1.0f), 21u);
    EXPECT_EQ(font.GetStringWidth(String("abc"), 1.0f), 21u);
    EXPECT_EQ(font.GetStringWidth(String("abc"), 2.0f), 42u); // the scale is part of the key
    // Three calls but two measurements: the second call at scale 1 is a hit, and scale 2 needs an
    // entry of its own.
    EXPECT_EQ(font.measured, 2);
    EXPECT_EQ(canvas.GetStringWidthCache()->GetEntryCount(), 2u);

    // The width of "abc" at scale 1 is already cached, yet the count rises to 3, so an installed
    // translator bypasses the cache. An entry stored under the untranslated text could be wrong
    // for what is drawn.
    canvas.SetTextTranslator([](const String& t) { return String(t.StdString() + t.StdString()); });
    EXPECT_EQ(font.GetStringWidth(String("abc"), 1.0f), 21u); // the derived font measures what it is given
    EXPECT_EQ(font.measured, 3);
    EXPECT_EQ(font.FilterText(String("ab")).StdString(), "abab");

    // The setting turns the cache off for canvases made after it.
    settings.SetBool(String("ForceSystemFontRenderer"), true);
    UI::Canvas forced(UI::Canvas::FontCacheOptions{true, std::nullopt});
    EXPECT_EQ(forced.GetStringWidthCache(), nullptr);
    settings.SetBool(String("ForceSystemFontRenderer"), false);
}

TEST(Font, TheFilteredTextIsWhatAPlatformFontMeasuresAndDraws)
{
    REQUIRE_FONTS(kSans);
    UI::Canvas canvas;
    Font font(&canvas, FontDescription{String("Arial"), 12.0f});
    const int single = font.MeasureStringWidth(String("Mix"), 1.0f);
    canvas.SetTextTranslator([](const String& t) { return String(t.StdString() + t.StdString()); });
    // MeasureStringWidth applies the translator and MeasureWidth does not. If both did, the
    // right-hand side would be the width of four copies instead of two.
    EXPECT_EQ(font.MeasureStringWidth(String("Mix"), 1.0f), font.MeasureWidth(String("MixMix")));
    EXPECT_GT(font.MeasureStringWidth(String("Mix"), 1.0f), single);
    canvas.SetTextTranslator([](const String&) { return String(""); });
    // A translator may return nothing, and the width must then be 0 although the original text is
    // not empty.
    EXPECT_EQ(font.MeasureStringWidth(String("Mix"), 1.0f), 0);
}

} // namespace

namespace {

// Seven pixels a character, so the expected results can be counted by hand.
class SevenPixelFont : public Font {
public:
    SevenPixelFont() : Font(nullptr, FontDescription{String("Seven"), 11.0f}, Metrics{12, 2, 10}) {}
    // Counts decoded characters instead of bytes, so a two-byte accented letter is 7 wide like any
    // other. That lets the elision table mix scripts and still be checked by counting.
    int MeasureStringWidth(const String& text, float scale) override
    {
        return static_cast<int>(UI::FontFace::DecodeUtf8(text.StdString()).size() * 7 * scale);
    }
};

TEST(Font, ElisionKeepsWholeCharactersAndFitsTheWidth)
{
    SevenPixelFont font;
    const XqCore::Private::checked_value<String> none;
    const String ellipsis("\xE2\x80\xA6"); // one character
    struct Case {
        const char* text;
        int max;
        UI::EllipsisMode mode;
        // Left without a value, it means three dots, which are 21 wide in this font. An empty
        // string is a value too and means that nothing is appended.
        XqCore::Private::checked_value<String> ellipsis;
        const char* expected;
    };
    // A text must be narrower than the limit to stay whole, but a shortened one may fill it: at 70
    // the ten letters become seven plus three dots, again 70. At 63 there is room for nine
    // characters, six letters and the dots. In the middle mode the front gets the odd letter, so
    // at 56 the five that fit split into three and two.
    const Case cases[] = {
        {"abcdefghij", 71, UI::EllipsisMode::End, none, "abcdefghij"},  // narrower: unchanged
        {"abcdefghij", 70, UI::EllipsisMode::End, none, "abcdefg..."},  // exactly as wide: shortened
        {"abcdefghij", 63, UI::EllipsisMode::End, none, "abcdef..."},
        {"abcdefghij", 63, UI::EllipsisMode::Middle, none, "abc...hij"},
        {"abcdefghij", 56, UI::EllipsisMode::Middle, none, "abc...ij"},
        {"abcdefghij", 20, UI::EllipsisMode::End, none, ""},           // not even the ellipsis fits
        {"a", 6, UI::EllipsisMode::End, ellipsis, ""},
        {"", 5, UI::EllipsisMode::End, none, ""},
        {"", 0, UI::EllipsisMode::End, none, ""},
        {"abcdefghij", 35, UI::EllipsisMode::End, String(""), "abcde"}, // an empty ellipsis just cuts
        {"abcdefghij", 35, UI::EllipsisMode::End, ellipsis, "abcd\xE2\x80\xA6"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 28, UI::EllipsisMode::End, none, "\xC3\xA9..."},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93x", 28, UI::EllipsisMode::Middle, ellipsis,
         "\xE4\xB8\xAD\xE6\x96\x87\xE2\x80\xA6x"}, // the tail gives back its last-taken character
        {"abcdefghij", 70, static_cast<UI::EllipsisMode>(7), none, "abcdefg..."}, // other modes: the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(Font::ElideText(&font, String(c.text), c.max, 1.0f, c.mode, c.ellipsis).StdString(), c.expected)
            << c.text << " " << c.max;
    // The scale is the one widths are measured at.
    EXPECT_EQ(Font::ElideText(&font, String("abcdefghij"), 126, 2.0f, UI::EllipsisMode::End).StdString(), "abcdef...");
    // The defaults are scale 1, shortening at the end and three dots, so this repeats the third
    // row of the table. The call above it doubles both the limit and the scale and therefore keeps
    // the same nine characters.
    EXPECT_EQ(Font::ElideText(&font, String("abcdefghij"), 63).StdString(), "abcdef...");
}

TEST(Font, ElidedLabelsOfARealFaceAreNarrowerThanTheLimit)
{
    REQUIRE_FONTS(kSans, kCJK);
    Font font = MakeFont("Arial", 11.0f);
    for (const char* text : {"Output Level (dB)", "Wide Wall Widths", "Mix \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 AVA"})
        for (int max = 12; max < 90; max += 7)
            for (auto mode : {UI::EllipsisMode::End, UI::EllipsisMode::Middle}) {
                const String elided = Font::ElideText(&font, String(text), max, 1.0f, mode);
                // Unchanged texts are skipped because only shortened ones contain a cut that could
                // go wrong.
                if (elided.StdString() == text)
                    continue;
                EXPECT_LE(font.GetStringWidth(elided, 1.0f), static_cast<std::uint32_t>(max)) << elided.StdString();
                // A cut in the middle of a UTF-8 sequence would decode to the replacement
                // character U+FFFD, which none of the source texts contains.
                for (char32_t c : UI::FontFace::DecodeUtf8(elided.StdString()))
                    ASSERT_NE(c, 0xFFFDu) << "split character in " << text << " at " << max;
            }
}

} // namespace

namespace {

// Every kind of text through a draw context: grey and one-bit, bold, italic and underlined faces,
// a fallback face for CJK, a colour emoji, alignment in a box and translucency.
TEST(Font, TextSceneMatchesGoldenImage)
{
    REQUIRE_FONTS(kSans, kSansBold, kCJK, kEmoji);
    auto make = [](bool grey, bool bold = false, bool italic = false, bool underline = false) {
        FontDescription d{String("Arial"), 13.0f};
        d.textRendering = grey ? 1 : 0;
        d.bold = bold;
        d.italic = italic;
        d.underline = underline;
        return std::make_unique<Font>(nullptr, d);
    };
    const auto grey = make(true), mono = make(false), bold = make(true, true), italic = make(true, false, true),
               underlined = make(true, false, false, true);
    {
        // The inner block ends the context before the fonts it has drawn with are destroyed.
        UI::OffscreenMemoryDrawContext dc("text");
        dc.Resize({160, 120}, 1.0f);
        // An opaque fill comes first, so that translucent and antialiased edges blend with a known
        // colour and the image can be reproduced.
        dc.FillRect({0, 159, 0, 119}, UI::DrawContext::DrawMode::Fill, 0x202830, 255);
        dc.DrawText(*grey, {4, 2}, String("Gain -3.5 dB"), 0xF0F0F0, 255);
        dc.DrawText(*mono, {4, 18}, String("AVAWAY Threshold"), 0xF0D040, 255);
        dc.DrawText(*bold, {4, 34}, String("Bold \xE4\xB8\xAD\xE6\x96\x87"), 0x80C0FF, 255);
        dc.DrawText(*italic, {4, 50}, String("Italic \xF0\x9F\x91\x8D ok"), 0xFFFFFF, 180);
        dc.DrawText(*underlined, {4, 66}, String("Underlined"), 0xFF8060, 255);
        dc.DrawText(*grey, {0, 84, 0, 119}, {80, 0}, String("Centred"), 0xC0FFC0, 255, 1, 1);
        // With an empty box the alignment refers to the point itself, so this text ends just left
        // of x 156, while the line above is centred in its box.
        dc.DrawText(*grey, Rect{}, {156, 100}, String("Right"), 0xFFFFFF, 255, 2, 0);
        XqTest::CompareWithGolden("text.png", dc, 8);
    }
}

} // namespace
