#pragma once

namespace UI {
class Window;
}

namespace Vuzizi {

// Marks a canvas window that takes keyboard focus; always combined with UI::Window in one object.
// Directions: 0 forward, 1 backward. UI thread.
class CanFocus {
public:
    virtual ~CanFocus() = default;
    virtual CanFocus* GetPreviousFocus();
    virtual CanFocus* GetNextFocus();
    // The window that takes focus instead of this one when focus arrives from `direction`; null
    // means this window.
    virtual CanFocus* GetFocusTarget(unsigned direction);
    // A search starting here does not look into the children.
    virtual bool IsFocusLeaf() { return false; }
    virtual bool AcceptsFocus() { return true; }
};

UI::Window* AsWindow(CanFocus* focusable);
CanFocus* AsFocusable(UI::Window* window);

} // namespace Vuzizi
