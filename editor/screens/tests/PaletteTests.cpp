/*
 * Checks the colour and alpha tables of two palettes against values written out by hand. One
 * helper flattens a palette into a sorted map, another builds the expected family map, and the
 * test compares the two whole. The product palette's expectation is a copy of the family map with
 * a few entries overwritten, so a change to a family colour must be made in the hand table and
 * then carries over to both comparisons.
 */
#include "editor/screens/BramblecapPalette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

// Reading through the palette's own key list means a map comparison catches surplus and missing
// keys as well as wrong values; the order in which the keys are listed does not matter.
std::map<std::string, std::uint32_t> Colors(const UI::Palette& palette)
{
    std::vector<String> keys;
    palette.GetColorKeys(keys);
    std::map<std::string, std::uint32_t> table;
    for (const String& key : keys)
        table[key.StdString()] = palette.GetColor(key).value;
    return table;
}

// The family table written out by hand, patterns expanded here.
std::map<std::string, std::uint32_t> FamilyTable()
{
    // Bands 1 to 12 read this at n - 1, the eight Pellmar bands at n + 1. Pellmar band 1 therefore
    // takes entry 2, 0xFF518AD9, and band 8 takes entry 9, 0xFFFC727F, which stays inside the
    // twelve.
    const std::uint32_t band[12] = {0xFFEBEBEB, 0xFFEBEBEB, 0xFF518AD9, 0xFFC4E86B, 0xFF3FBFAD, 0xFF518AD9,
                                    0xFFFC727F, 0xFF3FBFAD, 0xFFC4E86B, 0xFFFC727F, 0xFFEBEBEB, 0xFFEBEBEB};
    std::map<std::string, std::uint32_t> t;
    for (int n = 1; n <= 12; ++n) {
        t["Band" + std::to_string(n) + "EQColor"] = band[n - 1];
        t["Band" + std::to_string(n) + "EQSelectionTabColor"] = band[n - 1];
    }
    for (int n = 1; n <= 8; ++n) {
        t["PellmarBand" + std::to_string(n) + "EQColor"] = band[n + 1];
        // The space after "Pellmar" belongs to this key but not to the one above; the test also
        // expects the spelling without it to be absent.
        t["Pellmar Band" + std::to_string(n) + "EQSelectionTabColor"] = band[n + 1];
        t["MaskerBand" + std::to_string(n) + "EQColor"] = 0xFFEBEBEB;
        t["Band" + std::to_string(n) + "MaskerEQSelectionTabColor"] = 0xFFEBEBEB;
    }
    const std::map<std::string, std::uint32_t> rest = {
        {"Band 1 Crossover Color", 0xFFFC727F},  {"Band 2 Crossover Color", 0xFF3FBFAD},
        {"Band 3 Crossover Color", 0xFFC4E86B},  {"Single-Band Crossover Color", 0xFFFC727F},
        {"Masker Shape Overlay Color", 0xFFEBEBEB}, {"Off Color", 0xFFEBEBEB},
        {"Masker EQ Curve Fill Color", 0xFFACACAC}, {"Limiter Color", 0xFFEBEBEB},
        {"DialogBackgroundColor", 0x00000000},   {"DialogForegroundColor", 0x00FFFFFF},
        {"MenuFrameColor", 0xFF566068},          {"MenuSelectedColor", 0xFF566068},
        {"MenuUnselectedColor", 0xFF313A42},     {"MenuTextSelectedColor", 0xFFEBEBEB},
        {"MenuTextUnselectedColor", 0xFFEBEBEB}, {"TouchscreenPrimaryColor", 0xFF000000},
        {"ScrubTextTextColor", 0xFFFFFFFF},      {"SrubTextDisabledTextColor", 0x64FFFFFF},
        {"ListBoxBorderColor", 0xFFFFFFFF},      {"ListBoxItemSelectedFillColor", 0xFFBFBFBF},
        {"ListBoxItemSelectedTextColor", 0xFF404040}, {"ListBoxItemTextColor", 0xFFA1A1A1},
        {"PanelDividerColor", 0xFF303A42},       {"SliderLabelColor", 0xFFFFFFFF},
        {"ComboBoxTextColor", 0xFFFFFFFF},       {"RadioButtonOutlineColor", 0xFFFFFFFF},
        {"RadioButtonFillColor", 0xFF000000},    {"RadioButtonSelectedColor", 0xFFFFFFFF},
        {"TextColor", 0xFF5D5D5D},               {"RulerTickColor", 0xFF000000},
        {"RulerLabelShadowColor", 0xFF000000},   {"SliderColor", 0xFF4D4D4D},
        {"SliderHandleColor", 0xFFC2C2C2},
    };
    // Inserting keeps an entry that is already there, so a key repeated here would lose its value
    // and leave the total short.
    t.insert(rest.begin(), rest.end());
    return t;
}

TEST(ProductPalettes, TheFamilyAndProductTablesInFull)
{
    const UI::BramblecapPalette family;
    const std::map<std::string, std::uint32_t> expected = FamilyTable();
    // 12 * 2 band keys, 8 * 4 Pellmar and masker keys and 33 single ones make 89. A key added to
    // the table needs this count raised too.
    ASSERT_EQ(expected.size(), 89u);
    EXPECT_EQ(Colors(family), expected);

    std::map<std::string, std::uint32_t> product = expected;
    product["MenuUnselectedColor"] = 0xFF323C44;
    product["MenuTextSelectedColor"] = 0xFFDADADA;
    product["MenuTextUnselectedColor"] = 0xFFDADADA;
    // Only the curve colours turn uniform; the selection tabs keep the family's, so band 7's tab
    // is still band[6], 0xFFFC727F.
    for (int n = 1; n <= 12; ++n)
        product["Band" + std::to_string(n) + "EQColor"] = 0xFFEBEBEB;
    for (int n = 1; n <= 8; ++n)
        product["PellmarBand" + std::to_string(n) + "EQColor"] = 0xFFEBEBEB;
    UI::PlumblinePalette palette;
    EXPECT_EQ(Colors(palette), product);
    EXPECT_EQ(palette.GetColor("Band7EQSelectionTabColor").value, 0xFFFC727Fu);

    // The casts give both pointers one type, which the braced list needs to be deduced.
    for (const UI::Palette* p : {static_cast<const UI::Palette*>(&family), static_cast<const UI::Palette*>(&palette)}) {
        std::vector<String> alphas;
        p->GetAlphaKeys(alphas);
        ASSERT_EQ(alphas.size(), 3u);
        EXPECT_EQ(p->GetAlpha("LabelTextDisabledAlpha").value, 100);
        EXPECT_EQ(p->GetAlpha("LabelTextEnabledAlpha").value, 255);
        EXPECT_EQ(p->GetAlpha("PanelDividerAlpha").value, 255);
        // Alphas and colours are looked up separately: an alpha's key is no colour key.
        EXPECT_FALSE(p->HasColor("LabelTextDisabledAlpha"));
        // Present and transparent, not missing.
        EXPECT_TRUE(p->GetColor("DialogBackgroundColor").valid);
        EXPECT_EQ(p->GetColor("DialogBackgroundColor").value, 0u);
        for (const char* absent : {"ScrubTextDisabledTextColor", "PellmarBand%1EQSelectionTabColor",
                                   "PellmarBand1EQSelectionTabColor", "MaskerBand0EQColor", "MaskerBand9EQColor",
                                   "PellmarBand9EQColor", "Band0MaskerEQSelectionTabColor"})
            EXPECT_FALSE(p->GetColor(absent).valid) << absent;
    }

    // Defaults again on a finished palette give the same table, over edits too.
    palette.SetColor("MenuUnselectedColor", 0xFF010203);
    // MenuUnselectedColor must return to the product's 0xFF323C44, not the family's 0xFF313A42.
    palette.SetDefaults();
    EXPECT_EQ(Colors(palette), product);
}

} // namespace
