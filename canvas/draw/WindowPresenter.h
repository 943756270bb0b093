#pragma once

#include "canvas/draw/DrawContext.h"

namespace UI::Native {

// How a memory context reaches a window: the windowing layer implements it (one device context per
// Present, plain copies of rectangles of the surface). UI thread.
class WindowPresenter {
public:
    virtual ~WindowPresenter() = default;
    virtual DeviceContext Acquire(WindowHandle window) = 0;
    virtual void Release(WindowHandle window, DeviceContext dc) = 0;
    // Copies `source` (surface pixels) unchanged to the window position `at`.
    virtual void CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source, const Point& at) = 0;
};

} // namespace UI::Native
