#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/Orientation.h"
#include "controller/Signal.h"

namespace UI {

// An integer range with a page size and a position, shown as a thumb moving along a track between
// two arrows. Presses on the arrows and the track step and repeat (after 200 ms, then every
// 100 ms), the thumb is dragged, the wheel moves the position. Subclasses place the arrows and the
// track and draw everything. User gestures report the new position on PositionChanged; the
// programmatic setters are silent. UI thread only.
class ScrollBar : public Window {
public:
    enum Part : int { None = 0, Thumb = 1, Track = 2, DecrementArrow = 3, IncrementArrow = 4 };
    struct Range {
        int minimum = 0;
        int maximum = 100;
        bool IsEmpty() const { return maximum < minimum; }
        // Two empty ranges count as equal.
        bool operator==(const Range& o) const
        {
            return (IsEmpty() && o.IsEmpty()) || (minimum == o.minimum && maximum == o.maximum);
        }
    };

    ScrollBar(Frame* frame, Window* parent, String name, Orientation orientation);
    ~ScrollBar() override;

    virtual int GetThumbLength();
    virtual Rect GetDecrementArrowRect() = 0;
    virtual Rect GetIncrementArrowRect() = 0;
    virtual Rect GetTrackRect() = 0;
    virtual int GetMinimumThumbLength() = 0;
    virtual unsigned GetRepeatDelay() { return 200; }
    virtual unsigned GetRepeatInterval() { return 100; }

    void OnResized() override;
    void OnTimer(unsigned id) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnMouseWheelSteps(Point p, int delta, int modifiers) override;

    void SetValues(Range range, int position, int pageSize);
    void SetRange(Range range) { SetValues(range, m_position, m_pageSize); }
    void SetPosition(int position) { SetValues(m_range, position, m_pageSize); }
    void SetPageSize(int pageSize) { SetValues(m_range, m_position, pageSize); }
    void Clear();
    bool HasRange() const { return !m_range.IsEmpty(); }
    int GetTrackLength();
    void ScrollTo(int value);
    void ScrollBy(int delta) { ScrollTo(m_position + delta); }
    void UpdateThumb();
    // Ends a press as the button's release does, but leaves the mouse capture alone.
    void CancelTracking();

    Orientation GetOrientation() const { return m_orientation; }
    int GetPosition() const { return m_position; }
    int GetPageSize() const { return m_pageSize; }
    Range GetRange() const { return m_range; }
    int GetThumbOffset() const { return m_thumbOffset; }
    int GetCurrentThumbLength() const { return m_thumbLength; }
    Part GetPressedPart() const { return m_pressedPart; }
    bool IsDragging() const { return m_dragging; }
    float GetWheelStep() const { return m_wheelStep; }
    void SetWheelStep(float step) { m_wheelStep = step; }
    bool GetWheelInValueUnits() const { return m_wheelInValueUnits; }
    void SetWheelInValueUnits(bool valueUnits) { m_wheelInValueUnits = valueUnits; }

    Signal<int> PositionChanged;
    Signal<bool> PressedPastLimit;

private:
    struct Timer {
        unsigned id = 0;
        bool active = false;
    };

    // Along the axis, relative to the track's start.
    int TrackCoordinate(Point p);
    void EndPress(bool releaseCapture);
    void StartTimer(Timer& timer, unsigned interval, bool oneShot);
    void StopTimer(Timer& timer);
    int ArrowStep() const { return m_pageSize / 10; }

    Orientation m_orientation;
    int m_position = 0;
    int m_pageSize = 100;
    Range m_range;
    int m_thumbOffset = 0;
    int m_thumbLength = 0;
    int m_grabOffset = 0;
    bool m_dragging = false;
    Part m_pressedPart = None;
    Timer m_delayTimer;
    Timer m_repeatTimer;
    float m_wheelStep = 40.0f;
    bool m_wheelInValueUnits = true;
};

} // namespace UI
