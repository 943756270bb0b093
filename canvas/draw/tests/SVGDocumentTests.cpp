/*
 * Loads small SVG files from a temporary folder into SVGDocument, draws them into a
 * MemoryDrawContext and reads single pixels back. Documents are drawn 30 pixels below their own
 * coordinates on a white ground, and fills reach one pixel beyond their outline, so the expected
 * positions include both shifts. Input that fails to parse is expected to leave an empty document
 * instead of throwing. The last test compares whole icons with another renderer, run through a
 * Python script.
 */
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/SVGDocument.h"

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <string>

namespace {

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before its path is handed to a reader. Binary mode keeps the bytes unchanged, which the PGM
// image further down needs.
std::string Write(const XqTest::TempFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Join(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Gives the root no size of its own; the extent comes from the shapes in the body.
std::string Svg(const std::string& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>";
}

// Reads one 0xAARRGGBB value. The stride counts pixels, not bytes, and the coordinates are not
// checked.
std::uint32_t Pixel(const UI::BaseMemoryDrawContext& dc, int x, int y)
{
    const auto s = dc.GetBuffer();
    return s->bits[y * s->stride + x];
}

TEST(SVGDocument, PlacementAndOutwardContour)
{
    XqTest::TempFolder folder;
    // Extent (0, 100) x (0, 50): drawn with its top-left at (0, 30); fills grow one pixel outwards.
    UI::SVGDocument doc(XqCore::Private::String(Write(folder, "a.svg", Svg(
        "<rect x='0' y='0' width='100' height='50' fill='none' stroke='none'/>"
        "<rect x='20' y='10' width='10' height='10' fill='#ff0000'/>"))));
    // The invisible rectangle fixes the extent at 100x50; without it the bounds would come from
    // the red square alone.
    ASSERT_TRUE(doc.HasValidBounds());
    UI::MemoryDrawContext dc("svg");
    dc.Resize({110, 90}, 1.0f);
    // Starts from black, so the white expected below shows that Render paints the background
    // itself.
    dc.FillRect({0, 109, 0, 89}, UI::DrawContext::DrawMode::Fill, 0x000000, 255);
    doc.Render(&dc);
    for (int y = 30; y < 70; ++y)
        for (int x = 10; x < 40; ++x) {
            // The square's rows 10 to 20 move down to 40 to 50. One pixel of growth on each side
            // gives pixels 19 to 30 across and 39 to 50 down, 12 each way.
            const bool inside = x >= 19 && x <= 30 && y >= 39 && y <= 50;
            ASSERT_EQ(Pixel(dc, x, y), inside ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;
        }
    // Lies outside the drawn extent, which ends at column 100 and row 80, and is white too.
    EXPECT_EQ(Pixel(dc, 105, 85), 0xFFFFFFFFu);

    // Scale 2 about the centre (50, 25) maps (0, 0) to (-50, 5); a quarter turn swaps the axes.
    doc.SetScale(2.0);
    double x = 0, y = 0;
    doc.GetViewTransform().transform(&x, &y);
    // (0 - 50) * 2 + 50 = -50, and (0 - 25) * 2 + 25 = -25, which the 30-pixel shift turns into 5.
    EXPECT_DOUBLE_EQ(x, -50.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
    doc.SetRotation(90);
    // The point lies 10 to the right of the centre. Doubled that is 20, and the quarter turn
    // points it downwards: (50, 45), then 30 lower (50, 75).
    x = 60, y = 25;
    doc.GetViewTransform().transform(&x, &y);
    EXPECT_NEAR(x, 50.0, 1e-9);
    EXPECT_NEAR(y, 25.0 + 20.0 + 30.0, 1e-9);
}

TEST(SVGDocument, FillThenStrokeAndGroupAttributes)
{
    XqTest::TempFolder folder;
    UI::SVGDocument doc(XqCore::Private::String(Write(folder, "b.svg", Svg(
        "<g style='fill:#00ff00' transform='translate(10,0)'>"
        "<path d='M0 0 H20 V20 H0 Z' stroke='#0000ff' stroke-width='4'/></g>"))));
    UI::MemoryDrawContext dc("svg");
    dc.Resize({60, 70}, 1.0f);
    doc.Render(&dc);
    // Bounds 10..30 x 0..20 keep their place, 30 lower. The stroke lies over the fill's edge.
    EXPECT_EQ(Pixel(dc, 20, 40), 0xFF00FF00u);
    // The stroke is 4 wide and centred on the edge at x = 10, so it covers 8 to 12 and hides the
    // fill's extra pixel at 9. Column 5 lies beyond both.
    EXPECT_EQ(Pixel(dc, 10, 40), 0xFF0000FFu);
    EXPECT_EQ(Pixel(dc, 5, 40), 0xFFFFFFFFu);
}

TEST(SVGDocument, OutsideInputIsContained)
{
    XqTest::TempFolder folder;
    const std::string secret = Write(folder, "secret.txt", "TOPSECRET");
    struct Case {
        const char* name;
        std::string text;
    };
    // A single failure leaves the whole document empty, even when it comes late, as with the
    // number after the closepath. In the nested transforms the outer 1e6 is acceptable, as the
    // huge document below shows; multiplied by 10 it is not.
    const Case malformed[] = {
        {"not xml", "<svg><path d='M0 0 L10 10'"},
        {"bad path data", Svg("<path d='M0 0 L10 X'/>")},
        {"bad colour", Svg("<path d='M0 0 L10 10 L0 10 Z' fill='notacolour'/>")},
        {"number after closepath", Svg("<path d='M0 0 L10 0 L10 10 Z 5'/>")},
        {"coordinate of 1e40", Svg("<rect x='0' y='0' width='1e40' height='10'/>")},
        {"coordinate of -1e40", Svg("<path d='M-1e40 0 L10 10 L0 10 Z'/>")},
        {"transform beyond range", Svg("<g transform='scale(1e6)'><g transform='scale(10)'>"
                                       "<path d='M0 0 L10 10 L0 10 Z'/></g></g>")},
        // Not substituted, the reference is no path data.
        {"internal entity in an attribute",
         "<!DOCTYPE svg [<!ENTITY d 'M0 0 L10 10 L0 10 Z'>]><svg><path d='&d;'/></svg>"},
        {"empty", ""},
    };
    for (const auto& c : malformed) {
        SCOPED_TRACE(c.name);
        UI::SVGDocument doc(XqCore::Private::String(Write(folder, "m.svg", c.text)));
        EXPECT_TRUE(doc.IsEmpty());
        EXPECT_FALSE(doc.HasValidBounds());
    }
    // The largest numbers the reader takes, drawn a million times larger: the drawn coordinates
    // are clamped before the rasterizer converts them to integers, and the fill covers everything
    // up to the clip box's far edges.
    UI::SVGDocument huge(XqCore::Private::String(Write(folder, "h.svg", Svg(
        "<g transform='scale(1000000)'><rect x='-500000' y='-500000' width='1000000' height='1000000' "
        "fill='#ff0000'/></g>"))));
    // Half the side, 500000, times 1000000 is 5e11, far past the largest 32-bit integer of about
    // 2.1e9.
    ASSERT_FALSE(huge.IsEmpty());
    UI::MemoryDrawContext dc("svg");
    dc.Resize({16, 16}, 1.0f);
    huge.Render(&dc);
    // Stops at 14, leaving row and column 15 out of the check.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(Pixel(dc, x, y), 0xFFFF0000u) << x << "," << y;

    // An absent file ends like unreadable content: no valid bounds and no exception from the
    // constructor.
    UI::SVGDocument missing(XqCore::Private::String(folder.Join("absent.svg")));
    EXPECT_FALSE(missing.HasValidBounds());

    // An external entity naming a local file is never expanded.
    const std::string xxe = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file://" + secret +
                            "'>]><svg><title>t&x;</title><path d='M0 0 L10 0 L10 10 Z'/></svg>";
    UI::SVGDocument doc(XqCore::Private::String(Write(folder, "x.svg", xxe)));
    EXPECT_EQ(doc.GetTitle().find("TOPSECRET"), std::string::npos) << doc.GetTitle();
    // The unexpanded reference does not fail the read; the path after the title is still loaded.
    EXPECT_FALSE(doc.IsEmpty());

    // A long title arriving in pieces stops at 255 characters.
    const std::string piece(100, 'a');
    UI::SVGDocument titled(XqCore::Private::String(
        Write(folder, "t.svg", Svg("<title>" + piece + "<!---->" + piece + "<!---->" + piece + "</title>"))));
    // The empty comments split the text into three runs, so the limit has to hold over their sum:
    // 100 + 100 + 55.
    EXPECT_EQ(titled.GetTitle(), std::string(255, 'a'));
}

} // namespace

namespace {

// Small black icons drawn by the canvas and by librsvg: the covered pixels must agree. The canvas
// grows every fill by one pixel outwards, so the peer's copy strokes each fill 2 pixels wide
// ({grow}; {grow2} inside a group scaled by 2).
TEST(SVGDocument, CoverageMatchesAnotherRenderer)
{
    const std::string icons[] = {
        "<rect x='8' y='8' width='20' height='48' {grow}/>"
        "<path d='M36 8 C60 8 60 32 36 32 Z' {grow}/><path d='M36 40 Q56 40 56 50 T36 58 Z' {grow}/>",
        "<polyline points='6,58 20,20 34,50 48,12 60,40' fill='none' stroke='black' stroke-width='4' "
        "stroke-linejoin='round' stroke-linecap='round'/>"
        "<line x1='4' y1='6' x2='56' y2='6' stroke='black' stroke-width='3' stroke-linecap='square'/>",
        "<g transform='rotate(30 32 32)'><polygon points='32,4 40,24 60,24 44,36 50,58 32,44 14,58 20,36 4,24 "
        "24,24' {grow}/></g>",
        "<g transform='scale(2)'><rect x='2' y='2' width='12' height='10' {grow2}/>"
        "<path d='M18 2 h10 v10 h-10 z' fill='none' stroke='black' stroke-width='1.5'/></g>"
        "<g style='fill:none;stroke:black;stroke-width:3' transform='translate(0 2)'>"
        "<path d='M6 40 S 20 30 30 44 S 50 60 58 40'/></g>",
    };
    // Fills in the placeholders and wraps the icon in a 64x64 root. The closing brace keeps {grow}
    // from matching inside {grow2}, and the replacing loop ends because no replacement contains a
    // placeholder.
    const auto expand = [](std::string text, const std::string& grow, const std::string& grow2) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{grow2}", grow2}, {"{grow}", grow}})
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        return "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>" + text + "</svg>";
    };
    XqTest::TempFolder folder;
    for (std::size_t i = 0; i < std::size(icons); ++i) {
        SCOPED_TRACE(i);
        // Both placeholders become empty here, since the canvas adds the growth itself.
        UI::SVGDocument doc(XqCore::Private::String(Write(folder, "ours.svg", expand(icons[i], "", ""))));
        ASSERT_FALSE(doc.IsEmpty());
        UI::MemoryDrawContext dc("svg");
        dc.Resize({64, 94}, 1.0f);
        doc.Render(&dc);
        // The document is drawn 30 pixels down.
        std::string pgm = "P5 64 64 255\n";
        // Starts at row 30 to undo the shift. With black ink on white, the green channel measures
        // coverage once inverted: black gives 255, white gives 0.
        for (int y = 30; y < 94; ++y)
            for (int x = 0; x < 64; ++x)
                pgm += static_cast<char>(255 - ((Pixel(dc, x, y) >> 8) & 0xFF));
        const std::string peer = Write(
            folder, "peer.svg", expand(icons[i], "stroke='black' stroke-width='2'", "stroke='black' stroke-width='1'"));
        const XqTest::PythonResult r = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/svg_render_oracle.py",
                                                             {peer, Write(folder, "ours.pgm", pgm), "64", "64"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Starting from 0 makes output that cannot be read fail the two checks below.
        double iou = 0, area = 0;
        std::istringstream(r.out) >> iou >> area;
        // Rules out an agreement between two nearly blank images.
        EXPECT_GT(area, 300);
        EXPECT_GE(iou, 0.99);
    }
}

} // namespace
