/*
 * Checks the table of standard fonts that a canvas builds from a chosen font set, against a copy
 * of the table kept here. A recording factory stands between the canvas and real fonts: it counts
 * the requests and stores each description in the font it returns, where the tests read it back by
 * id. The tests also cover repeated setup, the "Font" property type that setup registers with the
 * canvas's serializer, and the fallback to the process-wide factory.
 */
#include "canvas/core/Canvas.h"
#include "canvas/core/DefaultFonts.h"
#include "canvas/core/Font.h"
#include "controller/Properties/PropertySerializer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace {

using XqCore::Private::checked_value;
using XqCore::Private::String;

// One expected font. The row's index in the table is the font id, so the order of the rows
// matters. The two family columns serve the System and the Archive set; size and style are shared
// by both.
struct Row {
    const char* system;
    const char* archive;
    float size;
    bool bold, italic, underline;
};

// The standard table as the layouts expect it, written out independently of the code's.
constexpr std::array<Row, 17> kRows = {{
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 11, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 10, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 9, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 8, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 12, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 14, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 17, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 21, false, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 35, false, false, false},
    {"Arial", "UI/fonts/Roboto-Italic.ttf", 11, false, true, false},
    {"Arial", "UI/fonts/Roboto-Bold.ttf", 11, true, false, false},
    {"Arial", "UI/fonts/Roboto-Bold.ttf", 14, true, false, false},
    {"Arial", "UI/fonts/Roboto-Regular.ttf", 11, false, false, true},
    {"Arial", "UI/fonts/RobotoCondensed-Regular.ttf", 12, false, false, false},
    {"Arial Unicode MS", "UI/fonts/Roboto-Regular.ttf", 11, false, false, false},
    {"Arial Unicode MS", "UI/fonts/Roboto-Italic.ttf", 11, false, true, false},
    {"Consolas", "UI/fonts/DejaVuSansMono.ttf", 14, false, false, false},
}};

// A canvas whose fonts record the descriptions they were made from.
struct RecordingCanvas {
    // The factory captures this, so the object has to stay where it was constructed. Its fonts get
    // a null first argument and default metrics, as only their descriptions are read.
    RecordingCanvas()
    {
        canvas.SetFontFactory([this](const UI::FontDescription& d) {
            ++made;
            return std::make_shared<UI::Font>(nullptr, d, UI::Font::Metrics{});
        });
    }
    // The reference points into the font that the canvas holds, so it should not be kept across
    // another setup call.
    const UI::FontDescription& At(int id) { return canvas.GetFont(checked_value<int>(id))->GetDescription(); }

    UI::Canvas canvas;
    int made = 0;
};

TEST(CanvasDefaultFonts, EachSetFillsTheSeventeenIdsFromTheTable)
{
    // The value 7 names no set. It still yields all 17 fonts with their sizes and styles, but with
    // an empty face name.
    for (UI::FontSet set : {UI::FontSet::System, UI::FontSet::Archive, static_cast<UI::FontSet>(7)}) {
        SCOPED_TRACE(static_cast<int>(set));
        RecordingCanvas c;
        c.canvas.SetupDefaultFonts(set);
        EXPECT_EQ(c.made, 17);
        for (int id = 0; id < 17; ++id) {
            SCOPED_TRACE(id);
            const Row& row = kRows[static_cast<std::size_t>(id)];
            const UI::FontDescription& d = c.At(id);
            const char* family = set == UI::FontSet::System ? row.system : set == UI::FontSet::Archive ? row.archive : "";
            EXPECT_EQ(d.faceName.StdString(), family);
            // Even for the Archive set the path travels in the face name, and the font file stays
            // empty.
            EXPECT_TRUE(d.fontFile.empty());
            EXPECT_EQ(d.size, row.size);
            // Only the underlined font keeps the unsmoothed rendering a new description has.
            EXPECT_EQ(d.textRendering, id == UI::DEFAULTFONT_NORMAL_UNDERLINE ? 0 : 1);
            EXPECT_EQ(d.bold, row.bold);
            EXPECT_EQ(d.italic, row.italic);
            EXPECT_EQ(d.underline, row.underline);
            // Among the 17 ids only the tiny font carries this flag.
            EXPECT_EQ(d.flagA, id == UI::DEFAULTFONT_TINY);
            EXPECT_FALSE(d.flagB);
        }
    }
}

TEST(CanvasDefaultFonts, ASecondCallReplacesEveryEntryAndKeepsTheFirstFontRegistration)
{
    RecordingCanvas c;
    Util::PropertySerializer& serializer = c.canvas.GetPropertySerializer();
    ASSERT_FALSE(serializer.IsTypeRegistered("Font"));
    c.canvas.SetupDefaultFonts(UI::FontSet::System);
    ASSERT_TRUE(serializer.IsTypeRegistered("Font"));
    std::map<int, UI::Font*> first;
    for (int id = 0; id < 17; ++id)
        first[id] = c.canvas.GetFont(checked_value<int>(id));

    c.canvas.SetupDefaultFonts(UI::FontSet::Archive);
    // Setup does not reuse fonts from the earlier call: 17 from the first plus 17 from the second.
    EXPECT_EQ(c.made, 34);
    for (int id = 0; id < 17; ++id) {
        EXPECT_NE(c.canvas.GetFont(checked_value<int>(id)), first[id]) << id;
        EXPECT_EQ(c.At(id).faceName.StdString(), kRows[static_cast<std::size_t>(id)].archive) << id;
    }

    // The names go in value order; a layout's "DEFAULTFONT_NARROW" picks the narrow font.
    for (int id = 0; id < 17; ++id)
        EXPECT_EQ(serializer.SerializeValue("Font", boost::any(static_cast<UI::DefaultFont>(id))).value.StdString(),
                  UI::DefaultFontNames()[static_cast<std::size_t>(id)]);
    // Deserializing gives a boost::any that holds the enum value, or an empty one when the name is
    // unknown.
    const boost::any narrow = serializer.DeserializeValue("Font", "DEFAULTFONT_NARROW");
    ASSERT_FALSE(narrow.empty());
    const int id = boost::any_cast<UI::DefaultFont>(narrow);
    // Index 13 is the table row with the condensed face at size 12.
    EXPECT_EQ(id, 13);
    EXPECT_EQ(c.At(id).faceName.StdString(), "UI/fonts/RobotoCondensed-Regular.ttf");

    // A "Font" type registered before stays as it was.
    RecordingCanvas other;
    static constexpr std::array<const char*, 1> kOwn = {"OWN"};
    ASSERT_TRUE(other.canvas.GetPropertySerializer().RegisterNamedEnumType<UI::DefaultFont>("Font", kOwn));
    other.canvas.SetupDefaultFonts(UI::FontSet::System);
    // The earlier registration knows only "OWN", so the standard names do not parse on this
    // canvas. Its fonts are made all the same.
    EXPECT_TRUE(other.canvas.GetPropertySerializer().DeserializeValue("Font", "DEFAULTFONT_NARROW").empty());
    EXPECT_FALSE(other.canvas.GetPropertySerializer().DeserializeValue("Font", "OWN").empty());
    EXPECT_EQ(other.made, 17);
}

// Without a factory of its own a canvas makes its fonts through the process-wide one.
TEST(CanvasDefaultFonts, TheProcessWideFactoryServesCanvasesWithoutTheirOwn)
{
    UI::Canvas* seen = nullptr;
    // The lambda refers to the local variable "seen" while being stored process-wide, so it has to
    // be uninstalled before this test ends.
    UI::Canvas::SetDefaultFontFactory([&](UI::Canvas* canvas, const UI::FontDescription& d) {
        seen = canvas;
        return std::make_shared<UI::Font>(nullptr, d, UI::Font::Metrics{3, 1, 2});
    });
    UI::Canvas canvas;
    canvas.SetupDefaultFonts(UI::FontSet::System);
    // Cleared straight after use, which also keeps later tests from inheriting it. The fonts
    // already made stay in the canvas.
    UI::Canvas::SetDefaultFontFactory(nullptr);
    EXPECT_EQ(seen, &canvas);
    // Id 16 is the last entry; its height of 3 comes from the metrics that the process-wide
    // factory supplied.
    EXPECT_EQ(canvas.GetFont(checked_value<int>(16))->GetHeight(), 3);

    RecordingCanvas own;
    own.canvas.SetupDefaultFonts(UI::FontSet::System);
    EXPECT_EQ(own.made, 17);
}

} // namespace
