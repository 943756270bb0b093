#pragma once

#include "canvas/draw/WindowPresenter.h"

namespace UI::Native {

// Presents memory draw contexts through the installed platform services: one device context per
// present, each rectangle copied unscaled. UI thread.
class PlatformWindowPresenter : public WindowPresenter {
public:
    DeviceContext Acquire(WindowHandle window) override;
    void Release(WindowHandle window, DeviceContext dc) override;
    void CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source, const Point& at) override;
};

} // namespace UI::Native
