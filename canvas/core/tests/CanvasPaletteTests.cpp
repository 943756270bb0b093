/*
 * Tests what a canvas keeps for its windows: palette tables, the list of modal windows, a text
 * translator, and the numbered and fallback fonts. Most tests build a bare canvas, fill one of
 * these stores and check both the stored entries and the answer for a missing one. Factories
 * passed in as lambdas record what the canvas asks them to make, which shows when something is
 * created and when it is reused. One font test runs without a factory and needs the named font
 * families installed on the machine.
 */
#include "canvas/core/Font.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/FontFace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::Window;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// Converts the names to standard strings so that gtest can compare them with a literal list and
// print a readable difference.
std::vector<std::string> Plain(const std::vector<String>& names)
{
    std::vector<std::string> out;
    for (const String& n : names)
        out.push_back(n.StdString());
    return out;
}

TEST(CanvasPalette, TablesAreSeparateSortedAndErasedByInvalidValues)
{
    UI::Canvas canvas;
    canvas.SetPaletteColor("Text", 0xFF101010u);
    canvas.SetPaletteColor("Accent", 0x80336699u);
    // A second value under the same name replaces the first, so 0xFF336699 is what has to come
    // back.
    canvas.SetPaletteColor("Accent", 0xFF336699u);
    canvas.SetPaletteBool("Flat", true);
    canvas.SetPaletteAlpha("Dim", checked_value<std::uint8_t>(0x40));
    canvas.SetPaletteInt("Radius", checked_value<int>(-3));
    canvas.SetPaletteInt("Border", checked_value<int>(1));

    EXPECT_EQ(canvas.GetPaletteColor("Accent"), checked_value<std::uint32_t>(0xFF336699u));
    // The name exists, but only in the table of bools. A lookup in another table must not find it.
    EXPECT_FALSE(canvas.GetPaletteColor("Flat").valid);
    EXPECT_FALSE(canvas.HasPaletteBool("Accent"));
    EXPECT_EQ(canvas.GetPaletteBool("Flat"), checked_value<bool>(true));
    EXPECT_EQ(canvas.GetPaletteAlpha("Dim"), checked_value<std::uint8_t>(0x40));
    EXPECT_EQ(canvas.GetPaletteInt("Radius"), checked_value<int>(-3));

    // The vector starts with an entry to show that names are appended and not put in its place.
    // The added ones come sorted, Accent before Text, although Text was set first.
    std::vector<String> names{String("kept")};
    canvas.GetPaletteColorNames(names);
    EXPECT_EQ(Plain(names), (std::vector<std::string>{"kept", "Accent", "Text"}));
    names.clear();
    canvas.GetPaletteIntNames(names);
    EXPECT_EQ(Plain(names), (std::vector<std::string>{"Border", "Radius"}));

    // A default-constructed checked_value is invalid, and storing one erases the entry. Border
    // stays, so the erasure touches one name and not the table.
    canvas.SetPaletteInt("Radius", checked_value<int>());
    canvas.SetPaletteAlpha("Dim", checked_value<std::uint8_t>());
    EXPECT_FALSE(canvas.HasPaletteInt("Radius"));
    EXPECT_TRUE(canvas.HasPaletteInt("Border"));
    EXPECT_FALSE(canvas.HasPaletteAlpha("Dim"));
    EXPECT_FALSE(canvas.GetPaletteAlpha("Dim").valid);

    canvas.SetPaletteIndex(4);
    EXPECT_EQ(canvas.GetPaletteIndex(), 4);
    // A new palette replaces every table at once.
    canvas.SetPalette(std::make_unique<UI::Palette>());
    EXPECT_FALSE(canvas.HasPaletteColor("Accent"));
    // The index belongs to the palette and goes with it: the 4 set above is gone and the new
    // palette starts at 0.
    EXPECT_EQ(canvas.GetPaletteIndex(), 0);
}

TEST(CanvasPalette, WithoutPaletteEverythingIsEmpty)
{
    UI::Canvas canvas;
    // With no palette the setters below have nowhere to store and must do nothing. The getters
    // then answer invalid, 0 or an empty list, so callers need no null check of their own.
    canvas.SetPalette(nullptr);
    canvas.SetPaletteColor("Accent", 1u);
    canvas.SetPaletteInt("Radius", checked_value<int>(2));
    canvas.SetPaletteIndex(3);
    EXPECT_FALSE(canvas.HasPaletteColor("Accent"));
    EXPECT_FALSE(canvas.GetPaletteInt("Radius").valid);
    EXPECT_EQ(canvas.GetPaletteIndex(), 0);
    std::vector<String> names;
    canvas.GetPaletteBoolNames(names);
    EXPECT_TRUE(names.empty());
}

TEST(CanvasModalWindows, RegistrationAndEnclosingDialog)
{
    // The tracker is made on the first registration and hears of each change once.
    struct Tracker : UI::ModalWindowTracker {
        explicit Tracker(std::vector<std::string>& log) : changes(log) {}
        void SetModal(Window* w, bool modal) override { changes.push_back(w->GetName().StdString() + (modal ? "+" : "-")); }
        // A reference to the test's own log. The log is declared before the scene and so is still
        // alive while the scene and its canvas are torn down.
        std::vector<std::string>& changes;
    };
    std::vector<std::string> changes;
    int trackersMade = 0;
    // The factory is static, so it applies to canvases in general and has to be set before the
    // first registration asks for a tracker.
    UI::Canvas::SetModalWindowTrackerFactory([&] {
        ++trackersMade;
        return std::make_unique<Tracker>(changes);
    });
    Scene s;
    // The tree is dialog > inner > button, with prompt and outside standing beside it. A search
    // from button therefore has to climb two levels to reach dialog.
    auto* dialog = new TestWindow(&s.frame, nullptr, "dialog");
    auto* inner = new TestWindow(&s.frame, dialog, "inner");
    auto* button = new TestWindow(&s.frame, inner, "button");
    auto* prompt = new TestWindow(&s.frame, nullptr, "prompt");
    auto* outside = new TestWindow(&s.frame, nullptr, "outside");

    s.canvas.RegisterModalWindow(dialog, true);
    s.canvas.RegisterModalWindow(prompt, true);
    // Registering the same window again must neither add a second entry nor tell the tracker.
    s.canvas.RegisterModalWindow(dialog, true);
    Window* found = nullptr;
    EXPECT_TRUE(s.canvas.FindEnclosingModalWindow(button, found));
    EXPECT_EQ(found, dialog);
    // The search starts with the window itself, so a modal window is its own enclosing one.
    EXPECT_TRUE(s.canvas.FindEnclosingModalWindow(prompt, found));
    EXPECT_EQ(found, prompt);
    // Reset so that the failed search can be seen to leave the output argument alone.
    found = nullptr;
    EXPECT_FALSE(s.canvas.FindEnclosingModalWindow(outside, found));
    EXPECT_EQ(found, nullptr);

    // One removal undoes a double registration; removing an unknown window changes nothing.
    s.canvas.RegisterModalWindow(dialog, false);
    s.canvas.RegisterModalWindow(outside, false);
    EXPECT_FALSE(s.canvas.FindEnclosingModalWindow(button, found));
    EXPECT_TRUE(s.canvas.FindEnclosingModalWindow(prompt, found));
    // Five registration calls give three changes: the repeated dialog and the unknown outside are
    // not passed on.
    EXPECT_EQ(changes, (std::vector<std::string>{"dialog+", "prompt+", "dialog-"}));
    EXPECT_EQ(trackersMade, 1);
    // The factory captures this test's local variables by reference. Left in place, it would be
    // called by a later test after they are gone.
    UI::Canvas::SetModalWindowTrackerFactory(nullptr);
}

TEST(CanvasText, TranslationFunction)
{
    UI::Canvas canvas;
    EXPECT_FALSE(canvas.HasTextTranslator());
    // Without a translator the text comes back unchanged.
    EXPECT_EQ(canvas.TranslateText("Gain").StdString(), "Gain");
    canvas.SetTextTranslator([](const String& t) { return String("<" + t.StdString() + ">"); });
    EXPECT_TRUE(canvas.HasTextTranslator());
    EXPECT_EQ(canvas.TranslateText("Gain").StdString(), "<Gain>");
}

} // namespace

namespace {

TEST(CanvasFonts, TableAnswersFontZeroForUnknownIds)
{
    UI::Canvas canvas;
    // An empty table has no font 0 to fall back on, so even that id answers null.
    EXPECT_EQ(canvas.GetFont(checked_value<int>(0)), nullptr);
    std::vector<std::shared_ptr<UI::Font>> fonts;
    for (int id = 0; id < 3; ++id) {
        fonts.push_back(std::make_shared<UI::Font>(nullptr, UI::FontDescription(String("Face"), 11.0f + id)));
        canvas.SetFont(id, fonts.back());
    }
    EXPECT_EQ(canvas.GetFont(checked_value<int>(2)), fonts[2].get());
    // Invalid, too high and negative ids are treated alike and answer font 0, so text can still be
    // drawn with a wrong id.
    EXPECT_EQ(canvas.GetFont(checked_value<int>()), fonts[0].get());
    EXPECT_EQ(canvas.GetFont(checked_value<int>(7)), fonts[0].get());
    EXPECT_EQ(canvas.GetFont(checked_value<int>(-1)), fonts[0].get());

    // Without font 0 an unknown id leaves an empty entry and answers null.
    UI::Canvas other;
    other.SetFont(5, fonts[1]);
    EXPECT_EQ(other.GetFont(checked_value<int>(7)), nullptr);
    EXPECT_EQ(other.GetFont(checked_value<int>(5)), fonts[1].get());
}

TEST(CanvasFonts, FallbacksAreMadeOnceEachWithTheirFamilies)
{
    UI::Canvas canvas;
    std::vector<UI::FontDescription> made;
    // Each call to the factory leaves one entry in made, so its size counts the fonts created and
    // its entries show what was asked for.
    canvas.SetFontFactory([&](const UI::FontDescription& d) {
        made.push_back(d);
        return std::make_shared<UI::Font>(nullptr, d);
    });
    UI::Font* jhenghei = canvas.GetFallbackFont(checked_value<int>(2));
    ASSERT_NE(jhenghei, nullptr);
    // The second request returns the same pointer and made stays at one entry, so the font is
    // created on first use and then kept.
    EXPECT_EQ(canvas.GetFallbackFont(checked_value<int>(2)), jhenghei);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].faceName.StdString(), "Microsoft JhengHei");
    EXPECT_EQ(made[0].secondName.StdString(), "Arial");
    EXPECT_TRUE(made[0].fontFile.empty());
    EXPECT_EQ(made[0].size, 12.0f);

    // An invalid id makes and answers font 0; an id beyond the three makes nothing.
    EXPECT_EQ(canvas.GetFallbackFont(checked_value<int>())->GetDescription().faceName.StdString(), "Arial Unicode MS");
    EXPECT_EQ(canvas.GetFallbackFont(checked_value<int>(9))->GetDescription().faceName.StdString(), "Arial Unicode MS");
    EXPECT_EQ(canvas.GetFallbackFont(checked_value<int>(1))->GetDescription().faceName.StdString(), "New Gulim");
    // Three fonts came from ids 2, 0 and 1 in that order. The request for 9 was answered with the
    // font 0 made just before it.
    EXPECT_EQ(made.size(), 3u);

    // A font set by hand is replaced neither by a later request nor, once made, by the factory.
    auto own = std::make_shared<UI::Font>(nullptr, UI::FontDescription(String("Own"), 10.0f));
    canvas.SetFallbackFont(1, own);
    EXPECT_EQ(canvas.GetFallbackFont(checked_value<int>(1)), own.get());
    EXPECT_EQ(made.size(), 3u);
}

TEST(CanvasFonts, FallbacksAreInstalledFacesForTheirScripts)
{
    // No factory is set here, so the canvas has to create real fonts by its own means.
    UI::Canvas canvas;
    const struct {
        int id;
        const char* family;
        const char* sample; // a character only the script's faces have
    } cases[] = {{0, "Noto Sans CJK SC", "\u6c49"}, {1, "Noto Sans CJK KR", "\ud55c"}, {2, "Noto Sans CJK TC", "\u6f22"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        UI::Font* font = canvas.GetFallbackFont(checked_value<int>(c.id));
        ASSERT_NE(font, nullptr);
        // Has to hold before GetFace is followed below, and it stops the test when a face could
        // not be loaded.
        ASSERT_TRUE(font->IsRealised());
        EXPECT_EQ(font->GetFace()->GetFamilyName(), c.family);
        EXPECT_TRUE(std::filesystem::is_regular_file(font->GetFace()->GetFilePath()));
        // The face itself draws the script: about one em per ideograph, not an unrealised font's 10.
        const int width = font->MeasureWidth(String(c.sample));
        // The previous test shows fallbacks being asked for at size 12, so one em is near 12. The
        // limits let 11 to 14 through and shut out the 10 of a font without a face.
        EXPECT_GT(width, 10);
        EXPECT_LE(width, 14);
        EXPECT_EQ(canvas.GetFallbackFont(checked_value<int>(c.id)), font);
    }
}

TEST(CanvasFonts, FirstFrameInstallsTheDefaultFontOnlyIntoAnEmptyTable)
{
    std::vector<UI::FontDescription> made;
    UI::Canvas canvas;
    canvas.SetFontFactory([&](const UI::FontDescription& d) {
        made.push_back(d);
        return std::make_shared<UI::Font>(nullptr, d);
    });
    // Building a frame is what triggers the default font; the canvas alone has made none up to
    // this point.
    UI::Frame first(&canvas);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].faceName.StdString(), "Arial");
    EXPECT_EQ(made[0].size, 11.0f);
    ASSERT_NE(canvas.GetFont(checked_value<int>(0)), nullptr);
    // Ids 1 and 2 lead to the very font of id 0, which is why a single entry in made is enough.
    EXPECT_EQ(canvas.GetFont(checked_value<int>(1)), canvas.GetFont(checked_value<int>(0)));
    EXPECT_EQ(canvas.GetFont(checked_value<int>(2)), canvas.GetFont(checked_value<int>(0)));
    UI::Frame second(&canvas);
    EXPECT_EQ(made.size(), 1u);

    UI::Canvas withFonts;
    // The table holds just id 5 and no font 0. That already counts as filled, so the frame below
    // must not install the default. Both canvases log to made, whose size has to stay at the 1
    // from the first half.
    withFonts.SetFont(5, std::make_shared<UI::Font>(nullptr, UI::FontDescription(String("Own"), 9.0f)));
    withFonts.SetFontFactory([&](const UI::FontDescription& d) {
        made.push_back(d);
        return std::make_shared<UI::Font>(nullptr, d);
    });
    UI::Frame third(&withFonts);
    EXPECT_EQ(made.size(), 1u);
}

} // namespace
