#pragma once

#include "canvas/controls/ComboBoxPopup.h"

#include <cstdint>

namespace UI {

class BramblecapCombobox;

// The family combo box's list: flat rows as tall as the box (or an override), a highlight that
// reaches one row into the item above, disabled items in their own colour, dividers below the
// items that want one and an optional border. Its owner copies its style into it; it reads only
// the owner's items and per-item flags. UI thread only.
class BramblecapComboboxPopup : public ComboBoxPopup {
public:
    BramblecapComboboxPopup(Native::HostWindow* hostWindow, BramblecapCombobox* owner);
    ~BramblecapComboboxPopup() override;

    void Draw(DrawContext& dc) override;
    unsigned GetItemHeight() override;
    Point GetPopupOffset() override;

    // None of these redraws.
    void SetFillColor(std::uint32_t colour) { backgroundColour = colour; }
    void SetHighlightColor(std::uint32_t colour) { highlightColour = colour; }
    void SetTextColor(std::uint32_t colour) { m_textColor = colour; }
    void SetDisabledTextColor(std::uint32_t colour) { m_disabledTextColor = colour; }
    void SetDividerColor(std::uint32_t colour) { m_dividerColor = colour; }
    void SetBorderColor(const checked_value<std::uint32_t>& colour) { m_borderColor = colour; }
    void SetItemHeightOverride(const checked_value<unsigned>& height) { m_itemHeight = height; }
    void SetTextCentered(bool centred) { centreText = centred; }

    std::uint32_t GetFillColor() const { return backgroundColour; }
    std::uint32_t GetHighlightColor() const { return highlightColour; }
    std::uint32_t GetTextColor() const { return m_textColor; }
    std::uint32_t GetDisabledTextColor() const { return m_disabledTextColor; }
    std::uint32_t GetDividerColor() const { return m_dividerColor; }
    const checked_value<std::uint32_t>& GetBorderColor() const { return m_borderColor; }
    const checked_value<unsigned>& GetItemHeightOverride() const { return m_itemHeight; }
    bool IsTextCentered() const { return centreText; }

private:
    BramblecapCombobox* m_owner;
    std::uint32_t m_textColor = 0xFFA3A2A2u;
    std::uint32_t m_disabledTextColor = 0xFF444444u;
    std::uint32_t m_dividerColor = 0xFF4A4949u;
    checked_value<std::uint32_t> m_borderColor;
    checked_value<unsigned> m_itemHeight;
    // The highlight reaches this many rows into the item above.
    int m_highlightTopOffset = 1;
};

} // namespace UI
