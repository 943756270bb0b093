/*
 * Takes typefaces from text to ink: descriptions are read and written, families resolve to shared
 * faces with fallbacks, lines are normalised and may switch face, and text is measured and drawn.
 * The expected family names are those of installed fonts, such as Liberation Sans for Arial, so
 * the results depend on the fonts of the machine. The resource test redirects the process-wide
 * ResourceManager to a temporary folder and must undo that. For drawing, TextTarget finds the box
 * of pixels with any alpha, which is compared with the measured size.
 */
#include "glass/draw/DrawContext.h"
#include "glass/draw/FontState.h"
#include "glass/draw/TextNormalization.h"
#include "glass/draw/Typeface.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/FontDescription.h"
#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace Glass;

// Lets names, resources and generic types be mixed in one braced list, each converted to a
// FontFamily.
std::vector<FontFamily> Families(std::initializer_list<FontFamily> f)
{
    return f;
}

TEST(FontDescription, ReadsTheDescriptionLanguage)
{
    struct Case {
        const char* text;
        // Empty where the text must be refused.
        std::optional<Typeface> want;
    };
    const Typeface arialBoldItalic(FontName{"Arial"}, 12, FontWeight::Bold, FontStyle::Italic);
    // Style words come before the size, in either order, once each and in lower case; after the
    // size, "bold" is a family name. The number must touch a lower-case "pt", while spaces
    // elsewhere may be missing. Families are split by spaces, and reading stops at what does not
    // fit, keeping what it has: "Arial, Courier" gives Arial alone, but a text with no family read
    // is refused. Generic names match by their beginning, so "serifs" is serif. A quoted name is a
    // resource if it ends in lower-case .ttf or .otf.
    const Case cases[] = {
        {"12pt sans-serif", Typeface()},
        {"bold italic 12pt Arial", arialBoldItalic},
        {"italic bold 12pt Arial", arialBoldItalic},
        {"bold bold 12pt Arial", std::nullopt},
        {"Bold 12pt Arial", std::nullopt},
        {"12 pt Arial", std::nullopt},
        {"12PT Arial", std::nullopt},
        {"12pt", std::nullopt},
        {"", std::nullopt},
        {"1ept Arial", std::nullopt},
        {"bold12ptArial", Typeface(FontName{"Arial"}, 12, FontWeight::Bold)},
        {"  \tbold 12pt Arial", Typeface(FontName{"Arial"}, 12, FontWeight::Bold)},
        {"12pt bold Arial", Typeface(Families({FontName{"bold"}, FontName{"Arial"}}), 12)},
        {"12pt Arial, Courier", Typeface(FontName{"Arial"}, 12)},
        {"12pt Arial Courier", Typeface(Families({FontName{"Arial"}, FontName{"Courier"}}), 12)},
        {"12pt Times New Roman", Typeface(Families({FontName{"Times"}, FontName{"New"}, FontName{"Roman"}}), 12)},
        {"12pt serifs", Typeface(FontType::Serif, 12)},
        {"12pt monospaced", Typeface(FontType::Monospace, 12)},
        {"12pt Serif", Typeface(FontName{"Serif"}, 12)},
        {"12pt \"UI/fonts/Roboto-Bold.ttf\"", Typeface(FontResource{"UI/fonts/Roboto-Bold.ttf"}, 12)},
        {"12pt \"UI/fonts/Roboto-Bold.TTF\"", Typeface(FontName{"UI/fonts/Roboto-Bold.TTF"}, 12)},
        {"12pt \"a.otf\"", Typeface(FontResource{"a.otf"}, 12)},
        {"12pt Abc", Typeface(FontName{"Abc"}, 12)},
        {"12pt Arial \"unterminated", Typeface(FontName{"Arial"}, 12)},
        {"12pt \"unterminated", std::nullopt},
        {"12pt \"\"", std::nullopt},
        {"-3pt Arial", Typeface(FontName{"Arial"}, -3)},
        {".5pt Arial", Typeface(FontName{"Arial"}, 0.5f)},
        {"5.pt Arial", Typeface(FontName{"Arial"}, 5)},
        {"1e1pt Arial", Typeface(FontName{"Arial"}, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontPropertyType::deserialize(c.text), c.want) << c.text;
    // Kept out of the table because NaN is not equal to itself, so comparing whole typefaces would
    // fail even on the right result.
    const std::optional<Typeface> nan = FontPropertyType::deserialize("nanpt Arial");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(nan->size));
}

TEST(FontDescription, WritesWhatReadsBack)
{
    struct Case {
        Typeface typeface;
        const char* text;
    };
    // The text is checked in both directions. Writing puts italic before bold, although reading
    // takes either order, and gives 0.1f as 0.1, the short form that reads back to the same float.
    const Case cases[] = {
        {Typeface(), "12pt sans-serif"},
        {Typeface(Families({FontName{"Times New Roman"}, FontType::Serif}), 10.5f, FontWeight::Bold, FontStyle::Italic),
         "italic bold 10.5pt \"Times New Roman\" serif"},
        {Typeface(FontResource{"UI/fonts/Roboto-Bold.ttf"}, 0.1f), "0.1pt \"UI/fonts/Roboto-Bold.ttf\""},
        // A bare name that a keyword begins is quoted, so it does not read back as the keyword.
        {Typeface(Families({FontName{"serifs"}, FontName{"monospaced"}}), 12), "12pt \"serifs\" \"monospaced\""},
        {Typeface(Families({}), 12), "12pt "},
        {Typeface(static_cast<FontType>(7), 12), "12pt [Unknown FontType: 7]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.typeface.ToString(), c.text);
        // A type value above 2 is written as a bracketed note for people to read, so it is left
        // out of the reading check.
        if (!c.typeface.families.empty() && std::holds_alternative<FontType>(c.typeface.families[0]) &&
            static_cast<int>(std::get<FontType>(c.typeface.families[0])) > 2)
            continue;
        // With no families the text is just "12pt ", which the reader refuses, so this one case is
        // expected not to come back.
        EXPECT_EQ(FontPropertyType::deserialize(c.text), c.typeface.families.empty() ? std::nullopt
                                                                                     : std::optional(c.typeface))
            << c.text;
    }
}

TEST(FontDescription, CanvasFontsAndLineMetrics)
{
    // Here the extension is recognised in any letter case, unlike in the description language, and
    // a name without one stays a family name.
    const Typeface file = Vuzizi::ToTypeface(UI::FontDescription(XqCore::Private::String("UI/Fonts/A.TTF"), 11));
    EXPECT_EQ(file, Typeface(FontResource{"UI/Fonts/A.TTF"}, 11));
    // Through the description language the upper-case extension is a family name.
    EXPECT_EQ(FontPropertyType::deserialize(file.ToString()), Typeface(FontName{"UI/Fonts/A.TTF"}, 11));
    EXPECT_EQ(Vuzizi::ToTypeface(UI::FontDescription(XqCore::Private::String("Arial"), 9)),
              Typeface(FontName{"Arial"}, 9));

    Draw2D::FontMetrics m;
    m.ascent = -9.6f;
    m.descent = 2.4f;
    // 9.6 rounds to 10 and 2.4 to 2; the height of 13 is one more than 9.6 + 2.4 = 12.
    EXPECT_EQ(Vuzizi::FontState::DefaultLineMetrics(m), (Vuzizi::LineMetricsTriple{10, 2, 13}));

    // The empty second argument selects the default line metrics.
    const Vuzizi::FontState state(UI::FontDescription(XqCore::Private::String("Arial"), 20), {});
    EXPECT_TRUE(state.GetFont().GetFace());
    EXPECT_EQ(state.LineMetrics().ascent, static_cast<int>(std::lround(std::fabs(state.GetMetrics().ascent))));
    // A function given here replaces all three values, and its result is passed on unchanged.
    const Vuzizi::FontState custom(UI::FontDescription(XqCore::Private::String("Arial"), 20),
                                   [](const Draw2D::FontMetrics&) { return Vuzizi::LineMetricsTriple{1, 2, 3}; });
    EXPECT_EQ(custom.LineMetrics(), (Vuzizi::LineMetricsTriple{1, 2, 3}));
}

TEST(TypefaceResolution, FamiliesFallBackAndShareLiveFaces)
{
    using namespace Glass::Private;
    // Unknown then serif gives the serif stand-in; nothing resolves to Arial regular.
    const SharedTypeface serif = ResolveTypeface(Typeface(Families({FontName{"No Such Family"}, FontType::Serif}), 12));
    ASSERT_TRUE(serif);
    EXPECT_EQ(serif->FamilyName(), "Liberation Serif");
    // The last resort ignores what was asked for: a bold italic request ends at a regular, upright
    // face.
    const SharedTypeface none =
        ResolveTypeface(Typeface(Families({FontName{"No Such Family"}}), 12, FontWeight::Bold, FontStyle::Italic));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->FamilyName(), "Liberation Sans");
    EXPECT_FALSE(none->IsBold());
    EXPECT_FALSE(none->IsItalic());
    EXPECT_EQ(ResolveTypeface(Typeface(Families({}), 12))->FamilyName(), "Liberation Sans");
    EXPECT_FALSE(ResolveTypefaceWithoutFallback(Typeface(FontName{"No Such Family"}, 12)));
    // A generic type with an unknown value is passed over like an unknown name.
    EXPECT_EQ(ResolveTypeface(Typeface(static_cast<FontType>(9), 12))->FamilyName(), "Liberation Sans");
    EXPECT_EQ(ResolveTypeface(Typeface(FontType::Monospace, 12))->FamilyName(), "Liberation Mono");
    // A resource font that the resources do not hold moves on to the next family.
    EXPECT_EQ(ResolveTypeface(Typeface(Families({FontResource{"UI/fonts/none.ttf"}, FontType::Serif}), 12))->FamilyName(),
              "Liberation Serif");

    // Held faces are shared; a released one is made anew; letter case and weight make keys.
    SharedTypeface held = GetSystemTypeface("DejaVu Sans", FontWeight::Normal, FontStyle::Normal);
    EXPECT_EQ(GetSystemTypeface("DejaVu Sans", FontWeight::Normal, FontStyle::Normal), held);
    // Another key is another entry, even where the face behind it is the same file's.
    const SharedTypeface upper = GetSystemTypeface("DEJAVU SANS", FontWeight::Normal, FontStyle::Normal);
    // owner_before compares the control blocks, not the addresses, so two entries count as
    // different even when both point to one face.
    EXPECT_TRUE(upper.owner_before(held) || held.owner_before(upper));
    const SharedTypeface bold = GetSystemTypeface("DejaVu Sans", FontWeight::Bold, FontStyle::Normal);
    EXPECT_NE(bold, held);
    EXPECT_TRUE(bold->IsBold());
    // Once held is reset nothing else in the test owns this entry, so the weak pointer expires
    // only if the cache keeps no owning reference of its own.
    const std::weak_ptr<Draw2D::Face> gone = held;
    held.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(GetSystemTypeface("DejaVu Sans", FontWeight::Normal, FontStyle::Normal));

    // The draw context's font: generic names, weight and slant, then Arial regular.
    EXPECT_EQ(ResolveFontSpec({12, 1, 1, FontType::Serif})->FamilyName(), "Liberation Serif");
    EXPECT_TRUE(ResolveFontSpec({12, 1, 1, FontType::Serif})->IsItalic());
    EXPECT_EQ(ResolveFontSpec({12, 0, 0, std::string("No Such Family")})->FamilyName(), "Liberation Sans");
}

TEST(TypefaceResolution, ResourceFontsAreTheFilesOwnFaceAndMissingOnesMoveOn)
{
    XqTest::TempFolder folder;
    // The folder repeats the layout of the resource paths, since the override is looked up by the
    // same relative path.
    std::filesystem::create_directories(folder.Join("UI/fonts"));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               folder.Join("UI/fonts/Regular.ttf"));
    // This stream and the next are closed by the end of their statements, so the files are
    // complete before the resolver opens them.
    std::ofstream(folder.Join("UI/fonts/empty.ttf")).close();
    std::ofstream(folder.Join("UI/fonts/junk.ttf")) << "not a font";
    auto& resources = Util::ResourceManager::Instance();
    if (!resources.IsLoaded())
        resources.LoadModuleResources("XqResEmbed");
    resources.SetOverrideFolder(XqCore::Private::String(folder.Path()));
    // Three ways to fail come first: no bytes, bytes that are not a font, and no file. Each must
    // lead on to the next family, or the last one would not be reached.
    const Private::SharedTypeface face = Private::ResolveTypeface(
        Typeface(Families({FontResource{"UI/fonts/empty.ttf"}, FontResource{"UI/fonts/junk.ttf"},
                           FontResource{"UI/fonts/missing.ttf"}, FontResource{"UI/fonts/Regular.ttf"}}),
                 12, FontWeight::Bold));
    // Undone before the first assert, because a failing ASSERT leaves the function and later tests
    // would still look in a folder that is gone.
    resources.SetOverrideFolder(XqCore::Private::String());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->FamilyName(), "Liberation Sans");
    EXPECT_FALSE(face->IsBold()); // the file's own face, no synthetic bold
    // The face copied the bytes: it outlives the folder and stays the cached one while held.
    EXPECT_EQ(Private::GetResourceTypeface("UI/fonts/Regular.ttf"), face);
}

TEST(TypefaceResolution, LinesFallBackAndComeBackNormalized)
{
    // NFC against Python's unicodedata.
    const std::string decomposed = "Cafe\xCC\x81 \xE1\x84\x80\xE1\x85\xA1 A\xCC\x8A";
    // Uses the binary buffers of stdin and stdout, so the locale's encoding and newline handling
    // cannot alter the bytes.
    const XqTest::PythonResult r = XqTest::RunPython(
        "import sys, unicodedata\n"
        "s = sys.stdin.buffer.read().decode('utf-8')\n"
        "sys.stdout.buffer.write(unicodedata.normalize('NFC', s).encode('utf-8'))\n",
        {}, decomposed);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Private::NormalizeNFC(decomposed), r.out);
    EXPECT_EQ(Private::NormalizeNFC("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(Private::NormalizeNFC("plain"), "plain");
    EXPECT_EQ(Private::NormalizeNFC(""), "");
    // A byte that is not valid UTF-8 becomes the replacement character, and the rest of the text
    // is kept.
    EXPECT_EQ(Private::NormalizeNFC("a\xFF"), "a\xEF\xBF\xBD");

    const Typeface arial(FontName{"Arial"}, 14, FontWeight::Bold, FontStyle::Normal);
    // Passed to FallbackForText as input and output: the call may put another face into it.
    Draw2D::Font font(Private::ResolveTypeface(arial), 14);
    const Draw2D::Face* before = font.GetFace().get();
    // When the face already covers the text, the string comes back exactly as given, still
    // decomposed, and the face stays the same object.
    EXPECT_EQ(Private::FallbackForText("Cafe\xCC\x81", font, arial), "Cafe\xCC\x81");
    EXPECT_EQ(font.GetFace().get(), before);

    // A CJK line switches to the stand-in of the CJK fallback, regular weight, normalised.
    const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81";
    // One switch covers the whole line, so the Latin letter after the CJK characters is composed
    // too. The bold of the requested typeface is not carried over.
    EXPECT_EQ(Private::FallbackForText(cjk, font, arial), Private::NormalizeNFC(cjk));
    EXPECT_NE(font.GetFace()->FamilyName().find("CJK"), std::string::npos);
    EXPECT_FALSE(font.GetFace()->IsBold());
}

struct TextTarget {
    UI::BaseMemoryDrawContext canvas{XqCore::Private::String("text")};
    // At scale 1 a point is a pixel, so ink positions can be compared directly with the
    // coordinates given to DrawText.
    TextTarget(int w, int h) { canvas.Resize({w, h}, 1.0f); }
    // Columns and rows holding ink: left, top, right, bottom (exclusive).
    std::array<int, 4> InkBox() const
    {
        const auto& b = *canvas.GetBuffer();
        // Starts inside out, with the near edges at the far side and the far edges at 0, so the
        // first inked pixel sets all four. With no ink it stays that way: 100, 30, 0, 0 for a 100
        // by 30 target.
        std::array<int, 4> box{b.size.width, b.size.height, 0, 0};
        for (int y = 0; y < b.size.height; ++y)
            for (int x = 0; x < b.size.width; ++x)
                if (b.bits[y * b.stride + x] >> 24) {
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
                }
        return box;
    }
};

TEST(GlassDrawText, AlignmentBaselineAndInkMeasure)
{
    const Typeface face(FontName{"Arial"}, 16);
    TextTarget t(100, 30);
    Vuzizi::DrawContext dc(t.canvas);
    EXPECT_EQ(dc.MeasureText(face, ""), (DrawContext::Size{0, 0}));
    const DrawContext::Size dot = dc.MeasureText(face, ".");
    EXPECT_GT(dot.width, 0.5f);
    EXPECT_LT(dot.width, 3.0f); // the dot's ink, not its advance (4.4 at 16 points)
    const DrawContext::Size word = dc.MeasureText(face, "HOH");
    // Alignment 1 centres the text on x = 50, and y = 20 is the baseline, not the top.
    dc.DrawText(face, "HOH", {50, 20}, 1);
    const std::array<int, 4> box = t.InkBox();
    EXPECT_NEAR((box[0] + box[2]) / 2.0, 50.0, 1.0);
    EXPECT_NEAR(box[3], 20.0, 1.0); // capitals sit on the baseline
    // Pixels holding any ink reach at most one further pixel on each side of the exact box.
    EXPECT_NEAR(box[2] - box[0], word.width, 2.0);
    EXPECT_NEAR(box[3] - box[1], word.height, 2.0);

    // With 0 the text begins at x and with 2 it ends there. These draws go through the FontSpec
    // overload, so both ways of naming a font are covered.
    for (int alignment : {0, 2}) {
        TextTarget a(100, 30);
        Vuzizi::DrawContext adc(a.canvas);
        adc.DrawText(FontSpec{16, 0, 0, std::string("Arial")}, "HOH", {50, 20}, alignment);
        const std::array<int, 4> b = a.InkBox();
        if (alignment == 0)
            EXPECT_NEAR(b[0], 51.0, 1.5); // the H's left bearing
        else
            EXPECT_NEAR(b[2], 49.0, 1.5);
    }
}

} // namespace
