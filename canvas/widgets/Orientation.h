#pragma once

namespace UI {

// The axis of sliders, scroll bars and splitters; every value other than 0 counts as vertical.
enum Orientation : int { Horizontal = 0, Vertical = 1 };

inline bool IsVertical(Orientation o) { return o != Horizontal; }

} // namespace UI
