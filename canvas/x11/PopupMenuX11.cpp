/*
 * Shows a popup menu and blocks until it is closed, returning the chosen item's id. TrackPopupMenu
 * opens the first level in a MenuSession and dispatches events until the session is done or the
 * loop has to stop. Each level is a host window of its own, and its PopupMenuWindow is given the
 * session, whose methods choose, cancel, open sub-menus and route the pointer. Closing a level
 * only hides it and sets it aside; it is destroyed between two dispatches.
 */
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PopupMenuWindow.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

namespace UI::Native {

using XqCore::Private::String;

namespace {

// The open levels of one menu, the first holding the pointer grab: pointer messages of any level
// arrive at the first one and are routed by screen position; a press outside every level closes
// the menu.
class MenuSession : public PopupMenuWindow::Session {
public:
    MenuSession(PlatformSupportFactoryX11& platform, Canvas& canvas, std::shared_ptr<Font> font, NativeWindow owner)
        : m_platform(platform), m_canvas(canvas), m_font(std::move(font)), m_owner(owner)
    {
    }
    ~MenuSession() override
    {
        // Levels go deepest first, an order that the vector's own destructor does not promise.
        while (!m_levels.empty())
            m_levels.pop_back();
        m_closed.clear();
    }
    // Levels closed while one of their windows was handling an event go once it has returned.
    void Reap() { m_closed.clear(); }

    // Adds a level to the end of m_levels only once its window exists, so a false return leaves
    // the open levels as they were. The model has to be non-empty; both callers check that.
    bool Open(const PopupMenu& model, Point topLeft, bool focus)
    {
        std::unique_ptr<HostWindow> made = m_platform.CreateHostWindow(&m_canvas, String("PopupMenu"), nullptr, nullptr);
        auto* host = static_cast<HostWindowX11*>(made.get());
        Frame* frame = host ? host->GetFrame() : nullptr;
        if (!frame)
            return false;
        auto* window = new PopupMenuWindow(frame, model, m_font, *this);
        const Size size = window->GetPreferredSize();
        HostWindowStyle style;
        style.borderless = true;
        style.topmost = true;
        style.toolWindow = true;
        // The rectangle is given as left, right, top, bottom with inclusive edges: a width of 200
        // at x 100 ends at 299.
        host->Create(m_owner, nullptr, String(), {topLeft.x, topLeft.x + size.width - 1, topLeft.y,
                                                  topLeft.y + size.height - 1},
                     true, style, true);
        if (!host->GetHandle())
            return false;
        frame->SetRootWindow(window);
        window->SetGeometry(0, 0, size.width, size.height);
        // Tested before the push below, so just the first level takes the capture.
        if (m_levels.empty())
            frame->SetMouseCapture(window);
        // A sub-menu opened without focus leaves the keyboard with the level it came from.
        if (focus || m_levels.empty()) {
            frame->SetFocusWindow(window, 1);
            host->SetFocus();
        }
        m_levels.push_back({std::move(made), window});
        // Highlighting the first selectable row goes with focus, so that the arrow keys have a
        // place to start from.
        if (focus)
            window->SetHighlight(FirstSelectable(*window));
        return true;
    }

    std::optional<std::int32_t> Chosen() const { return m_chosen; }
    bool IsDone() const { return m_done; }

    // Just records the choice. The windows stay until the loop in TrackPopupMenu sees m_done, so
    // the calling window is not destroyed inside its own handler.
    void Choose(std::int32_t id) override
    {
        m_chosen = id;
        m_done = true;
    }
    void Cancel() override
    {
        // Escape and Left close the deepest sub-menu; on the first level they close the menu.
        if (m_levels.size() > 1) {
            PopLevel();
            Focus(*m_levels.back().window);
            return;
        }
        m_done = true;
    }
    // Levels deeper than this one close first, even when the row has no sub-menu to show, so the
    // new level always lands directly after its parent in m_levels.
    void OpenSubmenu(PopupMenuWindow& level, std::size_t row, bool focus) override
    {
        CloseAbove(level);
        const std::shared_ptr<PopupMenu> sub = level.GetModel().GetItemSubMenu(row);
        if (!sub || sub->GetItems().empty())
            return;
        const Rect rowRect = level.GetRowRect(row);
        const Rect at = HostOf(level)->GetWindowRect();
        // The right edge is inclusive, so one more is the first free column. With the parent's
        // right at 299, its top at 50 and the row's top at 40, the sub-menu opens at (300, 88).
        Open(*sub, {at.right + 1, at.top + rowRect.top - 2}, focus);
    }
    // The level must be one of the open ones, as the loop stops at nothing else. Focus moves back
    // to it only if something was closed, and the result tells the caller which case it was.
    bool CloseAbove(PopupMenuWindow& level) override
    {
        bool closed = false;
        while (!m_levels.empty() && m_levels.back().window != &level) {
            PopLevel();
            closed = true;
        }
        if (closed)
            Focus(level);
        return closed;
    }
    void Pointer(MouseMessage message, Point screen) override
    {
        // Deepest first, so that where a sub-menu overlaps its parent the sub-menu gets the
        // pointer.
        for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it) {
            const Rect r = it->host->GetWindowRect();
            if (!r.Contains(screen))
                continue;
            const Point local{screen.x - r.left, screen.y - r.top};
            // Rows react to the release, not the press. A press inside a level does nothing here,
            // but it still returns below and so does not count as outside.
            if (message == MouseMove)
                it->window->HoverAt(local);
            else if (message == LeftMouseUp)
                it->window->ReleaseAt(local);
            // Leaving at once matters: if the call above opened or closed a level, m_levels has
            // changed and the iterator may no longer be valid.
            return;
        }
        // Outside every level: a press closes the menu.
        if (message == LeftMouseDown || message == RightMouseDown)
            m_done = true;
    }

private:
    struct Level {
        std::unique_ptr<HostWindow> host;
        PopupMenuWindow* window;
    };
    static std::optional<std::size_t> FirstSelectable(const PopupMenuWindow& window)
    {
        for (std::size_t i = 0; i < window.GetModel().GetItems().size(); ++i)
            if (window.IsSelectable(i))
                return i;
        return std::nullopt;
    }
    // Falls back to the first level for an unknown window, so at least one level must be open.
    HostWindow* HostOf(const PopupMenuWindow& window) const
    {
        for (const Level& level : m_levels)
            if (level.window == &window)
                return level.host.get();
        return m_levels.front().host.get();
    }
    // Hides the window at once but keeps the object in m_closed, because the call may come from a
    // handler of that very window. Reap destroys it later.
    void PopLevel()
    {
        m_levels.back().host->Hide();
        m_closed.push_back(std::move(m_levels.back()));
        m_levels.pop_back();
    }
    void Focus(PopupMenuWindow& window)
    {
        if (Frame* frame = window.GetFrame())
            frame->SetFocusWindow(&window, 1);
        HostOf(window)->SetFocus();
    }

    PlatformSupportFactoryX11& m_platform;
    Canvas& m_canvas;
    std::shared_ptr<Font> m_font;
    NativeWindow m_owner;
    // Ordered from the first level to the deepest; each entry's parent is the one before it.
    std::vector<Level> m_levels;
    std::vector<Level> m_closed;
    std::optional<std::int32_t> m_chosen;
    bool m_done = false;
};

} // namespace

// Returns nullopt for an empty menu, a missing font, a first level that cannot be opened, a menu
// closed without a choice and an id that is not positive.
std::optional<std::uint32_t> PlatformSupportFactoryX11::TrackPopupMenu(PopupMenu& menu, NativeWindow owner,
                                                                        Point point)
{
    // Modal from the first wait on: the windows the menu stands over stay until it returns.
    const ModalLoop modal(*this);
    if (menu.GetItems().empty())
        return std::nullopt;
    std::shared_ptr<Font> font = MakeDialogFont();
    if (!font)
        return std::nullopt;
    const auto ownerId = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner));
    HostWindowX11* ownerHost = ownerId ? FindHost(ownerId) : nullptr;
    // Declared ahead of the session, so a canvas stored here outlives the menu windows that draw
    // with it.
    std::unique_ptr<Canvas> ownCanvas;
    Canvas* canvas = GetCanvasOver(owner, ownCanvas);
    // The point is physical; the windows are placed in logical units of the owner's scale, which
    // every level of the menu keeps.
    const float scale = GetWindowScaleFactor(owner);
    // At a scale of 1.5 the physical point (300, 150) becomes (200, 100). A scale that is not
    // positive leaves the point as it is.
    const Point logical = scale > 0.0f ? point.Scale(1.0f / scale) : point;

    std::optional<std::int32_t> chosen;
    {
        // The inner block destroys every level before the pointer is released and the owner gets
        // its focus back.
        MenuSession session(*this, *canvas, font, owner);
        if (!session.Open(menu, logical, true))
            return std::nullopt;
        while (!session.IsDone()) {
            // A quit or a broken connection ends the wait without a choice, since the menu could
            // not end it by itself.
            if (m_quitCode || xcb_connection_has_error(m_connection))
                break;
            WaitAndDispatch(50);
            session.Reap();
        }
        chosen = session.Chosen();
    }
    xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
    // The owner's window may have gone while events were dispatched. It is looked up again by id,
    // and the old pointer is used only if it is still the registered host.
    if (ownerHost && FindHost(ownerId) == ownerHost)
        ownerHost->SetFocus();
    xcb_flush(m_connection);
    if (!chosen || *chosen <= 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(*chosen);
}

} // namespace UI::Native
