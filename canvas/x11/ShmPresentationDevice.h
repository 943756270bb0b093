#pragma once

#include "canvas/draw/PresentationDevice.h"
#include "platform/memory/SharedSegment.h"

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace UI::Native {

// A host window's surface in a shared segment that the X server maps (MIT-SHM): uploads are
// plain row copies, and each show puts the uploaded areas with one request apiece and a request
// with a reply after them, without waiting. The next upload or show waits for that reply (by
// then nearly always in) before it writes the segment again, and learns from it whether the puts
// failed: a show reports the failure or loss of the show before it, and a lost segment is
// dropped there, so the caller's whole repaint on a new surface follows one frame late.
// UI thread (the display connection's).
class ShmPresentationDevice final : public PresentationDevice {
public:
    explicit ShmPresentationDevice(xcb_connection_t* connection);
    ~ShmPresentationDevice() override;

    bool Reset(WindowHandle window) override;
    SurfaceResult CreateSurface(Size pixels) override;
    bool HasSurface() const override { return m_segment != 0; }
    void DropSurface() override;
    bool Upload(const DIBSection& buffer, const Rect& rect) override;
    ShowResult Show(Point origin) override;
    std::optional<unsigned> GetRefreshRate() const override;

    // For inspection: the server's name of the segment, 0 without one.
    std::uint32_t GetSegment() const { return m_segment; }

private:
    // Waits for the answer after the last show's puts and keeps their outcome for the next show.
    void SettleShown();

    xcb_connection_t* m_connection;
    std::uint32_t m_window = 0;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;
    XqPlatform::Memory::SharedSegment m_memory;
    std::uint32_t m_segment = 0;
    Size m_size;
    std::vector<Rect> m_pending;
    // The sequence numbers of the last show's puts and of the request after them.
    std::vector<unsigned> m_puts;
    std::optional<unsigned> m_fence;
    ShowResult m_earlier = ShowResult::Done;
};

} // namespace UI::Native
