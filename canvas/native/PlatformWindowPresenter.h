#pragma once

#include "canvas/draw/WindowPresenter.h"

#include <cstdint>
#include <memory>

namespace UI::Native {

// The window pixels `window` of a surface shown at `ratio` window pixels per surface pixel, its
// pixel (0, 0) at `origin` (surface pixels) in the window: each the mean of the surface pixels
// under it weighted by how much of it they cover (premultiplied channels average as they are),
// in integers to within a level of the exact mean; 0 where no surface pixel lies. Written from
// `out`, `outStride` words a row. Any thread; allocates its tables.
void ResampleToWindow(const DIBSection& surface, float ratio, Point origin, const Rect& window, std::uint32_t* out,
                      int outStride);

// Presents memory draw contexts through the installed platform services: one device context per
// present. A surface at the window's own scale is copied unscaled; one whose scale was rounded up
// (or down) from a fractional window scale is resampled with a box filter to the window's pixels,
// each window pixel depending only on the surface, so partial presents join without seams.
// UI thread.
class PlatformWindowPresenter : public WindowPresenter {
public:
    PlatformWindowPresenter();
    ~PlatformWindowPresenter() override;
    DeviceContext Acquire(WindowHandle window) override;
    void Release(WindowHandle window, DeviceContext dc) override;
    void CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source, const Point& at) override;
    bool ScalesSurface(WindowHandle window, float scale) const override;

private:
    float m_windowScale = 1.0f;
    std::unique_ptr<DIBSection> m_scaled;
};

} // namespace UI::Native
