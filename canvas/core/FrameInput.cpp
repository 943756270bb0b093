// The frame's pointer, drag-and-drop and keyboard input, keyboard focus and focus traversal.
#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/FocusIndicatorOverlay.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace UI {

namespace {

using Token = std::weak_ptr<xq_signal_detail::TrackableInternals>;

Point Minus(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}

// Asks about the whole ancestor chain, because the tab order list names windows directly. The
// traversal search walks down from a parent instead, so Qualifies tests only the window itself.
bool ShownAndEnabled(const Window* w)
{
    return w->IsShownInTree() && w->IsEnabledInTree();
}

// Walks both sorted sets in step and stops at the first shared name. With {b, d} and {a, d}, a is
// passed, then b, then d matches. An empty set on either side gives false.
bool SharesName(const std::set<XqCore::Private::String>& a, const std::set<XqCore::Private::String>& b)
{
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            return true;
    }
    return false;
}

} // namespace

// Pointer input.

bool Frame::HandleMouseMessage(MouseMessage message, Point point, unsigned modifiers, float wheelX,
                               float wheelY)
{
    if (!IsAttached())
        return false;
    // From here on points are relative to the frame; each window's own position is subtracted just
    // before its handler runs. With origin (100, 50), point (110, 60) becomes (10, 10), and a
    // window at (4, 6) is handed (6, 4).
    const Point q = Minus(point, m_origin);
    if (!AcceptsInput())
        return false;
    if (m_canvas) {
        // Tool tips, dynamic help and whatever the message starts need the master update.
        m_canvas->WakeMasterUpdate();
        m_canvas->ToolTipMouseEvent(this, message, q);
    }
    // This must come before the dispatch: while click focus is on and the host is inactive,
    // SetFocusWindow only parks a window as pending.
    if (message == LeftMouseDown || message == RightMouseDown)
        FocusHostWindow();
    if (InterceptMouseMessage(message, q, modifiers, wheelX, wheelY))
        return true;
    FrameDialog* dialog = GetVisibleDialog();
    // A dialog that is still opening blocks the mouse, except for a window that already holds the
    // capture and may be waiting for its button up.
    if (dialog && dialog->GetDialogState() == FrameDialog::Opening && !m_capture)
        return false;
    if (m_designObserver && m_designObserver->IsDesignMode() &&
        m_designObserver->HandleMouse(message, q, modifiers, static_cast<int>(std::round(wheelY)))) {
        m_designObserver->NotifySelection();
        return true;
    }

    // Arms one hover update for this message. A move may be dispatched to several windows under
    // the pointer, each dispatch calls UpdateMouseOver, and the first call disarms the flag.
    m_hoverThisMessage = m_pointerInsideHost;
    const bool updateCursor = message == MouseMove || message == MouseUnrouted;
    bool handled = false;
    Window* cursorWindow = nullptr;
    if (Window* capture = m_capture) {
        // The handler may delete the capture window, so its cursor is read afterwards only if the
        // token still lives.
        const Token alive = capture->GetToken();
        handled = dispatchMouseMessage(message, capture, Minus(q, capture->GetFramePosition()), modifiers,
                                       wheelX, wheelY);
        if (updateCursor && !alive.expired())
            cursorWindow = capture;
    } else if (message != MouseUnrouted) {
        std::tie(handled, cursorWindow) = deliverMouseMessageToPoint(message, q, modifiers, wheelX, wheelY);
    }
    m_hoverThisMessage = false;

    bool cursorSet = false;
    if (updateCursor) {
        // A window behind a visible dialog must not set its cursor through the dialog; the
        // standard cursor is used there instead.
        if (cursorWindow && !InsideVisibleDialog(q, cursorWindow)) {
            SetCursorOf(cursorWindow, q);
            cursorSet = true;
        } else if (m_host) {
            const Cursor standard;
            m_host->SetSystemCursor(&standard);
        }
    }
    // Setting a window's cursor counts as handling the message, even if no handler took it.
    // Falling back to the standard cursor does not.
    return handled || cursorSet;
}

// The pointer is over a visible dialog that the window is not part of.
bool Frame::InsideVisibleDialog(Point point, Window* window) const
{
    FrameDialog* dialog = GetVisibleDialog();
    Window* dialogWindow = dialog ? dialog->GetDialogWindow() : nullptr;
    return dialogWindow && dialogWindow->GetFrameRect().Contains(point) &&
           !dialogWindow->IsAncestorOf(window, true);
}

void Frame::SetCursorOf(Window* window, Point)
{
    if (!m_host)
        return;
    const Cursor cursor = window->GetCursor();
    m_host->SetSystemCursor(&cursor);
}

// Offers the message to the windows at q until one takes it, and meanwhile records whose cursor
// applies. The second value is null when no visited window has an explicit cursor or the recorded
// one was deleted by a handler.
std::pair<bool, Window*> Frame::deliverMouseMessageToPoint(MouseMessage message, Point q, unsigned modifiers,
                                                           float wheelX, float wheelY)
{
    if (message == MouseUnrouted)
        return {false, nullptr};
    Window* recorded = nullptr;
    Token recordedAlive;
    FunctionWindowVisitor visitor(
        [&](Window* w) {
            return dispatchMouseMessage(message, w, Minus(q, w->GetFramePosition()), modifiers, wheelX,
                                        wheelY)
                       ? WindowVisitor::Stop
                       : WindowVisitor::Continue;
        },
        [&](Window* w) {
            // The innermost explicit cursor wins: a live recorded window gives way only to its own
            // descendant. A button inside a panel replaces the panel, while an unrelated window
            // visited later does not.
            if (w->HasExplicitCursor() &&
                (!recorded || recordedAlive.expired() || recorded->IsAncestorOf(w, false))) {
                recorded = w;
                recordedAlive = w->GetToken();
            }
            return WindowVisitor::Continue;
        });
    const bool handled = visitWindowsAtPoint(q, visitor);
    return {handled, recordedAlive.expired() ? nullptr : recorded};
}

// Gives the message to the window's event hook first, recursively, so a hook may have a hook of
// its own. The window's handler runs only if the hook declined and the window survived it.
bool Frame::dispatchMouseMessage(MouseMessage message, Window* w, Point p, unsigned modifiers, float wheelX,
                                 float wheelY)
{
    if (Window* hook = w->GetEventHook()) {
        const Token alive = w->GetToken();
        // p is relative to w, so it goes back to frame coordinates and then to the hook's. With p
        // (5, 5), w at (20, 10) and the hook at (15, 0), the hook gets (10, 15).
        const Point hp = Minus(p + w->GetFramePosition(), hook->GetFramePosition());
        if (dispatchMouseMessage(message, hook, hp, modifiers, wheelX, wheelY))
            return true;
        if (alive.expired())
            return false;
    }
    const int mods = static_cast<int>(modifiers);
    switch (message) {
    case LeftMouseDown:
        return w->OnLeftMouseDown(p, mods);
    case LeftMouseUp:
        return w->OnLeftMouseUp(p, mods);
    case LeftMouseDoubleClick:
        return w->OnLeftMouseDoubleClick(p, mods);
    case RightMouseDown:
        return w->OnRightMouseDown(p, mods);
    case RightMouseUp:
        return w->OnRightMouseUp(p, mods);
    case RightMouseDoubleClick:
        return w->OnRightMouseDoubleClick(p, mods);
    case MiddleMouseDown:
        return w->OnMiddleMouseDown(p, mods);
    case MiddleMouseUp:
        return w->OnMiddleMouseUp(p, mods);
    case MiddleMouseDoubleClick:
        return w->OnMiddleMouseDoubleClick(p, mods);
    case MouseWheel:
        return w->OnMouseWheel(p, wheelX, wheelY, mods);
    case MouseMove: {
        const Token alive = w->GetToken();
        // Enter and leave calls go out before the move itself, and any of them may delete w.
        UpdateMouseOver(p + w->GetFramePosition(), modifiers, false);
        if (alive.expired())
            return false;
        // A plain move reaches only windows that asked for moves. A held left or right button, or
        // the capture, delivers it regardless.
        if ((modifiers & (LeftButtonModifier | RightButtonModifier)) || w == m_capture ||
            w->TracksMouseMoves())
            return w->OnMouseMove(p, mods);
        return false;
    }
    // MouseUnrouted ends here when a window holds the capture: no handler runs, but
    // HandleMouseMessage still applies that window's cursor.
    default:
        return false;
    }
}

// Works out which tracking windows lie under q, compares them with the previous set and sends the
// differences as leave and enter calls. Does nothing unless m_hoverThisMessage is armed; leaveAll
// treats the new set as empty.
void Frame::UpdateMouseOver(Point q, unsigned modifiers, bool leaveAll)
{
    if (!m_hoverThisMessage)
        return;
    std::set<Window*> now;
    if (!leaveAll) {
        std::function<void(Window*)> collect = [&](Window* w) {
            // Failing here drops the whole subtree, so a child that sticks out of its parent is
            // not hovered on the part outside.
            if (!w->IsVisible() || !w->IsEnabled() || !w->GetFrameRect().Contains(q))
                return;
            // The descent goes on after a match, so nested tracking windows are hovered together.
            if (w->TracksMouseMoves())
                now.insert(w);
            for (Window* child : w->GetChildren())
                collect(child);
        };
        for (Window* w : m_topLevel)
            if (w)
                collect(w);
    }
    std::vector<Window*> left;
    std::vector<Window*> entered;
    // set_difference needs both ranges sorted alike, which the two pointer sets provide. From {A,
    // B} to {B, C}, A is left, C is entered and B gets no call.
    std::set_difference(m_hovered.begin(), m_hovered.end(), now.begin(), now.end(), std::back_inserter(left));
    std::set_difference(now.begin(), now.end(), m_hovered.begin(), m_hovered.end(),
                        std::back_inserter(entered));
    // The new state is stored before any handler runs, so a handler that causes another update
    // compares against the current set and does not repeat these calls.
    m_hovered = now;
    m_hoverThisMessage = false;
    // Handlers may delete windows of either list; WindowRemoved keeps the hovered set right.
    std::vector<Token> leftAlive, enteredAlive;
    for (Window* w : left)
        leftAlive.push_back(w->GetToken());
    for (Window* w : entered)
        enteredAlive.push_back(w->GetToken());
    const int mods = static_cast<int>(modifiers);
    for (std::size_t i = 0; i < left.size(); ++i)
        if (!leftAlive[i].expired())
            left[i]->HandleMouseLeave(Minus(q, left[i]->GetFramePosition()), mods);
    for (std::size_t i = 0; i < entered.size(); ++i)
        if (!enteredAlive[i].expired())
            entered[i]->HandleMouseEnter(Minus(q, entered[i]->GetFramePosition()), mods);
}

// Sends no enter calls itself. They come with the next dispatched move, which finds
// m_pointerInsideHost set and arms the hover update.
void Frame::MouseEnteredHost()
{
    m_pointerInsideHost = true;
    if (m_canvas)
        m_canvas->WakeMasterUpdate();
}

void Frame::MouseLeftHost()
{
    if (m_canvas)
        m_canvas->WakeMasterUpdate();
    // Armed by hand, as no message is being dispatched; otherwise UpdateMouseOver would return at
    // once and the hovered windows would miss their leave calls.
    m_hoverThisMessage = true;
    UpdateMouseOver(GetCursorPosition(), 0, true);
    m_pointerInsideHost = false;
}

void Frame::RefreshMouseOver()
{
    UpdateMouseOver(GetCursorPosition(), 0, false);
}

// Yields (0, 0) without a host or a known pointer position, so callers cannot tell that case from
// the real corner.
Point Frame::GetCursorPosition() const
{
    return m_host ? m_host->GetPointerPosition().value_or(Point{}) : Point{};
}

std::optional<Point> Frame::GetScreenOrigin() const
{
    if (!IsAttached() || !m_host)
        return std::nullopt;
    return m_host->GetScreenOrigin();
}

Point Frame::GetCursorScreenPosition() const
{
    return GetCursorPosition() + GetScreenOrigin().value_or(Point{});
}

void Frame::SetMouseCapture(Window* window)
{
    if (window == m_capture)
        return;
    if (Window* previous = m_capture) {
        // The previous holder learns of the loss through a left button up at (0, 0) without
        // modifiers, sent while m_capture still names it.
        previous->OnLeftMouseUp({0, 0}, 0);
        m_capture = nullptr;
        if (m_host)
            m_host->ReleaseCapture();
    }
    if (m_host)
        m_host->TakeCapture();
    m_capture = window;
    // A window that holds the capture may act on ticks while the pointer stands still.
    if (m_canvas)
        m_canvas->WakeMasterUpdate();
}

// Unlike a change of holder in SetMouseCapture, this sends the window no button up. Without a
// capture the host is left alone.
void Frame::ReleaseMouseCapture()
{
    if (!m_capture)
        return;
    m_capture = nullptr;
    if (m_host)
        m_host->ReleaseCapture();
}

// Drag and drop.

Window* Frame::dropTargetAt(Window* w, const Native::DragInfo& drag, Point q) const
{
    if (!w || !w->IsVisible() || !w->IsEnabled() || !w->GetFrameRect().Contains(q))
        return nullptr;
    // Children are tried from last to first and before their parent, so the deepest accepting
    // window wins, and the later one where siblings overlap. A parent gets the drag only if no
    // child at q accepts one of its formats.
    const std::vector<Window*>& children = w->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Window* target = dropTargetAt(*it, drag, q))
            return target;
    return SharesName(w->GetAcceptedDropTypes(), drag.GetAvailableFormats()) ? w : nullptr;
}

bool Frame::DragEnter(Point q, Native::DragInfo& drag, std::uint32_t& effect)
{
    for (auto it = m_topLevel.rbegin(); it != m_topLevel.rend(); ++it) {
        if (Window* target = dropTargetAt(*it, drag, q)) {
            // Remembered so that DragOver can notice a change of target and Drop knows where to
            // deliver.
            m_dragTarget = target;
            effect = target->OnDragEnter(q, drag);
            return true;
        }
    }
    return false;
}

bool Frame::DragOver(Point q, Native::DragInfo& drag, std::uint32_t& effect)
{
    Window* target = nullptr;
    for (auto it = m_topLevel.rbegin(); it != m_topLevel.rend() && !target; ++it)
        target = dropTargetAt(*it, drag, q);
    if (!target) {
        if (Window* previous = m_dragTarget) {
            // Cleared before the call, so a handler that reenters the frame cannot cause a second
            // leave for the same window.
            m_dragTarget = nullptr;
            previous->OnDragLeave();
        }
        return false;
    }
    if (target != m_dragTarget) {
        const Token alive = target->GetToken();
        if (Window* previous = m_dragTarget) {
            m_dragTarget = nullptr;
            previous->OnDragLeave();
        }
        if (alive.expired())
            return false;
        m_dragTarget = target;
        // The effect returned here is not needed, because OnDragOver follows at once and supplies
        // it.
        target->OnDragEnter(q, drag);
        // The enter handler may have ended or redirected the drag; target is used again only while
        // it is still the current one.
        if (m_dragTarget != target)
            return false;
    }
    effect = target->OnDragOver(q, drag);
    return true;
}

bool Frame::DragLeave()
{
    Window* target = m_dragTarget;
    if (!target)
        return false;
    m_dragTarget = nullptr;
    target->OnDragLeave();
    return true;
}

bool Frame::Drop(Point point, Native::DragInfo& drag)
{
    // The drag ends here, taken or not.
    Window* target = std::exchange(m_dragTarget, nullptr);
    return target && target->OnDrop(point, drag);
}

// Keyboard input.

bool Frame::handleKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text,
                                  unsigned modifiers, bool repeat)
{
    if (!AcceptsInput())
        return false;
    if (m_canvas)
        m_canvas->WakeMasterUpdate();
    bool result = false;
    bool consumed = false;
    // The closure is kept in a member, so it owns its text rather than a view of the caller's
    // buffer.
    const std::string typed(text);
    auto continuation = std::make_shared<std::function<bool()>>([=, this, &result, &consumed]() -> bool {
        // A key nobody took goes to the canvas's fallback frame. The test against this keeps that
        // frame from handing the key to itself.
        if (!result) {
            Frame* fallback = m_canvas ? m_canvas->GetKeyboardFallbackFrame() : nullptr;
            if (fallback && fallback != this)
                return fallback->handleKeyboardMessage(message, key, typed, modifiers, repeat);
            return false;
        }
        // Keys taken by the design tools do not bring up the focus indicator; other handled keys
        // do while the host is active.
        if (consumed || m_destroying)
            return true;
        if (m_host && m_host->IsActive())
            ShowFocusIndicator();
        return true;
    });
    // After the move below, the member is the sole owner. The local weak_ptr therefore expires
    // when the member is destroyed or replaced, and can be tested without touching a frame that
    // may be gone.
    const std::weak_ptr<std::function<bool()>> pending = continuation;
    m_pendingKeyContinuation = std::move(continuation);
    result = dispatchKeyboardMessage(message, key, text, modifiers, repeat, consumed);
    // Gone when the frame was destroyed, or a nested key replaced it, during the dispatch.
    if (const std::shared_ptr<std::function<bool()>> alive = pending.lock()) {
        // The local shared_ptr keeps the closure alive while it runs, so the member can be
        // released first.
        m_pendingKeyContinuation.reset();
        return (*alive)();
    }
    // Only locals are read here, since this may no longer exist.
    return result;
}

// Offers the key in a fixed order: design switch, design observer, root window, Tab, visible
// dialog, then the focused window and its ancestors. The first taker ends it; consumed is set only
// for the design cases.
bool Frame::dispatchKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text,
                                    unsigned modifiers, bool repeat, bool& consumed)
{
    if (!IsAttached())
        return false;
    // The chord and the Tab direction use the modifiers the host reports as held, not the
    // modifiers argument. Without a host neither Ctrl+Shift+Alt+D nor backward Tab is recognised.
    const unsigned held = m_host ? m_host->GetHeldModifiers() : 0;
    const unsigned all = ControlModifier | ShiftModifier | AltModifier;
    if (message == KeyDown && (held & all) == all && (text == "d" || text == "D")) {
        if (m_canvas)
            m_canvas->SetDesignSwitch(!m_canvas->GetDesignSwitch());
        consumed = true;
        return true;
    }
    // With Alt held, keys 115 and 32 bypass the observer even in design mode and continue to the
    // ordinary handling below.
    if (m_designObserver && m_designObserver->IsDesignMode() &&
        !((held & AltModifier) && (key == 115 || key == 32)) &&
        m_designObserver->HandleKey(message, key, text, modifiers, repeat)) {
        m_designObserver->NotifySelection();
        consumed = true;
        return true;
    }
    if (m_designObserver && !m_designObserver->IsDesignMode() && m_designObserver->HandleInactiveKey(message, key)) {
        consumed = true;
        return true;
    }
    if (m_rootWindow && dispatchKeyMessage(message, m_rootWindow, key, text, modifiers, repeat))
        return true;
    FrameDialog* dialog = GetVisibleDialog();
    if (dialog && dialog->GetDialogState() == FrameDialog::Opening)
        return false;
    if (message == KeyDown && key == 9) {
        const bool shift = (held & ShiftModifier) != 0;
        // A listener of m_tab may destroy the frame, so the step is taken only if the frame is
        // still there. The key counts as handled either way.
        const Token alive = GetToken();
        m_tab.Emit(shift);
        if (!alive.expired())
            TabStep(shift);
        return true;
    }
    if (dialog) {
        if (message == KeyDown ? dialog->OnDialogKeyDown(key, modifiers, repeat)
                               : dialog->OnDialogKeyUp(key, modifiers))
            return true;
    }
    // Bubbles up from the focus and stops short of the root window, which was already offered the
    // key above. The parent is read only after checking that w survived its handler.
    for (Window* w = m_focus; w && w != m_rootWindow;) {
        const Token alive = w->GetToken();
        if (dispatchKeyMessage(message, w, key, text, modifiers, repeat))
            return true;
        if (alive.expired())
            return false;
        w = w->GetParent();
    }
    return false;
}

bool Frame::dispatchKeyMessage(KeyboardMessage message, Window* w, unsigned key, std::string_view text,
                               unsigned modifiers, bool repeat)
{
    if (Window* hook = w->GetEventHook()) {
        const Token alive = w->GetToken();
        if (dispatchKeyMessage(message, hook, key, text, modifiers, repeat))
            return true;
        if (alive.expired())
            return false;
    }
    const int k = static_cast<int>(key);
    const int mods = static_cast<int>(modifiers);
    return message == KeyDown ? w->OnKeyDown(k, mods, repeat) : w->OnKeyUp(k, mods);
}

// Focus.

void Frame::SetFocusWindow(Window* window, unsigned reason)
{
    // Reason 0 keeps the focus indicator as it is; any other reason turns it off. Keyboard moves
    // pass 0.
    if (reason != 0) {
        m_focusVisible = false;
        m_focusShownTick = 0;
    }
    if (window)
        if (Window* delegate = window->GetFocusDelegate())
            window = delegate;
    if (window == m_focus)
        return;
    // With click focus on and an inactive host, no window is focused now. The wanted one is parked
    // in m_pendingFocus for RestoreFocus, unless the old window's handler has already moved the
    // focus elsewhere.
    if (m_canvas && m_canvas->GetFocusOnClick() && m_host && !m_host->IsActive()) {
        Window* old = m_focus;
        if (old)
            old->SetFocused(false);
        if (m_focus == old) {
            m_pendingFocus = window;
            m_focus = nullptr;
            if (m_focusIndicator)
                m_focusIndicator->Hide();
        }
        return;
    }
    m_pendingFocus = nullptr;
    Window* old = m_focus;
    // Switched before any callback; the later steps recheck it, so a nested change wins. Going
    // from A to B, if A's loss handler focuses C, only C gets SetFocused(true) and the signal, and
    // B's remaining steps are skipped.
    m_focus = window;
    if (window && m_accessibilityRoot)
        m_accessibilityRoot->NotifyFocusChanged(window);
    if (old)
        old->SetFocused(false);
    if (window && m_focus == window)
        window->SetFocused(true);
    if (m_focus == window) {
        UpdateFocusIndicator();
        if (m_focus == window)
            m_focusChanged.Emit(window);
    }
}

void Frame::SetFocusWindowFromKeyboard(Window* window)
{
    SetFocusWindow(window, 0);
    ShowFocusIndicator();
}

void Frame::ShowFocusIndicator()
{
    const bool was = m_focusVisible;
    m_focusVisible = true;
    m_focusShownTick = m_canvas ? m_canvas->GetTickCount() : 0;
    // Called only on the change from hidden to shown. It may move the focus, so the update below
    // reads m_focus afresh.
    if (!was && m_focus)
        m_focus->OnFocusIndicatorShown();
    UpdateFocusIndicator();
}

void Frame::UpdateFocusIndicator()
{
    FocusIndicatorOverlay* indicator = m_focusIndicator;
    if (!indicator)
        return;
    // Both are needed: losing the focus hides the indicator even while m_focusVisible stays set.
    if (m_focusVisible && m_focus) {
        Rect r = m_focus->GetFocusRect();
        indicator->AdjustIndicatorRect(r);
        const int key = m_focus->GetFocusIndicatorStyle();
        if (indicator->IsVisible()) {
            indicator->MoveTo(r, key, true);
        } else {
            // Placed before it shows, so that it never appears at its old place.
            indicator->SetLastKey(key);
            indicator->StopMove();
            indicator->SetGeometry(r.left, r.top, r.Width(), r.Height());
            indicator->Show();
        }
    } else {
        indicator->Hide();
    }
}

Window* Frame::GetFocusIndicatorWindow() const
{
    return m_focusIndicator;
}

void Frame::FocusHostWindow()
{
    if (IsAttached() && m_host && m_canvas && m_canvas->GetFocusOnClick() && !m_host->IsActive())
        m_host->TakeKeyboardFocus();
}

// Reason 1 returns the focus without the indicator. If the host still counts as inactive under
// click focus, SetFocusWindow parks the window again.
void Frame::RestoreFocus()
{
    // A focus given while the host was being activated stands; nothing pending must not clear it.
    if (IsAttached() && m_pendingFocus)
        SetFocusWindow(m_pendingFocus, 1);
}

void Frame::SuspendFocus()
{
    if (!IsAttached())
        return;
    Window* remembered = m_focus;
    const Token alive = remembered ? remembered->GetToken() : Token();
    // This call also overwrites m_pendingFocus, so the window to restore is stored afterwards.
    SetFocusWindow(nullptr, 1);
    // A handler focused another window during the clearing; that newer choice becomes the pending
    // one.
    if (m_focus) {
        m_pendingFocus = m_focus;
        m_focus = nullptr;
    } else {
        m_pendingFocus = remembered && !alive.expired() ? remembered : nullptr;
    }
}

void Frame::SetTabOrder(const std::vector<Window*>& windows)
{
    m_tabOrder.clear();
    for (Window* w : windows) {
        if (!w)
            continue;
        // SetFocusWindow also resolves delegates, so storing them here lets cycleTabOrder find
        // m_focus in the list.
        Window* delegate = w->GetFocusDelegate();
        m_tabOrder.push_back(delegate ? delegate : w);
    }
    if (m_focus && !m_focus->IsShownInTree())
        SetFocusWindow(nullptr, 1);
}

// Direction 1 is backward and 0 forward throughout the traversal. A focusable window picks its own
// neighbour, any other focused window is searched from, and without a focus the root is the target
// if it is focusable.
void Frame::TabStep(bool backward)
{
    if (m_useTabOrderList) {
        cycleTabOrder(!backward);
        return;
    }
    const unsigned direction = backward ? 1 : 0;
    Vuzizi::CanFocus* target = nullptr;
    if (Vuzizi::CanFocus* focused = Vuzizi::AsFocusable(m_focus))
        target = backward ? focused->GetPreviousFocus() : focused->GetNextFocus();
    else if (m_focus)
        target = FindNextFocusWindow(direction, m_focus);
    else if (Vuzizi::CanFocus* root = Vuzizi::AsFocusable(m_rootWindow))
        target = root;
    else
        target = FindNextFocusWindow(direction, m_rootWindow);
    MoveFocus(direction, target);
}

void Frame::cycleTabOrder(bool forward)
{
    const std::size_t n = m_tabOrder.size();
    if (n == 0)
        return;
    // If a window has the focus but the indicator is hidden, the first Tab only shows where the
    // focus is and does not move it.
    if (m_focusVisible || !m_focus) {
        const auto found = std::find(m_tabOrder.begin(), m_tabOrder.end(), m_focus);
        // An unlisted or missing focus starts one step outside the wanted end: with three entries
        // forward starts at 2 and wraps to 0, backward starts at 0 and wraps to 2.
        const std::size_t d = found != m_tabOrder.end() && m_focus ? std::size_t(found - m_tabOrder.begin())
                                                                   : (forward ? n - 1 : 0);
        std::size_t i = d;
        do {
            // n is added before subtracting because the index is unsigned. The loop ends at a
            // usable window, at a null entry or after a full circle.
            i = forward ? (i + 1) % n : (i + n - 1) % n;
        } while (i != d && m_tabOrder[i] && !ShownAndEnabled(m_tabOrder[i]));
        Window* entry = m_tabOrder[i];
        // A null entry clears the focus. After a fruitless full circle the entry is the starting
        // one, and if it is not usable the focus stays where it was.
        if (!entry)
            SetFocusWindow(nullptr, 0);
        else if (ShownAndEnabled(entry))
            SetFocusWindow(entry, 0);
    }
    ShowFocusIndicator();
}

void Frame::MoveFocus(unsigned direction, Vuzizi::CanFocus* target)
{
    if (!target) {
        SetFocusWindow(nullptr, 1);
        return;
    }
    Vuzizi::CanFocus* replacement = target->GetFocusTarget(direction);
    SetFocusWindow(Vuzizi::AsWindow(replacement ? replacement : target), 0);
    ShowFocusIndicator();
}

void Frame::FocusFirst()
{
    if (m_useTabOrderList) {
        if (m_tabOrder.empty())
            return;
        Window* first = m_tabOrder.front();
        // Only the front entry is tried; if it is hidden or disabled the focus is cleared rather
        // than passed to the next one.
        SetFocusWindow(ShownAndEnabled(first) ? first : nullptr, 1);
    } else {
        MoveFocus(0, FindNextFocusWindow(0, m_rootWindow));
    }
    if (m_focusVisible) {
        m_focusShownTick = m_canvas ? m_canvas->GetTickCount() : 0;
        UpdateFocusIndicator();
    }
}

// Focus traversal.

namespace {

bool Qualifies(const Window* w)
{
    return w->IsVisible() && w->IsEnabled();
}

Vuzizi::CanFocus* Match(Window* w)
{
    Vuzizi::CanFocus* f = Vuzizi::AsFocusable(w);
    return f && Qualifies(w) && f->AcceptsFocus() ? f : nullptr;
}

// The children in the order a search in `direction` visits them.
std::vector<Window*> FocusOrder(Window* parent, unsigned direction)
{
    std::vector<Window*> children = parent->GetChildren();
    // Reverses when exactly one of the two holds: a backward search or a parent whose order is 1.
    // Backward through such a parent therefore keeps the stored order.
    if ((direction == 1) != (parent->GetChildFocusOrder(nullptr) == 1))
        std::reverse(children.begin(), children.end());
    return children;
}

// Declared ahead because Consider and SearchInside call each other.
Vuzizi::CanFocus* SearchInside(Window* w, unsigned direction);

Vuzizi::CanFocus* Consider(Window* child, unsigned direction)
{
    // A hidden or disabled child rules out its whole subtree.
    if (!Qualifies(child))
        return nullptr;
    // A window comes before its descendants in both directions.
    if (Vuzizi::CanFocus* f = Match(child))
        return f;
    return SearchInside(child, direction);
}

Vuzizi::CanFocus* SearchInside(Window* w, unsigned direction)
{
    for (Window* child : FocusOrder(w, direction))
        if (Vuzizi::CanFocus* f = Consider(child, direction))
            return f;
    return nullptr;
}

// Searches the siblings that follow w in the search direction, with their subtrees, but neither w
// nor its contents. For a backward search FocusOrder has already turned the list round.
Vuzizi::CanFocus* SearchAfter(Window* w, unsigned direction)
{
    Window* parent = w->GetParent();
    if (!parent)
        return nullptr;
    const std::vector<Window*> children = FocusOrder(parent, direction);
    auto it = std::find(children.begin(), children.end(), w);
    if (it == children.end())
        return nullptr;
    for (++it; it != children.end(); ++it)
        if (Vuzizi::CanFocus* f = Consider(*it, direction))
            return f;
    return nullptr;
}

} // namespace

// Looks inside start first, then past it at each level up, and finally wraps to the root of
// start's frame. With focusable A, B and C in a plain root, forward from C gives A. The wrap can
// return start itself.
Vuzizi::CanFocus* Frame::FindNextFocusWindow(unsigned direction, Window* start)
{
    if (!start)
        return nullptr;
    Vuzizi::CanFocus* self = Vuzizi::AsFocusable(start);
    // A focus leaf keeps its contents out of the traversal, so the search moves straight on to its
    // siblings.
    if (!self || !self->IsFocusLeaf())
        if (Vuzizi::CanFocus* f = SearchInside(start, direction))
            return f;
    if (!start->GetParent())
        return nullptr;
    for (Window* w = start; w; w = w->GetParent())
        if (Vuzizi::CanFocus* f = SearchAfter(w, direction))
            return f;
    Frame* frame = start->GetFrame();
    Window* root = frame ? frame->GetRootWindow() : nullptr;
    if (!root)
        return nullptr;
    if (Vuzizi::CanFocus* f = Match(root))
        return f;
    return SearchInside(root, direction);
}

} // namespace UI

namespace Vuzizi {

CanFocus* CanFocus::GetPreviousFocus()
{
    return UI::Frame::FindNextFocusWindow(1, AsWindow(this));
}

CanFocus* CanFocus::GetNextFocus()
{
    return UI::Frame::FindNextFocusWindow(0, AsWindow(this));
}

CanFocus* CanFocus::GetFocusTarget(unsigned)
{
    return nullptr;
}

// A cast across two separate bases of one object; it gives null for null input and for a focusable
// that is not a window.
UI::Window* AsWindow(CanFocus* focusable)
{
    return dynamic_cast<UI::Window*>(focusable);
}

CanFocus* AsFocusable(UI::Window* window)
{
    return dynamic_cast<CanFocus*>(window);
}

} // namespace Vuzizi
