/*
 * Plays the windowing system in memory: windows, input state, monitors and clock are plain records
 * that the setters fill and the service methods read. A posted message waits in a queue until
 * DispatchPostedMessages, called directly or by RunMessageLoop, hands it to its window's handler,
 * while SendWindowMessage calls the handler at once. One mutex guards the records; message
 * handlers, answerers, the pixel script and the idle handler run with it released because they may
 * call back in. Many operations also note their name in a call log, and message boxes and
 * accessibility events are kept until taken.
 */
#include "canvas/native/PlatformSupportHeadless.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/native/HostWindowHeadless.h"
#include "canvas/native/NativeMenu.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

namespace UI::Native {

namespace {

// A handle is just the window's number cast to a pointer and must not be dereferenced; the window
// table is keyed by that number.
std::uintptr_t Id(NativeWindow window) { return reinterpret_cast<std::uintptr_t>(window); }

} // namespace

// Frame sizes at 96 DPI with a switch that makes the adjustment fail. It is copied as a value, so
// a conversion can work on a snapshot without holding the lock.
class PlatformSupportFactoryHeadless::HeadlessDecorations : public FrameDecorations {
public:
    // Grows a client rectangle by the border on all sides and by caption and menu above. With a
    // resize border of 8, a caption of 30 and a menu of 20 at 144 DPI, the border is 12 and the
    // top 12 + 45 + 30 = 87, so (0, 0, 100, 100) becomes (-12, -87, 112, 112).
    std::optional<DeviceRect> Adjust(const DeviceRect& rect, const WindowStyles& styles, bool hasMenu,
                                     int dpi) const override
    {
        if (!available)
            return std::nullopt;
        const float scale = static_cast<float>(dpi) / 96.0f;
        // Every part is rounded by itself, so the total can differ by a pixel from scaling the
        // sum.
        const auto px = [scale](int v) { return RoundHalfAway(static_cast<float>(v) * scale); };
        int border = 0;
        // The sizing frame takes precedence over the plain caption border; a window with neither
        // flag, such as a borderless pop-up, gets no border.
        if (styles.style & ThickFrame)
            border = px(sizes.resizeBorder);
        else if (styles.style & Caption)
            border = px(sizes.border);
        int top = border;
        if (styles.style & Caption)
            top += px((styles.extended & ToolWindowStyle) ? sizes.toolCaption : sizes.caption);
        if (hasMenu)
            top += px(sizes.menu);
        return DeviceRect{rect.left - border, rect.top - top, rect.right + border, rect.bottom + border};
    }

    Decorations sizes;
    // When false, Adjust gives nothing and the rectangle conversions return their input unchanged.
    bool available = true;
};

PlatformSupportFactoryHeadless::PlatformSupportFactoryHeadless() : m_decorations(std::make_unique<HeadlessDecorations>())
{
}

PlatformSupportFactoryHeadless::~PlatformSupportFactoryHeadless() = default;

// Numbers count up instead of being reused, so the handle of a destroyed window does not find a
// later one. The order of the numbers is also the stacking order that GetNativeWindowAtPoint
// relies on.
NativeWindow PlatformSupportFactoryHeadless::CreateNativeWindow(FakeWindow window)
{
    std::lock_guard lock(m_mutex);
    const std::uintptr_t id = m_nextId++;
    m_windows.emplace(id, std::move(window));
    return reinterpret_cast<NativeWindow>(id);
}

// Messages already posted to the window stay in the queue; DispatchPostedMessages drops them when
// it finds no window for them.
void PlatformSupportFactoryHeadless::DestroyNativeWindow(NativeWindow window)
{
    std::lock_guard lock(m_mutex);
    m_windows.erase(Id(window));
    if (m_active == window)
        m_active = nullptr;
}

// The change runs with the lock held, unlike the handlers, so it should touch just the record it
// is given and not call back into this object.
bool PlatformSupportFactoryHeadless::ModifyWindow(NativeWindow window, const std::function<void(FakeWindow&)>& change)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_windows.find(Id(window));
    if (it == m_windows.end())
        return false;
    change(it->second);
    return true;
}

void PlatformSupportFactoryHeadless::SetActiveWindow(NativeWindow window)
{
    std::lock_guard lock(m_mutex);
    m_active = window;
}

// An empty position makes the pointer queries fail, and GetMousePositionInFrame then answers (0,
// 0).
void PlatformSupportFactoryHeadless::SetCursorPosition(std::optional<Point> screen)
{
    std::lock_guard lock(m_mutex);
    m_cursor = screen;
}

void PlatformSupportFactoryHeadless::SetScreenPixels(ScreenPixels pixels)
{
    std::lock_guard lock(m_mutex);
    m_screenPixels = std::move(pixels);
}

void PlatformSupportFactoryHeadless::SetKeys(const Keys& keys)
{
    std::lock_guard lock(m_mutex);
    m_keys = keys;
}

void PlatformSupportFactoryHeadless::SetDecorations(const Decorations& decorations)
{
    std::lock_guard lock(m_mutex);
    m_decorations->sizes = decorations;
}

void PlatformSupportFactoryHeadless::SetDecorationsAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_decorations->available = available;
}

void PlatformSupportFactoryHeadless::SetNewWindowDpi(int dpi)
{
    std::lock_guard lock(m_mutex);
    m_newWindowDpi = dpi;
}

int PlatformSupportFactoryHeadless::GetNewWindowDpi() const
{
    std::lock_guard lock(m_mutex);
    return m_newWindowDpi;
}

// Hands out a copy, so the caller can read it without the lock but does not see later changes.
std::optional<HeadlessWindow> PlatformSupportFactoryHeadless::GetWindow(NativeWindow window) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_windows.find(Id(window));
    if (it == m_windows.end())
        return std::nullopt;
    return it->second;
}

void PlatformSupportFactoryHeadless::SetMonitors(std::vector<DeviceRect> workAreas)
{
    std::lock_guard lock(m_mutex);
    m_monitors = std::move(workAreas);
}

// RunMessageLoop clears the pending flag but not the code, so the last code can still be read
// after the loop has ended.
std::optional<int> PlatformSupportFactoryHeadless::GetQuitCode() const
{
    std::lock_guard lock(m_mutex);
    return m_quitCode;
}

std::unique_ptr<HostWindow> PlatformSupportFactoryHeadless::CreateHostWindow(Canvas* canvas,
                                                                             XqCore::Private::String name,
                                                                             Frame* frame,
                                                                             XqCore::Private::ConfigFileImpl* settings)
{
    {
        std::lock_guard lock(m_mutex);
        Log("CreateHostWindow");
    }
    // The host window is given this object and can call its services, so the lock above ends
    // before the constructor runs.
    return std::make_unique<HostWindowHeadless>(*this, canvas, name, frame, settings);
}

void PlatformSupportFactoryHeadless::PreparePopupHostWindow(HostWindow*)
{
    std::lock_guard lock(m_mutex);
    Log("PreparePopupHostWindow");
}

std::unique_ptr<Menu> PlatformSupportFactoryHeadless::CreateMenu()
{
    std::lock_guard lock(m_mutex);
    Log("CreateMenu");
    // Menus and pop-up menus draw their handles from the same counter, so no two share one.
    return std::make_unique<Menu>(reinterpret_cast<void*>(m_nextMenu++));
}

std::unique_ptr<PopupMenu> PlatformSupportFactoryHeadless::CreatePopupMenu()
{
    std::lock_guard lock(m_mutex);
    Log("CreatePopupMenu");
    return std::make_unique<PopupMenu>(reinterpret_cast<void*>(m_nextMenu++));
}

// Answers 0 when the target is no live window or the bitmap has no bits, and 1 otherwise, even
// when clipping leaves nothing to copy.
int PlatformSupportFactoryHeadless::BlitBitmapToDevice(const DIBSection& bitmap, NativeWindow, DeviceContext target,
                                                       Point base, const Rect& source, Point destination)
{
    std::lock_guard lock(m_mutex);
    Log("BitBlt");
    // A device context of this platform is the window it draws into.
    const auto it = m_windows.find(Id(target));
    if (it == m_windows.end() || !bitmap.bits)
        return 0;
    FakeWindow& w = it->second;
    // A negative client size counts as zero, which keeps the conversion to an unsigned size from
    // giving a huge count.
    const std::size_t count = static_cast<std::size_t>(std::max(w.clientSize.width, 0)) *
                              static_cast<std::size_t>(std::max(w.clientSize.height, 0));
    if (w.pixels.size() != count)
        w.pixels.assign(count, 0u);
    // The columns that lie inside both the bitmap and the client, then one copy per row.
    const int dx0 = base.x + destination.x;
    // Both limits are column offsets within the source rectangle. For a source 20 wide at left 0,
    // a bitmap 16 wide, a client 10 wide and dx0 = -5, first is 5 and last is min(20, 16, 15) =
    // 15, so source columns 5 to 14 land on client columns 0 to 9.
    const int first = std::max({0, -source.left, -dx0});
    const int last = std::min({source.Width(), bitmap.size.width - source.left, w.clientSize.width - dx0});
    if (first >= last)
        return 1;
    for (int row = 0; row < source.Height(); ++row) {
        // Rows are clipped one at a time: a row outside the bitmap or the client is skipped and
        // the later ones are still tried.
        const int sy = source.top + row;
        const int dy = base.y + destination.y + row;
        if (sy < 0 || sy >= bitmap.size.height || dy < 0 || dy >= w.clientSize.height)
            continue;
        // The stride is added in the same unit as the column offset, while memcpy needs its length
        // in bytes, hence the factor of four-byte pixels.
        std::memcpy(w.pixels.data() + static_cast<std::size_t>(dy) * static_cast<std::size_t>(w.clientSize.width) +
                        static_cast<std::size_t>(dx0 + first),
                    bitmap.bits + static_cast<std::size_t>(sy) * static_cast<std::size_t>(bitmap.stride) +
                        static_cast<std::size_t>(source.left + first),
                    static_cast<std::size_t>(last - first) * sizeof(std::uint32_t));
    }
    return 1;
}

DeviceContext PlatformSupportFactoryHeadless::GetWindowDeviceContext(NativeWindow window)
{
    std::lock_guard lock(m_mutex);
    Log("GetDC");
    // The window handle serves as its own device context, so releasing it has nothing to free.
    return m_windows.count(Id(window)) ? window : nullptr;
}

void PlatformSupportFactoryHeadless::ReleaseWindowDeviceContext(NativeWindow, DeviceContext)
{
    std::lock_guard lock(m_mutex);
    Log("ReleaseDC");
}

std::optional<DeviceRect> PlatformSupportFactoryHeadless::GetMonitorWorkArea(const DeviceRect& rect)
{
    std::lock_guard lock(m_mutex);
    Log("GetMonitorInfo");
    // The monitor sharing the largest area with the rectangle, else the one closest to its centre.
    const DeviceRect* best = nullptr;
    long long bestArea = 0;
    long long bestDistance = std::numeric_limits<long long>::max();
    // Widened before adding, so that coordinates near the int limits do not overflow.
    const long long cx = (static_cast<long long>(rect.left) + rect.right) / 2;
    const long long cy = (static_cast<long long>(rect.top) + rect.bottom) / 2;
    // For a rectangle 100 high from x 1900 to 2100 and monitors that meet at 1920, the overlaps
    // are 20 * 100 = 2000 and 180 * 100 = 18000, so the second wins. Equal candidates leave the
    // earlier one in the list chosen.
    for (const DeviceRect& m : m_monitors) {
        const long long w = std::min<long long>(rect.right, m.right) - std::max<long long>(rect.left, m.left);
        const long long h = std::min<long long>(rect.bottom, m.bottom) - std::max<long long>(rect.top, m.top);
        const long long area = w > 0 && h > 0 ? w * h : 0;
        // Zero while the centre is within the monitor's columns. The right edge is exclusive, so a
        // centre at 1920 beside a monitor ending at 1920 is 1 away, not 0.
        const long long dx = cx < m.left ? m.left - cx : (cx >= m.right ? cx - m.right + 1 : 0);
        const long long dy = cy < m.top ? m.top - cy : (cy >= m.bottom ? cy - m.bottom + 1 : 0);
        const long long distance = dx * dx + dy * dy;
        // Distance counts just as long as no monitor has overlapped; the first positive overlap
        // replaces a nearer choice, and from then on area alone decides.
        if (area > bestArea || (bestArea == 0 && area == 0 && distance < bestDistance)) {
            best = &m;
            bestArea = area;
            bestDistance = distance;
        }
    }
    // Reached with an empty monitor list; the shared GetMonitorWorkArea then returns the caller's
    // own rectangle.
    if (!best)
        return std::nullopt;
    return *best;
}

// A quit is a flag beside the queue, not a message in it. One posted before the loop starts still
// ends it, and a second one before the loop looks replaces the code.
void PlatformSupportFactoryHeadless::PostQuitMessage(int code)
{
    std::lock_guard lock(m_mutex);
    Log("PostQuitMessage");
    m_quitCode = code;
    m_quitPending = true;
}

void PlatformSupportFactoryHeadless::SetIdleHandler(std::function<void()> idle)
{
    std::lock_guard lock(m_mutex);
    m_idle = std::move(idle);
}

// Each round empties the queue, then looks for a quit and finally gives the idle handler a turn.
// Messages queued before a quit are thus delivered before the loop ends.
int PlatformSupportFactoryHeadless::RunMessageLoop()
{
    for (;;) {
        DispatchPostedMessages();
        std::function<void()> idle;
        {
            std::lock_guard lock(m_mutex);
            if (m_quitPending) {
                // Cleared so that a later or an outer loop does not end on the same request.
                m_quitPending = false;
                return *m_quitCode;
            }
            // Something was posted after the dispatch above returned; it is delivered before the
            // idle handler runs.
            if (!m_posted.empty())
                continue;
            idle = m_idle;
        }
        // With no messages, no quit and no idle handler the loop would only spin, so it reports
        // that it cannot run.
        if (!idle)
            return -1;
        // The loop does not sleep, so the idle handler is called over and over until something
        // posts a quit.
        idle();
    }
}

void PlatformSupportFactoryHeadless::SetMessageBoxAnswerer(std::function<int(const MessageBoxRecord&)> answerer)
{
    std::lock_guard lock(m_mutex);
    m_answerer = std::move(answerer);
}

// Moves the records out and leaves an empty list, so each box is reported once.
std::vector<PlatformSupportFactoryHeadless::MessageBoxRecord> PlatformSupportFactoryHeadless::TakeMessageBoxes()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_messageBoxes, {});
}

int PlatformSupportFactoryHeadless::RunMessageBox(NativeWindow owner, const XqCore::Private::String& text,
                                                  const XqCore::Private::String& caption, std::uint32_t style)
{
    MessageBoxRecord record{owner, text.StdString(), caption.StdString(), style};
    std::function<int(const MessageBoxRecord&)> answerer;
    {
        std::lock_guard lock(m_mutex);
        Log("RunMessageBox");
        // Recorded before it is answered, so boxes opened by the answerer follow this one in the
        // list, and a box without an answerer is recorded too.
        m_messageBoxes.push_back(record);
        answerer = m_answerer;
    }
    // The answerer may show further boxes or touch windows: no lock held.
    return answerer ? answerer(record) : 0;
}

void PlatformSupportFactoryHeadless::SetPopupMenuAnswerer(PopupMenuAnswerer answerer)
{
    std::lock_guard lock(m_mutex);
    m_popupAnswerer = std::move(answerer);
}

// The owner plays no part. Without an answerer the menu counts as closed with nothing chosen.
std::optional<std::uint32_t> PlatformSupportFactoryHeadless::TrackPopupMenu(PopupMenu& menu, NativeWindow, Point point)
{
    PopupMenuAnswerer answerer;
    {
        std::lock_guard lock(m_mutex);
        Log("TrackPopupMenu");
        answerer = m_popupAnswerer;
    }
    return answerer ? answerer(menu, point) : std::nullopt;
}

void PlatformSupportFactoryHeadless::SetTickCount(std::optional<std::uint64_t> milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_clock = milliseconds;
}

// A set time stands still until SetTickCount changes it; an empty one goes back to the steady
// clock.
std::uint64_t PlatformSupportFactoryHeadless::GetTickCount()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_clock)
            return *m_clock;
    }
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Events are kept for TakeAccessibleEvents and go to no client; the window is not checked.
void PlatformSupportFactoryHeadless::NotifyAccessibleEvent(std::uint32_t event, NativeWindow window,
                                                           std::int32_t object, std::int32_t child)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back({event, window, object, child});
}

std::vector<PlatformSupportFactoryHeadless::AccessibleEventRecord> PlatformSupportFactoryHeadless::TakeAccessibleEvents()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_events, {});
}

std::optional<Point> PlatformSupportFactoryHeadless::GetCursorScreenPosition()
{
    std::lock_guard lock(m_mutex);
    Log("GetCursorPos");
    return m_cursor;
}

std::optional<std::uint32_t> PlatformSupportFactoryHeadless::GetScreenPixel(Point screen)
{
    ScreenPixels pixels;
    {
        std::lock_guard lock(m_mutex);
        Log("GetPixel");
        pixels = m_screenPixels;
    }
    // Outside the lock: the script may ask the services again.
    return pixels ? pixels(screen) : std::nullopt;
}

// Runs until the queue is empty, including messages that handlers post meanwhile, so a handler
// that posts to itself each time keeps this from returning. Answers how many messages reached a
// live window.
int PlatformSupportFactoryHeadless::DispatchPostedMessages()
{
    int delivered = 0;
    for (;;) {
        Posted posted{};
        MessageHandler handler;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty())
                return delivered;
            posted = m_posted.front();
            // Taken off before the handler runs, so a nested dispatch inside the handler does not
            // deliver it twice.
            m_posted.pop_front();
            const auto it = m_windows.find(Id(posted.window));
            if (it == m_windows.end())
                continue;
            // Copied, so the handler stays alive even if it destroys its own window while running.
            handler = it->second.handler;
        }
        // Outside the lock: handlers post and send further messages.
        if (handler)
            handler(posted.message, posted.wParam, posted.lParam);
        // A window without a handler still counts its message as delivered; one for a destroyed
        // window was skipped above.
        ++delivered;
    }
}

// Counts what is queued, including messages whose window has since been destroyed.
std::size_t PlatformSupportFactoryHeadless::PostedMessageCount() const
{
    std::lock_guard lock(m_mutex);
    return m_posted.size();
}

std::size_t PlatformSupportFactoryHeadless::PostedMessageCount(unsigned message) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_posted.begin(), m_posted.end(), [message](const Posted& p) { return p.message == message; }));
}

std::vector<std::string> PlatformSupportFactoryHeadless::TakeCallLog()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_log, {});
}

// Takes no lock itself: the caller must already hold the mutex that guards the log.
void PlatformSupportFactoryHeadless::Log(const char* operation) { m_log.emplace_back(operation); }

std::optional<std::pair<Point, float>> PlatformSupportFactoryHeadless::ClientOriginAndScale(NativeWindow window)
{
    {
        std::lock_guard lock(m_mutex);
        Log("GetWindowInfo");
        if (!m_windows.count(Id(window)))
            return std::nullopt;
    }
    // Outside the lock: the scale asks this object for the window's DPI.
    const float scale = GetWindowScaleFactor(window);
    std::lock_guard lock(m_mutex);
    // Looked up again because the window may have been destroyed while the lock was released for
    // the scale.
    const auto it = m_windows.find(Id(window));
    if (it == m_windows.end())
        return std::nullopt;
    return std::pair{it->second.clientOrigin, scale};
}

// Gives a copy because the conversions that use it ask the installed services for the window's
// DPI, which takes the lock again.
PlatformSupportFactoryHeadless::HeadlessDecorations PlatformSupportFactoryHeadless::CurrentDecorations()
{
    std::lock_guard lock(m_mutex);
    Log("AdjustWindowRect");
    return *m_decorations;
}

Rect PlatformSupportFactoryHeadless::GetWindowRectForClientRect(const Rect& client, bool hasMenu,
                                                                const HostWindowStyle& style, NativeWindow window)
{
    const HeadlessDecorations decorations = CurrentDecorations();
    return WindowRectForClientRect(decorations, client, hasMenu, style, window);
}

Rect PlatformSupportFactoryHeadless::GetClientRectForWindowRect(const Rect& outer, bool hasMenu,
                                                                const HostWindowStyle& style, NativeWindow window)
{
    const HeadlessDecorations decorations = CurrentDecorations();
    return ClientRectForWindowRect(decorations, outer, hasMenu, style, window);
}

Point PlatformSupportFactoryHeadless::GetMousePositionInFrame(const Frame& frame)
{
    NativeWindow window = frame.GetHostWindowHandle();
    if (!window)
        return {};
    // The position is copied in a lock scope of its own, as ClientOriginAndScale below locks for
    // itself.
    std::optional<Point> cursor;
    {
        std::lock_guard lock(m_mutex);
        Log("GetCursorPos");
        cursor = m_cursor;
    }
    if (!cursor)
        return {};
    const auto client = ClientOriginAndScale(window);
    if (!client)
        return {};
    return ScreenToFrame(frame, *cursor, client->first, client->second);
}

Point PlatformSupportFactoryHeadless::GetFrameScreenOrigin(const Frame& frame)
{
    NativeWindow window = frame.GetHostWindowHandle();
    if (!window)
        return {};
    const auto client = ClientOriginAndScale(window);
    if (!client)
        return {};
    return FrameScreenOrigin(frame, client->first, client->second);
}

// Refuses an unknown window without queuing anything. Success means queued, not handled: the
// window can still go before the dispatch.
bool PlatformSupportFactoryHeadless::PostWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                                       std::intptr_t lParam)
{
    std::lock_guard lock(m_mutex);
    Log("PostMessage");
    if (!m_windows.count(Id(window)))
        return false;
    m_posted.push_back({window, message, wParam, lParam});
    return true;
}

// Runs the handler on the calling thread, ahead of messages still in the queue.
std::intptr_t PlatformSupportFactoryHeadless::SendWindowMessage(NativeWindow window, unsigned message,
                                                                std::uint32_t wParam, std::intptr_t lParam)
{
    MessageHandler handler;
    {
        std::lock_guard lock(m_mutex);
        Log("SendMessage");
        const auto it = m_windows.find(Id(window));
        if (it == m_windows.end())
            return 0;
        handler = it->second.handler;
    }
    return handler ? handler(message, wParam, lParam) : 0;
}

// Tests client areas in physical pixels, decorations excluded. Right and bottom are exclusive: a
// client at x 100 and 50 wide is hit from 100 to 149.
NativeWindow PlatformSupportFactoryHeadless::GetNativeWindowAtPoint(Point screen)
{
    std::lock_guard lock(m_mutex);
    Log("WindowFromPoint");
    // The newest window on top.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        const FakeWindow& w = it->second;
        if (screen.x >= w.clientOrigin.x && screen.x < w.clientOrigin.x + w.clientSize.width &&
            screen.y >= w.clientOrigin.y && screen.y < w.clientOrigin.y + w.clientSize.height)
            return reinterpret_cast<NativeWindow>(it->first);
    }
    return nullptr;
}

NativeWindow PlatformSupportFactoryHeadless::GetActiveNativeWindow()
{
    std::lock_guard lock(m_mutex);
    Log("GetActiveWindow");
    return m_active;
}

NativeWindow PlatformSupportFactoryHeadless::GetParentWindow(NativeWindow window)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_windows.find(Id(window));
    return it != m_windows.end() ? it->second.parent : nullptr;
}

int PlatformSupportFactoryHeadless::GetDpiForWindow(NativeWindow window)
{
    std::lock_guard lock(m_mutex);
    Log("GetDpiForWindow");
    const auto it = m_windows.find(Id(window));
    // The 0 for an unknown window becomes 96 in GetWindowDpi.
    return it == m_windows.end() ? 0 : it->second.dpi;
}

std::vector<NativeWindow> PlatformSupportFactoryHeadless::GetThreadWindows()
{
    std::lock_guard lock(m_mutex);
    Log("EnumThreadWindows");
    std::vector<NativeWindow> out;
    // Compares the thread stored in each record with the caller's, so the same call gives
    // different lists on different threads.
    for (const auto& [id, w] : m_windows)
        if (w.thread == std::this_thread::get_id())
            out.push_back(reinterpret_cast<NativeWindow>(id));
    return out;
}

bool PlatformSupportFactoryHeadless::IsWindow(NativeWindow window)
{
    std::lock_guard lock(m_mutex);
    return m_windows.count(Id(window)) != 0;
}

// A window that does not exist counts as disabled.
bool PlatformSupportFactoryHeadless::IsWindowEnabled(NativeWindow window)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_windows.find(Id(window));
    return it != m_windows.end() && it->second.enabled;
}

void PlatformSupportFactoryHeadless::EnableWindow(NativeWindow window, bool enabled)
{
    std::lock_guard lock(m_mutex);
    // Logged before the lookup, so a call with a dead handle shows in the log although it changes
    // nothing.
    Log(enabled ? "EnableWindow(true)" : "EnableWindow(false)");
    const auto it = m_windows.find(Id(window));
    if (it != m_windows.end())
        it->second.enabled = enabled;
}

// Like the other key queries, answers from the last SetKeys, so a key stays down until the next
// call changes it.
bool PlatformSupportFactoryHeadless::IsControlKeyDown()
{
    std::lock_guard lock(m_mutex);
    return m_keys.control;
}

bool PlatformSupportFactoryHeadless::IsShiftKeyDown()
{
    std::lock_guard lock(m_mutex);
    return m_keys.shift;
}

bool PlatformSupportFactoryHeadless::IsAltKeyDown()
{
    std::lock_guard lock(m_mutex);
    return m_keys.alt;
}

bool PlatformSupportFactoryHeadless::IsWindowsKeyDown()
{
    std::lock_guard lock(m_mutex);
    return m_keys.leftSuper || m_keys.rightSuper;
}

bool PlatformSupportFactoryHeadless::IsCapsLockOn()
{
    std::lock_guard lock(m_mutex);
    return m_keys.capsLock;
}

// Whether the key is held; its toggle is a separate field read by IsScrollLockOn, and the two can
// differ.
bool PlatformSupportFactoryHeadless::IsScrollLockKeyDown()
{
    std::lock_guard lock(m_mutex);
    return m_keys.scrollLock;
}

bool PlatformSupportFactoryHeadless::IsNumLockOn()
{
    std::lock_guard lock(m_mutex);
    return m_keys.numLockOn;
}

bool PlatformSupportFactoryHeadless::IsScrollLockOn()
{
    std::lock_guard lock(m_mutex);
    return m_keys.scrollLockOn;
}

} // namespace UI::Native
