#pragma once

#include "canvas/draw/MemoryDrawContext.h"

#include <memory>
#include <optional>

namespace UI {
namespace Native {
class PresentationDevice;
}

// A host window's back buffer that reaches the window through a presentation device of the
// windowing layer: the dirty rectangles are uploaded into the device's surface and shown from
// there. Without a usable device (none given, the window cannot take it, the pixel format
// differs) it presents like the plain memory context, through its presenter.
// UI thread only, like the host window that owns it.
class PresentedDrawContext : public MemoryDrawContext {
public:
    PresentedDrawContext(const XqCore::Private::String& name, std::unique_ptr<Native::PresentationDevice> device,
                         Native::WindowHandle window);
    ~PresentedDrawContext() override;

    // Device pixels, as the frame hands them over.
    void Present(const std::vector<Rect>& rects, Native::WindowHandle window, void* platform) override;
    void PresentRect(const Rect& rect, Native::WindowHandle window, Native::DeviceContext dc) override;
    void AllocateBuffer(Size size, float scale) override;

    bool EnsureDevice(Native::WindowHandle window);
    bool SetUpFrameResources(Size pixels, Native::WindowHandle window);
    bool UploadRect(const Rect& rect);
    std::optional<unsigned> GetRefreshRate() const;

    // Whether presenting goes through the device.
    bool IsReady() const { return m_ready; }

private:
    Rect PaintRect() const;

    std::unique_ptr<Native::PresentationDevice> m_device;
    bool m_ready = false;
    bool m_needsSetup = false;
    bool m_recovering = false;
};

} // namespace UI
