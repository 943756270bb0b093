/*
 * Checks the palette's separate tables of colours, alphas, switches and integers as keyed storage.
 * Lookups return a value with a valid flag, so a missing key is told apart from a stored zero or
 * false. The last test turns to derived palettes, whose defaults build up through a chain of
 * constructors.
 */
#include "canvas/core/Palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::Palette;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// Takes the listing method as a member pointer, so one helper serves the key lists of different
// tables.
std::vector<std::string> Keys(const Palette& p, void (Palette::*list)(std::vector<String>&) const)
{
    std::vector<String> keys;
    (p.*list)(keys);
    std::vector<std::string> out;
    for (const String& k : keys)
        out.push_back(k.StdString());
    return out;
}

TEST(Palette, AFreshPaletteIsEmpty)
{
    Palette p;
    EXPECT_FALSE(p.HasColor("A") || p.HasAlpha("A") || p.HasBool("A") || p.HasInt("A"));
    const auto colour = p.GetColor("A");
    EXPECT_FALSE(colour.valid);
    EXPECT_EQ(colour.value, 0u);
    EXPECT_FALSE(p.GetAlpha("A").valid || p.GetBool("A").valid || p.GetInt("A").valid);
    EXPECT_TRUE(Keys(p, &Palette::GetColorKeys).empty());
}

TEST(Palette, KeysAreByteOrderedCaseSensitiveAndSeparatePerTable)
{
    Palette p;
    for (const char* key : {"Band1EQColor", "band", "Band10EQColor", "Band", "Band1EQColor"})
        p.SetColor(key, 0xFF000000u);
    p.SetColor("Band", 0xFF112233u);
    p.SetAlpha("Band", 100);

    // Five insertions leave four keys because Band1EQColor comes twice. A prefix sorts first, 0 is
    // a lower byte than E, and capitals come before small letters.
    EXPECT_EQ(Keys(p, &Palette::GetColorKeys),
              (std::vector<std::string>{"Band", "Band10EQColor", "Band1EQColor", "band"}));
    EXPECT_EQ(p.GetColor("Band").value, 0xFF112233u);
    EXPECT_FALSE(p.HasColor("BAND"));
    EXPECT_EQ(p.GetAlpha("Band"), checked_value<std::uint8_t>(100));
    EXPECT_FALSE(p.HasBool("Band") || p.HasInt("Band"));

    // The key lists append without clearing.
    std::vector<String> keys{String("x")};
    p.GetAlphaKeys(keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].StdString(), "Band");
}

TEST(Palette, AnEmptyValueRemovesASwitchOrAnInteger)
{
    Palette p;
    // false is a value and stays stored; the empty checked value passed below is what removes an
    // entry, and it adds nothing for a key that was never set.
    p.SetBool("Flat", checked_value<bool>(false));
    p.SetInt("Radius", checked_value<int>(-3));
    EXPECT_EQ(p.GetBool("Flat"), checked_value<bool>(false));
    EXPECT_EQ(p.GetInt("Radius"), checked_value<int>(-3));
    p.SetBool("Flat", {});
    p.SetInt("Radius", {});
    p.SetInt("Absent", {});
    EXPECT_FALSE(p.HasBool("Flat") || p.HasInt("Radius") || p.HasInt("Absent"));
}

class BasePalette : public Palette {
public:
    BasePalette() { BasePalette::SetDefaults(); }
    void SetDefaults() override
    {
        SetColor("Text", 0xFF101010u);
        SetColor("Accent", 0xFF0000FFu);
    }
};

class ProductPalette : public BasePalette {
public:
    // The base constructor has already set both colours when this runs, so the second pass
    // replaces Accent and leaves Text. Calling SetDefaults again later on this class would
    // likewise reset Accent alone.
    ProductPalette() { ProductPalette::SetDefaults(); }
    void SetDefaults() override { SetColor("Accent", 0xFFFF8000u); }
};

TEST(Palette, DerivedDefaultsOverrideTheBaseAndCopiesAreIndependent)
{
    ProductPalette p;
    EXPECT_EQ(p.GetColor("Accent").value, 0xFFFF8000u);
    EXPECT_EQ(p.GetColor("Text").value, 0xFF101010u);

    // The copy is a plain Palette with its own tables, so later changes on either side stay there.
    Palette copy = p;
    p.SetColor("Text", 1u);
    copy.SetInt("Only", checked_value<int>(1));
    EXPECT_EQ(copy.GetColor("Text").value, 0xFF101010u);
    EXPECT_FALSE(p.HasInt("Only"));
}

} // namespace
