#include "canvas/native/PlatformWindowPresenter.h"

#include "canvas/native/PlatformSupport.h"

namespace UI::Native {

DeviceContext PlatformWindowPresenter::Acquire(WindowHandle window)
{
    return GetPlatformSupport()->GetWindowDeviceContext(window);
}

void PlatformWindowPresenter::Release(WindowHandle window, DeviceContext dc)
{
    if (dc)
        GetPlatformSupport()->ReleaseWindowDeviceContext(window, dc);
}

void PlatformWindowPresenter::CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source,
                                         const Point& at)
{
    if (dc)
        PlatformSupport::BlitBitmapToDevice(surface, nullptr, dc, {0, 0}, source, at);
}

} // namespace UI::Native
