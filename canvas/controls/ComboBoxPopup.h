#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"
#include "canvas/native/AccessibleWidget.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"

#include <cstdint>

namespace UI {

class ComboBox;
class Font;
namespace Native {
class HostWindow;
}

// The list of a combo box, shown in the combo box's pop-up host window inside a scroll view: one
// row per item, as tall as the combo box, with a highlight that follows the pointer (once it has
// moved 3 pixels from where the list opened) and the arrow keys. It keeps no copy of the items;
// every draw, measurement and hit test reads the combo box. A choice is reported through
// ItemChosen; a choice, Return, Escape or a dismissal closes the list by posting its host window
// a close. UI thread only.
class ComboBoxPopup : public Window, public Native::AccessibleWidget {
public:
    template <class T> using checked_value = XqCore::Private::checked_value<T>;

    ComboBoxPopup(Native::HostWindow* hostWindow, ComboBox* comboBox);
    ~ComboBoxPopup() override;

    // Window
    void Draw(DrawContext& dc) override;
    bool ExposesChildrenToAccessibility() override { return false; }
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;

    // (-1, -1) without items.
    virtual Size GetPreferredSize();
    // Top-left relative to the combo box's.
    virtual Point GetPopupOffset();
    virtual checked_value<unsigned> GetHighlightedItem() { return highlightedItem; }
    virtual void SetHighlightedItem(const checked_value<unsigned>& item);
    virtual Rect GetItemRect(unsigned index);
    virtual void ChooseItem(unsigned index) { ItemChosen.Emit(index); }
    virtual unsigned GetItemHeight();
    virtual checked_value<unsigned> GetItemAtPoint(const Point& p);
    virtual void OnKeyboardHighlight(unsigned) {}
    virtual void OnPopupShown() {}
    virtual void OnPopupClosing() {}

    // AccessibleWidget: the combo box's items, the highlight as the selection, and the default
    // action as Return on a highlighted row.
    Native::AccessibleWidgetKind GetAccessibleWidgetKind() const override
    {
        return Native::AccessibleWidgetKind::ComboBoxPopup;
    }
    std::size_t GetItemCount() override { return ItemCount(); }
    XqCore::Private::String GetItemText(std::size_t index) override;
    checked_value<unsigned> GetHighlightedIndex() override { return GetHighlightedItem(); }
    Rect GetItemRect(std::size_t index) override { return GetItemRect(static_cast<unsigned>(index)); }
    void SelectItem(std::size_t index) override;
    void CommitSelection() override;

    // Chooses the item under the point, if any, then closes an open list.
    void ChooseItemAtPoint(Point p);
    // Closes an open list; with "Select On Hover" a click elsewhere restores the choice made
    // before the list opened.
    void Dismiss();

    // A close of the host window was posted and the native window has not gone yet: the click
    // that took the activation from the list must not open it again.
    bool IsClosePending() const { return m_closePending; }
    Native::HostWindow* GetHostWindow() const { return hostWindow; }
    ComboBox* GetComboBox() const { return comboBox; }

    Signal<unsigned int> ItemChosen;
    Signal<> KeyboardHighlightChanged;
    Controller::BoolParamMemory IsShown{false};

protected:
    Native::HostWindow* hostWindow;
    ComboBox* comboBox;
    checked_value<unsigned> fontId;
    checked_value<unsigned> highlightedItem;
    unsigned borderColour = 0xFF888888u;
    unsigned backgroundColour = 0xFF222222u;
    unsigned highlightColour = 0xFF888888u;
    int highlightInsetX = 0;
    int highlightInsetY = 0;
    bool centreText = false;

    Font* GetItemFont() const;
    // Width of the scroll view's vertical bar while it shows, else 0.
    int ScrollBarWidth() const;

private:
    void CloseSequence(bool focusStep = true);
    void PostHostClose();
    unsigned ItemCount() const;

    bool m_closePending = false;
    Connection m_hostDestroyed;
};

} // namespace UI
