#pragma once

#include "canvas/core/Cursor.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/x11/LoopTimerTickSource.h"
#include "platform/events/DescriptorCopy.h"
#include "platform/events/WakeEvent.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace XqPlatform::WebView {
class WebRuntime;
}
struct xcb_screen_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xcb_cursor_context_t;

namespace UI {
class Canvas;
class Font;
}

namespace UI::Native {

class HostWindowX11;
class X11Clipboard;

// A native window handle is the X window id.
inline NativeWindow ToNative(std::uint32_t id)
{
    return reinterpret_cast<NativeWindow>(static_cast<std::uintptr_t>(id));
}

// Platform services on one X11 display over xcb. Windows are X window ids; a device context is the
// window id too, since every window of the default depth draws with one graphics context. Back
// buffers live in shared segments the server maps when it offers MIT-SHM, otherwise they go out
// as image requests split to the server's request limit. Messages posted to windows wait in a
// queue whose eventfd wakes the loop; the canvas's timers tick from a timer descriptor (one tick
// source per process, kept across connections and installed while these services live); DispatchEvents hands out all three,
// each window's inside its canvas's UI code token. UI thread only (the thread that connected),
// except PostWindowMessage, which any thread may call (one lock guards the queue).
class PlatformSupportFactoryX11 : public PlatformSupportFactoryImpl {
public:
    // Connects to `display` (the environment's when null); null when no display answers.
    static std::unique_ptr<PlatformSupportFactoryX11> Connect(const char* display = nullptr);
    ~PlatformSupportFactoryX11() override;

    xcb_connection_t* GetConnection() const { return m_connection; }
    // The display name connected to, empty for the environment's.
    const std::string& GetDisplayName() const { return m_displayName; }
    std::uint32_t GetRootWindow() const;
    // The descriptors a run loop waits on: the display connection, the posted-message eventfd and
    // the timers' descriptor.
    int GetConnectionDescriptor() const;
    int GetPostedMessageDescriptor() const { return m_wake.Descriptor(); }
    int GetTimerDescriptor() const { return m_ticks->Descriptor(); }
    LoopTimerTickSource& GetTickSource() const { return *m_ticks; }
    // The same three descriptors as copies of `client`'s own (-1 where there is none), made once
    // per client and kept until it is forgotten or these services end: a host loop that knows its
    // handlers by descriptor refuses a second client the same numbers, and one client going must
    // not take another's handlers with it.
    std::array<int, 3> GetLoopDescriptors(const void* client);
    void ForgetLoopDescriptors(const void* client) { m_loopCopies.erase(client); }
    // Handles the events that have arrived (at most kEventsPerDispatch; the rest wake the loop
    // again), every posted message, every due timer tick and a frame that is due; returns how many.
    int DispatchEvents();
    static constexpr int kEventsPerDispatch = 256;
    // Windows that asked to be repainted are painted together at the next frame: at once when the
    // last frame began a frame period ago, else when it did, and never sooner than a quarter period
    // after the last one ended, so that a loop this shares with its host is not ready again the
    // moment it returns. The frame comes from the timers' descriptor. UI thread.
    void ScheduleFrame(HostWindowX11* host);
    void CancelFrame(HostWindowX11* host);
    // The display's refresh period in milliseconds (RandR's rate; 60 Hz when it gives none).
    unsigned GetFramePeriod();
    // Frames run so far, each painting every window that waited for it.
    std::uint64_t GetFrameCount() const { return m_frames; }
    // Events that waiting for a reply read off the connection make no descriptor readable: after
    // work outside DispatchEvents, this keeps them and wakes the loop for them.
    void WakeForQueuedEvents();
    // Waits up to `timeoutMs` for any of the descriptors, then dispatches; the count handled.
    int WaitAndDispatch(int timeoutMs);
    // A modal loop runs, or the dispatch under way is nested in another (whatever waits in it).
    bool IsRunningModalLoop() const override { return m_modalLoops > 0 || m_dispatchDepth > 1; }
    // Counts a modal loop of the entries, menus and boxes while it lives.
    struct ModalLoop {
        explicit ModalLoop(PlatformSupportFactoryX11& platform) : platform(platform) { ++platform.m_modalLoops; }
        ~ModalLoop() { --platform.m_modalLoops; }
        ModalLoop(const ModalLoop&) = delete;
        ModalLoop& operator=(const ModalLoop&) = delete;
        PlatformSupportFactoryX11& platform;
    };
    // An event read while waiting for another one, handled at the next dispatch; takes it.
    void DeferEvent(void* event) { m_deferred.push_back(event); }
    // The canvas of the host window `window` belongs to; without one a fresh canvas, kept in
    // `fallback` for the caller. For windows of our own that stand over another (boxes, entries).
    Canvas* GetCanvasOver(NativeWindow window, std::unique_ptr<Canvas>& fallback) const;
    // The face and size of the system's own boxes, entries and menus; null when it cannot be realised.
    static std::shared_ptr<Font> MakeDialogFont();
    // The clipboard over the display's selection; installed as the program's clipboard while
    // these services live.
    X11Clipboard& GetClipboard() const { return *m_clipboard; }
    // Asks the owner of `selection` for its data as `target` into a property of `requestor` and
    // waits up to a second for it, keeping other events for the next dispatch; none when it is
    // refused, late, sent in increments or longer than `limit` bytes (never cut short).
    std::optional<std::vector<std::uint8_t>> ReadSelection(std::uint32_t requestor, std::uint32_t selection,
                                                           std::uint32_t target, std::uint32_t time,
                                                           std::size_t limit);
    // Sends the requests made so far and waits until the server has handled them.
    void Sync();
    // While set, sees each event before it is handled; false stops the dispatch and keeps the
    // event for the next one (a modal loop ends on it and lets its caller have it). Returns the
    // filter it replaced.
    using EventFilter = std::function<bool(const void* event)>;
    EventFilter SetEventFilter(EventFilter filter);

    // Shared-memory presenting is used when the server offers it and this is on; off, host
    // windows' back buffers are sent as image requests.
    bool UsesSharedMemory() const { return m_useShm; }
    void SetSharedMemoryEnabled(bool enabled);
    // The largest image request in bytes; the server's limit unless lowered.
    std::size_t GetImageRequestLimit() const;
    void SetImageRequestLimit(std::size_t bytes) { m_requestLimitOverride = bytes; }

    // What top-level windows made from now on tell the window manager about the program: the
    // class part of WM_CLASS (a desktop entry's StartupWMClass; empty: the canvas's name) and the
    // images of _NET_WM_ICON (per image its width, its height, then its ARGB pixels; empty: none).
    // Process-wide, UI thread.
    static void SetProgramIdentity(std::string windowClass, std::vector<std::uint32_t> icon);
    static const std::string& GetProgramClass();
    static const std::vector<std::uint32_t>& GetProgramIcon();
    // The server has gone or the connection failed; nothing will arrive on it again.
    bool IsConnectionBroken() const;

    std::uint32_t InternAtom(const char* name);
    // A depth-32 visual with alpha for layered windows, and a colormap for it; 0 when the server
    // has none.
    std::uint32_t GetAlphaVisual() const { return m_alphaVisual; }
    std::uint32_t GetAlphaColormap();
    // The display's cursor for a cursor value, made once per connection (0: the parent's).
    std::uint32_t GetCursor(const Cursor& cursor);
    int GetDoubleClickTime() const { return 500; }

    // Windows made by host windows of these services report their events here.
    void RegisterHost(std::uint32_t window, HostWindowX11* host) { m_hosts[window] = host; }
    // Host window objects refer to this connection for their whole life, with or without a window:
    // it may be let go only when none is left.
    void HostObjectMade() { ++m_hostObjects; }
    void HostObjectGone() { --m_hostObjects; }
    std::size_t GetHostObjectCount() const { return m_hostObjects; }
    void UnregisterHost(std::uint32_t window) { m_hosts.erase(window); }
    HostWindowX11* FindHost(std::uint32_t window) const;

    // The client area's top-left in physical screen pixels; empty when the window is gone.
    std::optional<Point> GetClientScreenOrigin(NativeWindow window);
    // The key state of the keyboard as the last event left it.
    xkb_state* GetKeyState() const { return m_keyState; }
    xkb_keymap* GetKeymap() const { return m_keymap; }
    // Modifier mask of the last input event (core X bits).
    void SetLastEventState(std::uint16_t state) { m_lastState = state; }

    std::unique_ptr<HostWindow> CreateHostWindow(Canvas* canvas, XqCore::Private::String name, Frame* frame,
                                                 XqCore::Private::ConfigFileImpl* settings) override;
    void PreparePopupHostWindow(HostWindow* host) override;
    std::unique_ptr<Menu> CreateMenu() override;
    std::unique_ptr<PopupMenu> CreatePopupMenu() override;
    Rect GetWindowRectForClientRect(const Rect& client, bool hasMenu, const HostWindowStyle& style,
                                    NativeWindow window) override;
    Rect GetClientRectForWindowRect(const Rect& outer, bool hasMenu, const HostWindowStyle& style,
                                    NativeWindow window) override;
    Point GetMousePositionInFrame(const Frame& frame) override;
    Point GetFrameScreenOrigin(const Frame& frame) override;
    bool PostWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam, std::intptr_t lParam) override;
    std::intptr_t SendWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                    std::intptr_t lParam) override;
    // A shared-segment surface for a host window's back buffer while shared memory is in use.
    std::unique_ptr<PresentationDevice> CreatePresentationDevice() override;
    int BlitBitmapToDevice(const DIBSection& bitmap, NativeWindow window, DeviceContext target, Point base,
                           const Rect& source, Point destination) override;
    DeviceContext GetWindowDeviceContext(NativeWindow window) override;
    void ReleaseWindowDeviceContext(NativeWindow, DeviceContext) override {}
    std::optional<DeviceRect> GetMonitorWorkArea(const DeviceRect& rect) override;
    struct Monitor {
        DeviceRect rect;
        int dpi = 0; // from its physical size; 0 when it gives none
    };
    // The active monitors RandR reports, or the whole screen when it reports none.
    std::vector<Monitor> GetMonitorInfo();
    std::vector<DeviceRect> GetMonitors();
    // The index of the monitor that shows most of `rect` (the nearest when none does); 0 for none.
    static std::size_t PickMonitor(const std::vector<DeviceRect>& monitors, const DeviceRect& rect);
    // The monitor that shows most of `rect` (the nearest when none does), cut to the desktop's
    // work area where the two overlap.
    static DeviceRect PickWorkArea(const std::vector<DeviceRect>& monitors, const std::optional<DeviceRect>& desktop,
                                   const DeviceRect& rect);
    // The screen's size in pixels over its size in millimetres; 0 when it gives none. Monitors
    // often report a size that is not theirs, so no scale is taken from it.
    int GetScreenDpi() const;
    // The scales windows draw at are quarter steps from 1 to 4: a DPI in steps of 24 from 96 to 384.
    static constexpr int kMinQuarterSteps = 4;
    static constexpr int kMaxQuarterSteps = 16;
    // The nearest quarter step to `dpi`, within those; 96 for a DPI that is not a positive number.
    static int QuarterStepDpi(double dpi);
    // The largest quarter step not above `dpi` at which `width` x `height` logical units fit in
    // `area` (physical pixels); scale 1 when none does.
    static int FittingDpi(int dpi, int width, int height, const DeviceRect& area);
    // The scale the user chose for the desktop: Xft.dpi of the root window's resource database
    // (what desktops set, and toolkits follow), in quarter steps; 96 without it. Read once.
    int GetDesktopDpi();
    // The same of a display's default screen without a connection kept to it (the DPI that an
    // editor inside a host's window will take, asked before one opens); 0 when no display answers.
    static int GetDesktopDpiOf(const char* display);
    // The DPI windows draw at unless they keep their owner's: the one set (a program's window
    // that would not fit the screen at the desktop's scale), else the desktop's. Set before the
    // windows are made.
    int GetDrawingDpi();
    void SetDrawingDpi(int dpi);
    // The same for the windows of one canvas: the one the canvas keeps (an editor at its host's
    // scale; 0: none), else the one above. Editors in one process each keep their own.
    int GetDrawingDpi(const Canvas* canvas);
    static void SetDrawingDpi(Canvas& canvas, int dpi);
    // The root window's size in pixels.
    DeviceRect GetScreenRect() const;
    void PostQuitMessage(int code) override;
    // Waits for and dispatches events and posted messages until a quit request.
    int RunMessageLoop() override;
    // A window of ours with the box drawn on the canvas, over the owner, run until it is answered;
    // 0 when it could not be shown or the program is quitting.
    int RunMessageBox(NativeWindow owner, const XqCore::Private::String& text, const XqCore::Private::String& caption,
                      std::uint32_t style) override;
    std::optional<int> GetQuitCode() const { return m_quitCode; }
    // A borderless window of our own with the least edit control over the parent, run until the
    // entry ends; the key events that end it never reach another window.
    unsigned RunNativeTextEntry(NativeTextEntry& entry) override;
    // A canvas-drawn menu in borderless pop-up windows of its own, with the pointer grabbed,
    // until an item is chosen or the menu closes.
    std::optional<std::uint32_t> TrackPopupMenu(PopupMenu& menu, NativeWindow owner, Point point) override;
    std::string GetPortalWindowHandle(NativeWindow window) override;
    // _NET_WM_NAME, else WM_NAME; reads at most 400004 bytes (100001 characters of UTF-8).
    XqCore::Private::String GetNativeWindowText(NativeWindow window) override;
    // Only a wait inside the windows' code calls this, so it counts as a modal loop also where no
    // dispatch is under way (a handler of a key the host passed).
    void DispatchPendingEvents() override
    {
        const ModalLoop wait(*this);
        DispatchEvents();
    }
    std::uint64_t GetTickCount() override;
    void NotifyAccessibleEvent(std::uint32_t, NativeWindow, std::int32_t, std::int32_t) override {}
    std::optional<Point> GetCursorScreenPosition() override;
    void SetCursorScreenPosition(Point screen) override;
    // One pixel of the root window through GetImage, decoded with the root visual's masks.
    std::optional<std::uint32_t> GetScreenPixel(Point screen) override;
    void ShowCursor(const Cursor& cursor) override;
    NativeWindow GetNativeWindowAtPoint(Point screen) override;
    NativeWindow GetActiveNativeWindow() override;
    NativeWindow GetParentWindow(NativeWindow window) override;
    // The floating top-level is the one that names an owner through WM_TRANSIENT_FOR; its
    // translucency is _NET_WM_WINDOW_OPACITY, which compositing managers read.
    bool SetFloatingRootOpacity(NativeWindow window, std::uint8_t alpha) override;
    // Some client owns the _NET_WM_CM_S<screen> selection.
    bool HasCompositingManager() override;
    int GetDpiForWindow(NativeWindow window) override;
    std::vector<NativeWindow> GetThreadWindows() override;
    bool IsWindow(NativeWindow window) override;
    bool IsWindowEnabled(NativeWindow window) override;
    void EnableWindow(NativeWindow window, bool enabled) override;
    bool IsControlKeyDown() override;
    bool IsShiftKeyDown() override;
    bool IsAltKeyDown() override;
    bool IsWindowsKeyDown() override;
    bool IsCapsLockOn() override;
    bool IsScrollLockKeyDown() override;
    bool IsNumLockOn() override;
    bool IsScrollLockOn() override;

private:
    struct Posted {
        std::uint32_t window;
        unsigned message;
        std::uint32_t wParam;
        std::intptr_t lParam;
    };

    PlatformSupportFactoryX11(xcb_connection_t* connection, int screen);
    void SetUpKeyboard();
    std::uint32_t GetThemeCursor(const std::string& name);
    std::uint32_t GetBitmapCursor(const std::shared_ptr<const CustomCursorResource>& resource);
    void SetUpSharedMemory();
    void HandleEvent(void* event);
    bool TakePosted(Posted& out);
    int PutImage(const DIBSection& bitmap, std::uint32_t drawable, std::uint32_t gc, std::uint8_t depth,
                 const Rect& source, Point at);
    void RunFrame();
    void StartFrameTicker();

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
    std::string m_displayName;
    std::uint32_t m_gc = 0;
    std::uint32_t m_alphaVisual = 0;
    std::uint32_t m_alphaColormap = 0;
    std::uint32_t m_alphaGc = 0;
    XqPlatform::Events::WakeEvent m_wake;
    LoopTimerTickSource* m_ticks = nullptr;  // the process's, kept across connections
    std::map<const void*, std::vector<XqPlatform::Events::DescriptorCopy>> m_loopCopies;
    std::vector<HostWindowX11*> m_frameWindows;
    TimerTickSource::Ticker m_frameTicker = 0;
    std::uint64_t m_nextFrameAt = 0;
    std::uint64_t m_frames = 0;
    unsigned m_framePeriod = 0;
    bool m_shmAvailable = false;
    bool m_useShm = false;
    std::uint8_t m_xkbEvent = 0;
    std::size_t m_requestLimitOverride = 0;
    std::map<std::string, std::uint32_t> m_atoms;
    std::map<std::uint32_t, HostWindowX11*> m_hosts;
    std::size_t m_hostObjects = 0;
    std::map<std::string, std::uint32_t> m_cursors;  // by theme name
    std::map<std::shared_ptr<const CustomCursorResource>, std::uint32_t> m_bitmapCursors;
    xcb_cursor_context_t* m_cursorContext = nullptr;
    xkb_context* m_keyContext = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_keyState = nullptr;
    std::int32_t m_keyboardDevice = -1;
    std::uint16_t m_lastState = 0;
    int m_desktopDpi = 0; // 0 until read
    int m_drawingDpi = 0; // 0: the desktop's
    std::optional<int> m_quitCode;
    int m_modalLoops = 0;
    int m_dispatchDepth = 0;
    std::uintptr_t m_nextMenu = 1;
    std::mutex m_postedLock;
    std::deque<Posted> m_posted;
    std::deque<void*> m_deferred;
    EventFilter m_eventFilter;
    std::shared_ptr<X11Clipboard> m_clipboard;
    // The runtime of the web views, installed as the process's while these services live.
    std::shared_ptr<XqPlatform::WebView::WebRuntime> m_webRuntime;
    std::shared_ptr<XqPlatform::WebView::WebRuntime> m_previousWebRuntime;
};

// A key's Windows virtual-key code from its X key symbol at the unshifted level; 0 for keys the
// canvas has no code for.
std::uint32_t VirtualKeyForKeySym(std::uint32_t keysym);

} // namespace UI::Native
