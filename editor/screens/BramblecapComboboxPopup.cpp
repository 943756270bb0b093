#include "editor/screens/BramblecapComboboxPopup.h"

#include "canvas/core/Font.h"
#include "canvas/draw/DrawContext.h"
#include "editor/screens/BramblecapCombobox.h"

#include <algorithm>

namespace UI {

BramblecapComboboxPopup::BramblecapComboboxPopup(Native::HostWindow* hostWindow, BramblecapCombobox* owner)
    : ComboBoxPopup(hostWindow, owner), m_owner(owner)
{
}

BramblecapComboboxPopup::~BramblecapComboboxPopup() = default;

unsigned BramblecapComboboxPopup::GetItemHeight()
{
    if (m_itemHeight.valid)
        return m_itemHeight.value;
    return static_cast<unsigned>(std::max(0, comboBox->Height()));
}

Point BramblecapComboboxPopup::GetPopupOffset()
{
    // One row of gap below the box.
    return {0, comboBox->Height() + 1};
}

void BramblecapComboboxPopup::Draw(DrawContext& dc)
{
    const int w = Width();
    const int h = Height();
    const std::uint8_t a = GetEffectiveAlpha();
    const int ih = static_cast<int>(GetItemHeight());
    const int sbw = ScrollBarWidth();
    dc.FillRect({0, w - 1, 0, h - 1}, DrawContext::DrawMode::Fill, backgroundColour, a);
    if (highlightedItem.valid) {
        const int top = ih * static_cast<int>(highlightedItem.value) - m_highlightTopOffset;
        dc.FillRect({highlightInsetX, (w - 1) - highlightInsetX - sbw, top, top + ih - 1}, DrawContext::DrawMode::Fill,
                    highlightColour, static_cast<std::uint8_t>(std::min(a + 100, 255)));
    }

    Font* font = GetItemFont();
    const auto n = static_cast<unsigned>(comboBox->items.size());
    const checked_value<unsigned> maxWidth = GetValue<checked_value<unsigned>>("Max String Width").ValueOr({});
    for (unsigned i = 0; font && i < n; ++i) {
        const int t = static_cast<int>(i) * ih;
        const int b = t + ih - 1;
        const String& full = comboBox->items[i];
        int x = comboBox->textMargin;
        if (centreText)
            x = static_cast<int>(static_cast<unsigned>(w - sbw) >> 1) -
                static_cast<int>(font->GetStringWidth(full, dc.GetScaleFactor())) / 2;
        const int y = t + (ih - font->GetHeight()) / 2;
        if (!comboBox->itemColors.empty()) {
            x += comboBox->Height();
            const std::uint32_t swatch = i < comboBox->itemColors.size() ? comboBox->itemColors[i] : 0u;
            dc.FillRect({3, ih - 4, t + 3, b - 3}, DrawContext::DrawMode::Fill, swatch, a);
            dc.FillRect({2, ih - 3, t + 2, b - 2}, DrawContext::DrawMode::Outline, 0xFF000000u, a);
        }
        const bool enabled = !m_owner || m_owner->IsItemEnabled(i);
        const String text = maxWidth.valid ? Font::ElideText(font, full, static_cast<int>(maxWidth.value), 1.0f,
                                                             EllipsisMode::End)
                                           : full;
        dc.DrawText(*font, {x, y}, text, enabled ? m_textColor : m_disabledTextColor, a);
        if (m_owner && i + 1 < n && m_owner->HasDividerAfterItem(i))
            dc.DrawLine({0, b}, {w - sbw, b}, m_dividerColor, false, 255, 1.0f);
    }
    if (m_borderColor.valid)
        dc.FillRect({0, w - 1, 0, h - 1}, DrawContext::DrawMode::Outline, m_borderColor.value,
                    static_cast<std::uint8_t>(m_borderColor.value >> 24));
}

} // namespace UI
