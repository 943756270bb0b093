/*
 * Draws a stroked arc whose sweep follows a stored progress value, computing the geometry from the
 * view's bounds at each draw.
 */
#include "editor/targetlist/ProgressArc.h"

#include "platform/draw2d/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Rodedo {

ProgressArc::ProgressArc(MVTag tag, const Rect& frame) : Glass::View(tag, frame) {}

ProgressArc::~ProgressArc() = default;

void ProgressArc::SetProgress(float progress)
{
    // Both comparisons are false for a NaN, so it passes through unchanged and is stopped in Draw.
    m_progress = progress > 1.0f ? 1.0f : progress < 0.0f ? 0.0f : progress;
    SetNeedsDisplay();
}

void ProgressArc::Draw(const Rect&, Glass::DrawContext& context)
{
    context.antiAlias = true;
    // A NaN sweep would leave the drawing kit in error for the rest of the frame.
    if (!std::isfinite(m_progress) || m_progress <= 0.0f)
        return;
    Draw2D::Canvas* canvas = context.GetSkiaCanvas();
    if (!canvas)
        return;
    const Rect bounds = GetBounds();
    const float w = bounds.size.width;
    const float h = bounds.size.height;
    // A 30 x 30 view with the default inset of 2 gives a radius of 13.
    const float r = std::min(w, h) / 2.0f - m_inset;
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    Draw2D::Path path;
    // Degrees, starting at the top: a progress of 0.25 sweeps 90 degrees, to 3 o'clock.
    path.AddArc(Draw2D::Rect{cx - r, cy - r, cx + r, cy + r}, -90.0f, m_progress * 360.0f);
    if (path.IsEmpty())
        return;
    Draw2D::Paint paint;
    paint.antiAlias = true;
    paint.stroke = true;
    paint.strokeWidth = m_strokeWidth;
    paint.colour = m_colour.ToARGB();
    canvas->DrawPath(path, paint);
}

} // namespace Rodedo
