/*
 * Checks how a canvas font built on a Glass typeface turns fractional metrics and advances into
 * whole pixels, places text, draws widgets and resolves the default font sets to faces. Expected
 * values come from small tables, from a script that shapes the same strings, and from golden
 * images. Sans supplies the regular typeface for the tests before the last. That last test works
 * on process-wide state: it installs the font factory, loads the module resources if they are not
 * loaded, and clears the factory on its final line.
 */
#include "glass/draw/Font.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

// Names the family outright, so that the measured face is the one whose file the width script
// opens.
Glass::Typeface Sans(float size)
{
    return Glass::Typeface(Glass::FontName{"Liberation Sans"}, size);
}

TEST(CanvasFont, MetricsRoundHalfAwayFromZero)
{
    // Ascents come in negative and go out positive: -11.5 gives 12. The height is not the sum of
    // the rounded parts. In the last row both parts round to 0, yet the height is 2; the rows fit
    // the unrounded sum, rounded, plus one: 11.6 + 3.2 = 14.8, then 15, then 16.
    const struct {
        float ascent, descent;
        int height, descentOut, ascentOut;
    } cases[] = {
        {-11.6f, 3.2f, 16, 3, 12},
        {-11.5f, 3.5f, 16, 4, 12},
        {-0.4f, 0.2f, 2, 0, 0},
    };
    for (const auto& c : cases) {
        Draw2D::FontMetrics m;
        m.ascent = c.ascent;
        m.descent = c.descent;
        const UI::Font::Metrics got = Vuzizi::Font::MetricsFrom(m);
        EXPECT_EQ(got.height, c.height) << c.ascent;
        EXPECT_EQ(got.descent, c.descentOut) << c.ascent;
        EXPECT_EQ(got.ascent, c.ascentOut) << c.ascent;
    }
    // A font can be made and measured with a null canvas. Its ascent must follow the same rounding
    // as the table.
    Vuzizi::Font font(nullptr, Sans(13));
    EXPECT_EQ(font.GetAscent(), static_cast<int>(std::lround(std::fabs(font.GetResolvedFont().Metrics().ascent))));
}

TEST(CanvasFont, WidthsAreTheCeilingOfHarfBuzzAdvances)
{
    // The second text begins with a dash, which is why the script passes "--" before it; the last
    // holds two-byte UTF-8 characters.
    const std::vector<std::string> texts{"Gain", "-12.5 dB", "Wavy AVA", "\xC3\xA9t\xC3\xA9"};
    // The script adds up the advances in font units and scales them by 13 over the units per em,
    // so its 13 must stay equal to the size given to Sans. Taking off 1e-6 before the ceiling
    // keeps floating-point noise from adding a pixel: 26.0000000001 stays 26 instead of becoming
    // 27.
    const XqTest::PythonResult r = XqTest::RunPython(
        "import sys, json, subprocess, math\nfrom fontTools.ttLib import TTFont\n"
        "path = sys.argv[1]\nupem = TTFont(path)['head'].unitsPerEm\n"
        "for t in sys.argv[2:]:\n"
        "    run = json.loads(subprocess.check_output(['hb-shape', '--output-format=json', '--no-glyph-names', path, '--', t]))\n"
        "    print(math.ceil(sum(g['ax'] for g in run) * 13 / upem - 1e-6))\n",
        [&] {
            // The font file comes first because the script reads it from argv[1]. The texts follow
            // in their own order, so the printed lines pair up with them by position.
            std::vector<std::string> args{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"};
            args.insert(args.end(), texts.begin(), texts.end());
            return args;
        }());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Vuzizi::Font font(nullptr, Sans(13));
    // Had another face answered, the widths below would be compared with those of a different
    // font.
    ASSERT_EQ(font.GetResolvedFont().GetFace()->FamilyName(), "Liberation Sans");
    std::istringstream in(r.out);
    for (const std::string& text : texts) {
        // Stays -1 if the script printed fewer lines than there are texts, so a missing line fails
        // the comparison.
        int expected = -1;
        in >> expected;
        EXPECT_EQ(font.MeasureStringWidth(String(text), 1.0f), expected) << text;
    }
    EXPECT_EQ(font.MeasureStringWidth(String(), 1.0f), 0);
}

TEST(CanvasFont, CentringUsesTheBoxOnlyWhenItIsNotEmpty)
{
    Vuzizi::Font font(nullptr, Sans(13));
    auto surface = std::make_shared<UI::Native::DIBSection>(UI::Size{200, 40}, 1.0f);
    const int w = font.MeasureStringWidth(String("Mix"), 1.0f);
    // Rectangles are left, right, top, bottom with both ends included: 0 to 199 covers the 200
    // pixels of the surface, and a right edge of -1 makes the width 0, which is what counts as
    // empty.
    const UI::Rect clip{0, 199, 0, 39};
    const UI::Rect empty{0, -1, 0, -1};
    const UI::Rect alone = font.DrawText({50, 10}, String("Mix"), 0xFFFFFF, 255, clip, surface, 1, 2, empty);
    EXPECT_EQ(alone.left, static_cast<int>(std::floor(50 - w * 0.5)));
    EXPECT_EQ(alone.right, alone.left + w - 1);
    // The box runs from 10 to 109, so it is 100 wide and its middle is 10 + 50. The point is added
    // as an offset, not ignored: the text is centred on 50 + 60 = 110.
    const UI::Rect boxed = font.DrawText({50, 10}, String("Mix"), 0xFFFFFF, 255, clip, surface, 1, 2, {10, 109, 0, 9});
    EXPECT_EQ(boxed.left, static_cast<int>(std::floor(50 + 10 + 50 - w * 0.5)));
    const UI::Rect top = font.DrawText({4, 3}, String("Mix"), 0xFFFFFF, 255, clip, surface, 0, 0, empty);
    EXPECT_EQ(top.left, 4);
    EXPECT_EQ(top.top, 3);
    // The bottom row is included, hence the -1: a height of 16 from row 3 ends at row 18.
    EXPECT_EQ(top.bottom, 3 + font.GetHeight() - 1);
}

TEST(CanvasFont, CanvasTextWidgetsMatchTheirGoldenImages)
{
    for (const float scale : {1.0f, 2.0f}) {
        WidgetTest::WidgetScene s;
        // The slot numbers 0 and 1 are the font ids that the two Text widgets below pass, so they
        // have to change together.
        s.canvas.SetFont(0, std::make_shared<Vuzizi::Font>(&s.canvas, Sans(13)));
        s.canvas.SetFont(1, std::make_shared<Vuzizi::Font>(
                                &s.canvas, Glass::Typeface(Glass::FontName{"Liberation Sans"}, 11, Glass::FontWeight::Bold)));
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 119, 0, 47}, 0xff283038u);
        new UI::Text(&s.frame, root, String("plain"), String("Gain -3 dB"), 0u, 0, UI::Point{4, 2});
        new UI::Text(&s.frame, root, String("bold"), String("Mix 50%"), 1u, 0, UI::Point{4, 24}, 0xffffd080u);
        // The size matches the root window, whose edges 0 to 119 and 0 to 47 are inclusive.
        auto dc = WidgetTest::DrawInto(root, {120, 48}, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "canvas-font@1x.png" : "canvas-font@2x.png", *dc, 24);
        // Deleted while the scene still exists, because the window was given a pointer to the
        // scene's frame.
        delete root;
    }
}

} // namespace

namespace {

// The standard fonts as the canvases of the product make them: Glass canvas fonts whose faces are
// the archive's own files for the archive set and installed stand-ins for the system set.
TEST(CanvasStandardFonts, ArchiveAndSystemSetsResolveTheirFaces)
{
    // Comes before SetupDefaultFonts, because the casts below need the canvas to hold Vuzizi::Font
    // objects.
    Vuzizi::Font::InstallAsCanvasFonts();
    auto& resources = Util::ResourceManager::Instance();
    if (!resources.IsLoaded())
        resources.LoadModuleResources("XqResEmbed");
    ASSERT_TRUE(resources.IsLoaded());
    UI::Canvas canvas;

    // One row gives the face expected for an id under both sets. The system set can lose a trait:
    // the narrow font becomes plain Liberation Sans, and the italic Unicode font an upright CJK
    // face.
    const struct {
        int id;
        const char* archiveFamily;
        bool archiveBold, archiveItalic;
        const char* systemFamily;
        bool systemBold, systemItalic;
    } cases[] = {
        {UI::DEFAULTFONT_NORMAL, "Roboto", false, false, "Liberation Sans", false, false},
        {UI::DEFAULTFONT_NORMAL_ITALIC, "Roboto", false, true, "Liberation Sans", false, true},
        {UI::DEFAULTFONT_NORMAL_BOLD, "Roboto", true, false, "Liberation Sans", true, false},
        {UI::DEFAULTFONT_LARGER_BOLD, "Roboto", true, false, "Liberation Sans", true, false},
        {UI::DEFAULTFONT_NARROW, "Roboto Condensed", false, false, "Liberation Sans", false, false},
        {UI::DEFAULTFONT_UNICODE, "Roboto", false, false, "Noto Sans CJK SC", false, false},
        {UI::DEFAULTFONT_UNICODE_ITALIC, "Roboto", false, true, "Noto Sans CJK SC", false, false},
        {UI::DEFAULTFONT_MONOSPACE, "DejaVu Sans Mono", false, false, "Liberation Mono", false, false},
    };
    canvas.SetupDefaultFonts(UI::FontSet::Archive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* font = dynamic_cast<Vuzizi::Font*>(canvas.GetFont(XqCore::Private::checked_value<int>(c.id)));
        ASSERT_NE(font, nullptr);
        const UI::FontDescription& d = font->GetDescription();
        const std::shared_ptr<Draw2D::Face>& face = font->GetResolvedFont().GetFace();
        // The face read from the archive's bytes, shared with every other user of the file.
        EXPECT_EQ(face, Glass::Private::GetResourceTypeface(d.faceName.StdString())) << d.faceName.StdString();
        EXPECT_EQ(face->FamilyName(), c.archiveFamily);
        EXPECT_EQ(face->IsBold(), c.archiveBold);
        EXPECT_EQ(face->IsItalic(), c.archiveItalic);
        EXPECT_EQ(font->GetResolvedFont().Size(), d.size);
        EXPECT_EQ(font->GetAscent(), static_cast<int>(std::lround(std::fabs(font->GetResolvedFont().Metrics().ascent))));
    }

    // The same canvas is set up a second time, so the fonts are fetched again by id instead of
    // being kept from the first loop.
    canvas.SetupDefaultFonts(UI::FontSet::System);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* font = dynamic_cast<Vuzizi::Font*>(canvas.GetFont(XqCore::Private::checked_value<int>(c.id)));
        ASSERT_NE(font, nullptr);
        const std::shared_ptr<Draw2D::Face>& face = font->GetResolvedFont().GetFace();
        EXPECT_EQ(face->FamilyName(), c.systemFamily);
        EXPECT_EQ(face->IsBold(), c.systemBold);
        EXPECT_EQ(face->IsItalic(), c.systemItalic);
    }
    // The factory is static and outlives this canvas; left in place, it would also serve the
    // canvases of later tests.
    UI::Canvas::SetDefaultFontFactory(nullptr);
}

} // namespace
