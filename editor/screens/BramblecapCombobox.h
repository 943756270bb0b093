#pragma once

#include "canvas/controls/ComboBox.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class BramblecapComboboxPopup;
class Image;

// The family's drop-down selector: the framework combo box with a skin of its own (an optional
// filled and outlined background, a drop-down arrow at the right, the caption elided in a chosen
// default font), its own pop-up, per-item enabled and divider flags (a disabled item cannot be
// chosen), a dimmed look while disabled, the mouse held between press and release, a pop-up that
// grows to 350 pixels before it scrolls, and the label 41 pixels to its left. Layouts make it as
// "Bramblecap Combobox". UI thread only.
class BramblecapCombobox : public ComboBox {
public:
    static constexpr const char* kArrowImagePath = "UI/png/ComboBox/ICO DropDown.png";
    static constexpr std::uint32_t kLabelColor = 0xFF5D5D5Du;

    // Unbound: the items are set by the owner.
    BramblecapCombobox(Frame* frame, Window* parent, String name, String labelText);
    // Bound by key path to an enumeration parameter, whose value names become the items.
    BramblecapCombobox(Frame* frame, Window* parent, String name, String labelText, String keyPath);
    ~BramblecapCombobox() override;

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("Bramblecap Combobox"); }
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    // Refuses an index beyond the items or the flags, and a disabled item.
    void SetSelection(const checked_value<unsigned int>& s) override;
    int GetMaxPopupHeight() override { return 350; }
    void SetController(Controller::EnumParam* controller) override;
    void SetControllerKeyPath(const String& keyPath) override;

    // Indices beyond the flags are ignored; flags are rebuilt (all true) whenever the item list
    // or the binding changes.
    void SetItemEnabled(unsigned int index, bool enabled);
    bool IsItemEnabled(unsigned int index) const;
    void SetDividerAfterItem(unsigned int index, bool on);
    bool HasDividerAfterItem(unsigned int index) const;
    std::size_t GetItemFlagCount() const { return m_enabled.size(); }

    BramblecapComboboxPopup* GetSkinnedPopup() const { return m_popup; }
    const std::shared_ptr<Image>& GetArrowImage() const { return m_arrowImage; }
    int GetRightMargin() const { return m_rightMargin; }

protected:
    void onRebindController() override;

private:
    void init();
    void RebuildItemFlags();
    void UpdateDisabledLook();
    void LoadArrowImage(const String& path);
    void ApplyArrowOverlay();

    std::vector<bool> m_enabled;
    std::vector<bool> m_dividers;
    std::shared_ptr<Image> m_arrowImage;
    int m_rightMargin = 15;
    unsigned int m_captionEllipsizeMargin = 20;
    bool m_drawBackground = false;
    std::uint32_t m_backgroundColor = 0xFF313231u;
    Point m_arrowOffset;
    BramblecapComboboxPopup* m_popup = nullptr;
};

} // namespace UI
