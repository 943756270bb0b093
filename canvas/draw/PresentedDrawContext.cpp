#include "canvas/draw/PresentedDrawContext.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/PresentationDevice.h"

#include <algorithm>

namespace UI {

PresentedDrawContext::PresentedDrawContext(const XqCore::Private::String& name,
                                           std::unique_ptr<Native::PresentationDevice> device,
                                           Native::WindowHandle window)
    : MemoryDrawContext(name), m_device(std::move(device))
{
    if (window)
        m_ready = EnsureDevice(window);
}

PresentedDrawContext::~PresentedDrawContext() { m_device.reset(); }

bool PresentedDrawContext::EnsureDevice(Native::WindowHandle window)
{
    return m_device && m_device->Reset(window);
}

bool PresentedDrawContext::SetUpFrameResources(Size pixels, Native::WindowHandle window)
{
    if (!m_ready || !EnsureDevice(window))
        return false;
    switch (m_device->CreateSurface(pixels)) {
    case Native::PresentationDevice::SurfaceResult::Ready:
        return true;
    case Native::PresentationDevice::SurfaceResult::Unsupported:
        // Not retried: the software path for good.
        m_ready = false;
        return false;
    case Native::PresentationDevice::SurfaceResult::Failed:
        break;
    }
    return false;
}

Rect PresentedDrawContext::PaintRect() const
{
    const Size paint = GetRequestedSize();
    return Rect{0, paint.width - 1, 0, paint.height - 1}.Scale(GetScaleFactor());
}

bool PresentedDrawContext::UploadRect(const Rect& rect)
{
    const std::shared_ptr<Native::DIBSection> buffer = GetBuffer();
    if (!m_device || !m_device->HasSurface() || !buffer || !buffer->bits)
        return false;
    // Only what the current paint covers; an empty rectangle stays empty.
    const Rect paint = PaintRect().Intersect({0, buffer->size.width - 1, 0, buffer->size.height - 1});
    Rect r = rect;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::max(std::min(r.right, paint.right), r.left - 1);
    r.bottom = std::max(std::min(r.bottom, paint.bottom), r.top - 1);
    if (r.IsEmpty())
        return true;
    return m_device->Upload(*buffer, r);
}

std::optional<unsigned> PresentedDrawContext::GetRefreshRate() const
{
    if (!m_ready || !m_device)
        return std::nullopt;
    const std::optional<unsigned> rate = m_device->GetRefreshRate();
    return rate && *rate != 0 ? rate : std::nullopt;
}

void PresentedDrawContext::Present(const std::vector<Rect>& rects, Native::WindowHandle window, void* platform)
{
    if (m_ready && PresenterScales(window)) {
        // The device shows the buffer's pixels as they are; the surface is filled again once the
        // scales agree.
        m_needsSetup = true;
        MemoryDrawContext::Present(rects, window, platform);
        return;
    }
    if (!m_ready) {
        MemoryDrawContext::Present(rects, window, platform);
        return;
    }
    const std::shared_ptr<Native::DIBSection> buffer = GetBuffer();
    bool wholeUploaded = false;
    if (m_needsSetup && buffer) {
        m_needsSetup = !SetUpFrameResources(buffer->size, window);
        if (!m_needsSetup)
            wholeUploaded = UploadRect(PaintRect());
    }
    if (!m_ready) {
        // The surface's format check failed just now.
        MemoryDrawContext::Present(rects, window, platform);
        return;
    }
    // After a whole upload the dirty rectangles are in the surface already.
    if (!m_needsSetup && !wholeUploaded && m_device->HasSurface()) {
        for (const Rect& r : rects)
            if (!UploadRect(r))
                return; // nothing shown; the paint size is kept for another try
    }
    if (!m_needsSetup)
        PresentRect({0, -1, 0, -1}, window, nullptr);
    ForgetRequestedSize();
}

void PresentedDrawContext::PresentRect(const Rect& rect, Native::WindowHandle window, Native::DeviceContext dc)
{
    const std::shared_ptr<Native::DIBSection> buffer = GetBuffer();
    if (!buffer || !buffer->bits)
        return;
    if (!m_ready || PresenterScales(window)) {
        MemoryDrawContext::PresentRect(rect, window, dc);
        return;
    }
    // The device shows everything uploaded since the last show; the rectangle is not needed.
    if (m_device->Show(GetWindowOrigin()) == Native::PresentationDevice::ShowResult::Lost && !m_recovering) {
        m_recovering = true;
        m_needsSetup = true;
        Present({PaintRect()}, window, dc);
        m_recovering = false;
    }
}

void PresentedDrawContext::AllocateBuffer(Size size, float scale)
{
    MemoryDrawContext::AllocateBuffer(size, scale);
    // The surface follows the buffer's new size at the next present; a buffer without pixels
    // (its window shows nothing) keeps none.
    m_needsSetup = true;
    const std::shared_ptr<Native::DIBSection> buffer = GetBuffer();
    if (m_device && m_device->HasSurface() && !(buffer && buffer->bits))
        m_device->DropSurface();
}

} // namespace UI
