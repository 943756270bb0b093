#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UI {
class AccessibilityInterface;
class Image;
} // namespace UI

// The canvas combo box that the Glass pop-up button hosts, styled through named window properties
// ("Popup Fill Color", "Left Margin", ...): an optional outline, an arrow image at the right end,
// an item image before an elided caption, and a list whose rows carry enabled flags, divider lines
// and images. Up and Down open the list; a press takes the mouse capture until its release, which
// never chooses a row. Disabled, the box and its children are drawn at alpha 90. Both windows
// answer accessibility clients as a combo box and a list. UI thread only.
namespace Vuzizi {

class ComboBoxPopup;

class ComboBox : public UI::ComboBox {
public:
    // No parameter bound; the list is this class's own.
    ComboBox(UI::Frame* frame, UI::Window* parent, String name, String labelText = String());
    // Bound by the key path through the frame, as the base binds it.
    ComboBox(UI::Frame* frame, UI::Window* parent, String name, String labelText, String controllerKeyPath);
    ~ComboBox() override;

    // UI::Window
    void Draw(UI::DrawContext& dc) override;
    UI::AccessibilityInterface* GetAccessibilityInterface() override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    bool OnLeftMouseDown(UI::Point p, int modifiers) override;
    bool OnLeftMouseUp(UI::Point p, int modifiers) override;

    // UI::ComboBox
    // First follows an item list that changed without a rebuild of the flags; an index beyond the
    // items changes nothing.
    void SetSelection(const checked_value<unsigned int>& s) override;
    // Handled while the list is open; otherwise the Down key opens it (when there are items).
    bool OpenPopupAction() override;
    bool UpDownKeysOpenPopup() override { return true; }
    int GetMaxPopupHeight() override { return 350; }
    // The base binds or unbinds, then the item flags follow the parameter's range.
    void SetController(Controller::EnumParam* controller) override;

    // The base's setter, then the flags are rebuilt.
    void SetItems(const std::vector<String>& texts);
    // Unbound: one enabled, undivided flag per item. Bound: one per value of the parameter's range,
    // whatever the items are.
    void RebuildItemFlags();
    // Indices at or beyond the flags are ignored and read as false.
    void SetItemEnabled(unsigned index, bool enabled);
    bool IsItemEnabled(unsigned index) const;
    void SetItemDivider(unsigned index, bool divider);
    bool HasItemDivider(unsigned index) const;
    std::size_t GetItemFlagCount() const { return m_itemEnabled.size(); }
    // An empty path removes the image; the list grows with empty entries. No repaint.
    void SetItemImage(unsigned index, String path);
    std::shared_ptr<UI::Image> GetItemImage(unsigned index) const;
    const std::shared_ptr<UI::Image>& GetArrowImage() const { return m_arrowImage; }

    void SetDrawButtonBorder(bool draw);
    bool GetDrawButtonBorder() const { return m_drawButtonBorder; }
    int GetImageTextMargin() const { return m_imageTextMargin; }
    int GetRightMargin() const { return m_rightMargin; }
    int GetArrowXPadding() const { return m_arrowXPadding; }
    void SetAccessibilityName(std::string name) { m_accessibilityName = std::move(name); }
    const std::string& GetAccessibilityName() const { return m_accessibilityName; }
    // A caption that starts with a lower-case ASCII letter shows its first three characters.
    void SetAbbreviateLowercaseCaptions(bool abbreviate);
    // None without a selection or with one beyond the items.
    std::optional<String> GetSelectedItemText() const;

    void SetCaptionFontId(checked_value<int> id) { fontId = id; }
    ComboBoxPopup* GetPopup() const;

private:
    void init();
    void ConnectProperty(const char* name, std::function<void()> handler);
    // A property that is missing or of another type reads as 0 or false.
    int ReadInt(const char* name) const;
    std::uint32_t ReadColor(const char* name) const;
    bool ReadBool(const char* name) const;
    void OnArrowImageChanged();
    UI::Font* GetCaptionFont() const;

    std::vector<bool> m_itemEnabled;
    std::vector<bool> m_itemDivider;
    std::shared_ptr<UI::Image> m_arrowImage;
    std::vector<std::shared_ptr<UI::Image>> m_itemImages;
    int m_rightMargin = 15;
    bool m_abbreviateLowercaseCaptions = false;
    bool m_drawButtonBorder = true;
    int m_arrowXPadding = 0;
    int m_imageTextMargin = 6;
    std::unique_ptr<UI::AccessibilityInterface> m_accessibility;
    std::string m_accessibilityName;
};

// The list of a Vuzizi combo box: a filled, outlined window whose first row starts on the box's
// last pixel row, rows as tall as the box, item texts in the enabled or disabled colour, item
// images, and a line under each row marked as divided. UI thread only.
class ComboBoxPopup : public UI::ComboBoxPopup {
public:
    ComboBoxPopup(UI::Native::HostWindow* hostWindow, ComboBox* owner);
    ~ComboBoxPopup() override;

    void Draw(UI::DrawContext& dc) override;
    UI::AccessibilityInterface* GetAccessibilityInterface() override;
    // The widest text and both left margins (and the scroll bar with a third, and a swatch row's
    // height when the base has item colours), plus the widest image; never narrower than the box.
    UI::Size GetPreferredSize() override;
    UI::Point GetPopupOffset() override;

    void SetTextColor(std::uint32_t colour) { m_textColor = colour; }
    void SetDisabledTextColor(std::uint32_t colour) { m_disabledTextColor = colour; }
    void SetTextCentered(bool centred) { centreText = centred; }
    void SetDividerOffset(int offset) { m_dividerOffset = offset; }
    void SetFillColor(std::uint32_t colour) { backgroundColour = colour; }
    void SetHighlightColor(std::uint32_t colour) { highlightColour = colour; }
    void SetBorderColor(std::uint32_t colour) { borderColour = colour; }
    void SetFontId(checked_value<unsigned> id) { fontId = id; }
    checked_value<unsigned> GetFontId() const { return fontId; }
    std::uint32_t GetTextColor() const { return m_textColor; }
    std::uint32_t GetDisabledTextColor() const { return m_disabledTextColor; }
    int GetDividerOffset() const { return m_dividerOffset; }
    std::uint32_t GetFillColor() const { return backgroundColour; }
    std::uint32_t GetHighlightColor() const { return highlightColour; }
    std::uint32_t GetBorderColor() const { return borderColour; }
    bool IsTextCentered() const { return centreText; }
    bool IsOpen() const { return IsShown.GetValue(); }
    ComboBox* GetOwner() const { return m_owner; }

    // Chooses item `index` as a click on its row would, then closes the list; an index beyond the
    // items only closes it.
    void ChooseAndClose(unsigned index);

private:
    void init(ComboBox* owner);

    ComboBox* m_owner = nullptr;
    std::uint32_t m_textColor = 0xFFA3A2A2u;
    std::uint32_t m_disabledTextColor = 0xFF444444u;
    int m_dividerOffset = -6;
    std::unique_ptr<UI::AccessibilityInterface> m_accessibility;
};

} // namespace Vuzizi
