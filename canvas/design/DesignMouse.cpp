// Design mode's pointer input, selection, dragging and resizing, the geometry setter and the
// status line.

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/design/Design.h"

#include <algorithm>
#include <cstdlib>

namespace UI {

namespace {

// Turns pointer messages into selecting, moving, resizing and band picking of windows.
// LeftButtonDown decides what a press means and records the start rects; MouseMoved passes the
// distance from the press to ApplyDrag, which snaps it and hands corners to SetWindowRect for
// limiting; LeftButtonUp ends the action. Rects list left, right, top, bottom with inclusive ends.
// Hit testing and snapping use frame coordinates while SetRect takes parent coordinates, so
// positions are converted between the two. The invalidation helpers read current positions, so
// they are called before and after a change.
Rect Grow(const Rect& r, int dx, int dy)
{
    return {r.left - dx, r.right + dx, r.top - dy, r.bottom + dy};
}

// An empty rectangle never widens the union.
Rect Union(const Rect& a, const Rect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return a.Union(b);
}

// Opposite corners and edges share a cursor, since they drag along the same line. Locked ends up
// with the plain arrow.
Cursor::CursorShape ZoneCursor(Design::HandleZone zone)
{
    switch (zone) {
    case Design::Move:
        return Cursor::ArrowAll;
    case Design::TopLeft:
    case Design::BottomRight:
        return Cursor::ArrowNWSE;
    case Design::Left:
    case Design::Right:
        return Cursor::ArrowWE;
    case Design::BottomLeft:
    case Design::TopRight:
        return Cursor::ArrowNESW;
    case Design::Top:
    case Design::Bottom:
        return Cursor::ArrowNS;
    case Design::Locked:
        break;
    }
    return Cursor::Arrow;
}

// Starts at the window's parent, so a window is not its own ancestor; a null window gives false.
bool IsProperAncestor(Vuzizi::DesignInterface* ancestor, Vuzizi::DesignInterface* window)
{
    for (Vuzizi::DesignInterface* p = window ? window->GetParent() : nullptr; p; p = p->GetParent())
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

// Combines the position in the frame with the size of the parent-relative rect. Right and bottom
// stay inclusive: a window at x 100 and 50 wide gives 100 to 149.
Rect Design::FrameRectOf(DI* window)
{
    const Point p = window->GetFramePosition();
    const Rect r = window->GetRect();
    return {p.x, p.x + r.right - r.left, p.y, p.y + r.bottom - r.top};
}

bool Design::IsSelected(DI* window) const
{
    return std::find(m_selection.begin(), m_selection.end(), window) != m_selection.end();
}

bool Design::IsNoSelect(DI* window) const
{
    return std::find(m_noSelect.begin(), m_noSelect.end(), window) != m_noSelect.end();
}

// Takes frame coordinates. Dropping empty rects and a missing owner here spares the callers both
// tests.
void Design::InvalidateFrameRect(const Rect& rect)
{
    if (m_owner && !rect.IsEmpty())
        m_owner->InvalidateRect(this, rect, false);
}

// Gives 0 when the canvas or font is missing, which merely makes the margin in InvalidateHints
// smaller.
int Design::DesignFontHeight() const
{
    Canvas* canvas = GetCanvasOf();
    Font* font = canvas ? canvas->GetFont(1) : nullptr;
    return font ? font->GetHeight() : 0;
}

// Reports every message as handled, whether or not it had an effect.
bool Design::handleMouseMessage(MouseMessage message, Point point, unsigned, int)
{
    switch (message) {
    case LeftMouseDown:
        LeftButtonDown(point);
        UpdateStatus();
        break;
    case LeftMouseUp:
        LeftButtonUp();
        UpdateStatus();
        break;
    case LeftMouseDoubleClick: {
        const unsigned held = HeldKeys();
        // Alt makes the new guide horizontal and Shift keeps the existing selection.
        AddGuide((held & AltModifier) != 0, (held & ShiftModifier) != 0);
        UpdateStatus();
        break;
    }
    case RightMouseDown:
        InvalidateSelection();
        m_selection.clear();
        // Runs while a parent prompt may still be open, but with no window selected it cannot
        // complete a reparenting.
        SelectionChanged();
        if (m_promptActive && m_promptKind == PlaceNewWindow && m_designAid)
            m_designAid->PlacementEnded();
        m_promptActive = false;
        UpdateStatus();
        break;
    case MouseMove:
        MouseMoved(point);
        break;
    case MouseUnrouted:
        break;
    default:
        UpdateStatus();
        break;
    }
    return true;
}

// Tries the meanings of a press in order: placing a new window, starting a band with Alt, a guide,
// a resize handle of a selected window, and last the window under the pointer.
void Design::LeftButtonDown(Point point)
{
    const unsigned held = HeldKeys();
    const bool ctrl = (held & ControlModifier) != 0;
    const bool shift = (held & ShiftModifier) != 0;
    const bool alt = (held & AltModifier) != 0;
    if (m_promptActive) {
        if (m_promptKind == PlaceNewWindow) {
            PlaceNewWindowAt(point);
            return;
        }
        // The parent prompt has to survive the press, because the window selected further down
        // answers it through SelectionChanged.
        if (m_promptKind != PickNewParent)
            EndPrompt();
    }
    if (alt) {
        m_band = Band{true, point, point, true};
        DI* container = HitTest(point);
        // Climbs to the nearest window that has children, as the band picks among those. If there
        // is none, the band works on the top-level windows.
        while (container && container->GetChildren().empty())
            container = container->GetParent();
        m_bandContainer = container;
        InvalidateBand();
        // Capture keeps moves and the release coming here while the button is held.
        m_owner->SetMouseCapture(m_mouseProxy);
        return;
    }
    if (ClickGuide(point, shift, ctrl))
        return;
    if (!shift && !ctrl) {
        ClearGuideSelection();
        InvalidateGuides();
    }

    DI* window = nullptr;
    const auto [zone, found] = FindHandleZone(point);
    // On a resize handle a selected window goes before whatever HitTest would find, so a child
    // lying over its parent's edge does not take the handle away.
    if (found && zone != Move && zone != Locked && !m_selection.empty())
        for (auto it = m_selection.rbegin(); it != m_selection.rend(); ++it)
            if (FrameRectOf(*it).Contains(point)) {
                window = *it;
                break;
            }
    if (!window)
        window = HitTest(point);
    if (!window) {
        if (!ctrl)
            ClearSelection();
        return;
    }
    // A window selected by this same press is only moved; resizing needs a press on the edge of a
    // window that was selected before.
    HandleZone dragZone = Move;
    if (!IsSelected(window)) {
        if (!ctrl && !shift)
            ClearSelection();
        AddToSelection(window);
        m_clickedSelected = false;
    } else {
        // Kept for LeftButtonUp, which deselects on a motionless Ctrl+click only if the window was
        // selected before the press.
        m_clickedSelected = true;
        const auto [selectedZone, inside] = FindHandleZone(point);
        if (!inside) {
            m_owner->SetMouseCapture(m_mouseProxy);
            return;
        }
        dragZone = selectedZone;
    }
    // Taken once per press, after the selection is settled and before anything moves, so a whole
    // drag is one undo step.
    PushUndoSnapshot();
    if (ctrl) {
        m_singleDrag = window;
        m_moved = false;
        // Has to follow the assignment of m_singleDrag, as InvalidateHints does nothing without a
        // single drag or an inspected window.
        InvalidateHints(false);
    }
    // ApplyDrag works from these rects and not from the current ones, so snapping and limiting do
    // not add up from move to move.
    m_dragStartRects.clear();
    for (DI* selected : m_selection)
        m_dragStartRects[selected] = FrameRectOf(selected);
    m_dragStart = point;
    m_dragging = true;
    m_dragZone = dragZone;
    m_owner->SetMouseCapture(m_mouseProxy);
}

void Design::LeftButtonUp()
{
    EndGuideDrag();
    if (m_band.active)
        EndBand();
    m_dragging = false;
    m_dragStart.reset();
    m_dragZone = Move;
    // Must come before m_singleDrag is reset, or the hints of the drag might not be repainted.
    InvalidateHints(false);
    // A Ctrl+click without movement toggles a selected window off.
    if (m_singleDrag && !m_moved && m_clickedSelected) {
        // Marked before the removal, because SelectionChanged repaints only around windows still
        // selected.
        InvalidateWindowArea(m_singleDrag);
        m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), m_singleDrag), m_selection.end());
        SelectionChanged();
    }
    m_singleDrag = nullptr;
    // Gives the capture back only if the mouse proxy still holds it.
    if (m_owner->GetCaptureWindow() == m_mouseProxy)
        m_owner->ReleaseMouseCapture();
}

void Design::MouseMoved(Point point)
{
    const unsigned held = HeldKeys();
    const bool shift = (held & ShiftModifier) != 0;
    if (m_crosshair) {
        // The first call marks the old lines and the second, after the update, the new ones.
        InvalidateCrosshair();
        UpdateCrosshair();
        InvalidateCrosshair();
    }
    if (IsDraggingGuide())
        DragGuide(point);
    if (m_band.active) {
        InvalidateBand();
        m_band.end = point;
        m_band.endSet = true;
        InvalidateBand();
        // While Shift is held the band is stretched without touching the selection.
        if (shift)
            return;
        // The selection is rebuilt on each move, so windows the band has left drop out again.
        InvalidateSelection();
        m_selection.clear();
        SelectionChanged();
        WindowList candidates;
        if (m_bandContainer)
            candidates = m_bandContainer->GetChildren();
        else
            for (Window* w : m_owner->GetTopLevelWindows())
                if (w && w->GetDesignInterface())
                    candidates.push_back(w->GetDesignInterface());
        // Overlap is enough below; a window need not lie wholly inside the band.
        const Rect band = BandRect();
        for (DI* candidate : candidates)
            if (!FrameRectOf(candidate).Intersect(band).IsEmpty() && candidate->GetDynamicLayout() != 4)
                AddToSelection(candidate);
        InvalidateSelection();
        return;
    }
    if (m_dragging && m_dragStart) {
        InvalidateSelection();
        // The distance is taken from the press point and not from the last move, to match the
        // start rects.
        ApplyDrag(Point{point.x - m_dragStart->x, point.y - m_dragStart->y}, shift);
        InvalidateSelection();
        return;
    }
    if (m_promptActive && m_promptKind == PlaceNewWindow) {
        SetPointerShape(Cursor::Hand);
        return;
    }
    UpdateInspectedWindow();
    const auto [zone, found] = FindHandleZone(point);
    if (found) {
        m_dragZone = zone;
        SetPointerShape(ZoneCursor(zone));
    } else {
        SetPointerShape(Cursor::Arrow);
    }
}

// Picking.

Design::DI* Design::HitTest(Point point)
{
    if (!m_owner)
        return nullptr;
    const std::vector<Window*> top = m_owner->GetTopLevelWindows();
    std::size_t end = top.size();
    // The focus indicator is passed over when it is the last entry, so that it is not picked in
    // place of the windows beneath it.
    if (end != 0 && m_owner->GetFocusIndicatorWindow() && top[end - 1] == m_owner->GetFocusIndicatorWindow())
        --end;
    // Runs from last to first, so later windows win where several overlap; HitTestIn keeps the
    // same order among children.
    for (std::size_t i = end; i-- > 0;)
        if (top[i])
            if (DI* hit = HitTestIn(top[i]->GetDesignInterface(), point))
                return hit;
    return nullptr;
}

// Returns the deepest window under the point. A hidden or no-select window gives null before its
// children are tried, so its whole subtree is out of reach, and children are found only inside
// their parent's rect. An atomic control is returned without looking into it.
Design::DI* Design::HitTestIn(DI* window, Point point)
{
    if (!window || !window->IsVisible())
        return nullptr;
    if (!FrameRectOf(window).Contains(point) || IsNoSelect(window))
        return nullptr;
    const WindowList children = window->GetChildren();
    if (children.empty() || window->IsAtomicControl())
        return window;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (DI* hit = HitTestIn(*it, point))
            return hit;
    return window;
}

// Divides the window into handles five pixels deep and an interior. At x 100 and width 50 the left
// handle is 100 to 104 and the right one 145 to 149. In a window too small for both, the first
// match below counts.
Design::HandleZone Design::ComputeHandleZone(DI* window, Point point)
{
    const Point p = window->GetFramePosition();
    const Rect r = window->GetRect();
    const int w = r.Width();
    const int h = r.Height();
    const int x0 = p.x, y0 = p.y, x1 = x0 + w - 1, y1 = y0 + h - 1;
    const bool fw = window->IsWidthFixed();
    const bool fh = window->IsHeightFixed();
    const bool fp = window->IsPositionFixed();
    if (fw && fh && fp)
        return Locked;
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    const int x = point.x, y = point.y;
    // Corners come before edges, because the edge ranges include them.
    if (in(x, x0, x0 + 4) && in(y, y0, y0 + 4))
        return TopLeft;
    if (in(x, x0, x0 + 4) && in(y, y1 - 4, y1))
        return BottomLeft;
    if (in(x, x1 - 4, x1) && in(y, y1 - 4, y1) && !(fw && fh))
        return BottomRight;
    if (in(x, x1 - 4, x1) && in(y, y0, y0 + 4))
        return TopRight;
    // Left and top also need a free position, since dragging them moves the window's origin; right
    // and bottom change only the size.
    if (in(x, x0, x0 + 4) && in(y, y0, y0 + h) && !fw && !fp)
        return Left;
    if (in(x, x1 - 4, x1) && in(y, y0, y0 + h) && !fw)
        return Right;
    if (in(x, x0, x0 + w) && in(y, y0, y0 + 4) && !fh && !fp)
        return Top;
    if (in(x, x0, x0 + w) && in(y, y1 - 4, y1) && !fh)
        return Bottom;
    return fp ? Locked : Move;
}

// Uses the first window in selection order that contains the point. The flag tells whether there
// was one; when it is false, the zone carries no information.
std::pair<Design::HandleZone, bool> Design::FindHandleZone(Point point)
{
    for (DI* window : m_selection)
        if (FrameRectOf(window).Contains(point))
            return {ComputeHandleZone(window, point), true};
    return {Move, false};
}

// Dragging.

void Design::ApplyDrag(Point delta, bool shift)
{
    // The start rects belong to the selection at the time of the press. If the count has changed
    // since, they no longer match and the move is ignored.
    if (m_dragStartRects.size() != m_selection.size())
        return;
    const HandleZone zone = m_dragZone;
    int dx = delta.x;
    int dy = delta.y;
    // Shift holds a move to the axis with the greater distance; equal distances go horizontal.
    if (shift && zone == Move) {
        if (std::abs(dx) < std::abs(dy))
            dx = 0;
        else
            dy = 0;
    }
    const WindowList targets = m_singleDrag ? WindowList{m_singleDrag} : m_selection;
    if (m_singleDrag) {
        // Tells LeftButtonUp that this was a drag and not a click.
        m_moved = true;
        InvalidateHints(false);
    }
    // These flags tell which edges may snap. A move allows both; a left handle allows only the
    // minimum, since the right edge stays put.
    const bool minX = !(zone == BottomRight || zone == Right || zone == TopRight);
    const bool maxX = !(zone == TopLeft || zone == Left || zone == BottomLeft);
    const bool minY = !(zone == BottomLeft || zone == Bottom || zone == BottomRight);
    const bool maxY = !(zone == TopLeft || zone == TopRight || zone == Top);
    const bool snap = m_designAid && m_designAid->IsSnapToGuides();

    // Snap candidates per axis: the guides, plus the other selected windows' edges and centres
    // while one window is dragged alone.
    std::vector<int> mins[2], centres[2], maxes[2];
    if (snap) {
        // Guides serve as targets for both edges and the centre alike.
        for (int axis = 0; axis < 2; ++axis) {
            mins[axis] = centres[axis] = maxes[axis] = m_guides[axis];
        }
        if (m_singleDrag)
            for (DI* other : m_selection) {
                // The walk up begins at the window itself, so it rules out the dragged window
                // along with everything inside it. Those move with the drag and cannot serve as
                // fixed targets.
                bool inside = false;
                for (DI* p = other; p; p = p->GetParent())
                    if (p == m_singleDrag)
                        inside = true;
                if (inside)
                    continue;
                const Rect r = FrameRectOf(other);
                mins[0].push_back(r.left);
                centres[0].push_back(r.left + r.Width() / 2);
                maxes[0].push_back(r.right);
                mins[1].push_back(r.top);
                centres[1].push_back(r.top + r.Height() / 2);
                maxes[1].push_back(r.bottom);
            }
    }
    // When one edge is resized the centre moves half as far, so its distance counts double. Edges
    // 100 and 199 have their centre at 150; for a guide at 160 the right edge needs 20, so a drag
    // of 17 is 3 short and becomes 20, giving 100 to 219 centred on 160.
    const int factor = zone == Move ? 1 : 2;
    // Returns d, adjusted when the centre or a permitted edge comes within five pixels of a
    // target. Each test uses the d left by the one before, so a match of the minimum edge has the
    // last word.
    auto snapAxis = [&](int axis, int lo, int hi, int d, bool minMay, bool maxMay) {
        const int c = lo + (hi - lo + 1) / 2;
        for (int g : centres[axis])
            if (std::abs((c - g) * factor + d) < 6)
                d = (g - c) * factor;
        for (int g : maxes[axis])
            if (std::abs(hi + d - g) < 6 && maxMay)
                d = g - hi;
        for (int g : mins[axis])
            if (std::abs(lo + d - g) < 6 && minMay)
                d = g - lo;
        return d;
    };
    // Integer division does the rounding: 44 gives 40 and 45 gives 50.
    auto nearest10 = [](int v) { return ((v + 5) / 10) * 10; };

    for (DI* window : targets) {
        const auto found = m_dragStartRects.find(window);
        const Rect start = found != m_dragStartRects.end() ? found->second : Rect{};
        DI* parent = window->GetParent();
        // Start rects are in frame coordinates; subtracting the parent's position gives what
        // SetWindowRect expects. A left of 130 in a parent at 100 becomes 30.
        const Point origin = parent ? parent->GetFramePosition() : Point{};
        const int px = start.left - origin.x;
        const int py = start.top - origin.y;
        const int right = px + (start.right - start.left);
        const int bottom = py + (start.bottom - start.top);
        int wdx = dx;
        int wdy = dy;
        if (snap) {
            wdx = snapAxis(0, start.left, start.right, wdx, minX, maxX);
            wdy = snapAxis(1, start.top, start.bottom, wdy, minY, maxY);
        }
        // Rounding comes after snapping and so overrides it. A right edge dragged by 4 on a width
        // of 53 gives 57, rounded to 60, so the edge moves by 7.
        if (shift && zone != Move) {
            if (minX || maxX)
                wdx = nearest10(wdx + start.Width()) - start.Width();
            if (minY || maxY)
                wdy = nearest10(wdy + start.Height()) - start.Height();
        }
        // Only the coordinates that belong to the zone are changed below; the others keep their
        // start value, which holds the opposite edge still.
        Point a{px, py};
        Point b{right, bottom};
        switch (zone) {
        case Move:
            a = {px + wdx, py + wdy};
            b = {right + wdx, bottom + wdy};
            break;
        case TopLeft:
            a = {px + wdx, py + wdy};
            break;
        case Left:
            a = {px + wdx, py};
            break;
        case BottomLeft:
            a = {px + wdx, py};
            b = {right, bottom + wdy};
            break;
        case Bottom:
            b = {right, bottom + wdy};
            break;
        case BottomRight:
            b = {right + wdx, bottom + wdy};
            break;
        case Right:
            b = {right + wdx, bottom};
            break;
        case TopRight:
            a = {px, py + wdy};
            b = {right + wdx, bottom};
            break;
        case Top:
            a = {px, py + wdy};
            break;
        case Locked:
            continue;
        }
        SetWindowRect(window, a, b, zone);
    }
}

// Sets a window's rect from inclusive corners in parent coordinates after limiting it to the
// parent or the frame. The zone tells which edges were dragged, and so what gives way when a limit
// is passed.
void Design::SetWindowRect(DI* window, Point minCorner, Point maxCorner, HandleZone zone)
{
    if (!window)
        return;
    InvalidateWindowArea(window);
    int xa = minCorner.x, ya = minCorner.y, xb = maxCorner.x, yb = maxCorner.y;
    // Inverted corners collapse to one pixel at the edge that did not move.
    if (xb < xa) {
        // Dragging the left edge to 80 past a right edge at 60 gives 60 to 60, a width of 1.
        if (zone == TopLeft || zone == Left || zone == BottomLeft)
            xa = xb;
        else
            xb = xa;
    }
    if (yb < ya) {
        if (zone == TopLeft || zone == TopRight || zone == Top)
            ya = yb;
        else
            yb = ya;
    }
    int left = std::min(xa, xb);
    int top = std::min(ya, yb);
    int width = std::max(xa, xb) - left + 1;
    int height = std::max(ya, yb) - top + 1;

    DI* parent = window->GetParent();
    const bool alt = (HeldKeys() & AltModifier) != 0;
    const Point origin = parent ? parent->GetFramePosition() : Point{};
    int W, H, minX, minY;
    // The parent bounds the window unless Alt is held. If the parent itself begins left of the
    // frame, at -20, the least left allowed is 20, which is the frame's edge.
    if (parent && !alt) {
        const Rect pr = parent->GetRect();
        W = pr.Width();
        H = pr.Height();
        minX = std::max(0, -origin.x);
        minY = std::max(0, -origin.y);
    } else {
        W = m_width;
        H = m_height;
        // The frame's left and top edges in parent coordinates: a parent at 100 allows a left down
        // to -100.
        minX = -origin.x;
        minY = -origin.y;
    }
    // A move shifts the window back inside and shrinks it only if it is larger than the space, so
    // the width is settled before left. In a space 200 wide, left 170 and width 50 give left 150.
    if (zone == Move) {
        width = std::min(width, W);
        if (width <= 0)
            width = 1;
        height = std::min(height, H);
        if (height <= 0)
            height = 1;
        left = left < minX ? minX : std::min(left, W - width);
        top = top < minY ? minY : std::min(top, H - height);
    } else {
        // A resize cuts the size instead of shifting: left 170 and width 50 in a space of 200 give
        // a width of 30.
        left = left < minX ? minX : std::min(left, W - 1);
        top = top < minY ? minY : std::min(top, H - 1);
        width = std::min(width, W - left);
        if (width <= 0)
            width = 1;
        height = std::min(height, H - top);
        if (height <= 0)
            height = 1;
    }
    // A window without a parent is treated as mode 2 and so takes its rect. Under a parent in a
    // mode other than 0 or 2 the rect is left as it is.
    const auto kind = parent ? parent->GetChildLayoutMode() : 2u;
    if (kind == 0 || kind == 2)
        window->SetRect({left, left + width - 1, top, top + height - 1});
    GeometryChanged(true);
}

// Follow-up once rects have been set. dropAB discards what ToggleOriginalGeometry saved, as those
// rects are out of date after an edit.
void Design::GeometryChanged(bool dropAB)
{
    if (dropAB) {
        m_abSelection.clear();
        m_abAll.clear();
    }
    if (m_designAid)
        m_designAid->RefreshSelection();
    InvalidateHints(false);
    InvalidateSelection();
    UpdateStatus();
}

// Selection.

void Design::AddToSelection(DI* window)
{
    // Null and duplicates are ignored, so a window is held at most once.
    if (!window || IsSelected(window))
        return;
    m_selection.push_back(window);
    // try_emplace leaves an existing entry alone, so the rect from the first time the window was
    // selected stays the original through later edits.
    m_originalGeometry.try_emplace(window, window->GetRect());
    SelectionChanged();
}

void Design::ClearSelection()
{
    InvalidateSelection();
    m_selection.clear();
    SelectionChanged();
}

void Design::SelectionChanged()
{
    // A single selected window answers an open parent prompt. This comes before the design aid is
    // told, so the aid hears of the selection as it stands afterwards.
    if (m_selection.size() == 1 && m_promptActive && m_promptKind == PickNewParent)
        CompleteReparent();
    if (m_designAid)
        m_designAid->SelectionChanged(m_selection);
    InvalidateSelection();
}

void Design::SelectOnly(DI* window)
{
    InvalidateSelection();
    m_selection.clear();
    AddToSelection(window);
    m_change.Emit();
}

void Design::SetSelection(const WindowList& windows)
{
    InvalidateSelection();
    m_selection.clear();
    // Added directly and not through AddToSelection, which would notify after each window and let
    // the first one answer a parent prompt.
    for (DI* window : windows)
        if (window && !IsSelected(window)) {
            m_selection.push_back(window);
            m_originalGeometry.try_emplace(window, window->GetRect());
        }
    SelectionChanged();
    m_change.Emit();
}

// Status.

void Design::UpdateStatus()
{
    // An open prompt goes before any report on windows, so a refresh repeats its question.
    if (m_promptActive) {
        switch (m_promptKind) {
        case AlignMinimum:
            ShowStatus(String("Align to minimum (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, (V)ertical "
                              "center, or horizontal (C)enter?"));
            return;
        case AlignMaximum:
            ShowStatus(String("Align to maximum (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, (V)ertical "
                              "center, or horizontal (C)enter?"));
            return;
        case Space:
            ShowStatus(String("Space windows evenly (H)orizontally, evenly (V)ertically, by a specific (X) value, "
                              "or by a specific (Y) value?"));
            return;
        case SpaceByX:
            ShowStatus(String("Enter the desired horizontal space between windows."));
            return;
        case SpaceByY:
            ShowStatus(String("Enter the desired vertical space between windows."));
            return;
        case PlaceNewWindow:
            ShowStatus(String("Click to place the new %1 '%2'").Arg(m_newClassName).Arg(m_newWindowName));
            return;
        case PickNewParent:
            ShowStatus(String("Select a window to use as the new parent of %1").Arg(FormatWindowList(m_pendingReparent)));
            return;
        }
        return;
    }
    if (m_selection.empty() && !m_inspected) {
        ShowStatus(String("No windows selected"));
        return;
    }
    if (m_inspected || m_selection.size() == 1) {
        // The inspected window is reported in preference to the selection.
        DI* window = m_inspected ? m_inspected : m_selection.front();
        const Rect r = window->GetRect();
        ShowStatus(String("%1 [%2,%3 %4x%5]")
                       .Arg(window->GetDisplayName())
                       .Arg(r.left)
                       .Arg(r.top)
                       .Arg(r.Width())
                       .Arg(r.Height()));
        return;
    }
    // The union is in frame coordinates and is then shifted to the nearest ancestor that all
    // selected windows share. With a union starting at 130 and that ancestor at 100, left reads
    // 30. Without a shared ancestor the frame coordinates stand.
    Rect all;
    for (DI* window : m_selection)
        all = Union(all, FrameRectOf(window));
    // Searching the first window's parents is enough, as a shared ancestor must be among them.
    DI* ancestor = m_selection.front()->GetParent();
    while (ancestor) {
        const bool common = std::all_of(m_selection.begin(), m_selection.end(),
                                        [ancestor](DI* w) { return IsProperAncestor(ancestor, w); });
        if (common)
            break;
        ancestor = ancestor->GetParent();
    }
    if (ancestor)
        all = all.Offset(Point{-ancestor->GetFramePosition().x, -ancestor->GetFramePosition().y});
    ShowStatus(String("%1 windows [%2,%3 %4x%5]")
                   .Arg(static_cast<unsigned>(m_selection.size()))
                   .Arg(all.left)
                   .Arg(all.top)
                   .Arg(all.Width())
                   .Arg(all.Height()));
}

// Without a design aid the text is dropped.
void Design::ShowStatus(const String& text)
{
    if (m_designAid)
        m_designAid->ShowStatus(text);
}

void Design::EndPrompt()
{
    // Has to come before the flag is cleared, since the test depends on it.
    if (m_promptActive && m_promptKind == PlaceNewWindow && m_designAid)
        m_designAid->PlacementEnded();
    m_promptActive = false;
}

// Inspection and crosshair.

void Design::UpdateInspectedWindow()
{
    // Stays null unless Ctrl is held with the pointer inside the client area, so letting go of
    // Ctrl ends the inspection at the next call.
    DI* now = nullptr;
    if (HeldKeys() & ControlModifier)
        if (const std::optional<Point> p = PointerPosition())
            if (FrameClientRect().Contains(*p))
                now = HitTest(*p);
    if (now == m_inspected)
        return;
    if (m_inspected)
        InvalidateWindowArea(m_inspected);
    // Called on both sides of the assignment, because InvalidateHints reads m_inspected: first the
    // old window, then the new.
    InvalidateHints(false);
    m_inspected = now;
    if (m_inspected)
        InvalidateWindowArea(m_inspected);
    InvalidateHints(false);
    UpdateStatus();
}

void Design::ToggleCrosshair()
{
    InvalidateCrosshair();
    m_crosshair = !m_crosshair;
    UpdateCrosshair();
    InvalidateCrosshair();
}

void Design::UpdateCrosshair()
{
    // Without a pointer position both lines go through 0, 0.
    const Point p = PointerPosition().value_or(Point{});
    m_crosshairLines[0] = {p.x, p.x, 0, m_height - 1};
    m_crosshairLines[1] = {0, m_width - 1, p.y, p.y};
}

// Invalidation.

void Design::InvalidateWindowArea(DI* window)
{
    if (!window)
        return;
    const Rect r = FrameRectOf(window);
    InvalidateFrameRect(Grow(r, 5, 5));
    // Centre and edge lines run across the whole frame, so they need strips of their own beyond
    // the window's margin.
    if (m_centreLines) {
        const int y = r.top + r.Height() / 2;
        const int x = r.left + r.Width() / 2;
        InvalidateFrameRect({0, m_width - 1, y, y});
        InvalidateFrameRect({x, x, 0, m_height - 1});
    }
    if (m_edgeLines) {
        InvalidateFrameRect({0, m_width - 1, r.top, r.top});
        InvalidateFrameRect({0, m_width - 1, r.bottom, r.bottom});
        InvalidateFrameRect({r.left, r.left, 0, m_height - 1});
        InvalidateFrameRect({r.right, r.right, 0, m_height - 1});
    }
}

void Design::InvalidateSelection()
{
    for (DI* window : m_selection)
        InvalidateWindowArea(window);
}

// Unless forced, does nothing when there is neither a single drag nor an inspected window. The
// vertical margin follows the font: a height of 12 gives 17.
void Design::InvalidateHints(bool force)
{
    if (!m_singleDrag && !m_inspected && !force)
        return;
    Rect all;
    for (DI* window : m_selection)
        all = Union(all, FrameRectOf(window));
    if (m_inspected)
        all = Union(all, FrameRectOf(m_inspected));
    if (!all.IsEmpty())
        InvalidateFrameRect(Grow(all, 30, DesignFontHeight() + 5));
}

// Sorts the corners, so a band pulled up or left still gives a proper rect: from (80, 60) to (20,
// 90) it is 20 to 80 across and 60 to 90 down.
Rect Design::BandRect() const
{
    return {std::min(m_band.start.x, m_band.end.x), std::max(m_band.start.x, m_band.end.x),
            std::min(m_band.start.y, m_band.end.y), std::max(m_band.start.y, m_band.end.y)};
}

// Centres a box four pixels wider than the text under the band. A band from 100 to 199 and a text
// width of 40 give 128 to 171.
Rect Design::BandLabelRect(int textWidth) const
{
    const Rect band = BandRect();
    const int left = band.left + (band.Width() + 1) / 2 - (textWidth + 4) / 2;
    return {left, left + textWidth + 3, band.bottom + 2, band.bottom + 14};
}

void Design::InvalidateBand()
{
    if (!m_band.active || !m_band.endSet)
        return;
    const Rect band = BandRect();
    InvalidateFrameRect(band);
    // The text width is unknown here, so a fixed 104 pixels around the band's middle are marked,
    // at the same height as in BandLabelRect.
    const int left = band.left + band.Width() / 2 - 52;
    InvalidateFrameRect({left, left + 103, band.bottom + 2, band.bottom + 14});
}

void Design::EndBand()
{
    // Needs the band still active; after the reset it would mark nothing.
    InvalidateBand();
    m_band = Band{};
}

void Design::InvalidateCrosshair()
{
    // Uses the stored lines and not the pointer, so a call before UpdateCrosshair marks their
    // previous place.
    for (const Rect& line : m_crosshairLines)
        InvalidateFrameRect(line);
}

} // namespace UI
