/*
 * Keeps the process's one platform services object and does the coordinate work that its
 * implementations share. The forwarding functions fetch the object through GetPlatformSupport on
 * each call, so a replacement takes effect from the next call on. Rect has inclusive right and
 * bottom edges and DeviceRect exclusive ones, hence the 1 added or taken off wherever one becomes
 * the other. Scale factors are the window's DPI over 96, and the rectangle functions take a null
 * window to mean unscaled physical pixels.
 */
#include "canvas/native/PlatformSupport.h"

#include "canvas/core/Cursor.h"
#include "canvas/core/Frame.h"
#include "canvas/native/AccessibilityServer.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupportHeadless.h"

#include <atomic>

namespace UI::Native {

namespace {

// Owns the installed object. Until the X11 services exist the process runs on the headless ones.
struct Holder {
    std::atomic<PlatformSupportFactoryImpl*> support{new PlatformSupportFactoryHeadless};
};

// Built on the first call, so a static initialiser elsewhere that runs before this file's own
// still finds services installed.
Holder& TheHolder()
{
    // Never destroyed: editors that a host ends from an exit handler still reach the services.
    static auto* const holder = new Holder;
    return *holder;
}

// Cursors reach the screen through whichever services are installed.
class PlatformCursorServices final : public CursorServices {
public:
    void Show(const Cursor& cursor) override { GetPlatformSupport()->ShowCursor(cursor); }
    std::optional<Point> GetPosition() override { return GetPlatformSupport()->GetCursorScreenPosition(); }
    void SetPosition(Point screen) override { GetPlatformSupport()->SetCursorScreenPosition(screen); }
};

CursorServices& TheCursorServices()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const services = new PlatformCursorServices;
    return *services;
}

// Makes sure the holder exists before any other static object asks for it; frames of this process
// make their accessibility trees here.
[[maybe_unused]] const bool g_installed =
    (TheHolder(), TheCursorServices(), Frame::SetAccessibilityRootMaker(&AccessibilityServerRootImpl::Create),
     SetCursorServices(&TheCursorServices()), true);

Rect FromDevice(const DeviceRect& d) { return {d.left, d.right - 1, d.top, d.bottom - 1}; }

// Adjusted physical rectangle back to the window's logical units; sizes divided apart from the
// origin so that the extent rounds on its own.
Rect ToLogical(const DeviceRect& d, float scale)
{
    const float inv = 1.0f / scale;
    // At scale 1.5 an exclusive span from 150 to 301 gives left 100 and a width of 151 / 1.5,
    // rounded to 101, so the inclusive right edge is 200.
    const int left = RoundHalfAway(static_cast<float>(d.left) * inv);
    const int top = RoundHalfAway(static_cast<float>(d.top) * inv);
    return {left, left + RoundHalfAway(static_cast<float>(d.right - d.left) * inv) - 1, top,
            top + RoundHalfAway(static_cast<float>(d.bottom - d.top) * inv) - 1};
}

// Turns the rectangle into physical exclusive form, lets the decorations grow it and turns the
// result back. Empty when the decorations cannot answer, in which case both callers return their
// input unchanged.
std::optional<Rect> Adjusted(const FrameDecorations& decorations, const Rect& rect, bool hasMenu,
                             const HostWindowStyle& style, NativeWindow window)
{
    const WindowStyles styles = GetHostWindowStyles(style, false);
    const int dpi = window ? GetWindowDpi(window) : 96;
    const float scale = window ? GetWindowScaleFactor(window) : 1.0f;
    const Rect physical = window ? rect.Scale(scale) : rect;
    const auto adjusted = decorations.Adjust({physical.left, physical.top, physical.right + 1, physical.bottom + 1},
                                             styles, hasMenu, dpi);
    if (!adjusted)
        return std::nullopt;
    return window ? ToLogical(*adjusted, scale) : FromDevice(*adjusted);
}

} // namespace

// A child takes nothing from the style but the layered flag. For the rest, borderless is decided
// before the caption, sizing and button traits, which it rules out.
WindowStyles GetHostWindowStyles(const HostWindowStyle& style, bool child)
{
    WindowStyles out{ClipSiblings | ClipChildren, style.layered ? std::uint32_t{LayeredStyle} : 0u};
    if (child) {
        out.style |= Child | Visible;
        return out;
    }
    if (style.borderless) {
        // Assigned rather than or-ed, so the clip flags set above go too; the extended flags,
        // layered among them, stay.
        out.style = Popup;
        out.extended |= ToolWindowStyle;
        return out;
    }
    if (style.toolWindow)
        out.extended |= ToolWindowStyle;
    out.style |= Popup | Caption | SystemMenu;
    if (style.resizable)
        out.style |= ThickFrame;
    if (style.minimizeBox)
        out.style |= MinimizeBox;
    if (style.resizable && style.maximizeBox)
        out.style |= MaximizeBox;
    return out;
}

// The acquire load pairs with the exchanges below: a thread that sees a new pointer also sees the
// object behind it fully built.
PlatformSupportFactoryImpl* GetPlatformSupport() { return TheHolder().support.load(std::memory_order_acquire); }

// The old object is deleted after the new one is visible, so pointers fetched earlier must no
// longer be in use. The forwarders use the installed pointer unchecked, so it must not be null
// while they can run.
void SetPlatformSupport(std::unique_ptr<PlatformSupportFactoryImpl> support)
{
    delete TheHolder().support.exchange(support.release(), std::memory_order_acq_rel);
}

// Ownership passes both ways: the caller gives up its object and must keep or delete the one it
// gets back.
void SwapPlatformSupport(PlatformSupportFactoryImpl*& support)
{
    support = TheHolder().support.exchange(support, std::memory_order_acq_rel);
}

int GetWindowDpi(NativeWindow window)
{
    if (!IsDpiScalingEnabled())
        return 96;
    const int dpi = GetPlatformSupport()->GetDpiForWindow(window);
    return dpi == 0 ? 96 : dpi;
}

// A window at 144 DPI gives 1.5.
float GetWindowScaleFactor(NativeWindow window)
{
    if (!IsDpiScalingEnabled())
        return 1.0f;
    return static_cast<float>(GetWindowDpi(window)) / 96.0f;
}

std::unique_ptr<HostWindow> PlatformSupport::CreateHostWindow(Canvas* canvas, XqCore::Private::String name,
                                                              Frame* frame, XqCore::Private::ConfigFileImpl* settings)
{
    return GetPlatformSupport()->CreateHostWindow(canvas, std::move(name), frame, settings);
}

std::unique_ptr<Menu> PlatformSupport::CreateMenu() { return GetPlatformSupport()->CreateMenu(); }
std::unique_ptr<PopupMenu> PlatformSupport::CreatePopupMenu() { return GetPlatformSupport()->CreatePopupMenu(); }

Rect GetMonitorWorkArea(const Rect& rect, NativeWindow window)
{
    const float scale = window ? GetWindowScaleFactor(window) : 1.0f;
    const Rect physical = rect.Scale(scale);
    const auto area =
        GetPlatformSupport()->GetMonitorWorkArea({physical.left, physical.top, physical.right + 1, physical.bottom + 1});
    if (!area)
        return rect;
    return Rect{area->left, area->right - 1, area->top, area->bottom - 1}.Scale(1.0f / scale);
}

// Shrinks before moving, since a rectangle no larger than the area can be brought inside by one
// shift. In an area from 0 to 99, a rectangle from 80 to 229 is first cut to 80 to 179, then moved
// by -80 to 0 to 99.
Rect FitRectToMonitor(const Rect& rect, NativeWindow window)
{
    const Rect area = GetMonitorWorkArea(rect, window);
    if (area.IsEmpty())
        return rect;
    Rect r = rect;
    if (r.Width() > area.Width())
        r.right = r.left + (area.right - area.left);
    if (r.Height() > area.Height())
        r.bottom = r.top + (area.bottom - area.top);
    const bool inside = r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom;
    if (inside || r.IsEmpty())
        return r;
    // After the shrinking at most one edge per axis lies outside, so one branch per axis is
    // enough.
    int dx = 0, dy = 0;
    if (r.left < area.left)
        dx = area.left - r.left;
    else if (r.right > area.right)
        dx = area.right - r.right;
    if (r.top < area.top)
        dy = area.top - r.top;
    else if (r.bottom > area.bottom)
        dy = area.bottom - r.bottom;
    return r.Offset({dx, dy});
}

Rect WindowRectForClientRect(const FrameDecorations& decorations, const Rect& client, bool hasMenu,
                             const HostWindowStyle& style, NativeWindow window)
{
    return Adjusted(decorations, client, hasMenu, style, window).value_or(client);
}

Rect ClientRectForWindowRect(const FrameDecorations& decorations, const Rect& outer, bool hasMenu,
                             const HostWindowStyle& style, NativeWindow window)
{
    // With outer left 100 and a border of 8 the adjusted left is 92, and 2 * 100 - 92 gives a
    // client left of 108.
    const auto a = Adjusted(decorations, outer, hasMenu, style, window);
    if (!a)
        return outer;
    // The frame the adjustment adds around the outer rectangle, taken off its inside instead.
    return {2 * outer.left - a->left, 2 * outer.right - a->right, 2 * outer.top - a->top,
            2 * outer.bottom - a->bottom};
}

// The distance from the client origin is made logical before the paint offset, already logical,
// comes off: screen x 450, origin 300, scale 1.5 and offset 10 give 100 - 10 = 90.
Point ScreenToFrame(const Frame& frame, Point screen, Point clientOrigin, float scale)
{
    const float inv = 1.0f / scale;
    const Point offset = frame.GetPaintOffset();
    return {RoundHalfAway(static_cast<float>(screen.x - clientOrigin.x) * inv) - offset.x,
            RoundHalfAway(static_cast<float>(screen.y - clientOrigin.y) * inv) - offset.y};
}

Point FrameScreenOrigin(const Frame& frame, Point clientOrigin, float scale)
{
    const float inv = 1.0f / scale;
    const Point offset = frame.GetPaintOffset();
    return {RoundHalfAway(static_cast<float>(clientOrigin.x) * inv) + offset.x,
            RoundHalfAway(static_cast<float>(clientOrigin.y) * inv) + offset.y};
}

std::optional<std::uint32_t> PlatformSupportFactoryImpl::TrackPopupMenu(PopupMenu&, NativeWindow, Point)
{
    return std::nullopt;
}

} // namespace UI::Native

namespace UI {

std::optional<std::uint32_t> GetScreenPixelColor(Point screen)
{
    const std::optional<std::uint32_t> pixel = Native::PlatformSupport::GetScreenPixel(screen);
    if (!pixel)
        return std::nullopt;
    // The top byte read from the screen has no meaning, so it is cleared before the opaque alpha
    // goes in: 0x80123456 becomes 0xFF123456.
    return 0xFF000000u | (*pixel & 0x00FFFFFFu);
}

} // namespace UI
