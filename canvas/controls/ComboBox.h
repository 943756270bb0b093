#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Window.h"
#include "canvas/native/AccessibleWidget.h"
#include "canvas/widgets/ParamView.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class ComboBoxPopup;
class Font;
class ScrollView;
class Text;
namespace Native {
class HostWindow;
}

// A drop-down selector: shows the current item's text and opens a list of all items in a pop-up
// host window of its own, where the mouse or the keys choose another. Bound to an enumeration
// parameter it takes the value names as items, follows the value and writes the user's choice
// (item i is value i + the range minimum); unbound, the owner sets the items and listens to the
// choice signals. A press that opens the list can be dragged into it and released over an item to
// choose in one gesture. The optional label is a sibling window placed to the left.
// UI thread only; signals are emitted synchronously and nothing locks.
class ComboBox : public Window,
                 public ParamView<unsigned int>,
                 public Vuzizi::CanFocus,
                 public Native::AccessibleWidget {
public:
    using String = XqCore::Private::String;
    template <class T> using checked_value = XqCore::Private::checked_value<T>;

    enum PopupCreation : int {
        // The canvas's pop-up creator makes the list at construction.
        PopupFromCanvas = 0,
        // The owner builds a pop-up on popupHostWindow and attaches it with SetPopup.
        PopupFromOwner = 1,
    };
    enum InitDerivedParamView : int { Does_initDerivedParamView = 1 };

    ComboBox(Frame* frame, Window* parent, String name, String labelText, Controller::EnumParam* param,
             checked_value<unsigned int> colour = {}, PopupCreation creation = PopupFromCanvas);
    ComboBox(Frame* frame, Window* parent, String name, String labelText, String keyPath,
             checked_value<unsigned int> colour = {});
    ~ComboBox() override;

    // Window
    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("ComboBox"); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnShow() override;
    void OnHide() override;
    void OnResized() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    void OnMouseEnter() override { hover.SetValue(true); }
    void OnMouseLeave() override { hover.SetValue(false); }
    bool OnKeyDown(int key, int modifiers, bool repeat) override;

    virtual void ExtensionHook() {}
    virtual void SetSelection(const checked_value<unsigned int>& s);
    virtual void SetBorderColor(const unsigned int& colour);
    virtual int GetPreferredWidth();
    virtual Window* GetExtensionWindow() { return nullptr; }
    virtual bool OpenPopupAction();
    virtual void OnPopupOpened() {}
    virtual void OnPopupClosed() {}
    virtual bool UpDownKeysOpenPopup() { return false; }
    virtual bool LeftRightKeysOpenPopup() { return false; }
    virtual int GetMaxPopupHeight() { return 150; }
    virtual Rect GetTextEntryRect() { return {0, -1, 0, -1}; }

    // AccessibleWidget: the items and the selection; setting a value by text is a user choice.
    Native::AccessibleWidgetKind GetAccessibleWidgetKind() const override
    {
        return Native::AccessibleWidgetKind::ComboBox;
    }
    std::size_t GetItemCount() override { return items.size(); }
    String GetItemText(std::size_t index) override { return index < items.size() ? items[index] : String(); }
    checked_value<unsigned> GetSelectedIndex() override { return selection; }
    bool SelectItemByText(const String& text) override;

    // ParamView
    void SetControllerKeyPath(const String& keyPath) override;
    void SetController(Controller::EnumParam* controller) override;

    void SetPopup(ComboBoxPopup* p);
    void ConnectPopup();
    void SetItems(const std::vector<String>& texts);
    void SetNoSelectionText(String text);
    bool SelectItemContaining(String text);
    void ChooseItem(unsigned int index);
    void OpenPopup(const Point& p, bool byMouse);
    void ResetToDefault();

    // The pop-up host window's screen rectangle for an opening at the current geometry: below the
    // box (or at popupPosition), above it when the bottom would leave the work area, then fitted to
    // the monitor. Inclusive, logical.
    Rect ComputePopupScreenRect();

    Signal<> itemChosen;
    Signal<unsigned int> itemChosenIndex;
    Signal<> itemChosenDone;
    Signal<> resetRequested;

    std::vector<String> items;
    // Empty, or one ARGB swatch colour per item.
    std::vector<unsigned int> itemColors;
    checked_value<unsigned int> selection;
    checked_value<unsigned int> defaultValue;
    String noSelectionText;
    // A sibling owned by the parent; the combo box only unlinks its tool-tip source when it goes.
    Text* label = nullptr;
    checked_value<int> fontId;
    // A fixed screen position of the pop-up, in place of the one below the box.
    checked_value<Point> popupPosition;
    int textMargin = 4;
    Point labelOffset;
    unsigned int borderColor = 0xFF888888u;
    int textOffsetY = 0;
    std::unique_ptr<Native::HostWindow> popupHostWindow;
    ComboBoxPopup* popup = nullptr;
    ScrollView* popupScrollView = nullptr;
    bool centreText = false;
    bool bound = false;
    Controller::BoolParamMemory pressed{false};
    // Where the list was last opened, in box coordinates.
    checked_value<Point> pressPoint;
    // The same point while a press that opened the list lasts.
    checked_value<Point> dragOrigin;
    bool releaseOverPopup = false;
    bool pointerMoved = false;
    int labelGap = 3;
    bool focusOnClick = true;
    bool notifying = false;
    checked_value<unsigned int> pendingChoice;
    Controller::BoolParamMemory hover{false};

protected:
    void commonInit(const String& labelText, const checked_value<unsigned int>& colour, PopupCreation creation,
                    int initialisation);
    void createTextLabel(const String& text);
    void onRebindController() override;
    void OnParamValueChanged(unsigned int value) override;

private:
    void ReadLabelText();
    void ApplyLabelColor();
    void CopyMaxPopupStringWidth();
    bool IsPopupShown() const;
    void EmitChoice(unsigned int index);
    Font* GetTextFont() const;
    float HostScale() const;
    // A point of this box (local) on the screen and in the pop-up's own coordinates.
    Point LocalToScreen(Point p) const;
    Point ScreenToPopup(Point screen) const;
    void SizePopup();

    Connection m_defaultConnection;
    Connection m_popupChosenConnection;
    Connection m_ownerConnection;
    // The parameter defaultValue was taken from.
    Controller::EnumParam* m_defaultSource = nullptr;
};

} // namespace UI
