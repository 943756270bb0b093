/*
 * Lays out, scrolls and paints a set of child windows through a viewport smaller than their
 * content. Item positions stay in content coordinates, and scrolling changes only m_scroll, from
 * which UpdateLayout derives each shown window's local place. That method is the centre: it works
 * out the content size, then the bars, then the stacked positions, and each step reads what the
 * one before it left behind. A gesture on a bar arrives through PositionChanged, goes through
 * SetScrollPosition for clamping and ends in the same layout. Items are plain pointers, so
 * OnChildRemoved has to drop a child's entry when it goes.
 */
#include "canvas/widgets/ScrollView.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/StandardControlCreators.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/Borders.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/Splitter.h"

#include <algorithm>

namespace UI {

namespace {

using XqCore::Private::checked_value;

// Edges are inclusive, so rectangles that share one pixel overlap: 0..9 meets 9..20 but not
// 10..19.
bool Overlap(const Rect& a, const Rect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// One axis of scrolling a rectangle into view: o the scroll position, v the viewport length, s and
// n the rectangle's start and length.
int ScrollAxisIntoView(int o, int v, int s, int n)
{
    // Both ends are exclusive here, one past the last pixel.
    const int e = s + n, end = o + v;
    if (s >= o && e <= end)
        return o;
    // A rectangle that covers the whole viewport stays put, since no move would show more of it.
    if ((s < o && e >= end) || (s == o && e > end))
        return o;
    // The rectangle starts before the viewport. With o = 100 and v = 50, one at s = 80, n = 30
    // fits and is aligned to its start, giving 80. One at s = 60, n = 60 is too long, so its end
    // is aligned instead: 120 - 50 = 70. Either way this is the shortest move that fills the
    // viewport with as much of it as possible.
    if (s < o)
        return n < v ? s : e - v;
    // The mirror case, running past the end: with o = 100 and v = 50, s = 140 and n = 30 give 170
    // - 50 = 120, while a rectangle at least as long as the viewport is aligned to its start.
    return n >= v ? s : e - v;
}

} // namespace

ScrollView::ScrollView(Frame* frame, Window* parent, String name, LayoutMode mode, ScrollBarPolicy horizontalPolicy,
                       const checked_value<unsigned>& borderColor)
    : Window(frame, parent, std::move(name)), m_mode(mode), m_horizontalPolicy(horizontalPolicy),
      m_borderColor(borderColor),
      m_border(std::make_unique<Borders>(this, Borders::Outline, borderColor, checked_value<Rect>(GetLocalRect())))
{
    // Needs m_border, which the initializer list has already built.
    UpdateBorderInset();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    // Without a frame or canvas both bar pointers stay null, and so they do if the creator returns
    // null; the rest of the class checks for that.
    if (canvas) {
        const StandardControlCreators& creators = canvas->GetControlCreators();
        const Trackable& self = *this;
        m_horizontalBar = creators.CreateScrollBar(frame, this, String("%1 Horizontal ScrollBar").Arg(GetName()),
                                                   Horizontal);
        if (m_horizontalBar)
            m_horizontalBar->PositionChanged.Connect(self, [this](int v) { onHorizontalScrollBarMoved(v); });
        m_verticalBar =
            creators.CreateScrollBar(frame, this, String("%1 Vertical ScrollBar").Arg(GetName()), Vertical);
        if (m_verticalBar)
            m_verticalBar->PositionChanged.Connect(self, [this](int v) { onVerticalScrollBarMoved(v); });
    }
    UpdateScrollBars();
    SetDynamicLayout(0);
    SetGeometry(GetRect().left, GetRect().top, 100, 100);
}

ScrollView::~ScrollView()
{
    // Clearing the list drops pointers only and destroys no window.
    m_items.clear();
    m_border.reset();
}

bool ScrollView::HorizontalBarShown() const { return m_horizontalBar && m_horizontalBar->IsVisible(); }
bool ScrollView::VerticalBarShown() const { return m_verticalBar && m_verticalBar->IsVisible(); }
int ScrollView::VerticalBarWidth() const { return m_verticalBar ? m_verticalBar->Width() : 0; }
int ScrollView::HorizontalBarHeight() const { return m_horizontalBar ? m_horizontalBar->Height() : 0; }

// Reads the bars' current visibility, so the result changes once UpdateScrollBars has shown or
// hidden one. GetViewportWidth answers the same question for an assumed bar state.
int ScrollView::ViewportWidth() const
{
    return Width() - 2 * m_borderInset - (VerticalBarShown() ? VerticalBarWidth() : 0);
}

int ScrollView::ViewportHeight() const
{
    return Height() - 2 * m_borderInset - (HorizontalBarShown() ? HorizontalBarHeight() : 0);
}

int ScrollView::GetViewportWidth(bool withVerticalBar) const
{
    return Width() - 2 * m_borderInset - (withVerticalBar ? VerticalBarWidth() : 0);
}

int ScrollView::GetViewportHeight(bool withHorizontalBar) const
{
    return Height() - 2 * m_borderInset - (withHorizontalBar ? HorizontalBarHeight() : 0);
}

// The largest offset puts the content's end at the viewport's end: content 300 in a viewport of
// 100 allows 0 to 200. Content that fits allows only 0.
void ScrollView::ClampScrollPosition(Point& p) const
{
    const int maxX = std::max(0, m_contentSize.width - ViewportWidth());
    const int maxY = std::max(0, m_contentSize.height - ViewportHeight());
    p.x = p.x < 0 ? 0 : std::min(p.x, maxX);
    p.y = p.y < 0 ? 0 : std::min(p.y, maxY);
}

// Counts positions rather than giving the largest one: content 300 in a viewport of 100 has 201
// positions, 0 to 200. Content that fits still has one.
std::pair<int, int> ScrollView::GetScrollRange() const
{
    return {std::max(1, m_contentSize.width - ViewportWidth() + 1),
            std::max(1, m_contentSize.height - ViewportHeight() + 1)};
}

// Clamping comes before the comparison, so a request past the end while already at the end costs
// no layout.
void ScrollView::SetScrollPosition(Point p)
{
    ClampScrollPosition(p);
    if (p == m_scroll)
        return;
    m_scroll = p;
    UpdateLayout();
    // Hover states follow the content that moved under a still pointer.
    if (Frame* frame = GetFrame())
        frame->RefreshMouseOver();
}

std::pair<bool, bool> ScrollView::ComputeScrollBarVisibility() const
{
    // A missing bar is never shown, and takes no room.
    const int w0 = Width() - 2 * m_borderInset, h0 = Height() - 2 * m_borderInset;
    const int vbW = VerticalBarWidth(), hbH = HorizontalBarHeight();
    const int cw = m_contentSize.width, ch = m_contentSize.height;
    bool showH = false, showV = false;
    if (m_horizontalPolicy == AsNeeded && m_verticalPolicy == AsNeeded) {
        // Each bar takes room from the other axis, so one can make the other necessary. With 100
        // by 100 available, bars 10 thick and content 95 by 120, the height needs the vertical
        // bar; that leaves 90 across, so 95 needs the horizontal one too.
        showH = cw > w0 - (ch > h0 ? vbW : 0);
        showV = ch > h0 - (cw > w0 ? hbH : 0);
    } else if (m_horizontalPolicy == AsNeeded) {
        // With one policy fixed, that bar's state is known first and the other axis is tested
        // against the room it leaves.
        showV = m_verticalPolicy == Always;
        showH = cw > w0 - (showV ? vbW : 0);
    } else if (m_verticalPolicy == AsNeeded) {
        showH = m_horizontalPolicy == Always;
        showV = ch > h0 - (showH ? hbH : 0);
    } else {
        showH = m_horizontalPolicy == Always;
        showV = m_verticalPolicy == Always;
    }
    return {showH && m_horizontalBar, showV && m_verticalBar};
}

// Applies the computed visibility to the bars and hands them their range, position and page size.
// Works from showH and showV instead of ViewportWidth and ViewportHeight, because those still
// reflect the old state until Show and Hide have run.
void ScrollView::UpdateScrollBars()
{
    const auto [showH, showV] = ComputeScrollBarVisibility();
    const int b = m_borderInset, m = m_barMargin, W = Width(), H = Height();
    const int vbW = VerticalBarWidth(), hbH = HorizontalBarHeight();
    const int vw = W - 2 * b - (showV ? vbW : 0);
    const int vh = H - 2 * b - (showH ? hbH : 0);
    if (m_horizontalBar) {
        if (showH) {
            m_horizontalBar->Show();
            m_horizontalBar->MoveBehindSibling(nullptr);
            m_horizontalBar->SetGeometry(b + m, H - hbH - b - m, vw - 2 * m - m_horizontalEndMargin, hbH);
            // With content 500 wide and vw = 190 the range is 0 to 310. Under the Always policy,
            // content narrower than the viewport gives a negative maximum, which ScrollBar::Range
            // treats as empty.
            m_horizontalBar->SetValues({0, m_contentSize.width - vw}, m_scroll.x, vw - m_horizontalEndMargin - b);
        } else {
            m_horizontalBar->Hide();
        }
    }
    if (m_verticalBar) {
        if (showV) {
            m_verticalBar->Show();
            m_verticalBar->MoveBehindSibling(nullptr);
            m_verticalBar->SetGeometry(W - vbW - b - m, b + m, vbW, vh - 2 * m - m_verticalEndMargin);
            m_verticalBar->SetValues({0, m_contentSize.height - vh}, m_scroll.y, vh - b - m_verticalEndMargin);
        } else {
            m_verticalBar->Hide();
        }
    }
}

// In the stacking modes the size along the stack is the extra size plus the included items; the
// cross size comes from the view itself. A vertical stack 150 high in a view 200 by 100 with a bar
// 10 wide and no inset is 190 wide; a minimum cross size of 250 raises that to 250. In Free mode
// the owner's size stands.
void ScrollView::ComputeContentSize()
{
    if (m_mode == Free || m_layoutSuspended)
        return;
    const int b = m_borderInset, W = Width(), H = Height();
    if (m_mode == VerticalStack) {
        int ch = m_extraHeight;
        for (const Item& item : m_items)
            if (item.included)
                ch += item.window->Height();
        int cw = W - 2 * b - (ch > H ? VerticalBarWidth() : 0) - m_verticalStackReduction.ValueOr(0);
        if (m_minimumCrossSize.IsValid())
            cw = std::max(cw, m_minimumCrossSize.value);
        m_contentSize = {cw, ch};
    } else {
        int cw = m_extraWidth;
        for (const Item& item : m_items)
            if (item.included)
                cw += item.window->Width();
        int ch = H - 2 * b - (cw > W ? HorizontalBarHeight() : 0) - m_horizontalStackReduction.ValueOr(0);
        if (m_minimumCrossSize.IsValid())
            ch = std::max(ch, m_minimumCrossSize.value);
        m_contentSize = {cw, ch};
    }
    // Shrunken content can leave the old offset past the end. Clamped directly, since
    // SetScrollPosition would call UpdateLayout again, which is the caller here.
    ClampScrollPosition(m_scroll);
}

// Gives every item the common cross size and its content position along the stack. Must follow
// UpdateScrollBars, because the cross size depends on which bars are shown.
void ScrollView::LayoutStackedWindows()
{
    if (m_mode == Free || m_layoutSuspended)
        return;
    const int b = m_borderInset;
    if (m_mode == VerticalStack) {
        int column = Width() - 2 * b - (VerticalBarShown() ? VerticalBarWidth() : 0) -
                     m_verticalStackReduction.ValueOr(0);
        if (m_minimumCrossSize.IsValid())
            column = std::max(column, m_minimumCrossSize.value);
        int y = b;
        for (Item& item : m_items) {
            Window* w = item.window;
            // Left and top are kept for now; UpdateLayout moves the items that turn out to be
            // visible.
            w->SetGeometry(w->GetRect().left, w->GetRect().top, column, w->Height());
            item.position = {b, y};
            // The height is read again after SetGeometry, so a window that changes its height in
            // response is stacked correctly. An excluded item takes a position but no room: with
            // three items 20 high, the second excluded and no inset, the positions are 0, 20 and
            // 20.
            if (item.included)
                y += w->Height();
        }
    } else {
        int row = Height() - 2 * b - (HorizontalBarShown() ? HorizontalBarHeight() : 0) -
                  m_horizontalStackReduction.ValueOr(0);
        if (m_minimumCrossSize.IsValid())
            row = std::max(row, m_minimumCrossSize.value);
        int x = 0;
        for (Item& item : m_items) {
            Window* w = item.window;
            w->SetGeometry(w->GetRect().left, w->GetRect().top, w->Width(), row);
            item.position = {x, b};
            if (item.included)
                x += w->Width();
        }
    }
}

// Does nothing while suspended; ScopedLayoutSuspension calls it once at its end, so a batch of
// inserts costs one layout.
void ScrollView::UpdateLayout()
{
    if (m_layoutSuspended)
        return;
    // While the frame goes, removed children stay in the item list (OnChildRemoved skips them).
    if (Frame* frame = GetFrame(); frame && frame->IsBeingDestroyed())
        return;
    ComputeContentSize();
    UpdateScrollBars();
    LayoutStackedWindows();
    const int r = m_verticalStackReduction.ValueOr(0);
    // The visible part in content coordinates, with inclusive edges: scroll 50 and a viewport of
    // 100 give 50 to 149.
    const Rect visible{m_scroll.x, m_scroll.x + ViewportWidth() - r - 1, m_scroll.y,
                       m_scroll.y + ViewportHeight() - 1};
    for (Item& item : m_items) {
        Window* w = item.window;
        const Rect at{item.position.x, item.position.x + w->Width() - 1, item.position.y,
                      item.position.y + w->Height() - 1};
        if (item.included && Overlap(at, visible)) {
            // Content coordinates become local ones by subtracting the scroll offset. The window
            // is placed before Show, so it does not appear at its former place first.
            w->SetGeometry(item.position.x - m_scroll.x, item.position.y - m_scroll.y, w->Width(), w->Height());
            w->Show();
        } else {
            w->Hide();
        }
    }
}

void ScrollView::ScrollRectIntoView(const Rect& rect)
{
    // Rect edges are inclusive, hence the + 1 for the length. SetScrollPosition clamps the result.
    const int x = ScrollAxisIntoView(m_scroll.x, ViewportWidth(), rect.left, rect.right - rect.left + 1);
    const int y = ScrollAxisIntoView(m_scroll.y, ViewportHeight(), rect.top, rect.bottom - rect.top + 1);
    SetScrollPosition(x, y);
}

// Uses the item's content position and not the window's own rectangle, which is out of date for a
// hidden item. A window that is not in the list is ignored.
void ScrollView::ScrollChildIntoView(Window* window)
{
    if (Item* item = FindItem(window))
        ScrollRectIntoView({item->position.x, item->position.x + window->Width() - 1, item->position.y,
                            item->position.y + window->Height() - 1});
}

// Returns the first match. The pointer leads into the vector and is valid only until the next
// insert or erase.
ScrollView::Item* ScrollView::FindItem(Window* window)
{
    for (Item& item : m_items)
        if (item.window == window)
            return &item;
    return nullptr;
}

// An index equal to the count appends; one outside the list, or a null window, is ignored. In the
// stacking modes the layout replaces the given position.
void ScrollView::InsertWindow(int index, Window* window, Point position, bool included)
{
    if (index < 0 || static_cast<std::size_t>(index) > m_items.size() || !window)
        return;
    Item item;
    item.window = window;
    item.position = position;
    item.included = included;
    m_items.insert(m_items.begin() + index, item);
    UpdateLayout();
}

// The size bounds take effect only in onSplitterMoved, when a splitter right after this item is
// dragged.
void ScrollView::InsertStackedWindow(int index, Window* window, const checked_value<int>& minimumSize,
                                     const checked_value<int>& maximumSize)
{
    if (index < 0 || static_cast<std::size_t>(index) > m_items.size() || !window)
        return;
    Item item;
    item.window = window;
    item.minimumSize = minimumSize;
    item.maximumSize = maximumSize;
    m_items.insert(m_items.begin() + index, item);
    // A splitter later removed from the list may still report moves; onSplitterMoved ignores one
    // it cannot find.
    if (auto* splitter = dynamic_cast<Splitter*>(window))
        splitter->Moved.Connect(static_cast<const Trackable&>(*this),
                                [this](Splitter* moved, int position) { onSplitterMoved(moved, position); });
    UpdateLayout();
}

// Lasts only in Free mode, as stacking works out positions anew at each layout.
void ScrollView::SetWindowPosition(Window* window, Point position)
{
    if (Item* item = FindItem(window)) {
        item->position = position;
        UpdateLayout();
    }
}

// An excluded item keeps its place in the list and is hidden, so including it again restores the
// order.
void ScrollView::SetWindowIncluded(Window* window, bool included)
{
    Item* item = FindItem(window);
    if (!item || item->included == included)
        return;
    item->included = included;
    UpdateLayout();
}

// An empty result means not found, since 0 is a valid index.
checked_value<unsigned> ScrollView::IndexOfWindow(Window* window) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].window == window)
            return static_cast<unsigned>(i);
    return {};
}

void ScrollView::RemoveWindowAt(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return;
    m_items.erase(m_items.begin() + index);
    UpdateLayout();
}

void ScrollView::RemoveWindowAtClosingGap(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return;
    // Runs from the back so that each item reads its predecessor's old position. Removing the
    // first of 0, 20 and 50 leaves 0 and 20; going forwards would copy 0 to all of them.
    for (std::size_t i = m_items.size() - 1; i > static_cast<std::size_t>(index); --i)
        m_items[i].position = m_items[i - 1].position;
    RemoveWindowAt(index);
}

void ScrollView::RemoveAllWindows()
{
    m_items.clear();
    UpdateLayout();
}

void ScrollView::SetHorizontalScrollBarPolicy(ScrollBarPolicy policy)
{
    if (policy == m_horizontalPolicy)
        return;
    m_horizontalPolicy = policy;
    UpdateScrollBars();
}

void ScrollView::SetVerticalScrollBarPolicy(ScrollBarPolicy policy)
{
    if (policy == m_verticalPolicy)
        return;
    m_verticalPolicy = policy;
    UpdateScrollBars();
}

// The margins affect only the bars' geometry and page sizes, not the viewport, so the items need
// no new layout.
void ScrollView::SetScrollBarEndMargins(int horizontal, int vertical)
{
    m_horizontalEndMargin = horizontal;
    m_verticalEndMargin = vertical;
    UpdateScrollBars();
}

void ScrollView::SetScrollBarMargin(int margin)
{
    m_barMargin = margin;
    UpdateScrollBars();
}

void ScrollView::SetContentSize(Size size)
{
    // The stacking modes compute their own size and would overwrite this one.
    if (m_mode != Free || size == m_contentSize)
        return;
    m_contentSize = size;
    // In Free mode ComputeContentSize returns before its own clamp, so it has to be done here.
    ClampScrollPosition(m_scroll);
    UpdateLayout();
}

// Room added along the stack beyond the items: the height counts in a vertical stack, the width in
// a horizontal one.
void ScrollView::SetExtraContentSize(int width, int height)
{
    if (width == m_extraWidth && height == m_extraHeight)
        return;
    m_extraWidth = width;
    m_extraHeight = height;
    UpdateLayout();
}

void ScrollView::SetMinimumCrossSize(const checked_value<int>& size)
{
    if (size == m_minimumCrossSize)
        return;
    m_minimumCrossSize = size;
    UpdateLayout();
}

// Amounts taken off the cross size: the first from the column width of a vertical stack, the
// second from the row height of a horizontal one. An empty value counts as 0.
void ScrollView::SetCrossSizeReductions(const checked_value<int>& verticalStack,
                                        const checked_value<int>& horizontalStack)
{
    m_verticalStackReduction = verticalStack;
    m_horizontalStackReduction = horizontalStack;
    UpdateLayout();
}

// Depends on both the colour and the style, so it has to run after a change to either. Styles
// other than ShadowFromTop, or an empty colour, give no inset.
void ScrollView::UpdateBorderInset()
{
    m_borderInset = m_borderColor.IsValid() && m_border && m_border->GetStyle() == Borders::ShadowFromTop ? 2 : 0;
}

void ScrollView::InvalidateIfShown()
{
    if (IsShownInTree())
        Invalidate();
}

// An empty colour turns the border off: Draw then skips both the clipping and the border.
void ScrollView::SetBorderColor(const checked_value<unsigned>& colour)
{
    m_borderColor = colour;
    m_border->SetColor(colour);
    UpdateBorderInset();
    InvalidateIfShown();
}

void ScrollView::SetBorderStyle(int style)
{
    m_border->SetStyle(static_cast<Borders::BorderStyle>(style));
    UpdateBorderInset();
    InvalidateIfShown();
}

void ScrollView::OnResized()
{
    // The only clamp a resize gets in Free mode. A larger viewport shortens the scroll range, so
    // the old offset may now lie past the end.
    ClampScrollPosition(m_scroll);
    UpdateLayout();
    m_border->SetRect(GetLocalRect());
}

void ScrollView::Draw(DrawContext& dc)
{
    const Rect clip = dc.GetClipRect();
    const bool border = m_borderColor.IsValid() && m_border->GetStyle() != Borders::None;
    if (border) {
        // The items stay inside the border; the border is drawn over them.
        const int b = m_borderInset;
        const Point offset = GetFrame() ? GetFrame()->GetPaintOffset() : Point{};
        // The clip set below is in paint coordinates, so the frame rectangle is shifted by the
        // frame's paint offset.
        const Rect r = GetFrameRect().Offset(offset);
        Rect inner = Rect{r.left + b, r.right - b, r.top + b, r.bottom - b}.Intersect(clip);
        // A view outside the clip yields an inverted intersection. It is reduced to zero width:
        // left 50 and right 20 become 50 and 49.
        if (inner.right < inner.left)
            inner.right = inner.left - 1;
        if (inner.bottom < inner.top)
            inner.bottom = inner.top - 1;
        dc.SetClipRect(inner);
    }
    Window::Draw(dc);
    if (border) {
        // The full clip must be back before the border is drawn, or the inset strip it occupies
        // would be cut off. It also leaves the context as the caller passed it.
        dc.SetClipRect(clip);
        m_border->Draw(&dc);
    }
}

// Forwards the wheel to the vertical bar, its event hook first. The bar's resulting move comes
// back through PositionChanged. A bar that is merely hidden because the content fits still gets
// the event; a missing one or the Never policy declines it.
bool ScrollView::OnMouseWheel(Point p, float dx, float dy, int modifiers)
{
    if (m_passControlShiftWheel && (modifiers & ControlModifier) && (modifiers & ShiftModifier))
        return false;
    if (!m_verticalBar || m_verticalPolicy == Never)
        return false;
    // Converts from this view's coordinates to the bar's by way of the frame. With the view at x =
    // 100 and the bar at 290, a point at 50 becomes 50 - 190 = -140, left of the bar.
    const Point offset{GetFramePosition().x - m_verticalBar->GetFramePosition().x,
                       GetFramePosition().y - m_verticalBar->GetFramePosition().y};
    const Point inBar{p.x + offset.x, p.y + offset.y};
    bool handled = false;
    if (Window* hook = m_verticalBar->GetEventHook()) {
        const Point inHook{inBar.x + m_verticalBar->GetFramePosition().x - hook->GetFramePosition().x,
                           inBar.y + m_verticalBar->GetFramePosition().y - hook->GetFramePosition().y};
        handled = hook->OnMouseWheel(inHook, dx, dy, modifiers);
    }
    if (!handled)
        handled = m_verticalBar->OnMouseWheel(inBar, dx, dy, modifiers);
    // Emitted whether or not the wheel was handled. A copy is passed because the signal takes a
    // reference and a handler that scrolls would change m_scroll during the emission.
    const Point now = m_scroll;
    WheelScrolled.Emit(now);
    return handled;
}

// Resizes the item before the splitter; the layout that follows then moves the splitter itself. A
// splitter that comes first has nothing to resize.
void ScrollView::onSplitterMoved(Window* splitter, int position)
{
    if (m_mode == Free)
        return;
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.window == splitter; });
    if (found == m_items.end() || found == m_items.begin())
        return;
    const Item& before = *(found - 1);
    Window* previous = before.window;
    const bool vertical = m_mode == VerticalStack;
    const int size = vertical ? previous->Height() : previous->Width();
    // The splitter's present leading edge in local coordinates. With a content position of 40 and
    // scroll 10 it is at 30; a request for 50 adds 20, so a previous item 40 high becomes 60.
    const int current = vertical ? found->position.y - m_scroll.y : found->position.x - m_scroll.x;
    int wanted = size + (position - current);
    // The size never falls below 1 when no minimum is given. The maximum is applied last and wins
    // if the two conflict.
    wanted = std::max(wanted, before.minimumSize.ValueOr(1));
    if (before.maximumSize.IsValid())
        wanted = std::min(wanted, before.maximumSize.value);
    if (wanted == size)
        return;
    const Rect r = previous->GetRect();
    if (vertical)
        previous->SetGeometry(r.left, r.top, previous->Width(), wanted);
    else
        previous->SetGeometry(r.left, r.top, wanted, previous->Height());
    UpdateLayout();
}

void ScrollView::OnEnabledChanged(bool enabled)
{
    if (m_horizontalBar)
        m_horizontalBar->SetEnabled(enabled);
    if (m_verticalBar)
        m_verticalBar->SetEnabled(enabled);
}

void ScrollView::OnChildRemoved(Window* child)
{
    Frame* frame = GetFrame();
    if (frame && frame->IsBeingDestroyed())
        return;
    // A removed bar becomes a missing one, so later layouts give it no room and do not touch the
    // dead pointer.
    if (child == m_horizontalBar)
        m_horizontalBar = nullptr;
    if (child == m_verticalBar)
        m_verticalBar = nullptr;
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.window == child; });
    if (found == m_items.end())
        return;
    m_items.erase(found);
    // Closes the gap in a stack and fits the bars to the smaller content.
    UpdateLayout();
}

} // namespace UI
