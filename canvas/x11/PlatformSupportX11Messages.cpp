/*
 * Runs one turn of the loop at a time: events set aside earlier, then new server events, then
 * posted messages, then due timers. Events that a filter holds back, or that xcb has already read
 * into memory, wait in m_deferred; since the connection's descriptor no longer announces them,
 * m_wake has to. Windows are looked up by id when their event or message is handled, so one that
 * has gone is passed over. Painting is gathered into frames: windows queue up, a single ticker
 * fires, and all of them paint together. Handlers may post, schedule or close windows, which is
 * why lists are swapped or copied before they are walked.
 */
#include "canvas/x11/PlatformSupportX11.h"

#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/X11Clipboard.h"
#include "canvas/x11/detail/PlatformSupportX11Detail.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
// The XKB protocol header names a field after a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

// The event loop: dispatching the server's events, the messages posted and sent to windows, and
// the loop that runs until a quit message.
namespace UI::Native {

using PlatformSupportX11Detail::WindowId;

int PlatformSupportFactoryX11::DispatchEvents()
{
    ++m_dispatchDepth;
    // Lowers the depth on each way out, including the early returns for a held event.
    const struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_dispatchDepth};
    int handled = 0;
    while (!m_deferred.empty()) {
        void* event = m_deferred.front();
        // A refused event stays at the front and ends the turn, before posted messages and timers,
        // so later events cannot overtake it.
        if (m_eventFilter && !m_eventFilter(event)) {
            xcb_flush(m_connection);
            return handled;
        }
        // Taken off before it is handled, so a handler that dispatches again does not meet the
        // same event twice.
        m_deferred.pop_front();
        HandleEvent(event);
        std::free(event);
        ++handled;
    }
    // The limit lets posted messages and timers have their turn under a flood of events. Deferred
    // events handled above count towards it.
    while (handled < kEventsPerDispatch) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event)
            break;
        if (m_eventFilter && !m_eventFilter(event)) {
            m_deferred.push_back(event);
            xcb_flush(m_connection);
            return handled;
        }
        HandleEvent(event);
        std::free(event);
        ++handled;
    }
    // Drained before the queue is counted: a message posted from here on signals anew, and its
    // wake-up is not swallowed with the earlier ones.
    m_wake.Drain();
    // Only what was posted before this turn: messages posted by their own handling wait for the next.
    std::size_t postedNow = 0;
    {
        std::lock_guard lock(m_postedLock);
        postedNow = m_posted.size();
    }
    Posted posted;
    // With three messages waiting, of which the first posts a fourth, three are handled and the
    // fourth stays. TakePosted can still come back empty early, when a handler's own dispatch took
    // the rest. A message whose window is gone is dropped but counted.
    for (; postedNow > 0 && TakePosted(posted); --postedNow) {
        if (HostWindowX11* host = FindHost(posted.window))
            if (auto sentry = CanvasUICodeTokenSentry::TryEnter(host->GetUICodeToken()))
                host->HandleMessage(posted.message, posted.wParam, posted.lParam);
        ++handled;
    }
    {
        // A dispatch nested in a handler may have drained the signal of a message that is still
        // queued, so it is given again; otherwise the next wait could sleep on it.
        std::lock_guard lock(m_postedLock);
        if (!m_posted.empty())
            m_wake.Signal();
    }
    // The argument tells the timers whether this turn has found nothing else to do.
    handled += m_ticks->RunDue(handled == 0);
    WakeForQueuedEvents();
    return handled;
}

// Milliseconds per frame from the screen's refresh rate, worked out once; 0 marks it as not yet
// known. The division rounds to nearest: 60 Hz gives 1030 / 60 = 17, 144 Hz gives 1072 / 144 = 7.
// Rates outside 20 to 500, and the 0 left by a failed query, count as 60.
unsigned PlatformSupportFactoryX11::GetFramePeriod()
{
    if (m_framePeriod)
        return m_framePeriod;
    unsigned rate = 0;
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_connection, &xcb_randr_id);
    if (randr && randr->present)
        if (xcb_randr_get_screen_info_reply_t* info = xcb_randr_get_screen_info_reply(
                m_connection, xcb_randr_get_screen_info(m_connection, GetRootWindow()), nullptr)) {
            rate = info->rate;
            std::free(info);
        }
    if (rate < 20 || rate > 500)
        rate = 60;
    m_framePeriod = std::max(1u, (1000u + rate / 2) / rate);
    return m_framePeriod;
}

void PlatformSupportFactoryX11::ScheduleFrame(HostWindowX11* host)
{
    // A window that asks several times before the frame is listed once, and so painted once.
    if (std::find(m_frameWindows.begin(), m_frameWindows.end(), host) == m_frameWindows.end())
        m_frameWindows.push_back(host);
    StartFrameTicker();
}

void PlatformSupportFactoryX11::CancelFrame(HostWindowX11* host)
{
    // The ticker stops with the last window. While RunFrame paints, its windows are in a list of
    // its own, which this does not touch.
    std::erase(m_frameWindows, host);
    if (m_frameWindows.empty() && m_frameTicker) {
        m_ticks->StopTicks(m_frameTicker);
        m_frameTicker = 0;
    }
}

void PlatformSupportFactoryX11::StartFrameTicker()
{
    if (m_frameTicker || m_frameWindows.empty())
        return;
    const std::uint64_t now = XqPlatform::Events::MonotonicMilliseconds();
    // If the next frame is due at 1017 and it is now 1005, the wait is 12 ms; if that time has
    // passed, it is 0.
    const auto wait = static_cast<unsigned>(m_nextFrameAt > now ? m_nextFrameAt - now : 0);
    // Priority 1: a frame is not put off while the loop is busy.
    m_frameTicker = m_ticks->StartTicks(wait, 1, [this] { RunFrame(); });
    if (!m_frameTicker) {
        // No timer on this thread: each window paints through its update message instead.
        std::vector<HostWindowX11*> windows;
        // Swapped out first, so the list is already empty if a window schedules or cancels a frame
        // from its fallback.
        windows.swap(m_frameWindows);
        for (HostWindowX11* host : windows)
            host->PostFrameFallback();
    }
}

void PlatformSupportFactoryX11::RunFrame()
{
    // The ticker serves for one frame. It is cleared before painting because StartFrameTicker does
    // nothing while one is set.
    m_ticks->StopTicks(m_frameTicker);
    m_frameTicker = 0;
    const std::uint64_t start = XqPlatform::Events::MonotonicMilliseconds();
    std::vector<HostWindowX11*> windows;
    windows.swap(m_frameWindows);
    ++m_frames;
    for (HostWindowX11* host : windows) {
        // A window painted before may have gone with another's paint.
        bool known = false;
        // Compares pointers only and does not follow `host`, which may no longer exist.
        for (const auto& [id, registered] : m_hosts)
            known = known || registered == host;
        if (!known)
            continue;
        if (auto sentry = CanvasUICodeTokenSentry::TryEnter(host->GetUICodeToken()))
            host->PaintFrame();
    }
    xcb_flush(m_connection);
    const std::uint64_t end = XqPlatform::Events::MonotonicMilliseconds();
    const unsigned period = GetFramePeriod();
    // The next frame is due a period after this one began, but no sooner than a quarter period
    // after it ended, which leaves time for input when painting is slow. With period 17 and start
    // 1000, an end at 1010 gives max(1017, 1015) = 1017, an end at 1030 gives max(1017, 1035) =
    // 1035.
    m_nextFrameAt = std::max(start + period, end + (period + 3) / 4);
    StartFrameTicker();
}

void PlatformSupportFactoryX11::WakeForQueuedEvents()
{
    // Waiting for a reply can make xcb read events along with it. They then sit in memory while
    // the descriptor looks quiet, so they are moved to m_deferred and the loop is woken for them.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection))
        m_deferred.push_back(event);
    if (!m_deferred.empty())
        m_wake.Signal();
    xcb_flush(m_connection);
}

PlatformSupportFactoryX11::EventFilter PlatformSupportFactoryX11::SetEventFilter(EventFilter filter)
{
    // Hands back the filter that was set before, so a caller can put it back when done.
    std::swap(filter, m_eventFilter);
    return filter;
}

int PlatformSupportFactoryX11::WaitAndDispatch(int timeoutMs)
{
    // Requests still in the buffer must leave before the wait, or the server would never send the
    // answers waited for. Deferred events turn the wait into a mere check.
    xcb_flush(m_connection);
    XqPlatform::Events::WaitForReadable({GetConnectionDescriptor(), m_wake.Descriptor(), m_ticks->Descriptor()},
                                        m_deferred.empty() ? timeoutMs : 0);
    return DispatchEvents();
}

bool PlatformSupportFactoryX11::TakePosted(Posted& out)
{
    // The lock covers only the removal, so the message is handled without it and its handler can
    // post in turn.
    std::lock_guard lock(m_postedLock);
    if (m_posted.empty())
        return false;
    out = m_posted.front();
    m_posted.pop_front();
    return true;
}

void PlatformSupportFactoryX11::HandleEvent(void* raw)
{
    auto* event = static_cast<xcb_generic_event_t*>(raw);
    // The top bit marks events sent by another client; without it both kinds compare alike. Errors
    // arrive here as type 0 and end in the switch's default.
    const std::uint8_t type = event->response_type & 0x7F;
    if (m_xkbEvent && type == m_xkbEvent) {
        // All XKB events share one event code; the second byte tells them apart.
        const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
        if ((xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) && m_keyContext) {
            if (xkb_keymap* keymap = xkb_x11_keymap_new_from_device(m_keyContext, m_connection, m_keyboardDevice,
                                                                    XKB_KEYMAP_COMPILE_NO_FLAGS)) {
                // The old keymap and state are released only once both new ones exist. If either
                // fails, the keyboard goes on with the old pair.
                if (xkb_state* state = xkb_x11_state_new_from_device(keymap, m_connection, m_keyboardDevice)) {
                    if (m_keyState)
                        xkb_state_unref(m_keyState);
                    if (m_keymap)
                        xkb_keymap_unref(m_keymap);
                    m_keymap = keymap;
                    m_keyState = state;
                } else {
                    xkb_keymap_unref(keymap);
                }
            }
        }
        return;
    }
    if (type == XCB_MAPPING_NOTIFY)
        return;
    if (type == XCB_SELECTION_REQUEST || type == XCB_SELECTION_CLEAR) {
        m_clipboard->HandleEvent(event);
        return;
    }
    std::uint32_t window = 0;
    // Each event structure keeps its window in a different place. For structure changes it is the
    // window that changed, not the one the event was reported to.
    switch (type) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: window = reinterpret_cast<xcb_key_press_event_t*>(event)->event; break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: window = reinterpret_cast<xcb_button_press_event_t*>(event)->event; break;
    case XCB_MOTION_NOTIFY: window = reinterpret_cast<xcb_motion_notify_event_t*>(event)->event; break;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: window = reinterpret_cast<xcb_enter_notify_event_t*>(event)->event; break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: window = reinterpret_cast<xcb_focus_in_event_t*>(event)->event; break;
    case XCB_EXPOSE: window = reinterpret_cast<xcb_expose_event_t*>(event)->window; break;
    case XCB_CONFIGURE_NOTIFY: window = reinterpret_cast<xcb_configure_notify_event_t*>(event)->window; break;
    case XCB_MAP_NOTIFY: window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window; break;
    case XCB_UNMAP_NOTIFY: window = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window; break;
    case XCB_VISIBILITY_NOTIFY: window = reinterpret_cast<xcb_visibility_notify_event_t*>(event)->window; break;
    case XCB_DESTROY_NOTIFY: window = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window; break;
    case XCB_REPARENT_NOTIFY: window = reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window; break;
    case XCB_CLIENT_MESSAGE: window = reinterpret_cast<xcb_client_message_event_t*>(event)->window; break;
    case XCB_PROPERTY_NOTIFY: window = reinterpret_cast<xcb_property_notify_event_t*>(event)->window; break;
    case XCB_SELECTION_NOTIFY: window = reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor; break;
    default: return;
    }
    if (HostWindowX11* host = FindHost(window)) {
        if (auto sentry = CanvasUICodeTokenSentry::TryEnter(host->GetUICodeToken()))
            host->HandleEvent(event);
        return;
    }
    if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_REPARENT_NOTIFY) {
        // A foreign window above windows of ours was shown, hidden or moved.
        std::vector<HostWindowX11*> below;
        // Collected before any window is told, since a handler may add or remove hosts while the
        // map is being walked.
        for (const auto& [id, host] : m_hosts)
            if (host->WatchesAncestor(window))
                below.push_back(host);
        for (HostWindowX11* host : below)
            if (FindHost(host->GetWindowId()) == host)
                if (auto sentry = CanvasUICodeTokenSentry::TryEnter(host->GetUICodeToken()))
                    host->AncestorChanged(type);
        return;
    }
    if (type == XCB_CONFIGURE_NOTIFY) {
        // The foreign parent of windows of ours changed its size.
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        std::vector<HostWindowX11*> children;
        for (const auto& [id, host] : m_hosts)
            if (host->GetParentId() == window)
                children.push_back(host);
        for (HostWindowX11* host : children)
            if (FindHost(host->GetWindowId()) == host)
                if (auto sentry = CanvasUICodeTokenSentry::TryEnter(host->GetUICodeToken()))
                    host->ParentResized(e->width, e->height);
    }
}

bool PlatformSupportFactoryX11::PostWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                                  std::intptr_t lParam)
{
    // True means queued, not delivered: whether the window exists is found out only at dispatch.
    // The signal comes after the lock is released, so the woken loop does not run into it.
    if (!window)
        return false;
    {
        std::lock_guard lock(m_postedLock);
        m_posted.push_back({WindowId(window), message, wParam, lParam});
    }
    m_wake.Signal();
    return true;
}

std::intptr_t PlatformSupportFactoryX11::SendWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                                           std::intptr_t lParam)
{
    // Runs the handler at once on the caller's stack, ahead of messages still queued. An unknown
    // window gives 0.
    HostWindowX11* host = FindHost(WindowId(window));
    return host ? host->HandleMessage(message, wParam, lParam) : 0;
}

void PlatformSupportFactoryX11::PostQuitMessage(int code)
{
    m_quitCode = code;
    // Wakes a loop that waits.
    m_wake.Signal();
}

int PlatformSupportFactoryX11::RunMessageLoop()
{
    // A quit code left from before the loop began is forgotten. A code set inside a nested loop
    // stays set, so it ends the outer loop as well.
    m_quitCode.reset();
    while (!m_quitCode) {
        // A broken connection delivers no more events, so without this check the loop could go on
        // for good.
        if (xcb_connection_has_error(m_connection))
            return -1;
        WaitAndDispatch(-1);
    }
    return *m_quitCode;
}

} // namespace UI::Native
