/*
 * Checks how a custom palette is written to a configuration store, read back, cleared, and
 * exported as source text. Values are stored singly under names made of a kind, a dot and the
 * entry's name, such as Color.Half, and a separate switch must be on for loading to happen.
 * Loading merges into the palette already there. The fixture gives each test its own store path
 * and an empty palette; round trips load into a second canvas, so what they find must come from
 * the store.
 */
#include "canvas/core/PalettePersistence.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Palette.h"
#include "platform/clipboard/Clipboard.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;
namespace P = UI::PalettePersistence;

struct PaletteStore : ::testing::Test {
    void SetUp() override
    {
        XqTest::IsolatedRegistryRoots();
        root = String("SOFTWARE/Korvane/PaletteTest/") + String(::testing::UnitTest::GetInstance()->current_test_info()->name());
        store = std::make_unique<ConfigFileImpl>(root);
        canvas.SetPalette(std::make_unique<UI::Palette>());
    }
    // A missing value reads as the word absent, which tells a removed entry from one that is still
    // stored.
    std::string Stored(const char* key) { return store->GetString(String(key), String("absent")).StdString(); }

    String root;
    std::unique_ptr<ConfigFileImpl> store;
    UI::Canvas canvas;
    // The switch has a full path of its own and does not follow the folder: it lies beside the
    // colours in the default folder and stays here when another folder is used.
    const String enable{"Palette/CustomPaletteEnable"};
    const String folder{"Palette"};
};

// Colours round-trip in their text form; the other kinds keep their values, -1 as its bit pattern.
TEST_F(PaletteStore, SaveAndLoadRoundTrip)
{
    UI::Palette& live = *canvas.GetPalette();
    live.SetColor(String("Half"), 0x80112233u);
    live.SetColor(String("Solid"), 0xFFA0B0C0u);
    live.SetAlpha(String("Fade"), 77);
    live.SetBool(String("Lit"), true);
    live.SetInt(String("Minus"), -1);
    canvas.SaveCustomPalette(*store, enable, folder);
    // Colours are kept as red, green, blue and then alpha: 0x80112233 becomes #112233 followed by
    // .80. Full alpha, as in 0xFFA0B0C0, is left out.
    EXPECT_EQ(Stored("Palette/Color.Half"), "#112233.80");
    EXPECT_EQ(Stored("Palette/Color.Solid"), "#A0B0C0");
    // -1 is stored unsigned as 2^32 - 1 and has to come back as a signed integer on loading.
    EXPECT_EQ(store->GetUInt(String("Palette/Int.Minus"), 0), 4294967295u);
    EXPECT_TRUE(store->GetBool(enable, false));

    UI::Canvas fresh;
    fresh.SetPalette(std::make_unique<UI::Palette>());
    // This entry is not in the store, so its survival shows that loading adds to the palette and
    // does not replace it.
    fresh.GetPalette()->SetColor(String("Unsaved"), 0xFF010203u);
    EXPECT_TRUE(fresh.LoadCustomPalette(*store, enable, folder));
    const UI::Palette& loaded = *fresh.GetPalette();
    EXPECT_EQ(loaded.GetColor(String("Half")).value, 0x80112233u);
    EXPECT_EQ(loaded.GetColor(String("Solid")).value, 0xFFA0B0C0u);
    EXPECT_EQ(loaded.GetAlpha(String("Fade")).value, 77);
    EXPECT_TRUE(loaded.GetBool(String("Lit")).value);
    EXPECT_EQ(loaded.GetInt(String("Minus")).value, -1);
    EXPECT_EQ(loaded.GetColor(String("Unsaved")).value, 0xFF010203u); // untouched
}

// Names with a separator, spaces and non-ASCII letters come back as they were, under a palette key
// that is itself a path; clearing finds them again.
TEST_F(PaletteStore, AwkwardNamesRoundTrip)
{
    const String path("Skins/Dark/Palette");
    // The last literal is split because a hex escape takes in every hex digit that follows: \x9F
    // joined to the letter e would be read as \x9Fe, too large for one character.
    const String names[] = {String("Knob/Ring"), String("/lead/and/trail/"), String("Meter Back"),
                            String("Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93")};
    UI::Palette& live = *canvas.GetPalette();
    for (int i = 0; i < 4; ++i) {
        live.SetColor(names[i], 0x80000000u | static_cast<std::uint32_t>(i));
        live.SetAlpha(names[i], static_cast<std::uint8_t>(10 + i));
        live.SetBool(names[i], i % 2 == 0);
        live.SetInt(names[i], -100 * i);
    }
    canvas.SaveCustomPalette(*store, enable, path);
    std::vector<String> listed;
    store->GetValueNames(listed, path);
    // Four names times four kinds; the switch lies outside this path and is not counted.
    EXPECT_EQ(listed.size(), 16u);

    UI::Canvas fresh;
    fresh.SetPalette(std::make_unique<UI::Palette>());
    ASSERT_TRUE(fresh.LoadCustomPalette(*store, enable, path));
    const UI::Palette& loaded = *fresh.GetPalette();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i].StdString());
        EXPECT_EQ(loaded.GetColor(names[i]).value, 0x80000000u | static_cast<std::uint32_t>(i));
        EXPECT_EQ(loaded.GetAlpha(names[i]).value, 10 + i);
        EXPECT_EQ(loaded.GetBool(names[i]).value, i % 2 == 0);
        EXPECT_EQ(loaded.GetInt(names[i]).value, -100 * i);
    }
    std::vector<String> keys;
    loaded.GetColorKeys(keys);
    EXPECT_EQ(keys.size(), 4u); // no fragments of the split names

    UI::Canvas::ClearCustomPalette(*store, enable, path);
    // The vector still holds the 16 names from before, so the empty result relies on GetValueNames
    // starting the list afresh.
    store->GetValueNames(listed, path);
    EXPECT_TRUE(listed.empty());
}

// The exported line of each kind of entry, named awkwardly or not.
TEST_F(PaletteStore, CodeExportLines)
{
    struct Case {
        const char* kind;
        const char* name;
        // 64 bits wide so that one field can hold unsigned colours such as 0xFF0A0B0C as well as
        // negative integers; it is narrowed to the kind's own type below.
        std::int64_t value;
        const char* line;
    };
    // Red, green and blue are exported in hex, alpha last and in decimal: 0xFF0A0B0C gives
    // 0x0A,0x0B,0x0C,255.
    const Case cases[] = {
        {"color", "Text", 0xFF0A0B0Cu, "\tSetColor( \"Text\", MakePixel(0x0A,0x0B,0x0C,255) );\r\n"},
        {"color", "Knob/Ring", 0x00FFFFFFu, "\tSetColor( \"Knob/Ring\", MakePixel(0xFF,0xFF,0xFF,0) );\r\n"},
        {"alpha", "Meter Back", 7, "\tSetAlpha( \"Meter Back\", 7 );\r\n"},
        {"bool", "On", 1, "\tSetBool( \"On\", true );\r\n"},
        {"int", "Low", -8388607, "\tSetInt( \"Low\", -8388607 );\r\n"},
        {"int", "Max", 2147483647, "\tSetInt( \"Max\", 2147483647 );\r\n"},
    };
    for (const Case& c : cases) {
        UI::Palette palette;
        const std::string kind = c.kind;
        if (kind == "color")
            palette.SetColor(String(c.name), static_cast<std::uint32_t>(c.value));
        else if (kind == "alpha")
            palette.SetAlpha(String(c.name), static_cast<std::uint8_t>(c.value));
        else if (kind == "bool")
            palette.SetBool(String(c.name), c.value != 0);
        else
            palette.SetInt(String(c.name), static_cast<int>(c.value));
        const std::string code = P::MakePaletteCode(palette).StdString();
        // The line sits right after its heading.
        const std::string heading = kind == "color"   ? "\t// Colors\r\n"
                                    : kind == "alpha" ? "\t// Alphas\r\n"
                                    : kind == "bool"  ? "\t// Bools\r\n"
                                                      : "\t// Ints\r\n";
        // Searching for heading and line as one string proves they are adjacent; this works
        // because the palette holds a single entry.
        EXPECT_NE(code.find(heading + c.line), std::string::npos) << c.name;
    }
}

// Colour texts as they may be found in the store.
TEST_F(PaletteStore, ColourTexts)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> color;
    };
    // Six hex digits are required, the leading # is optional and outer spaces are ignored. Alpha
    // may follow a separator, which need not be a dot, and moves to the top byte: #aabbcc.7f
    // becomes 0x7FAABBCC. Without it alpha is FF. Seven digits, a second # or a G give no colour.
    const Case cases[] = {
        {"#112233", 0xFF112233u}, {"112233", 0xFF112233u},  {"  #aabbcc.7f ", 0x7FAABBCCu},
        {"#11223", std::nullopt}, {"#1122334", std::nullopt}, {"#11G233", std::nullopt},
        {"##112233", std::nullopt}, {"#112233x80", 0x80112233u}, {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::ParseColorText(String(c.text)), c.color) << c.text;
    // A malformed colour is skipped; the others still load.
    store->SetBool(enable, true);
    store->SetString(String("Palette/Color.Bad"), String("#12"));
    store->SetString(String("Palette/Color.Good"), String("010203"));
    EXPECT_TRUE(canvas.LoadCustomPalette(*store, enable, folder));
    EXPECT_FALSE(canvas.GetPalette()->HasColor(String("Bad")));
    EXPECT_EQ(canvas.GetPalette()->GetColor(String("Good")).value, 0xFF010203u);
}

// Switched off, nothing loads; clearing switches off and removes only the four kinds of values.
TEST_F(PaletteStore, ClearAndTheSwitch)
{
    store->SetString(String("Palette/Color.A"), String("#010203"));
    store->SetString(String("Palette/Other.Note"), String("keep"));
    // The switch has not been written yet, and a missing switch counts as off.
    EXPECT_FALSE(canvas.LoadCustomPalette(*store, enable, folder));
    EXPECT_FALSE(canvas.GetPalette()->HasColor(String("A")));
    store->SetBool(enable, true);
    canvas.GetPalette()->SetColor(String("Live"), 0xFF000001u);
    UI::Canvas::ClearCustomPalette(*store, enable, folder);
    // Reading with a default of true shows that clearing stored false and did not just remove the
    // switch.
    EXPECT_FALSE(store->GetBool(enable, true));
    EXPECT_EQ(Stored("Palette/Color.A"), "absent");
    EXPECT_EQ(Stored("Palette/Other.Note"), "keep");
    EXPECT_TRUE(canvas.GetPalette()->HasColor(String("Live")));
}

// The code export: an empty palette gives the frame of the text alone; entries give one line each.
TEST_F(PaletteStore, CodeExportAndClipboard)
{
    const std::string rule = "\t//- " + std::string(73, '-') + ";\r\n";
    // Each heading is followed by a line holding a single tab, which is what a section without
    // entries consists of.
    const std::string empty = rule + "\t//\tBegin pasted code from palette editor\r\n" + rule + "\t// Colors\r\n\t\r\n" +
                              "\t// Alphas\r\n\t\r\n\t// Bools\r\n\t\r\n\t// Ints\r\n\t\r\n" + rule +
                              "\t//\tEnd pasted code from palette editor\r\n" + rule;
    UI::Palette palette;
    EXPECT_EQ(P::MakePaletteCode(palette).StdString(), empty);
    palette.SetColor(String("Text"), 0x0A102030u);
    palette.SetInt(String("Gap"), -4);
    palette.SetBool(String("Round"), false);
    const std::string code = P::MakePaletteCode(palette).StdString();
    // The top byte 0x0A is the alpha and appears as decimal 10.
    EXPECT_NE(code.find("\tSetColor( \"Text\", MakePixel(0x10,0x20,0x30,10) );\r\n"), std::string::npos);
    EXPECT_NE(code.find("\tSetInt( \"Gap\", -4 );\r\n"), std::string::npos);
    EXPECT_NE(code.find("\tSetBool( \"Round\", false );\r\n"), std::string::npos);

    UI::CopyTextToClipboard(nullptr, String("abc"));
    EXPECT_EQ(Platform::Clipboard::GetData(Platform::Clipboard::kTextFormat),
              (std::vector<std::uint8_t>{'a', 'b', 'c', 0}));
    UI::CopyTextToClipboard(nullptr, String());
    // Copying an empty string also drops the text copied just before, so the format is gone
    // altogether and does not hold a lone zero byte.
    EXPECT_FALSE(Platform::Clipboard::IsFormatAvailable(Platform::Clipboard::kTextFormat));
}

} // namespace
