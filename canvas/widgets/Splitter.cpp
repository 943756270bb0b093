/*
 * Turns a left-button drag into position requests and never moves the bar itself. A press takes
 * the mouse capture and stores where on the bar it was grabbed, moves report only in live mode,
 * and the release reports only otherwise.
 */
#include "canvas/widgets/Splitter.h"

#include "canvas/core/Cursor.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

namespace UI {

Splitter::Splitter(Frame* frame, Window* parent, String name, Orientation orientation, bool live)
    : Window(frame, parent, std::move(name)), m_orientation(orientation), m_live(live)
{
    SetCursor(Cursor(IsVertical() ? Cursor::ArrowNS : Cursor::ArrowWE), false);
    if (IsVertical()) {
        SetFixedHeight(3);
    } else {
        // The width is set once here and then pinned by the flag.
        if (Width() != 3)
            SetGeometry(GetRect().left, GetRect().top, 3, Height());
        SetFixedWidthFlag(true);
    }
}

Splitter::~Splitter() = default;

int Splitter::PositionAt(Point p) const
{
    // p is local to the bar: with left 100, grabbed at 1, a pointer at local 21 asks for 120.
    return IsVertical() ? GetRect().top + p.y - m_grabOffset : GetRect().left + p.x - m_grabOffset;
}

void Splitter::Report(int position)
{
    // A Moved handler may destroy the splitter, so the token is checked before Changed is touched.
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    Moved.Emit(this, position);
    if (!alive.expired())
        Changed.Emit();
}

bool Splitter::OnLeftMouseDown(Point p, int)
{
    if (Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    m_grabOffset = IsVertical() ? p.y : p.x;
    m_dragging = true;
    return true;
}

bool Splitter::OnMouseMove(Point p, int)
{
    if (!GetFrame() || GetFrame()->GetCaptureWindow() != this || !m_dragging)
        return false;
    if (m_live)
        Report(PositionAt(p));
    return true;
}

bool Splitter::OnLeftMouseUp(Point p, int)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return true;
    frame->ReleaseMouseCapture();
    // Read before the grab offset is cleared; the report comes last because its handlers may
    // delete this.
    const int position = PositionAt(p);
    m_grabOffset = 0;
    m_dragging = false;
    if (!m_live)
        Report(position);
    return true;
}

void Splitter::Draw(DrawContext& dc)
{
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, 0xffffffffu, GetEffectiveAlpha());
}

SimpleSplitter::~SimpleSplitter() = default;

void SimpleSplitter::Draw(DrawContext& dc)
{
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, 0xffa0a0a0u, GetOwnAlpha());
}

} // namespace UI
