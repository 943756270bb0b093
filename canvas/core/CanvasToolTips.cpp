// The canvas's tool tips and dynamic help.
#include "canvas/core/AccessibilityInterface.h"
#include "PluginCore/CanvasConstants.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DialogBase.h"
#include "canvas/core/Frame.h"
#include "canvas/core/ToolTip.h"
#include "canvas/core/ToolTipHost.h"
#include "canvas/core/Window.h"

#include <algorithm>

namespace UI {

namespace {

constexpr int MouseMoveKind = MouseMove;
constexpr unsigned ToolTipCheckInterval = 1000;
constexpr int ToolTipBelowPointer = 20;

// The factory lives in a function-local static, so it is constructed on first use and does not
// depend on the initialization order of other translation units. The reference lets the setter
// assign through it.
Canvas::ToolTipHostFactory& HostFactory()
{
    static Canvas::ToolTipHostFactory factory;
    return factory;
}

// Adds the window's frame position, so that the result can be compared with a cursor position in
// frame coordinates.
Rect ToolTipRectInFrame(Window* w)
{
    const Point origin = w->GetFramePosition();
    return w->GetToolTipRect().Offset(origin);
}

bool IsDesignActive(const Frame* frame)
{
    return frame->GetDesignObserver() && frame->GetDesignObserver()->IsDesignMode();
}

// The top-level windows from the topmost down, without the focus indicator.
std::vector<Window*> TopLevelTopFirst(const Frame* frame)
{
    std::vector<Window*> windows(frame->GetTopLevelWindows().rbegin(), frame->GetTopLevelWindows().rend());
    // The indicator is dropped only when it is the topmost window. The null check keeps a null
    // front entry from matching a frame that has no indicator; nulls go in the next step.
    if (!windows.empty() && windows.front() && windows.front() == frame->GetFocusIndicatorWindow())
        windows.erase(windows.begin());
    std::erase(windows, nullptr);
    return windows;
}

// Depth first, last child first, so the deepest, topmost window with a key wins and a parent
// answers only when none of its children does. A point outside a window's visible rectangle rules
// out its whole subtree.
Window* FindHelpWindowIn(Window* w, Point point)
{
    if (!w->IsVisible() || !w->GetVisibleFrameRect().Contains(point))
        return nullptr;
    const std::vector<Window*>& children = w->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Window* found = FindHelpWindowIn(*it, point))
            return found;
    return w->HasHelpLayoutKey() ? w : nullptr;
}

} // namespace

void Canvas::SetToolTipHostFactory(ToolTipHostFactory factory)
{
    HostFactory() = std::move(factory);
}

Frame* Canvas::GetToolTipFrame()
{
    if (!m_toolTipHost) {
        if (!HostFactory())
            return nullptr;
        // A factory that returns null leaves the slot empty, so the next call tries again.
        m_toolTipHost = HostFactory()(*this);
        if (!m_toolTipHost)
            return nullptr;
        if (Frame* frame = m_toolTipHost->GetFrame()) {
            frame->EnablePainting();
            frame->SetDesignEnabled(false);
            if (FrameDesignObserver* design = frame->GetDesignObserver())
                design->UpdateActive();
        }
    }
    return m_toolTipHost->GetFrame();
}

void Canvas::ReleaseToolTipHost()
{
    if (!m_toolTipHost)
        return;
    // Must come before the reset: SetToolTipWindow returns early without a host, and the pointers
    // and the frame's root would then stay set.
    SetToolTipWindow(nullptr);
    m_toolTipHost.reset();
}

void Canvas::SetToolTipWindow(Window* window)
{
    if (!m_toolTipHost)
        return;
    m_toolTipWindow = window;
    m_toolTipSuppressed = nullptr;
    m_toolTipShown = nullptr;
    m_hoverStart.reset();
    m_lastToolTipHide.reset();
    m_lastToolTipCheck.reset();
    m_lastPointer.reset();
    Frame* frame = m_toolTipHost->GetFrame();
    if (!frame)
        return;
    Window* root = frame->GetRootWindow();
    // Null always clears the root. A non-null window becomes the root only when there is none yet
    // or it is the root already.
    if (!(root && root != window && window))
        frame->SetRootWindow(window);
    if (window) {
        const Size size = frame->GetSize();
        window->SetGeometry(0, 0, size.width, size.height);
        if (Native::AccessibilityServerRoot* accessibility = frame->FindAccessibilityRoot())
            accessibility->Rebuild();
    }
}

void Canvas::ToolTipMouseEvent(Frame* frame, int message, const Point& position)
{
    // Messages from the tool tip's own frame are ignored, since their positions are in that
    // frame's coordinates and would disturb the hover state of the others.
    if (!m_toolTipHost || frame == m_toolTipHost->GetFrame())
        return;
    // Once the pointer leaves the window whose tip was last shown, that window may show its tip
    // again.
    if (m_toolTipSuppressed && !m_toolTipSuppressed->GetVisibleFrameRect().Contains(position))
        m_toolTipSuppressed = nullptr;
    if (m_toolTipShown && (message != MouseMoveKind || !m_toolTipShown->GetVisibleFrameRect().Contains(position)))
        HideToolTip();
    // After a click or key-like message the next tip waits the full delay. This follows the hide
    // above because HideToolTip records a new hide time.
    if (message != MouseMoveKind)
        m_lastToolTipHide.reset();
    // Repeated moves at one position do not restart the wait. A move that has just hidden a tip
    // does, because HideToolTip clears the last pointer position.
    if (!m_toolTipShown &&
        (message != MouseMoveKind || !m_lastPointer || m_lastPointer->x != position.x || m_lastPointer->y != position.y))
        m_hoverStart = GetTickCount();
    m_lastPointer = position;
}

// The caller must have checked that the host exists; it is used here without a test.
Frame* Canvas::FindFrameUnderCursor()
{
    const Point screen = m_toolTipHost->GetScreenCursorPosition().value_or(Point{0, 0});
    void* native = m_toolTipHost->GetNativeWindowAt(screen);
    if (!native)
        return nullptr;
    for (Frame* frame : m_frames)
        if (frame->GetHostWindowHandle() == native)
            return frame;
    return nullptr;
}

void Canvas::ProcessToolTips()
{
    if (!m_toolTipWindow || !m_toolTipHost)
        return;
    const std::uint64_t now = GetTickCount();
    // With the initial values of 750 and 1000, after a hide at 5000 a hover begun at 5400 is due
    // at the next tick, as the delay is 0 up to and including 6000. A hover begun at 6100 is due
    // at 6850.
    std::uint64_t delay = m_toolTipDelay;
    if (m_lastToolTipHide && now <= *m_lastToolTipHide + m_toolTipReshowWindow)
        delay = 0;
    if (m_hoverStart && now >= *m_hoverStart + delay) {
        // Cleared before the search, so each hover gets one attempt, even if no window is found.
        m_hoverStart.reset();
        Frame* frame = FindFrameUnderCursor();
        if (!frame)
            return;
        Window* w = m_toolTipsEnabled ? FindToolTipWindow(frame, frame->GetCursorPosition()) : nullptr;
        if (w && !w->IsToolTipBlocker())
            ShowToolTip(w);
    }
    // Polling catches a pointer that left without a mouse message reaching ToolTipMouseEvent, or a
    // window that moved away from under it.
    if (m_toolTipShown && (!m_lastToolTipCheck || now >= *m_lastToolTipCheck + ToolTipCheckInterval)) {
        m_lastToolTipCheck = now;
        const Rect area = ToolTipRectInFrame(m_toolTipShown);
        Frame* frame = m_toolTipShown->GetFrame();
        if (!frame || !area.Contains(frame->GetCursorPosition())) {
            HideToolTip();
            // Set after HideToolTip, which clears the hover start. Lifting the suppression lets
            // the same window show its tip again.
            m_hoverStart = now;
            m_toolTipSuppressed = nullptr;
        }
    }
}

// Children are asked before the window itself, so a child's tip wins over a blocking parent. A
// blocker is returned to end the search, and ProcessToolTips then shows nothing for it. A
// suppressed or covered window yields null, so the search goes on to the windows behind it and to
// its parent.
Window* Canvas::FindToolTipWindowIn(Window* w, Point point)
{
    if (!w->IsVisible() || !ToolTipRectInFrame(w).Contains(point))
        return nullptr;
    const std::vector<Window*>& children = w->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Window* found = FindToolTipWindowIn(*it, point))
            return found;
    if (w->IsToolTipBlocker())
        return w;
    if (w->HasToolTip() && w != m_toolTipSuppressed && !IsCoveredByDialog(w, point))
        return w;
    return nullptr;
}

Window* Canvas::FindToolTipWindow(Frame* frame, Point point)
{
    if (!frame || IsDesignActive(frame))
        return nullptr;
    for (Window* top : TopLevelTopFirst(frame))
        if (Window* found = FindToolTipWindowIn(top, point))
            return found;
    return nullptr;
}

// Climbs from the window to its top-level ancestor and, at each level, looks at the later
// siblings, which lie above. A window that belongs to no frame, or is missing from its sibling
// list, counts as covered and so gets no tip.
bool Canvas::IsCoveredByDialog(Window* window, Point point) const
{
    for (Window* node = window; node; node = node->GetParent()) {
        const std::vector<Window*>* siblings = nullptr;
        if (Window* parent = node->GetParent())
            siblings = &parent->GetChildren();
        else if (node->GetFrame())
            siblings = &node->GetFrame()->GetTopLevelWindows();
        if (!siblings)
            return true;
        const auto at = std::find(siblings->begin(), siblings->end(), node);
        if (at == siblings->end())
            return true;
        for (auto it = at + 1; it != siblings->end(); ++it) {
            Window* above = *it;
            if (above && dynamic_cast<Dialog::Base*>(above) && above->IsShownInTree() &&
                above->GetVisibleFrameRect().Contains(point))
                return true;
        }
    }
    return false;
}

void Canvas::ShowToolTip(Window* w)
{
    if (!m_toolTipWindow)
        return;
    m_inToolTipShow = true;
    m_toolTipCancel = false;
    // Handlers of the signal may destroy the window, hide the tip or take away the tool-tip
    // window. The weak token is taken first so that all three can be tested before the window is
    // touched again.
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = w->GetToken();
    w->ToolTipSignal().Emit(w);
    const bool cancelled = m_toolTipCancel;
    m_toolTipCancel = false;
    m_inToolTipShow = false;
    if (cancelled || alive.expired() || !m_toolTipWindow)
        return;
    m_toolTipShown = w;
    m_toolTipSuppressed = w;
    // Read after the signal, so a handler can set the text just in time. With empty text the
    // window still counts as shown and suppressed, but the host is not brought up.
    const String text = w->GetToolTip();
    if (text.IsEmpty()) {
        m_toolTipWindow->Hide();
        return;
    }
    if (auto* toolTip = dynamic_cast<ToolTip*>(m_toolTipWindow))
        toolTip->SetText(text);
    m_toolTipWindow->Show();
    Frame* frame = w->GetFrame();
    const Point p = frame ? frame->GetCursorPosition() : Point{};
    const Point o = frame && frame->IsAttached() ? frame->GetScreenOrigin().value_or(Point{}) : Point{};
    const Rect& own = m_toolTipWindow->GetRect();
    Rect r;
    // For a frame origin of (100, 50), a pointer at (30, 40) and a tip of 200 by 24, the rectangle
    // is left 130, top 110, right 330, bottom 134, before it is fitted to the monitor.
    r.left = o.x + p.x;
    r.right = r.left + (own.right - own.left);
    r.top = o.y + p.y + ToolTipBelowPointer;
    r.bottom = r.top + (own.bottom - own.top);
    r = m_toolTipHost->FitRectToMonitor(r, frame ? frame->GetHostWindowHandle() : nullptr);
    m_toolTipHost->ShowAt(r);
}

void Canvas::SetToolTipsEnabled(bool enabled)
{
    m_toolTipsEnabled = enabled;
    if (!enabled)
        HideToolTip();
}

void Canvas::HideToolTip()
{
    // Tells a ShowToolTip whose signal handler led here to give up.
    m_toolTipCancel = true;
    m_inToolTipShow = true;
    // The hide time is recorded only if the host was visible; otherwise a call with nothing on
    // screen would cut the next delay to 0.
    if (m_toolTipWindow && m_toolTipHost && m_toolTipHost->IsVisible()) {
        m_toolTipHost->Hide();
        m_lastToolTipHide = GetTickCount();
    }
    m_toolTipShown = nullptr;
    m_hoverStart.reset();
    m_lastPointer.reset();
}

// Drops the raw pointers kept to the window. HideToolTip runs while m_toolTipWindow is still set,
// because it hides the host only then.
void Canvas::ToolTipWindowGone(Window* window)
{
    if (!window)
        return;
    if (window == m_toolTipSuppressed)
        m_toolTipSuppressed = nullptr;
    if (window == m_lastHelpWindow)
        m_lastHelpWindow = nullptr;
    if (window == m_toolTipShown)
        HideToolTip();
    if (window == m_toolTipWindow) {
        HideToolTip();
        // The frame is forgetting the window; it must not become the root again.
        m_toolTipWindow = nullptr;
        SetToolTipWindow(nullptr);
    }
}

bool Canvas::FindHelpWindow(Window*& out)
{
    out = nullptr;
    if (!m_toolTipHost)
        return false;
    Frame* frame = FindFrameUnderCursor();
    if (!frame || IsDesignActive(frame))
        return false;
    const Point point = frame->GetCursorPosition();
    for (Window* top : TopLevelTopFirst(frame))
        if (Window* found = FindHelpWindowIn(top, point)) {
            out = found;
            return true;
        }
    return false;
}

void Canvas::ProcessDynamicHelp()
{
    if (!m_commandManager || !m_commandManager->HasCommand(PluginCore::kHelpLayoutCommandName))
        return;
    if (!m_toolTipHost)
        return;
    // With no frame under the cursor, or one in design mode, the last help window is kept; over a
    // frame without a help window it becomes null, so returning to the earlier window sends its
    // key again.
    Frame* frame = FindFrameUnderCursor();
    if (!frame || IsDesignActive(frame))
        return;
    Window* found = nullptr;
    FindHelpWindow(found);
    if (found == m_lastHelpWindow)
        return;
    // Remembered before the key is checked, so a window with an invalid or empty key is not looked
    // at again on each tick.
    m_lastHelpWindow = found;
    if (!found)
        return;
    const XqCore::Private::checked_value<String> key = found->GetHelpLayoutKey();
    if (key.valid && !key.value.IsEmpty())
        m_commandManager->HandleCommand(Command::SetDynamicHelpLayoutCommand(PluginCore::kHelpLayoutCommandName, found, key.value));
}

} // namespace UI
