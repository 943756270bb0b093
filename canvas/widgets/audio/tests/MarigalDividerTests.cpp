/*
 * Checks the fill colour of a small divider and how a palette name sets it. DividerScene fills a
 * palette and draws the divider into a tiny buffer, and OverBlack computes the blend that the
 * sampled pixel should show. The comparison allows one step per channel, because the two sides may
 * round differently.
 */
#include "canvas/widgets/audio/MarigalDivider.h"

#include "canvas/core/Canvas.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace MarigalDividerTests {

namespace {

using UI::MarigalDivider;
using WidgetTest::String;

// Source over a black background at the alpha, per channel.
std::uint32_t OverBlack(std::uint32_t colour, unsigned alpha)
{
    // Adding 127 before the division rounds to nearest: 0xC0 at 128 gives (192 * 128 + 127) / 255
    // = 96. The shift binds last, so it moves the finished channel.
    auto channel = [&](int shift) { return (((colour >> shift) & 0xFFu) * alpha + 127) / 255 << shift; };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

void ExpectNear(std::uint32_t actual, std::uint32_t expected)
{
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFFu);
        const int e = static_cast<int>((expected >> shift) & 0xFFu);
        EXPECT_LE(std::abs(a - e), 1) << std::hex << actual << " vs " << expected;
    }
}

struct DividerScene : WidgetTest::WidgetScene {
    // Built before the constructor body fills the palette, so the tests also need the palette to
    // be looked up after construction.
    MarigalDivider* divider = new MarigalDivider(&frame, nullptr, String("rule"));
    DividerScene()
    {
        canvas.SetPaletteColor(String("PanelDividerColor"), 0xFF40C080u);
        canvas.SetPaletteAlpha(String("PanelDividerAlpha"), XqCore::Private::checked_value<std::uint8_t>(128));
        canvas.SetPaletteColor(String("Accent"), 0x80FF2000u);
    }
    ~DividerScene() { delete divider; }
    std::uint32_t Centre()
    {
        divider->SetGeometry(0, 0, 4, 3);
        // Row 1, column 1 of a buffer four pixels wide. The alpha byte is forced to 0xFF, leaving
        // just the colour channels to compare.
        return WidgetTest::DrawInto(divider, {4, 3})->GetBuffer()->bits[1 * 4 + 1] | 0xFF000000u;
    }
};

TEST(MarigalDivider, StartsOneByTenAndFillsInThePaletteOrItsOwnColour)
{
    DividerScene s;
    EXPECT_EQ(s.divider->Width(), 1);
    EXPECT_EQ(s.divider->Height(), 10);

    struct Case {
        const char* what;
        // 0 stands for "use the palette", whereas 0x00FFFFFF is an own colour that happens to be
        // fully transparent.
        std::uint32_t colour;
        std::uint32_t expected;
    } cases[] = {
        {"colour 0 takes the palette's colour at the palette's alpha", 0u, OverBlack(0xFF40C080u, 128)},
        {"an own colour fills at its alpha byte", 0x8010E0F0u, OverBlack(0x10E0F0u, 128)},
        {"alpha byte 0 shows nothing", 0x00FFFFFFu, 0xFF000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.divider->SetColor(c.colour);
        // The window's alpha is not applied.
        s.divider->SetAlpha(30);
        ExpectNear(s.Centre(), c.expected);
    }
}

TEST(MarigalDivider, ColorIdSetsTheColourOnlyForAPaletteName)
{
    DividerScene s;
    s.divider->SetValue<String>(String("Color ID"), String("Accent"));
    EXPECT_EQ(s.divider->GetColor(), 0x80FF2000u);
    s.divider->SetValue<String>(String("Color ID"), String("Nowhere"));
    EXPECT_EQ(s.divider->GetColor(), 0x80FF2000u);
    s.divider->SetValue<String>(String("Color ID"), String());
    EXPECT_EQ(s.divider->GetColor(), 0x80FF2000u) << "an empty name does not bring the palette default back";
    ExpectNear(s.Centre(), OverBlack(0xFF2000u, 128));
}

} // namespace

} // namespace MarigalDividerTests
