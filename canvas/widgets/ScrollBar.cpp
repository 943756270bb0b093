/*
 * Translates between a value range and a thumb's place on a track, and turns presses, drags, wheel
 * steps and timers into new positions. User input ends in ScrollTo or ScrollBy, while SetValues
 * stores what the owner supplies without emitting PositionChanged. UpdateThumb recomputes the
 * thumb's length and offset, which later hit tests and drags rely on, so it must follow each
 * change of range, position, page or size. A press sets m_pressedPart, which steers OnTimer and
 * OnMouseMove until EndPress clears it.
 */
#include "canvas/widgets/ScrollBar.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/WindowAnimator.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Results are held within two billion
// either way because converting a float outside the int range is undefined. The negated comparison
// also catches NaN, which becomes 0.
int Nearest(float x)
{
    const float r = x >= 0.0f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
    if (!(r > -2.0e9f))
        return std::isnan(r) ? 0 : -2000000000;
    return r < 2.0e9f ? static_cast<int>(r) : 2000000000;
}

} // namespace

ScrollBar::ScrollBar(Frame* frame, Window* parent, String name, Orientation orientation)
    : Window(frame, parent, std::move(name)), m_orientation(orientation)
{
}

ScrollBar::~ScrollBar() = default;

// Both edges belong to the track, hence the added one: from 16 to 115 is 100 pixels.
int ScrollBar::GetTrackLength()
{
    const Rect track = GetTrackRect();
    return (IsVertical(m_orientation) ? track.bottom - track.top : track.right - track.left) + 1;
}

int ScrollBar::TrackCoordinate(Point p)
{
    const Rect track = GetTrackRect();
    return IsVertical(m_orientation) ? p.y - track.top : p.x - track.left;
}

// The thumb takes the page's share of range plus page. Track 100, range 0 to 89 and page 10 give
// 100 * 10 / 100 = 10. The sum is done in float so that a wide range can't overflow int. The
// minimum length wins even over a shorter track, so callers must expect no travel.
int ScrollBar::GetThumbLength()
{
    const int length = GetTrackLength();
    if (m_range.IsEmpty() || m_pageSize <= 0)
        return length;
    const float span = static_cast<float>(m_range.maximum) - static_cast<float>(m_range.minimum) + 1.0f +
                       static_cast<float>(m_pageSize);
    const int n = Nearest(static_cast<float>(length) * static_cast<float>(m_pageSize) / span);
    const int minimum = GetMinimumThumbLength();
    if (n < minimum)
        return minimum;
    return std::min(n, length);
}

void ScrollBar::UpdateThumb()
{
    if (m_range.IsEmpty()) {
        m_thumbLength = 0;
        m_thumbOffset = 0;
    } else {
        // The length comes first because the offset spreads the range over what the thumb leaves
        // free: 90 pixels for a track of 100 and a thumb of 10.
        m_thumbLength = GetThumbLength();
        m_thumbOffset = MapLinear(m_position, m_range.minimum, m_range.maximum, 0, GetTrackLength() - m_thumbLength);
    }
    Frame* frame = GetFrame();
    // A hidden bar still has its thumb updated above; only the repaint is skipped.
    if (!frame || !IsShownInTree())
        return;
    const Point origin = GetFramePosition();
    const Rect track = GetTrackRect().Offset(origin).Intersect(GetFrameRect());
    if (!track.IsEmpty())
        frame->InvalidateRect(this, track, false);
}

void ScrollBar::SetValues(Range range, int position, int pageSize)
{
    if (range == m_range && position == m_position && pageSize == m_pageSize)
        return;
    m_range = range;
    // An empty range has no valid position, and std::clamp requires its lower bound not to exceed
    // the upper, so 0 is stored instead.
    m_position = range.IsEmpty() ? 0 : std::clamp(position, range.minimum, range.maximum);
    m_pageSize = pageSize;
    UpdateThumb();
}

void ScrollBar::Clear()
{
    // A minimum above the maximum is how an empty range is written.
    m_range = {1, 0};
    m_position = 0;
    m_pageSize = 0;
    m_thumbOffset = 0;
    m_thumbLength = 0;
    UpdateThumb();
}

void ScrollBar::ScrollTo(int value)
{
    const int v = value < m_range.minimum ? m_range.minimum : std::min(value, m_range.maximum);
    if (v == m_position)
        return;
    // Position and thumb are updated before the signal, so a listener sees the new state, and one
    // that calls ScrollTo with the same value returns at once.
    m_position = v;
    UpdateThumb();
    PositionChanged.Emit(v);
}

void ScrollBar::StartTimer(Timer& timer, unsigned interval, bool oneShot)
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    // Ends the former timer first, since its id is about to be overwritten and could not be
    // stopped later.
    if (timer.active)
        canvas->KillTimer(timer.id);
    timer.id = canvas->SetTimer(this, interval, oneShot);
    timer.active = true;
}

void ScrollBar::StopTimer(Timer& timer)
{
    if (!timer.active)
        return;
    timer.active = false;
    if (Frame* frame = GetFrame())
        if (Canvas* canvas = frame->GetCanvas())
            canvas->KillTimer(timer.id);
}

bool ScrollBar::OnLeftMouseDown(Point p, int)
{
    // With nothing to scroll, the arrows still report which way the user pushed, but no capture or
    // timer is started.
    if (m_range.IsEmpty()) {
        if (GetDecrementArrowRect().Contains(p))
            PressedPastLimit.Emit(false);
        else if (GetIncrementArrowRect().Contains(p))
            PressedPastLimit.Emit(true);
        return true;
    }
    Frame* frame = GetFrame();
    auto capture = [&] {
        if (frame)
            frame->SetMouseCapture(this);
        Invalidate();
    };
    if (GetDecrementArrowRect().Contains(p)) {
        m_pressedPart = DecrementArrow;
        capture();
        if (m_position > m_range.minimum)
            ScrollBy(-ArrowStep());
        else
            PressedPastLimit.Emit(false);
        StartTimer(m_delayTimer, GetRepeatDelay(), true);
    } else if (GetIncrementArrowRect().Contains(p)) {
        m_pressedPart = IncrementArrow;
        capture();
        if (m_position < m_range.maximum)
            ScrollBy(ArrowStep());
        else
            PressedPastLimit.Emit(true);
        StartTimer(m_delayTimer, GetRepeatDelay(), true);
    } else if (GetTrackRect().Contains(p)) {
        const int c = TrackCoordinate(p);
        // Ordering the two ends keeps the test usable when the length is not positive. With offset
        // 20 and length 10 the thumb covers 20 to 29.
        const int a = m_thumbOffset, b = m_thumbOffset + m_thumbLength - 1;
        if (std::min(a, b) <= c && c <= std::max(a, b)) {
            m_pressedPart = Thumb;
            // Remembers where the thumb was gripped, so it does not jump to the pointer on the
            // first move.
            m_grabOffset = c - m_thumbOffset;
            m_dragging = true;
            capture();
        } else {
            m_pressedPart = Track;
            capture();
            ScrollBy(c < m_thumbOffset ? -m_pageSize : m_pageSize);
            StartTimer(m_delayTimer, GetRepeatDelay(), true);
        }
    }
    return true;
}

void ScrollBar::OnTimer(unsigned id)
{
    if (m_delayTimer.active && id == m_delayTimer.id) {
        // The canvas ends the one-shot timer itself.
        m_delayTimer.active = false;
        // This tick does not scroll; the next step comes with the first tick of the repeating
        // timer.
        StartTimer(m_repeatTimer, GetRepeatInterval(), false);
        return;
    }
    if (!m_repeatTimer.active || id != m_repeatTimer.id)
        return;
    Frame* frame = GetFrame();
    if (!frame)
        return;
    // The pointer is read at each tick, so repeating pauses while it is off the pressed part and
    // resumes when it returns.
    const Point cursor = FrameToLocal(frame->GetCursorPosition());
    switch (m_pressedPart) {
    case DecrementArrow:
        if (GetDecrementArrowRect().Contains(cursor))
            ScrollBy(-ArrowStep());
        break;
    case IncrementArrow:
        if (GetIncrementArrowRect().Contains(cursor))
            ScrollBy(ArrowStep());
        break;
    case Track:
        if (GetTrackRect().Contains(cursor)) {
            const int c = TrackCoordinate(cursor);
            // Once the thumb lies under the pointer neither branch applies, so paging stops there.
            if (c < m_thumbOffset)
                ScrollBy(-m_pageSize);
            else if (c >= m_thumbOffset + m_thumbLength)
                ScrollBy(m_pageSize);
        }
        break;
    default:
        break;
    }
}

bool ScrollBar::OnMouseMove(Point p, int)
{
    if (m_range.minimum >= m_range.maximum || m_pressedPart != Thumb)
        return true;
    // Example: with travel 90, grip 3 and the pointer at 48, the thumb offset is 45, half of the
    // travel. ScrollTo limits pointers beyond the track, and the test below avoids mapping from an
    // empty span.
    const int travel = GetTrackLength() - m_thumbLength;
    if (travel > 0)
        ScrollTo(MapLinear(TrackCoordinate(p) - m_grabOffset, 0, travel, m_range.minimum, m_range.maximum));
    return true;
}

void ScrollBar::EndPress(bool releaseCapture)
{
    Frame* frame = GetFrame();
    // The capture is released only if this bar still holds it, so another window's capture is left
    // alone.
    if (releaseCapture && frame && frame->GetCaptureWindow() == this)
        frame->ReleaseMouseCapture();
    m_pressedPart = None;
    Invalidate();
    m_grabOffset = 0;
    m_dragging = false;
    StopTimer(m_delayTimer);
    StopTimer(m_repeatTimer);
}

bool ScrollBar::OnLeftMouseUp(Point, int)
{
    // Also with a range emptied during the press, which must not keep the capture or the timers.
    if (m_range.IsEmpty() && m_pressedPart == None && !m_delayTimer.active && !m_repeatTimer.active)
        return true;
    EndPress(true);
    return true;
}

// Ends the press but leaves the mouse capture as it is.
void ScrollBar::CancelTracking() { EndPress(false); }

bool ScrollBar::OnMouseWheelSteps(Point, int delta, int modifiers)
{
    if (m_range.IsEmpty())
        return true;
    // A wheel notch is 120. It moves by m_wheelStep values or, in the other mode, by 3 thumb
    // pixels; the minus sign makes a positive delta lower the position. With Shift, one notch is
    // -30 pixels; with Control, -1.
    const float s = m_wheelInValueUnits ? m_wheelStep : 3.0f;
    float d = -static_cast<float>(delta) / 120.0f * s;
    if (modifiers & ShiftModifier)
        d *= 10.0f;
    if (modifiers & ControlModifier)
        d /= 3.0f;
    if (m_wheelInValueUnits) {
        ScrollTo(Nearest(static_cast<float>(m_position) + d));
        return true;
    }
    const int t = Nearest(static_cast<float>(m_thumbOffset) + d);
    const int travel = GetTrackLength() - m_thumbLength;
    if (travel > 0)
        ScrollTo(MapLinear(t, 0, travel, m_range.minimum, m_range.maximum));
    return true;
}

// A new size changes the track length, so the stored thumb would no longer fit it.
void ScrollBar::OnResized() { UpdateThumb(); }

} // namespace UI
