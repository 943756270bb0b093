/*
 * Decides whether a host window can have the OpenGL renderer on X11 and builds it if so.
 * Installing registers MakeRenderer with the UI library, which hands it a host window.
 * MakeRenderer collects the connection, screen and window id, wraps size, scale and timer access
 * in callbacks, and passes them to X11Impl::Create. A null result at any step means that the
 * window gets no renderer from here.
 */
#include "glass/animation/OpenGLRendererFactory.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/SimpleTimer.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "glass/animation/X11Impl.h"

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>

namespace VeruzorAruzov {

namespace {

// The xcb iterator carries no index, so `i` counts along with it: the root of the second screen
// gives 1. A root that matches no screen gives 0.
int ScreenNumber(xcb_connection_t* connection, std::uint32_t root)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i)
        if (it.data->root == root)
            return i;
    return 0;
}

std::unique_ptr<VeruzorAruzovInterface> MakeRenderer(UI::Native::HostWindow& host)
{
    auto* x11 = dynamic_cast<UI::Native::HostWindowX11*>(&host);
    if (x11 == nullptr || x11->GetWindowId() == 0)
        return nullptr;
    auto* platform = dynamic_cast<UI::Native::PlatformSupportFactoryX11*>(UI::Native::GetPlatformSupport());
    if (platform == nullptr || platform->GetConnection() == nullptr)
        return nullptr;
    xcb_connection_t* connection = platform->GetConnection();

    X11Impl::HostWindow window;
    window.connection = connection;
    window.display = platform->GetDisplayName();
    window.screen = ScreenNumber(connection, platform->GetRootWindow());
    window.window = x11->GetWindowId();
    // The client rectangle is in logical units; the child covers it in pixels.
    window.clientSize = [x11] {
        // A scale of zero or below counts as 1. Rounding is to the nearest pixel: 801 units at
        // 1.25 are 1001.25, hence 1001.
        const float scale = x11->GetScaleFactor() > 0.0f ? x11->GetScaleFactor() : 1.0f;
        const UI::Rect& r = x11->GetClientRect();
        return PixelSize<int>{static_cast<int>(std::lround(r.Width() * scale)),
                              static_cast<int>(std::lround(r.Height() * scale))};
    };
    window.scale = [x11] { return x11->GetScaleFactor(); };
    std::shared_ptr<UI::CanvasUICodeToken> token = x11->GetUICodeToken();
    auto scheduler = [token](std::function<void()> tick, float period) {
        // The period is in seconds and the timer takes milliseconds: 1/60 s becomes 17. The
        // returned handle shares ownership of the timer, so the timer lives at least as long as
        // the handle.
        const auto interval = static_cast<unsigned>(std::lround(period * 1000.0f));
        return boost::any(std::make_shared<UI::SimpleTimer>(std::move(tick), interval, token, 0));
    };
    X11Impl::Options options;
    options.allowSoftwareRasterizer =
        XqCore::Private::ConfigFileImpl(XqCore::Private::String("SOFTWARE/Korvane"))
            .GetBool(XqCore::Private::String("UI/AllowSoftwareOpenGL"), false);
    std::string whyNot;
    std::unique_ptr<X11Impl> renderer = X11Impl::Create(std::move(window), std::move(scheduler), options, whyNot);
    if (!renderer)
        std::fprintf(stderr, "OpenGL animation renderer not used: %s\n", whyNot.c_str());
    return renderer;
}

} // namespace

void InstallOpenGLRendererFactory()
{
    UI::Native::SetOpenGLRendererFactory(MakeRenderer);
}

} // namespace VeruzorAruzov
