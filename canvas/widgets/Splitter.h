#pragma once

#include "canvas/core/Window.h"
#include "canvas/widgets/Orientation.h"
#include "controller/Signal.h"

namespace UI {

// A thin divider that a left-button drag asks to move: it reports the edge it should take along
// its axis and leaves moving it, and resizing its neighbours, to its owner. Horizontal splitters
// are vertical bars 3 wide dragged along x; Vertical ones horizontal bars 3 high dragged along y.
// UI thread only; signals are emitted synchronously from the mouse handlers.
class Splitter : public Window {
public:
    // `live`: report every move of a drag; otherwise once, at the release.
    Splitter(Frame* frame, Window* parent, String name, Orientation orientation, bool live);
    ~Splitter() override;

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;

    Orientation GetOrientation() const { return m_orientation; }
    bool IsLive() const { return m_live; }

    // The splitter and its asked-for left (Horizontal) or top edge in the parent's coordinates.
    Signal<Splitter*, int> Moved;
    // Right after every Moved.
    Signal<> Changed;

private:
    bool IsVertical() const { return m_orientation != Horizontal; }
    int PositionAt(Point p) const;
    void Report(int position);

    Orientation m_orientation;
    bool m_live;
    int m_grabOffset = 0;
    bool m_dragging = false;
};

// The framework's standard splitter: a plain grey bar.
class SimpleSplitter : public Splitter {
public:
    using Splitter::Splitter;
    ~SimpleSplitter() override;

    void Draw(DrawContext& dc) override;
};

} // namespace UI
