#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Geometry.h"
#include "canvas/draw/PresentationDevice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {
class Canvas;
class Cursor;
class Frame;
}

namespace UI::Native {

class DIBSection;
class HostWindow;
class Menu;
class PopupMenu;
struct NativeTextEntry;

// An opaque native window: an X11 window id, or a headless window's number. Null is no window.
using NativeWindow = void*;

// How a host window is decorated.
struct HostWindowStyle {
    bool borderless = false;
    bool toolWindow = false;
    bool resizable = true;
    bool minimizeBox = true;
    // Only together with resizable.
    bool maximizeBox = true;
    bool layered = false;
    bool topmost = false;
};

// The window traits a style maps to; each platform turns them into its own window properties.
enum WindowStyleFlag : std::uint32_t {
    ClipSiblings = 1u << 0,
    ClipChildren = 1u << 1,
    Child = 1u << 2,
    Visible = 1u << 3,
    Popup = 1u << 4,
    Caption = 1u << 5,
    SystemMenu = 1u << 6,
    ThickFrame = 1u << 7,
    MinimizeBox = 1u << 8,
    MaximizeBox = 1u << 9,
};
enum ExtendedWindowStyleFlag : std::uint32_t {
    ToolWindowStyle = 1u << 0,
    LayeredStyle = 1u << 1,
};

struct WindowStyles {
    std::uint32_t style = 0;
    std::uint32_t extended = 0;
    bool operator==(const WindowStyles&) const = default;
};

WindowStyles GetHostWindowStyles(const HostWindowStyle& style, bool child);

// What pop-ups (tool tips, lists) open in: a borderless, topmost tool window without sizing or
// frame buttons.
inline HostWindowStyle PopupHostWindowStyle()
{
    HostWindowStyle style;
    style.borderless = true;
    style.toolWindow = true;
    style.resizable = false;
    style.minimizeBox = false;
    style.maximizeBox = false;
    style.topmost = true;
    return style;
}

// What tool windows (the colour picker, the design tools) open in: a resizable tool window without
// minimise and maximise boxes.
inline HostWindowStyle ToolHostWindowStyle()
{
    HostWindowStyle style;
    style.toolWindow = true;
    style.resizable = true;
    style.minimizeBox = false;
    style.maximizeBox = false;
    style.layered = false;
    return style;
}

// A rectangle in physical pixels with exclusive right and bottom, as windowing systems keep them.
struct DeviceRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

// What the canvas framework needs of the windowing system. One object per process; every
// operation is for the UI thread that owns the windows involved, and none throws: failed queries
// give neutral results.
class PlatformSupportFactoryImpl {
public:
    virtual ~PlatformSupportFactoryImpl() = default;

    // Whether a loop of its own runs now (a text entry, a menu, a message box waits for its answer),
    // or any other wait inside the windows' code dispatches their events (a file dialog's): windows
    // it stands over must not go meanwhile.
    virtual bool IsRunningModalLoop() const { return false; }

    // A host window of this platform; it owns `frame` (makes its own when null) and keeps its
    // geometry in `settings` (none when null).
    virtual std::unique_ptr<HostWindow> CreateHostWindow(Canvas* canvas, XqCore::Private::String name, Frame* frame,
                                                         XqCore::Private::ConfigFileImpl* settings) = 0;
    // Called on a pop-up's host after it is placed and before it is shown.
    virtual void PreparePopupHostWindow(HostWindow* host) = 0;
    // Empty native menus, owned by the caller; a failed creation keeps a null native handle.
    virtual std::unique_ptr<Menu> CreateMenu() = 0;
    virtual std::unique_ptr<PopupMenu> CreatePopupMenu() = 0;
    // Shows a numbered pop-up menu modally at a physical screen point and answers the command
    // identifier chosen, none when it was closed. By default nothing is shown.
    virtual std::optional<std::uint32_t> TrackPopupMenu(PopupMenu& menu, NativeWindow owner, Point point);

    // Outer rectangle of a window whose client area is `client`, in logical units of `window`
    // (physical pixels at 96 DPI without a window). Unchanged when the platform cannot say.
    virtual Rect GetWindowRectForClientRect(const Rect& client, bool hasMenu, const HostWindowStyle& style,
                                            NativeWindow window) = 0;
    virtual Rect GetClientRectForWindowRect(const Rect& outer, bool hasMenu, const HostWindowStyle& style,
                                            NativeWindow window) = 0;
    // The pointer in the frame's logical coordinates; (0, 0) without a host or when the query fails.
    virtual Point GetMousePositionInFrame(const Frame& frame) = 0;
    // Where the frame's origin is on the screen, in logical units; (0, 0) without a host.
    virtual Point GetFrameScreenOrigin(const Frame& frame) = 0;

    // Asks the window to handle a message later on its UI thread; false when it is gone.
    virtual bool PostWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                   std::intptr_t lParam) = 0;
    // Handles a message at once; 0 when the window is gone or does not handle it.
    virtual std::intptr_t SendWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                            std::intptr_t lParam) = 0;

    // Copies `source` of the bitmap, in physical pixels, to `base + destination` of a device
    // context; nothing is scaled. Non-zero when the copy's resources were released cleanly.
    virtual int BlitBitmapToDevice(const DIBSection& bitmap, NativeWindow window, DeviceContext target, Point base,
                                   const Rect& source, Point destination) = 0;
    // A device that shows a host window's back buffer from a surface of the display's own; null
    // when the platform has none, and the back buffer goes through BlitBitmapToDevice.
    virtual std::unique_ptr<PresentationDevice> CreatePresentationDevice() { return nullptr; }
    // A drawing target over the window's client area until released; null when the window is gone.
    virtual DeviceContext GetWindowDeviceContext(NativeWindow window) = 0;
    virtual void ReleaseWindowDeviceContext(NativeWindow window, DeviceContext dc) = 0;

    // The work area of the monitor nearest to a physical rectangle; empty when unknown.
    virtual std::optional<DeviceRect> GetMonitorWorkArea(const DeviceRect& rect) = 0;
    // Ends the program's message loop once the current message is handled.
    virtual void PostQuitMessage(int code) = 0;
    // Runs the thread's message loop until a quit request; its code, or -1 when the loop cannot run.
    virtual int RunMessageLoop() = 0;

    // Shows a modal message box (style flags of MessageBox.h) and returns the button that closed
    // it, 0 when it could not be shown. Blocks until then. UI thread.
    virtual int RunMessageBox(NativeWindow owner, const XqCore::Private::String& text,
                              const XqCore::Private::String& caption, std::uint32_t style) = 0;

    // Runs an in-place text entry or key capture (NativeTextEntry.h) in a modal loop and returns
    // how it ended; 0 when no control could be made. UI thread.
    virtual unsigned RunNativeTextEntry(NativeTextEntry&) { return 0; }

    // The window's title text; empty when it has none or it cannot be read.
    virtual XqCore::Private::String GetNativeWindowText(NativeWindow) { return {}; }
    // The window as the desktop's portals name a parent ("x11:<hex id>"); empty when it has none.
    virtual std::string GetPortalWindowHandle(NativeWindow) { return {}; }
    // Handles what has arrived for the thread's windows without waiting: a modal wait on something
    // outside (a dialog program) keeps the windows painted with it. UI thread.
    virtual void DispatchPendingEvents() {}

    // Milliseconds of a monotonic clock.
    virtual std::uint64_t GetTickCount() = 0;
    // Tells accessibility clients of an event of an object of the window and one of its children.
    virtual void NotifyAccessibleEvent(std::uint32_t event, NativeWindow window, std::int32_t object,
                                       std::int32_t child) = 0;

    // A compositing manager runs, so translucent top-level windows show what lies behind them.
    virtual bool HasCompositingManager() { return false; }

    // The empty rectangle: width and height 0.
    virtual Rect GetPlatformRect() { return {0, -1, 0, -1}; }
    // The pointer on the screen in physical pixels; empty when the query fails.
    virtual std::optional<Point> GetCursorScreenPosition() = 0;
    // Moves the pointer; ignored where the platform cannot.
    virtual void SetCursorScreenPosition(Point) {}
    // The colour shown at a screen point in physical pixels, 0xRRGGBB in the low bytes (the top
    // byte is not meaningful); empty off the screen or where the platform cannot read it.
    virtual std::optional<std::uint32_t> GetScreenPixel(Point) { return std::nullopt; }
    // Shows the cursor over the program's window that has the pointer.
    virtual void ShowCursor(const Cursor&) {}
    // Top-level window under a screen point in physical pixels, or null.
    virtual NativeWindow GetNativeWindowAtPoint(Point screen) = 0;
    virtual NativeWindow GetActiveNativeWindow() = 0;
    // The window's parent (a child window's container); null for a top-level window.
    virtual NativeWindow GetParentWindow(NativeWindow) { return nullptr; }
    // Sets the translucency of the top-level window that holds `window` (255 opaque, which removes
    // it), but only when that top-level window is a floating one over an owner of its own with a
    // non-empty area; false when there is no such window.
    virtual bool SetFloatingRootOpacity(NativeWindow, std::uint8_t) { return false; }

    // The window's DPI; 0 when unknown.
    virtual int GetDpiForWindow(NativeWindow window) = 0;

    // Top-level windows of the calling thread, and their input-enabled flags; a disabled window
    // drops pointer and key input.
    virtual std::vector<NativeWindow> GetThreadWindows() = 0;
    virtual bool IsWindow(NativeWindow window) = 0;
    virtual bool IsWindowEnabled(NativeWindow window) = 0;
    virtual void EnableWindow(NativeWindow window, bool enabled) = 0;

    // Fresh queries of the physical key state, except Caps Lock's toggle.
    virtual bool IsControlKeyDown() = 0;
    virtual bool IsShiftKeyDown() = 0;
    virtual bool IsSecondaryShiftKeyDown() { return IsShiftKeyDown(); }
    virtual bool IsAltKeyDown() = 0;
    // The super key, left or right.
    virtual bool IsWindowsKeyDown() = 0;
    virtual bool IsCapsLockOn() = 0;
    virtual bool IsScrollLockKeyDown() = 0;
    // Toggle states of the other two lock keys.
    virtual bool IsNumLockOn() = 0;
    virtual bool IsScrollLockOn() = 0;
};

// The installed platform services. The pointer is set at load, at unload and by Set/Swap, which are
// for start-up and tests; reads take no lock.
PlatformSupportFactoryImpl* GetPlatformSupport();
// Installs `support` and deletes the object it replaces.
void SetPlatformSupport(std::unique_ptr<PlatformSupportFactoryImpl> support);
// Exchanges the installed object with the caller's; deletes nothing.
void SwapPlatformSupport(PlatformSupportFactoryImpl*& support);

// The window's DPI: 96 while scaling is off or the platform answers 0.
int GetWindowDpi(NativeWindow window);
float GetWindowScaleFactor(NativeWindow window);

// The work area of the monitor nearest to a logical rectangle of `window` (none: physical pixels);
// the rectangle itself when the platform cannot say.
Rect GetMonitorWorkArea(const Rect& rect, NativeWindow window);
// The rectangle clamped to that work area's size and moved inside it.
Rect FitRectToMonitor(const Rect& rect, NativeWindow window);

// The rectangle conversions shared by the implementations. `adjust` adds the platform's
// decorations around a physical rectangle with exclusive right and bottom at a DPI, or fails.
class FrameDecorations {
public:
    virtual ~FrameDecorations() = default;
    virtual std::optional<DeviceRect> Adjust(const DeviceRect& rect, const WindowStyles& styles, bool hasMenu,
                                             int dpi) const = 0;
};
Rect WindowRectForClientRect(const FrameDecorations& decorations, const Rect& client, bool hasMenu,
                             const HostWindowStyle& style, NativeWindow window);
Rect ClientRectForWindowRect(const FrameDecorations& decorations, const Rect& outer, bool hasMenu,
                             const HostWindowStyle& style, NativeWindow window);
// Client-area origin in physical screen pixels to logical frame coordinates.
Point ScreenToFrame(const Frame& frame, Point screen, Point clientOrigin, float scale);
Point FrameScreenOrigin(const Frame& frame, Point clientOrigin, float scale);

// What callers use: each forwards to the installed object.
struct PlatformSupport {
    static std::unique_ptr<HostWindow> CreateHostWindow(Canvas* canvas, XqCore::Private::String name, Frame* frame,
                                                        XqCore::Private::ConfigFileImpl* settings);
    static void PreparePopupHostWindow(HostWindow* host) { GetPlatformSupport()->PreparePopupHostWindow(host); }
    static std::unique_ptr<Menu> CreateMenu();
    static std::unique_ptr<PopupMenu> CreatePopupMenu();
    static std::optional<std::uint32_t> TrackPopupMenu(PopupMenu& menu, NativeWindow owner, Point point)
    {
        return GetPlatformSupport()->TrackPopupMenu(menu, owner, point);
    }
    static int BlitBitmapToDevice(const DIBSection& bitmap, NativeWindow window, DeviceContext target, Point base,
                                  const Rect& source, Point destination)
    {
        return GetPlatformSupport()->BlitBitmapToDevice(bitmap, window, target, base, source, destination);
    }
    static Rect GetWindowRectForClientRect(const Rect& client, bool hasMenu, const HostWindowStyle& style,
                                           NativeWindow window)
    {
        return GetPlatformSupport()->GetWindowRectForClientRect(client, hasMenu, style, window);
    }
    static Rect GetClientRectForWindowRect(const Rect& outer, bool hasMenu, const HostWindowStyle& style,
                                           NativeWindow window)
    {
        return GetPlatformSupport()->GetClientRectForWindowRect(outer, hasMenu, style, window);
    }
    static Point GetMousePositionInFrame(const Frame& frame)
    {
        return GetPlatformSupport()->GetMousePositionInFrame(frame);
    }
    static Point GetFrameScreenOrigin(const Frame& frame) { return GetPlatformSupport()->GetFrameScreenOrigin(frame); }
    static bool PostWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam, std::intptr_t lParam)
    {
        return GetPlatformSupport()->PostWindowMessage(window, message, wParam, lParam);
    }
    static std::intptr_t SendWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                           std::intptr_t lParam)
    {
        return GetPlatformSupport()->SendWindowMessage(window, message, wParam, lParam);
    }
    static Rect GetPlatformRect() { return GetPlatformSupport()->GetPlatformRect(); }
    static NativeWindow GetNativeWindowAtPoint(Point screen)
    {
        return GetPlatformSupport()->GetNativeWindowAtPoint(screen);
    }
    static NativeWindow GetActiveNativeWindow() { return GetPlatformSupport()->GetActiveNativeWindow(); }
    static std::optional<Point> GetCursorScreenPosition() { return GetPlatformSupport()->GetCursorScreenPosition(); }
    static std::optional<std::uint32_t> GetScreenPixel(Point screen)
    {
        return GetPlatformSupport()->GetScreenPixel(screen);
    }
    static bool IsControlKeyDown() { return GetPlatformSupport()->IsControlKeyDown(); }
    static bool IsShiftKeyDown() { return GetPlatformSupport()->IsShiftKeyDown(); }
    static bool IsSecondaryShiftKeyDown() { return GetPlatformSupport()->IsSecondaryShiftKeyDown(); }
    static bool IsAltKeyDown() { return GetPlatformSupport()->IsAltKeyDown(); }
    static bool IsWindowsKeyDown() { return GetPlatformSupport()->IsWindowsKeyDown(); }
    static bool IsCapsLockOn() { return GetPlatformSupport()->IsCapsLockOn(); }
    static bool IsScrollLockKeyDown() { return GetPlatformSupport()->IsScrollLockKeyDown(); }
};

} // namespace UI::Native

namespace UI {
// The colour of a screen pixel (physical pixels) made opaque; empty when it cannot be read.
std::optional<std::uint32_t> GetScreenPixelColor(Point screen);
} // namespace UI
