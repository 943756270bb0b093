/*
 * Builds an X11 child window that EGL can draw on, and answers two questions about the server: its
 * refresh rate and whether it offers direct rendering. Create picks an EGL configuration whose
 * visual the screen has, makes a colormap and window with that visual, hands the surface to
 * EglSurfaceContext, tests the context once and leaves it released. A frame is then MakeCurrent,
 * drawing and SwapAndRelease. The xcb connection is borrowed and must outlive the context, whose
 * destructor still sends requests on it.
 */
#include "platform/gl/WindowContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace XqPlatform::Gl {

namespace {

constexpr double kDefaultRefreshRate = 60.0;

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i)
        if (i == number)
            return it.data;
    return nullptr;
}

// Visuals are listed under their depth and do not carry it themselves, so the enclosing entry
// supplies `depth`, which stays untouched if no visual matches.
xcb_visualtype_t* FindVisual(xcb_screen_t* screen, xcb_visualid_t id, std::uint8_t& depth)
{
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d))
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == id) {
                depth = d.data->depth;
                return v.data;
            }
    return nullptr;
}

} // namespace

double ScreenRefreshRate(xcb_connection_t* connection, std::uint32_t root)
{
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr == nullptr || !randr->present)
        return kDefaultRefreshRate;
    // The `current` request returns what the server already knows; the plain one may probe the
    // outputs, which can take long.
    xcb_randr_get_screen_resources_current_reply_t* resources = xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr);
    if (resources == nullptr)
        return kDefaultRefreshRate;
    double rate = kDefaultRefreshRate;
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources);
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources);
    const int crtcCount = xcb_randr_get_screen_resources_current_crtcs_length(resources);
    const int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources);
    bool found = false;
    for (int c = 0; c < crtcCount && !found; ++c) {
        xcb_randr_get_crtc_info_reply_t* info = xcb_randr_get_crtc_info_reply(
            connection, xcb_randr_get_crtc_info(connection, crtcs[c], resources->config_timestamp), nullptr);
        if (info == nullptr)
            continue;
        // Mode 0 marks a CRTC that drives nothing, so the search moves on to the next one.
        for (int m = 0; m < modeCount && info->mode != 0; ++m) {
            if (modes[m].id != info->mode)
                continue;
            const double dots = double(modes[m].htotal) * double(modes[m].vtotal);
            if (dots > 0.0) {
                // Pixels per second over pixels per frame, blanking included: 148500000 / (2200 *
                // 1125) gives 60.
                const double modeRate = double(modes[m].dot_clock) / dots;
                rate = modeRate >= 2.0 ? modeRate : kDefaultRefreshRate;
            }
            found = true;
            break;
        }
        std::free(info);
    }
    // `crtcs` and `modes` point into this reply, so it is freed only after the loop.
    std::free(resources);
    return rate;
}

bool OffersDirectRendering(xcb_connection_t* connection)
{
    if (connection == nullptr || xcb_connection_has_error(connection))
        return false;
    const char* const names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[std::size(names)];
    // All the queries go out before a reply is awaited, which keeps the cost to one round trip.
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    bool offered = false;
    // No early exit: each reply has to be collected and freed even once one extension is found. A
    // null reply counts as absent.
    for (xcb_query_extension_cookie_t cookie : cookies) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        offered = offered || (reply != nullptr && reply->present);
        std::free(reply);
    }
    return offered;
}

std::unique_ptr<WindowContext> WindowContext::Create(xcb_connection_t* connection, int screenNumber,
                                                     std::uint32_t parent, int width, int height,
                                                     std::string& whyNot)
{
    if (connection == nullptr || xcb_connection_has_error(connection)) {
        whyNot = "no X11 connection";
        return nullptr;
    }
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr || std::strstr(clientExtensions, "EGL_EXT_platform_xcb") == nullptr) {
        whyNot = "EGL cannot draw on an xcb connection";
        return nullptr;
    }
    xcb_screen_t* screen = ScreenOf(connection, screenNumber);
    if (screen == nullptr) {
        whyNot = "no such X11 screen";
        return nullptr;
    }
    const EGLAttrib displayAttributes[] = {EGL_PLATFORM_XCB_SCREEN_EXT, screenNumber, EGL_NONE};
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_XCB_EXT, connection, displayAttributes);
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) == EGL_FALSE) {
        whyNot = "the EGL display of the connection does not initialise";
        return nullptr;
    }
    // From here a failing return runs the destructor, which skips whatever is still zero or null.
    std::unique_ptr<WindowContext> context(new WindowContext);
    context->m_connection = connection;
    context->m_refreshRate = ScreenRefreshRate(connection, screen->root);

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,     8,              EGL_GREEN_SIZE,      8,
                                       EGL_BLUE_SIZE,    8,              EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (eglChooseConfig(display, configAttributes, configs, 64, &count) == EGL_FALSE || count < 1) {
        whyNot = "no EGL configuration for an RGB window with desktop OpenGL";
        return nullptr;
    }
    // The first configuration whose visual the screen has.
    EGLConfig config = nullptr;
    xcb_visualtype_t* visual = nullptr;
    std::uint8_t depth = 0;
    for (EGLint i = 0; i < count && visual == nullptr; ++i) {
        EGLint id = 0;
        // An id of 0 means the configuration has no X visual and cannot back a window.
        if (eglGetConfigAttrib(display, configs[i], EGL_NATIVE_VISUAL_ID, &id) && id != 0) {
            visual = FindVisual(screen, static_cast<xcb_visualid_t>(id), depth);
            // Overwritten at each try, but the loop ends at the first visual found, so both belong
            // together afterwards.
            config = configs[i];
        }
    }
    if (visual == nullptr) {
        whyNot = "no EGL configuration has a visual of the screen";
        return nullptr;
    }

    // A window whose visual differs from its parent's cannot inherit the parent's colormap; the
    // server would refuse it.
    context->m_colormap = xcb_generate_id(connection);
    xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, context->m_colormap, screen->root, visual->visual_id);
    context->m_window = xcb_generate_id(connection);
    // In ascending order of the mask bits: no background, so the server paints nothing before the
    // first frame, border pixel 0, and the colormap. The border pixel is needed because the
    // inherited default fails when the depths differ.
    const std::uint32_t values[] = {0, 0, context->m_colormap};
    // X rejects a zero size, so an empty parent still gets a 1 by 1 child.
    xcb_create_window(connection, depth, context->m_window, parent, 0, 0, static_cast<std::uint16_t>(std::max(width, 1)),
                      static_cast<std::uint16_t>(std::max(height, 1)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      visual->visual_id, XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    xcb_map_window(connection, context->m_window);
    xcb_flush(connection);

    // For xcb, EGL wants the address of the window id rather than the id itself.
    xcb_window_t native = context->m_window;
    if (!context->m_egl->Make(display, config, eglCreatePlatformWindowSurface(display, config, &native, nullptr),
                             "the window surface", whyNot))
        return nullptr;
    // Tried here so that a failure surfaces with a reason, and because eglSwapInterval acts on the
    // current context's surface. The release afterwards lets another thread take the context.
    if (!context->MakeCurrent()) {
        whyNot = "the OpenGL context cannot be made current";
        return nullptr;
    }
    eglSwapInterval(display, 1);
    context->Release();
    return context;
}

WindowContext::~WindowContext()
{
    // The surface and context go before the window they draw into.
    m_egl.reset();
    if (m_window != 0)
        xcb_destroy_window(m_connection, m_window);
    if (m_colormap != 0)
        xcb_free_colormap(m_connection, m_colormap);
    // The destroy requests are only queued until flushed.
    if (m_connection != nullptr)
        xcb_flush(m_connection);
}

bool WindowContext::MakeCurrent()
{
    return m_egl->MakeCurrent();
}

bool WindowContext::SwapAndRelease()
{
    // Kept in a variable so the context is given up even when the swap fails.
    const bool swapped = m_egl->Swap();
    Release();
    return swapped;
}

void WindowContext::Release()
{
    m_egl->Release();
}

bool WindowContext::IsViewable(xcb_connection_t* through) const
{
    xcb_connection_t* connection = through != nullptr ? through : m_connection;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_window), nullptr);
    // A failed request gives a null reply and counts as not viewable.
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

void WindowContext::Resize(int width, int height)
{
    // Width precedes height as their mask bits do; a size of 0 by 24 becomes 1 by 24.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(std::max(width, 1)),
                                    static_cast<std::uint32_t>(std::max(height, 1))};
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(m_connection);
}

} // namespace XqPlatform::Gl
