#pragma once

#include "platform/gl/detail/EglSurfaceContext.h"

#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace XqPlatform::Gl {

// A desktop OpenGL (compatibility profile) context drawing into a child window of an X11 window,
// through EGL on the window's xcb connection. The child has the EGL configuration's own visual and
// selects no input, so pointer and key events reach the parent as before. Made and resized on the
// thread that owns the parent (the UI thread); current on no thread until MakeCurrent, then held
// by one thread at a time (the render thread).
class WindowContext {
public:
    // Empty, with the reason in `whyNot`, when the connection offers no such context.
    static std::unique_ptr<WindowContext> Create(xcb_connection_t* connection, int screen, std::uint32_t parent,
                                                 int width, int height, std::string& whyNot);
    ~WindowContext();
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    // Render thread.
    bool MakeCurrent();
    // Presents the back buffer, then releases the context. The swap waits for a refresh when the
    // driver can; callers pace themselves all the same.
    bool SwapAndRelease();
    void Release();

    // UI thread: the child covers the parent's client area of this size.
    void Resize(int width, int height);
    // One round trip: whether the child and all its ancestors are mapped. A thread other than the
    // render thread asks through its own connection to the same server, so that no reply of its
    // is read off the socket by the render thread's driver calls.
    bool IsViewable(xcb_connection_t* through = nullptr) const;
    std::uint32_t Window() const { return m_window; }
    // The CRTC mode's refresh rate of the screen, 60 when unknown or below 2.
    double RefreshRate() const { return m_refreshRate; }

private:
    WindowContext() = default;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_colormap = 0;
    std::unique_ptr<detail::EglSurfaceContext> m_egl = std::make_unique<detail::EglSurfaceContext>();
    double m_refreshRate = 60.0;
};

// Whether the server offers direct rendering (DRI3, DRI2 or NVIDIA's own extension). Without it EGL
// on X11 can only draw through a software rasterizer, and finding that out by making a context
// loads the whole driver and its compiler into the process. One round trip; no driver is loaded.
bool OffersDirectRendering(xcb_connection_t* connection);

// The refresh rate of the screen's first active CRTC through XRandR; 60 when unknown or below 2.
double ScreenRefreshRate(xcb_connection_t* connection, std::uint32_t root);

} // namespace XqPlatform::Gl
