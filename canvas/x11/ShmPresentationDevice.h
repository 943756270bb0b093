#pragma once

#include "canvas/draw/PresentationDevice.h"
#include "platform/memory/SharedSegment.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace UI::Native {

// A host window's surface in a shared segment that the X server maps (MIT-SHM): uploads are
// plain row copies, and each show puts the uploaded areas with one request apiece, waiting until
// the server has read them, so that the next upload may write the segment again.
// UI thread (the display connection's).
class ShmPresentationDevice final : public PresentationDevice {
public:
    explicit ShmPresentationDevice(xcb_connection_t* connection);
    ~ShmPresentationDevice() override;

    bool Reset(WindowHandle window) override;
    SurfaceResult CreateSurface(Size pixels) override;
    bool HasSurface() const override { return m_segment != 0; }
    bool Upload(const DIBSection& buffer, const Rect& rect) override;
    ShowResult Show(Point origin) override;
    std::optional<unsigned> GetRefreshRate() const override;

private:
    void DropSurface();

    xcb_connection_t* m_connection;
    std::uint32_t m_window = 0;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;
    XqPlatform::Memory::SharedSegment m_memory;
    std::uint32_t m_segment = 0;
    Size m_size;
    std::vector<Rect> m_pending;
};

} // namespace UI::Native
