#pragma once

#include "canvas/draw/DrawContext.h"

namespace UI::Native {

// How a memory context reaches a window: the windowing layer implements it (one device context per
// Present, copies of rectangles of the surface). UI thread.
class WindowPresenter {
public:
    virtual ~WindowPresenter() = default;
    virtual DeviceContext Acquire(WindowHandle window) = 0;
    virtual void Release(WindowHandle window, DeviceContext dc) = 0;
    // Copies `source` (surface pixels) to the window position `at` (surface pixels too), unchanged
    // unless ScalesSurface says otherwise.
    virtual void CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source, const Point& at) = 0;
    // Whether a surface of `scale` has to be resampled to the window's own scale on its way there.
    virtual bool ScalesSurface(WindowHandle, float) const { return false; }
};

} // namespace UI::Native
