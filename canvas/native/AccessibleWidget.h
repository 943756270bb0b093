#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"
#include "controller/Signal.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace UI {
class Window;
}

namespace UI::Native {

// The widget classes the accessibility tree answers for by class.
enum class AccessibleWidgetKind {
    Edit,
    PushButton,
    RadioButton,
    CheckBox,
    // Any other button.
    Button,
    SliderGroup,
    Slider,
    ListBox,
    FileExplorerView,
    ComboBox,
    ComboBoxPopup,
    Text,
    Knob,
};

// Button modes, as the state of a button reads them.
enum AccessibleButtonMode { ModeDefault = 0, ModeSticky = 1, ModeEmitOnMousePress = 2, ModeToggleOnMousePress = 3,
                            ModeToggleOnMouseRelease = 4 };

// What the accessibility tree reads of a canvas widget and does with it. The widget classes of the
// higher layers implement it next to UI::Window; each answers the queries of its kind and keeps the
// neutral defaults for the rest. UI thread.
class AccessibleWidget {
public:
    virtual ~AccessibleWidget() = default;
    virtual AccessibleWidgetKind GetAccessibleWidgetKind() const = 0;

    // The widget emits it when its value changes (the signal of its kind: a slider group's value, a
    // slider's pointer gesture, a list's or combo box's selection, a pop-up's highlight).
    Signal<> AccessibleValueChangedSignal;

    // An edit's or label's text, a push button's caption, a radio button's label text, a slider
    // group's label.
    virtual XqCore::Private::String GetWidgetText() { return XqCore::Private::String(); }
    // An edit: set as typing would, user-edit signal included.
    virtual void SetTextFromUser(const XqCore::Private::String&) {}

    // Buttons.
    virtual bool IsChecked() { return false; }
    virtual void SetChecked(bool) {}
    virtual int GetButtonMode() { return ModeDefault; }
    virtual bool IsPressed() { return false; }
    // In the button's own coordinates; empty or invalid means the whole window.
    virtual std::optional<Rect> GetHitRect() { return std::nullopt; }
    // Left button down and up at the centre.
    virtual void Click() {}

    // Slider groups: the bound parameter.
    virtual float GetParameterValue() { return 0.0f; }
    virtual float GetParameterMinimum() { return 0.0f; }
    virtual float GetParameterMaximum() { return 0.0f; }
    virtual void SetParameterValue(float) {}

    // Sliders.
    virtual unsigned GetPosition() { return 0; }
    virtual unsigned GetMaximumPosition() { return 0; }
    // Sets the position (clamped) and emits the user position signal with `position`.
    virtual void SetPositionFromUser(int) {}

    // Lists, combo boxes and pop-ups: the items (a pop-up's are its combo box's).
    virtual std::size_t GetItemCount() { return 0; }
    virtual XqCore::Private::String GetItemText(std::size_t) { return XqCore::Private::String(); }
    virtual XqCore::Private::checked_value<unsigned> GetSelectedIndex() { return {}; }
    virtual bool IsItemSelected(std::size_t) { return false; }
    virtual std::vector<unsigned> GetSelectedIndices() { return {}; }
    // A list box item's window.
    virtual Window* GetItemWindow(std::size_t) { return nullptr; }
    // A combo box: selects the first item with the text; false when none has it.
    virtual bool SelectItemByText(const XqCore::Private::String&) { return false; }
    // A file explorer view: the last selected path, if any.
    virtual std::optional<XqCore::Private::String> GetLastSelectedPath() { return std::nullopt; }

    // Combo-box pop-ups.
    virtual XqCore::Private::checked_value<unsigned> GetHighlightedIndex() { return {}; }
    // In the pop-up's own coordinates.
    virtual Rect GetItemRect(std::size_t) { return {}; }
    virtual void SelectItem(std::size_t) {}
    // Finishes the choice as a click on the item would.
    virtual void CommitSelection() {}
};

} // namespace UI::Native
