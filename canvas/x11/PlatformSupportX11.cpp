/*
 * Serves the canvas library from one X server connection. Connect opens it, the constructor
 * derives the screen, graphics context, keyboard and shared memory from it and then publishes the
 * clipboard, tick source and wake event process-wide, and the destructor withdraws those before it
 * disconnects. Questions about windows go through FindHost where the library's own hosts matter,
 * and otherwise cost a round trip to the server. Painting runs from BlitBitmapToDevice, which
 * clips, to PutImage, which cuts the pixels into requests the server accepts. The modifier queries
 * read the state kept in m_lastState, while Scroll Lock is asked of the server.
 */
#include "canvas/x11/PlatformSupportX11.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/ShmPresentationDevice.h"
#include "canvas/x11/X11Clipboard.h"
#include "canvas/x11/detail/PlatformSupportX11Detail.h"
#include "platform/webview/HelperWebRuntime.h"
#include "platform/webview/OqWebView.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
// The XKB protocol header names a field after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The connection, its keyboard, shared memory and atoms, host windows and menus, drawing and the
// windows' state; cursors, selections, monitors and the message loop have files of their own
// (PlatformSupportX11Cursors.cpp, ...Selections.cpp, ...Monitors.cpp, ...Messages.cpp).
namespace UI::Native {

using PlatformSupportX11Detail::WindowId;

namespace {

// The loop that waits on the timers' descriptor now; null between connections.
std::atomic<XqPlatform::Events::WakeEvent*> g_loopWake{nullptr};

// One tick source for the process, kept across connections: timers of canvases that outlive a
// connection (an instance's canvas between its editors) keep a valid source and tick again on the
// next one.
LoopTimerTickSource& SharedTickSource()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const source = new LoopTimerTickSource([] {
        // The acquire pairs with the release store in the constructor. With no connection the wake
        // is skipped, but the task is already queued by Post and runs at the next RunDue.
        if (XqPlatform::Events::WakeEvent* wake = g_loopWake.load(std::memory_order_acquire))
            wake->Signal();
    });
    // The source records the thread that constructs it, so the first call here fixes the loop
    // thread for the whole process. From another thread StartTicks returns 0, and Post refuses a
    // task meant for another thread.
    return *source;
}

// Shared by every connection of the process, and empty until SetProgramIdentity is called.
struct ProgramIdentity {
    std::string windowClass;
    std::vector<std::uint32_t> icon;
};

// A function-local static, so that it exists at first use whichever of the setter and the getters
// runs first.
ProgramIdentity& Identity()
{
    static ProgramIdentity identity;
    return identity;
}

} // namespace

// Assigns into the one shared object. References from the getters stay valid but show the new
// contents, and a pointer into the old icon's pixels does not survive the call.
void PlatformSupportFactoryX11::SetProgramIdentity(std::string windowClass, std::vector<std::uint32_t> icon)
{
    Identity() = {std::move(windowClass), std::move(icon)};
}

const std::string& PlatformSupportFactoryX11::GetProgramClass()
{
    return Identity().windowClass;
}

const std::vector<std::uint32_t>& PlatformSupportFactoryX11::GetProgramIcon()
{
    return Identity().icon;
}

// xcb does not clear a connection's error, so once this is true it stays true. The check reads
// local state and makes no round trip.
bool PlatformSupportFactoryX11::IsConnectionBroken() const
{
    return xcb_connection_has_error(m_connection) != 0;
}

// By the EWMH convention a compositing manager owns a selection named after its screen,
// _NET_WM_CM_S0 for screen 0. The owner is asked for on each call, so a compositor that starts or
// stops later is noticed.
bool PlatformSupportFactoryX11::HasCompositingManager()
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(m_screenNumber);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, InternAtom(name.c_str())), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// Call it on the thread that runs the loop: its id is captured below for the web runtime's posted
// tasks. A null display lets xcb take the one named by the environment. Returns null when no
// connection is made.
std::unique_ptr<PlatformSupportFactoryX11> PlatformSupportFactoryX11::Connect(const char* display)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display, &screen);
    // xcb_connect reports failure through an error on the object it returns, and that object still
    // has to be released with xcb_disconnect.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    // From here the factory owns the connection, and its destructor closes it.
    std::unique_ptr<PlatformSupportFactoryX11> factory(new PlatformSupportFactoryX11(connection, screen));
    factory->m_displayName = display ? display : "";
    // Web views of this display run their helper beside the core; its frames reach this loop as
    // posted tasks.
    XqPlatform::WebView::HelperWebRuntime::Config web;
    web.helperPath = XqPlatform::WebView::HelperWebRuntime::DefaultHelperPath();
    web.display = display ? display : "";
    // The tick source is looked up when a task is posted, not captured, so a task that arrives
    // after the source was withdrawn gets false instead of reaching a dead factory. False also
    // results when the connecting thread is not the source's own.
    web.post = [ui = std::this_thread::get_id()](std::function<void()> task) {
        TimerTickSource* source = GetTimerTickSource();
        return source && source->Post(ui, std::move(task));
    };
    // Pages draw at their window's scale, which is the desktop's, not the screen's size.
    web.windowDpi = [](XqPlatform::WebView::WindowHandle window) { return GetWindowDpi(ToNative(window)); };
    web.desktopDpi = factory->GetDesktopDpi();
    factory->m_webRuntime = std::make_shared<XqPlatform::WebView::HelperWebRuntime>(std::move(web));
    // The runtime this displaces is kept, so that the destructor can put it back.
    factory->m_previousWebRuntime = OqWebView::OqWebView::SetDefaultRuntime(factory->m_webRuntime);
    return factory;
}

// Resources that need nothing but the connection come first. The clipboard, the wake event and the
// tick source are published last, because other code can reach this object through them from then
// on.
PlatformSupportFactoryX11::PlatformSupportFactoryX11(xcb_connection_t* connection, int screen)
    : m_connection(connection), m_screenNumber(screen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // xcb gives no indexed access to screens, so the iterator is stepped: screen 0 takes no step,
    // screen 1 takes one.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_screen = it.data;
    m_gc = xcb_generate_id(connection);
    // With exposures left on, copies made with this context would bring back graphics-exposure
    // events.
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, m_gc, m_screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // Looks for a 32-bit true-colour visual, which windows with an alpha channel need. When there
    // is none, m_alphaVisual stays unset and GetAlphaColormap creates nothing.
    for (auto depths = xcb_screen_allowed_depths_iterator(m_screen); depths.rem && !m_alphaVisual;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != 32)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                // The break leaves the inner loop alone; the outer one ends through its test of
                // m_alphaVisual. The first match is therefore the one kept.
                m_alphaVisual = visuals.data->visual_id;
                break;
            }
    }
    xcb_cursor_context_new(connection, m_screen, &m_cursorContext);
    SetUpKeyboard();
    SetUpSharedMemory();
    m_clipboard = std::make_shared<X11Clipboard>(*this);
    Platform::Clipboard::SetBackend(m_clipboard);
    m_ticks = &SharedTickSource();
    // A newer connection simply takes the slot over, which is why the destructor clears it by
    // compare-and-exchange.
    g_loopWake.store(&m_wake, std::memory_order_release);
    SetTimerTickSource(m_ticks);
}

// Cuts off whatever could call in first (web runtime, frame ticker, wake event, tick source,
// clipboard), then frees the X resources, and closes the connection last.
PlatformSupportFactoryX11::~PlatformSupportFactoryX11()
{
    if (m_webRuntime) {
        // Puts back what was there unless another display's services have replaced it since.
        auto current = OqWebView::OqWebView::SetDefaultRuntime(m_previousWebRuntime);
        // SetDefaultRuntime hands back the runtime it displaced. If a second display connected
        // later, that is the second one's runtime, and it goes straight back in place.
        if (current != m_webRuntime)
            OqWebView::OqWebView::SetDefaultRuntime(std::move(current));
    }
    // The tick source outlives these services: a frame due later must not reach them.
    if (m_frameTicker)
        m_ticks->StopTicks(m_frameTicker);
    // A separate variable, because a failed exchange writes the value it found into it. The slot
    // is emptied if it still points at our event; another connection's event stays.
    XqPlatform::Events::WakeEvent* mine = &m_wake;
    g_loopWake.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel);
    if (GetTimerTickSource() == m_ticks)
        SetTimerTickSource(nullptr);
    Platform::Clipboard::SetBackend(nullptr);
    // The clipboard was built on this object, so our reference goes while the connection is still
    // open.
    m_clipboard.reset();
    // A copy left open would keep the connection alive past the disconnect.
    m_loopCopies.clear();
    // Events set aside and not handled. xcb allocates events with malloc, so they are released
    // with free rather than delete.
    for (void* event : m_deferred)
        std::free(event);
    // A zero entry stands for no server resource, so there is nothing to free for it.
    for (const auto& [name, cursor] : m_cursors)
        if (cursor)
            xcb_free_cursor(m_connection, cursor);
    for (const auto& [resource, cursor] : m_bitmapCursors)
        if (cursor)
            xcb_free_cursor(m_connection, cursor);
    if (m_cursorContext)
        xcb_cursor_context_free(m_cursorContext);
    // Any of the three may be null, since SetUpKeyboard can stop part of the way. They go in the
    // reverse of the order they were made in.
    if (m_keyState)
        xkb_state_unref(m_keyState);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_keyContext)
        xkb_context_unref(m_keyContext);
    xcb_free_gc(m_connection, m_gc);
    if (m_alphaGc)
        xcb_free_gc(m_connection, m_alphaGc);
    if (m_alphaColormap)
        xcb_free_colormap(m_connection, m_alphaColormap);
    // Must stay last: the cursor, context and colormap frees above are themselves requests on this
    // connection.
    xcb_disconnect(m_connection);
}

// May return early and leave m_keymap and m_keyState unset, so code that uses them has to test
// them first, as IsScrollLockKeyDown does.
void PlatformSupportFactoryX11::SetUpKeyboard()
{
    // Besides enabling the extension this stores its first event code in m_xkbEvent, without which
    // keyboard-change events could not be recognised. IsScrollLockOn also uses it as the sign that
    // the extension is there.
    if (!xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbEvent, nullptr))
        return;
    m_keyContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    m_keyboardDevice = xkb_x11_get_core_keyboard_device_id(m_connection);
    if (!m_keyContext || m_keyboardDevice < 0)
        return;
    // A failed keymap does not end the set-up: the state is skipped, but the repeat flag and the
    // event selection below need only the device and are still requested.
    m_keymap = xkb_x11_keymap_new_from_device(m_keyContext, m_connection, m_keyboardDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (m_keymap)
        m_keyState = xkb_x11_state_new_from_device(m_keymap, m_connection, m_keyboardDevice);
    // A held key repeats as presses alone, so that a repeat is told from a new press.
    xcb_discard_reply(m_connection, xcb_xkb_per_client_flags(m_connection, static_cast<xcb_xkb_device_spec_t>(m_keyboardDevice),
                                                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                                        .sequence);
    // The keymap is read again when the server's changes.
    const std::uint16_t events = static_cast<std::uint16_t>(XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY) |
                                 static_cast<std::uint16_t>(XCB_XKB_EVENT_TYPE_MAP_NOTIFY);
    // The same mask is passed as the events affected and as those selected in full, with none
    // cleared, so the other XKB event types keep their setting. The two 0xFFFF masks ask for
    // changes to any part of the map.
    xcb_xkb_select_events(m_connection, static_cast<xcb_xkb_device_spec_t>(m_keyboardDevice), events, 0, events, 0xFFFF,
                          0xFFFF, nullptr);
}

void PlatformSupportFactoryX11::SetUpSharedMemory()
{
    // No reply means that the server lacks the extension. The version it reports is not looked at.
    xcb_shm_query_version_reply_t* reply =
        xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
    m_shmAvailable = reply != nullptr;
    std::free(reply);
    // A server on another machine cannot map our segments.
    if (const char* forced = std::getenv("XQ_X11_NO_SHM"); forced && *forced == '1')
        m_shmAvailable = false;
    // Comes last because it combines the request with m_shmAvailable, which must be final by now.
    SetSharedMemoryEnabled(true);
}

// Turning shared memory on has no effect when the server does not offer it, so m_useShm is true
// just when both hold.
void PlatformSupportFactoryX11::SetSharedMemoryEnabled(bool enabled)
{
    m_useShm = enabled && m_shmAvailable;
}

// Null means that shared memory is off. The setting is read at creation, and a device made earlier
// is not told of a later change.
std::unique_ptr<PresentationDevice> PlatformSupportFactoryX11::CreatePresentationDevice()
{
    if (!m_useShm)
        return nullptr;
    return std::make_unique<ShmPresentationDevice>(m_connection);
}

std::uint32_t PlatformSupportFactoryX11::GetRootWindow() const { return m_screen->root; }

int PlatformSupportFactoryX11::GetConnectionDescriptor() const { return xcb_get_file_descriptor(m_connection); }

// Duplicates the connection, posted-message and timer descriptors, in that order, once per client.
// A later call with the same client gets the same numbers, and two clients get different ones, so
// each can register and remove its own in a shared run loop.
std::array<int, 3> PlatformSupportFactoryX11::GetLoopDescriptors(const void* client)
{
    // operator[] creates the entry on the first call. The three copies are added together, so an
    // entry that is not empty holds them in the fixed order.
    std::vector<XqPlatform::Events::DescriptorCopy>& copies = m_loopCopies[client];
    if (copies.empty())
        for (int descriptor : {GetConnectionDescriptor(), GetPostedMessageDescriptor(), GetTimerDescriptor()})
            copies.emplace_back(descriptor);
    return {copies[0].Descriptor(), copies[1].Descriptor(), copies[2].Descriptor()};
}

// In bytes, header included. A server limit of 65535 units gives 262140 bytes.
std::size_t PlatformSupportFactoryX11::GetImageRequestLimit() const
{
    // The request length counts four-byte units.
    const std::size_t server = static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection)) * 4;
    // The override can lower the limit but not raise it above what the server accepts; zero means
    // no override.
    return m_requestLimitOverride ? std::min(m_requestLimitOverride, server) : server;
}

// The server handles a connection's requests in order, so once this reply arrives it has processed
// everything sent before. The focus itself is of no interest.
void PlatformSupportFactoryX11::Sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

// The first use of a name costs a round trip and later ones come from m_atoms. An atom the server
// does not know yet is created. When no reply comes, XCB_ATOM_NONE is stored and returned.
std::uint32_t PlatformSupportFactoryX11::InternAtom(const char* name)
{
    if (auto it = m_atoms.find(name); it != m_atoms.end())
        return it->second;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    m_atoms[name] = atom;
    return atom;
}

// Made on first demand, together with m_alphaGc. A window whose visual differs from its parent's
// needs a colormap of that visual, or the server refuses to create it. Returns 0 when the screen
// has no alpha visual.
std::uint32_t PlatformSupportFactoryX11::GetAlphaColormap()
{
    if (!m_alphaColormap && m_alphaVisual) {
        m_alphaColormap = xcb_generate_id(m_connection);
        xcb_create_colormap(m_connection, XCB_COLORMAP_ALLOC_NONE, m_alphaColormap, m_screen->root, m_alphaVisual);
        // A graphics context must match its drawables' depth: made on a depth-32 pixmap.
        const std::uint32_t pixmap = xcb_generate_id(m_connection);
        // One pixel is enough, as the pixmap just supplies the depth and screen.
        xcb_create_pixmap(m_connection, 32, pixmap, m_screen->root, 1, 1);
        m_alphaGc = xcb_generate_id(m_connection);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(m_connection, m_alphaGc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        // The context keeps no tie to the drawable it was made on, so the pixmap can go at once.
        xcb_free_pixmap(m_connection, pixmap);
    }
    return m_alphaColormap;
}

// Null for a window that is not one of our hosts, which makes this the test of ownership used
// throughout.
HostWindowX11* PlatformSupportFactoryX11::FindHost(std::uint32_t window) const
{
    auto it = m_hosts.find(window);
    return it == m_hosts.end() ? nullptr : it->second;
}

// When the window has no canvas of ours, a new one is made and owned by the caller through
// `fallback`. It must outlive any host window created on it: the modal functions declare it before
// the host, so that the host is destroyed first. Otherwise `fallback` is left as it was.
Canvas* PlatformSupportFactoryX11::GetCanvasOver(NativeWindow window, std::unique_ptr<Canvas>& fallback) const
{
    // X window ids are 32-bit numbers carried in a pointer-sized handle, so narrowing loses
    // nothing.
    const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    if (HostWindowX11* host = id ? FindHost(id) : nullptr; host && host->GetFrame() && host->GetFrame()->GetCanvas())
        return host->GetFrame()->GetCanvas();
    fallback = std::make_unique<Canvas>();
    return fallback.get();
}

// Null when the font cannot be realised. The modal functions then give up before they create a
// window.
std::shared_ptr<Font> PlatformSupportFactoryX11::MakeDialogFont()
{
    auto font = std::make_shared<Font>(nullptr, FontDescription(XqCore::Private::String("MS Shell Dlg"), 12.0f));
    return font->IsRealised() ? font : nullptr;
}

XqCore::Private::String PlatformSupportFactoryX11::GetNativeWindowText(NativeWindow window)
{
    const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    if (!id)
        return {};
    // One character more than a text may have, so that a longer one shows as longer.
    constexpr std::uint32_t kWords = (100001u * 4u + 3u) / 4u;
    // The UTF-8 title is preferred and the older property is the fallback. The server returns an
    // empty value when a property is absent or of another type, so the loop moves on to the next
    // pair. A UTF-8 character takes at most four bytes, and the request counts four-byte units, so
    // 100001 units hold 100001 characters.
    for (const auto& [property, type] : {std::pair{"_NET_WM_NAME", "UTF8_STRING"}, std::pair{"WM_NAME", "STRING"}}) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, id, InternAtom(property), InternAtom(type), 0, kWords),
            nullptr);
        // No reply means that the request failed, for instance because the window has gone, and
        // the second property would fare no better.
        if (!r)
            return {};
        // The property's value has no terminating zero, so its length has to be passed along.
        std::string text(static_cast<const char*>(xcb_get_property_value(r)),
                         static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        // A text cut at the limit still has more characters than the caller takes.
        if (!text.empty())
            return XqCore::Private::String(text);
    }
    return {};
}

// The form in which desktop portals take an X11 parent window: the id in hexadecimal without a
// prefix, so that 0x2c00007 becomes "x11:2c00007". Empty for no window.
std::string PlatformSupportFactoryX11::GetPortalWindowHandle(NativeWindow window)
{
    const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    if (!id)
        return {};
    // The longest result is four characters, eight hexadecimal digits and the terminator, 13 in
    // all.
    char text[24];
    std::snprintf(text, sizeof text, "x11:%x", id);
    return text;
}

// RunMessageBox and RunNativeTextEntry cast the result to HostWindowX11 without a check, so it has
// to stay that type.
std::unique_ptr<HostWindow> PlatformSupportFactoryX11::CreateHostWindow(Canvas* canvas, XqCore::Private::String name,
                                                                         Frame* frame,
                                                                         XqCore::Private::ConfigFileImpl* settings)
{
    return std::make_unique<HostWindowX11>(*this, canvas, name, frame, settings);
}

// Works before the window is created; a host that already has a handle, or is of another type, is
// left alone.
void PlatformSupportFactoryX11::PreparePopupHostWindow(HostWindow* host)
{
    // Pop-ups place themselves; the window manager would move them.
    if (auto* x11 = dynamic_cast<HostWindowX11*>(host); x11 && !x11->GetHandle())
        x11->SetOverrideRedirect(true);
}

std::unique_ptr<Menu> PlatformSupportFactoryX11::CreateMenu()
{
    // The canvas draws its menus; the handle only tells menus apart.
    return std::make_unique<Menu>(reinterpret_cast<void*>(m_nextMenu++));
}

// Draws from the same counter as CreateMenu, so a pop-up and a menu do not share a handle.
std::unique_ptr<PopupMenu> PlatformSupportFactoryX11::CreatePopupMenu()
{
    return std::make_unique<PopupMenu>(reinterpret_cast<void*>(m_nextMenu++));
}

// Title bar and borders belong to the window manager and lie outside our window, so client and
// window rectangles are the same.
Rect PlatformSupportFactoryX11::GetWindowRectForClientRect(const Rect& client, bool, const HostWindowStyle&,
                                                           NativeWindow)
{
    return client;
}

// The inverse of GetWindowRectForClientRect: a change to one needs the matching change to the
// other, or converting there and back would shift the window.
Rect PlatformSupportFactoryX11::GetClientRectForWindowRect(const Rect& outer, bool, const HostWindowStyle&,
                                                           NativeWindow)
{
    return outer;
}

// Asks the server where the window's own (0, 0) lies on the root window, which holds at any depth
// of nesting. Nothing is returned for a null window or a failed request.
std::optional<Point> PlatformSupportFactoryX11::GetClientScreenOrigin(NativeWindow window)
{
    if (!window)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, WindowId(window), m_screen->root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const Point origin{reply->dst_x, reply->dst_y};
    std::free(reply);
    return origin;
}

Point PlatformSupportFactoryX11::GetMousePositionInFrame(const Frame& frame)
{
    NativeWindow window = frame.GetHostWindowHandle();
    const auto origin = GetClientScreenOrigin(window);
    // The pointer is asked for once the origin is known, so a failed translation does not cost a
    // second round trip.
    const auto screen = origin ? GetCursorScreenPosition() : std::nullopt;
    if (!screen)
        return {};
    // Both positions are in screen pixels; the window's scale factor turns their difference into
    // the frame's units.
    return ScreenToFrame(frame, *screen, *origin, GetWindowScaleFactor(window));
}

Point PlatformSupportFactoryX11::GetFrameScreenOrigin(const Frame& frame)
{
    NativeWindow window = frame.GetHostWindowHandle();
    const auto origin = GetClientScreenOrigin(window);
    // A window whose position cannot be found gives a default point, which a caller cannot tell
    // from a real origin of that value.
    return origin ? FrameScreenOrigin(frame, *origin, GetWindowScaleFactor(window)) : Point{};
}

// Returns 0 when there is no drawable or no pixels, and 1 otherwise, also when clipping leaves
// nothing to draw.
int PlatformSupportFactoryX11::BlitBitmapToDevice(const DIBSection& bitmap, NativeWindow, DeviceContext target,
                                                  Point base, const Rect& source, Point destination)
{
    const std::uint32_t drawable = WindowId(target);
    if (!drawable || !bitmap.bits)
        return 0;
    // The source clipped to the bitmap; X clips the destination to the window.
    Rect clipped = source;
    Point at{base.x + destination.x, base.y + destination.y};
    // The destination moves by what is cut off, so the remaining pixels keep their place: with
    // left at -3 and at.x at 10, column 0 is drawn at 13.
    if (clipped.left < 0) {
        at.x -= clipped.left;
        clipped.left = 0;
    }
    if (clipped.top < 0) {
        at.y -= clipped.top;
        clipped.top = 0;
    }
    // Right and bottom are inclusive: a bitmap 100 pixels wide ends at 99. The destination does
    // not move, since its origin is the left and top edge.
    clipped.right = std::min(clipped.right, bitmap.size.width - 1);
    clipped.bottom = std::min(clipped.bottom, bitmap.size.height - 1);
    if (clipped.right < clipped.left || clipped.bottom < clipped.top)
        return 1;
    // Layered windows have depth 32 and their own graphics context.
    const HostWindowX11* host = FindHost(drawable);
    // The server rejects an image whose depth, or whose graphics context's depth, differs from the
    // window's. So the depth and the context are chosen together from this one flag.
    const bool alpha = host && host->HasAlpha() && m_alphaGc;
    const std::uint32_t gc = alpha ? m_alphaGc : m_gc;
    const std::uint8_t depth = alpha ? 32 : m_screen->root_depth;
    return PutImage(bitmap, drawable, gc, depth, clipped, at);
}

// Sends the rectangle as strips of whole rows, each small enough for one request. The source must
// be clipped and not empty, as BlitBitmapToDevice ensures; a width of zero would divide by zero.
int PlatformSupportFactoryX11::PutImage(const DIBSection& bitmap, std::uint32_t drawable, std::uint32_t gc,
                                        std::uint8_t depth, const Rect& source, Point at)
{
    const int width = source.Width();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // The put-image request header is 24 bytes.
    const std::size_t limit = GetImageRequestLimit();
    // With a limit of 262140 bytes and a width of 1000 pixels, 262116 / 4000 gives 65 rows. At
    // least one row is taken, or the loop would not advance.
    const int rowsPerRequest = static_cast<int>(std::max<std::size_t>(1, (limit > 24 ? limit - 24 : 0) / rowBytes));
    std::vector<std::uint32_t> rows;
    for (int top = source.top; top <= source.bottom; top += rowsPerRequest) {
        // The bottom row is inclusive, hence the + 1. In that example 100 rows go out as strips of
        // 65 and 35.
        const int count = std::min(rowsPerRequest, source.bottom - top + 1);
        // The pointer steps in 32-bit pixels, so the stride counts pixels here, not bytes.
        const std::uint32_t* first = bitmap.bits + static_cast<std::size_t>(top) * bitmap.stride + source.left;
        const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(first);
        // The request carries rows without gaps. When the rectangle is as wide as the stride, the
        // bitmap's memory already has that form and is sent without a copy; otherwise the strip is
        // packed into `rows` first.
        if (width != bitmap.stride) {
            rows.resize(static_cast<std::size_t>(width) * count);
            for (int r = 0; r < count; ++r)
                std::memcpy(rows.data() + static_cast<std::size_t>(r) * width, first + static_cast<std::size_t>(r) * bitmap.stride,
                            rowBytes);
            data = reinterpret_cast<const std::uint8_t*>(rows.data());
        }
        // xcb is done with the data when the call returns, so `rows` can be reused for the next
        // strip. The destination moves down by the rows already sent.
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(count), static_cast<std::int16_t>(at.x),
                      static_cast<std::int16_t>(at.y + (top - source.top)), 0, depth,
                      static_cast<std::uint32_t>(rowBytes * count), data);
    }
    // Without the flush the image could wait in xcb's buffer until some later request pushes it
    // out.
    xcb_flush(m_connection);
    return 1;
}

// X draws straight to a window, so the window handle doubles as the device context, and
// BlitBitmapToDevice turns it back into a drawable.
DeviceContext PlatformSupportFactoryX11::GetWindowDeviceContext(NativeWindow window)
{
    return IsWindow(window) ? window : nullptr;
}

// Monotonic, so that a change of the system's date cannot stretch or cut short the waits measured
// with it. Its zero point is arbitrary, and differences are what count.
std::uint64_t PlatformSupportFactoryX11::GetTickCount()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Goes down the window tree one level per round trip, at most 32 levels, and returns the last of
// our windows it passed. Null when the point is over none of them.
NativeWindow PlatformSupportFactoryX11::GetNativeWindowAtPoint(Point screen)
{
    // The deepest of our windows under the point.
    std::uint32_t window = m_screen->root;
    std::uint32_t found = 0;
    for (int depth = 0; window && depth < 32; ++depth) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection,
            xcb_translate_coordinates(m_connection, m_screen->root, window, static_cast<std::int16_t>(screen.x),
                                      static_cast<std::int16_t>(screen.y)),
            nullptr);
        if (!reply)
            break;
        // The reply names the direct child of `window` that holds the point, or 0 at the bottom.
        // The coordinates are given relative to the root each time, so they need no conversion on
        // the way down.
        window = reply->child;
        std::free(reply);
        // Windows of other programs, such as a window manager's frame or a host's window, are
        // passed through and do not end the search.
        if (window && FindHost(window))
            found = window;
    }
    return ToNative(found);
}

NativeWindow PlatformSupportFactoryX11::GetActiveNativeWindow()
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const std::uint32_t focus = reply ? reply->focus : 0;
    std::free(reply);
    // The focus may be on another program's window, or be one of the special values for none and
    // for the pointer's window. None of these is a host, so they give null.
    return FindHost(focus) ? ToNative(focus) : nullptr;
}

// Null for a direct child of the screen's root, and when the query fails. A window that a window
// manager has put inside a frame reports that frame.
NativeWindow PlatformSupportFactoryX11::GetParentWindow(NativeWindow window)
{
    xcb_query_tree_reply_t* reply =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, WindowId(window)), nullptr);
    const std::uint32_t parent = reply && reply->parent != reply->root ? reply->parent : 0;
    std::free(reply);
    return ToNative(parent);
}

// Sets the opacity of the top-level window that holds `window`, provided that it is transient for
// another window which still exists and has an area. Returns false, with nothing changed, when any
// of this fails.
bool PlatformSupportFactoryX11::SetFloatingRootOpacity(NativeWindow window, std::uint8_t alpha)
{
    std::uint32_t root = WindowId(window);
    if (!root)
        return false;
    // Up to the child of the screen's root.
    for (int depth = 0; depth < 64; ++depth) {
        xcb_query_tree_reply_t* reply = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr);
        if (!reply)
            return false;
        const bool top = reply->parent == reply->root || reply->parent == 0;
        const std::uint32_t parent = reply->parent;
        std::free(reply);
        if (top)
            break;
        root = parent;
    }
    xcb_get_property_reply_t* transient = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, root, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    std::uint32_t owner = 0;
    // An absent property comes back with format 0 and no data, so both are checked before the id
    // is read.
    if (transient && transient->format == 32 && xcb_get_property_value_length(transient) >= 4)
        owner = *static_cast<const std::uint32_t*>(xcb_get_property_value(transient));
    std::free(transient);
    if (!owner || owner == root)
        return false;
    // The request also shows whether the owner still exists: for a destroyed window there is no
    // reply.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, owner), nullptr);
    const bool hasArea = geometry && geometry->width > 0 && geometry->height > 0;
    std::free(geometry);
    if (!hasArea)
        return false;
    const std::uint32_t opacity = InternAtom("_NET_WM_WINDOW_OPACITY");
    // Full opacity is what a window without the property has, so the property is removed rather
    // than set to its maximum.
    if (alpha == 255) {
        xcb_delete_property(m_connection, root, opacity);
    } else {
        // Repeats the byte in all four places to spread 0 to 255 over the full 32-bit range: 0x80
        // becomes 0x80808080.
        const std::uint32_t value = std::uint32_t{alpha} * 0x01010101u;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, root, opacity, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    xcb_flush(m_connection);
    return true;
}

int PlatformSupportFactoryX11::GetDpiForWindow(NativeWindow window)
{
    // A host window has its own, and so has another program's window that holds one (an editor
    // inside a host's window): what is placed over it is placed at that one's scale. Everything
    // else draws at the DPI windows draw at.
    const std::uint32_t id = window ? WindowId(window) : 0;
    // A DPI of zero counts as not known, and the search goes on to the next source.
    if (const HostWindowX11* host = id ? FindHost(id) : nullptr; host && host->GetDpi())
        return host->GetDpi();
    // With several hosts inside the same foreign window, the first in m_hosts that has a DPI
    // decides.
    if (id)
        for (const auto& [own, host] : m_hosts)
            if (host->GetDpi() && host->WatchesAncestor(id))
                return host->GetDpi();
    return GetDrawingDpi();
}

std::vector<NativeWindow> PlatformSupportFactoryX11::GetThreadWindows()
{
    std::vector<NativeWindow> windows;
    // A host with a frame counts if it has no parent window, so an editor embedded in another
    // program's window is left out. A host without a frame is listed without asking the server.
    for (const auto& [id, host] : m_hosts)
        if (!host->GetFrame() || !GetParentWindow(ToNative(id)))
            windows.push_back(ToNative(id));
    return windows;
}

bool PlatformSupportFactoryX11::IsWindow(NativeWindow window)
{
    if (!window)
        return false;
    // Our own windows are answered from m_hosts, which saves the round trip.
    if (FindHost(WindowId(window)))
        return true;
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, WindowId(window)), nullptr);
    std::free(reply);
    return reply != nullptr;
}

// X has no enabled state for windows, so the host keeps it. A window that is not ours counts as
// disabled here, and EnableWindow ignores it.
bool PlatformSupportFactoryX11::IsWindowEnabled(NativeWindow window)
{
    HostWindowX11* host = FindHost(WindowId(window));
    return host && host->IsInputEnabled();
}

void PlatformSupportFactoryX11::EnableWindow(NativeWindow window, bool enabled)
{
    if (HostWindowX11* host = FindHost(WindowId(window)))
        host->SetInputEnabled(enabled);
}

// These modifier queries make no round trip: they are as current as the last state stored in
// m_lastState.
bool PlatformSupportFactoryX11::IsControlKeyDown() { return (m_lastState & XCB_MOD_MASK_CONTROL) != 0; }
bool PlatformSupportFactoryX11::IsShiftKeyDown() { return (m_lastState & XCB_MOD_MASK_SHIFT) != 0; }
// Alt, Num Lock and the Windows key have no fixed bit in the protocol. Mod1, Mod2 and Mod4 are
// where the usual keymaps put them.
bool PlatformSupportFactoryX11::IsAltKeyDown() { return (m_lastState & XCB_MOD_MASK_1) != 0; }
bool PlatformSupportFactoryX11::IsWindowsKeyDown() { return (m_lastState & XCB_MOD_MASK_4) != 0; }
bool PlatformSupportFactoryX11::IsCapsLockOn() { return (m_lastState & XCB_MOD_MASK_LOCK) != 0; }
// Scroll Lock usually has no modifier bit, so m_lastState cannot answer this. The key codes come
// from the keymap and their state from the server.
bool PlatformSupportFactoryX11::IsScrollLockKeyDown()
{
    if (!m_keymap)
        return false;
    // The keys that type Scroll Lock at their first level, against the keyboard as it is now.
    std::vector<xkb_keycode_t> codes;
    // Captures nothing, so that it converts to the plain function pointer the C library takes; the
    // list travels through `data`.
    const auto collect = [](xkb_keymap* keymap, xkb_keycode_t key, void* data) {
        const xkb_keysym_t* syms = nullptr;
        // First layout, first level: what the key gives without Shift or another modifier.
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms);
        for (int i = 0; i < count; ++i)
            if (syms[i] == XKB_KEY_Scroll_Lock)
                static_cast<std::vector<xkb_keycode_t>*>(data)->push_back(key);
    };
    xkb_keymap_key_for_each(m_keymap, collect, &codes);
    // A keyboard without the key saves the round trip.
    if (codes.empty())
        return false;
    xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
    bool down = false;
    // The reply holds one bit per key code in 32 bytes: code 78 is bit 6 of byte 9. Codes from 256
    // on would lie beyond the array.
    if (keys)
        for (xkb_keycode_t code : codes)
            if (code < 256 && (keys->keys[code / 8] & (1u << (code % 8))))
                down = true;
    std::free(keys);
    return down;
}
bool PlatformSupportFactoryX11::IsNumLockOn() { return (m_lastState & XCB_MOD_MASK_2) != 0; }
// Tells whether the light is on, as against IsScrollLockKeyDown, which tells whether the key is
// held. False without the XKB extension or a keyboard device.
bool PlatformSupportFactoryX11::IsScrollLockOn()
{
    // The keyboard's "Scroll Lock" indicator, as the server holds it now.
    if (!m_xkbEvent || m_keyboardDevice < 0)
        return false;
    xcb_xkb_get_named_indicator_reply_t* reply = xcb_xkb_get_named_indicator_reply(
        m_connection,
        xcb_xkb_get_named_indicator(m_connection, static_cast<xcb_xkb_device_spec_t>(m_keyboardDevice),
                                    XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, InternAtom("Scroll Lock")),
        nullptr);
    // `found` matters because a server without an indicator of that name still sends a reply.
    const bool on = reply && reply->found && reply->on;
    std::free(reply);
    return on;
}

// Translates an X key symbol to the Windows virtual-key code of the same key, the numbering the
// results below follow. Returns 0 for a symbol with no entry.
std::uint32_t VirtualKeyForKeySym(std::uint32_t sym)
{
    // Lower case folds onto upper case, as one key has one code: both c and C give 0x43.
    // Upper-case letters and digits already have the right value as symbols.
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z)
        return sym - XKB_KEY_a + 'A';
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z)
        return sym;
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9)
        return sym;
    // Both ranges run without gaps, so an offset is enough: F1 is 0x70 and F24 is 0x87.
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24)
        return 0x70 + (sym - XKB_KEY_F1);
    // Keypad digits keep codes apart from the top row: keypad 5 gives 0x65, the other 5 gives
    // 0x35.
    if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9)
        return 0x60 + (sym - XKB_KEY_KP_0);
    switch (sym) {
    case XKB_KEY_BackSpace: return 0x08;
    // Shift and Tab together usually produce ISO_Left_Tab, which has to count as the same key.
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return 0x09;
    case XKB_KEY_Clear:
    case XKB_KEY_KP_Begin: return 0x0C;
    case XKB_KEY_Return: return 0x0D;
    // Lies above the one-byte codes of the other keys, so that the keypad's Enter can be told from
    // Return.
    case XKB_KEY_KP_Enter: return 0x1000;
    // The left and right Shift, Control and Alt keys share a code, while the two Super keys below
    // stay distinct.
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return 0x10;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return 0x11;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift: return 0x12;
    case XKB_KEY_Pause: return 0x13;
    case XKB_KEY_Caps_Lock: return 0x14;
    case XKB_KEY_Escape: return 0x1B;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space: return 0x20;
    // With Num Lock off the keypad sends its own navigation symbols; they take the codes of the
    // dedicated keys.
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior: return 0x21;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return 0x22;
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return 0x23;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home: return 0x24;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return 0x25;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return 0x26;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return 0x27;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return 0x28;
    case XKB_KEY_Select: return 0x29;
    case XKB_KEY_Print: return 0x2C;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert: return 0x2D;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete: return 0x2E;
    case XKB_KEY_Help: return 0x2F;
    case XKB_KEY_Super_L: return 0x5B;
    case XKB_KEY_Super_R: return 0x5C;
    case XKB_KEY_Menu: return 0x5D;
    case XKB_KEY_KP_Multiply: return 0x6A;
    case XKB_KEY_KP_Add: return 0x6B;
    case XKB_KEY_KP_Separator: return 0x6C;
    case XKB_KEY_KP_Subtract: return 0x6D;
    case XKB_KEY_KP_Decimal: return 0x6E;
    case XKB_KEY_KP_Divide: return 0x6F;
    case XKB_KEY_Num_Lock: return 0x90;
    case XKB_KEY_Scroll_Lock: return 0x91;
    // Punctuation is listed by its unshifted symbol on a US keyboard. A shifted one such as the
    // colon has no entry and gives 0, so the key's base symbol is the one to pass.
    case XKB_KEY_semicolon: return 0xBA;
    case XKB_KEY_equal: return 0xBB;
    case XKB_KEY_comma: return 0xBC;
    case XKB_KEY_minus: return 0xBD;
    case XKB_KEY_period: return 0xBE;
    case XKB_KEY_slash: return 0xBF;
    case XKB_KEY_grave: return 0xC0;
    case XKB_KEY_bracketleft: return 0xDB;
    case XKB_KEY_backslash: return 0xDC;
    case XKB_KEY_bracketright: return 0xDD;
    case XKB_KEY_apostrophe: return 0xDE;
    case XKB_KEY_less: return 0xE2;
    default: return 0;
    }
}

} // namespace UI::Native
