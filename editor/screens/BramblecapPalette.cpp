#include "editor/screens/BramblecapPalette.h"

#include <array>
#include <cstdint>

namespace UI {

namespace {

using String = XqCore::Private::String;

constexpr std::uint32_t kLightGrey = 0xFFEBEBEB;
// Bands 1 to 12.
constexpr std::array<std::uint32_t, 12> kBandColors = {kLightGrey, kLightGrey, 0xFF518AD9, 0xFFC4E86B,
                                                       0xFF3FBFAD, 0xFF518AD9, 0xFFFC727F, 0xFF3FBFAD,
                                                       0xFFC4E86B, 0xFFFC727F, kLightGrey, kLightGrey};

struct Entry {
    const char* key;
    std::uint32_t color;
};

constexpr Entry kFamilyColors[] = {
    {"Band 1 Crossover Color", 0xFFFC727F},
    {"Band 2 Crossover Color", 0xFF3FBFAD},
    {"Band 3 Crossover Color", 0xFFC4E86B},
    {"Single-Band Crossover Color", 0xFFFC727F},
    {"Masker Shape Overlay Color", kLightGrey},
    {"Off Color", kLightGrey},
    {"Masker EQ Curve Fill Color", 0xFFACACAC},
    {"Limiter Color", kLightGrey},
    {"DialogBackgroundColor", 0x00000000},
    {"DialogForegroundColor", 0x00FFFFFF},
    {"MenuFrameColor", 0xFF566068},
    {"MenuSelectedColor", 0xFF566068},
    {"MenuUnselectedColor", 0xFF313A42},
    {"MenuTextSelectedColor", kLightGrey},
    {"MenuTextUnselectedColor", kLightGrey},
    {"TouchscreenPrimaryColor", 0xFF000000},
    {"ScrubTextTextColor", 0xFFFFFFFF},
    {"SrubTextDisabledTextColor", 0x64FFFFFF},
    {"ListBoxBorderColor", 0xFFFFFFFF},
    {"ListBoxItemSelectedFillColor", 0xFFBFBFBF},
    {"ListBoxItemSelectedTextColor", 0xFF404040},
    {"ListBoxItemTextColor", 0xFFA1A1A1},
    {"PanelDividerColor", 0xFF303A42},
    {"SliderLabelColor", 0xFFFFFFFF},
    {"ComboBoxTextColor", 0xFFFFFFFF},
    {"RadioButtonOutlineColor", 0xFFFFFFFF},
    {"RadioButtonFillColor", 0xFF000000},
    {"RadioButtonSelectedColor", 0xFFFFFFFF},
    {"TextColor", 0xFF5D5D5D},
    {"RulerTickColor", 0xFF000000},
    {"RulerLabelShadowColor", 0xFF000000},
    {"SliderColor", 0xFF4D4D4D},
    {"SliderHandleColor", 0xFFC2C2C2},
};

constexpr Entry kProductColors[] = {
    {"MenuFrameColor", 0xFF566068},        {"MenuUnselectedColor", 0xFF323C44},
    {"MenuSelectedColor", 0xFF566068},     {"MenuTextSelectedColor", 0xFFDADADA},
    {"MenuTextUnselectedColor", 0xFFDADADA},
};

// The eight keys of a "%1" pattern, numbered 1 to 8.
template <class F> void ForEachPatternKey(const char* pattern, F&& set)
{
    for (int n = 1; n <= 8; ++n)
        set(n, String(pattern).Arg(n));
}

} // namespace

BramblecapPalette::BramblecapPalette()
{
    BramblecapPalette::SetDefaults();
}

void BramblecapPalette::SetDefaults()
{
    for (int band = 1; band <= 12; ++band) {
        const std::uint32_t color = kBandColors[static_cast<std::size_t>(band - 1)];
        SetColor(String("Band%1EQColor").Arg(band), color);
        SetColor(String("Band%1EQSelectionTabColor").Arg(band), color);
    }
    for (const char* pattern : {"PellmarBand%1EQColor", "Pellmar Band%1EQSelectionTabColor"})
        ForEachPatternKey(pattern, [this](int n, const String& key) {
            SetColor(key, kBandColors[static_cast<std::size_t>(n + 1)]);
        });
    for (const char* pattern : {"MaskerBand%1EQColor", "Band%1MaskerEQSelectionTabColor"})
        ForEachPatternKey(pattern, [this](int, const String& key) { SetColor(key, kLightGrey); });
    for (const Entry& entry : kFamilyColors)
        SetColor(entry.key, entry.color);

    SetAlpha("LabelTextDisabledAlpha", 100);
    SetAlpha("LabelTextEnabledAlpha", 255);
    SetAlpha("PanelDividerAlpha", 255);
}

PlumblinePalette::PlumblinePalette()
{
    PlumblinePalette::SetDefaults();
}

void PlumblinePalette::SetDefaults()
{
    BramblecapPalette::SetDefaults();
    for (const Entry& entry : kProductColors)
        SetColor(entry.key, entry.color);
    for (int band = 1; band <= 12; ++band)
        SetColor(String("Band%1EQColor").Arg(band), kLightGrey);
    ForEachPatternKey("PellmarBand%1EQColor", [this](int, const String& key) { SetColor(key, kLightGrey); });
}

} // namespace UI
