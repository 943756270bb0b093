#pragma once

#include "glass/style/Geometry.h"

#include <cstdint>
#include <variant>

// What a Glass view answers when it takes part in keyboard focus. The canvas bridge finds it on a
// view with a dynamic cast; a view without it never takes the focus, though its children may.
// UI thread only.
namespace Glass {

class CanFocus {
public:
    // A control to go to, or a direction (0 forward, 1 backward) in which the canvas traversal
    // goes on from the control.
    using FocusTarget = std::variant<CanFocus*, std::uint32_t>;

    virtual ~CanFocus() = default;
    // In root-view coordinates; by default the view's bounds moved by its origin in the root view.
    virtual Geometry::RectType<float> GetFocusRect();
    virtual CanFocus* NextFocusControl() { return nullptr; }
    virtual CanFocus* PreviousFocusControl() { return nullptr; }
    virtual FocusTarget FocusTargetForDirection(std::uint32_t) { return static_cast<CanFocus*>(nullptr); }
    // Traversal does not look for focusable windows among the control's children.
    virtual bool IsFocusLeaf() { return false; }
};

} // namespace Glass
