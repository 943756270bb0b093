#pragma once

#include "canvas/draw/WindowPresenter.h"

namespace UI::Native {

// Presents memory draw contexts through the installed platform services: one device context per
// present. A surface at the window's own scale is copied unscaled; one whose scale was rounded up
// (or down) from a fractional window scale is resampled with a box filter to the window's pixels,
// each window pixel depending only on the surface, so partial presents join without seams.
// UI thread.
class PlatformWindowPresenter : public WindowPresenter {
public:
    DeviceContext Acquire(WindowHandle window) override;
    void Release(WindowHandle window, DeviceContext dc) override;
    void CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source, const Point& at) override;
    bool ScalesSurface(WindowHandle window, float scale) const override;

private:
    float m_windowScale = 1.0f;
};

} // namespace UI::Native
