#include "glass/plot/SelectionOverlay.h"

#include "glass/draw/DrawContext.h"

namespace Glass {

namespace {

// The outline straddles the edges, so one point more on every side.
View::Rect RepaintArea(View::Rect rect)
{
    Geometry::Normalise(rect);
    return View::Rect(rect.origin.x - 1.0f, rect.origin.y - 1.0f, rect.size.width + 2.0f,
                      rect.size.height + 2.0f);
}

} // namespace

SelectionOverlay::SelectionOverlay(MVTag tag, const Rect& frame) : View(tag, frame) {}

SelectionOverlay::~SelectionOverlay() = default;

void SelectionOverlay::SetSelectionRect(std::optional<Rect> rect)
{
    if (m_selectionRect)
        SetNeedsDisplay(RepaintArea(*m_selectionRect));
    m_selectionRect = rect;
    if (m_selectionRect)
        SetNeedsDisplay(RepaintArea(*m_selectionRect));
}

void SelectionOverlay::Draw(const Rect&, DrawContext& context)
{
    if (!m_selectionRect)
        return;
    // The drawing kit draws nothing for a negative size.
    Rect band = *m_selectionRect;
    Geometry::Normalise(band);
    context.strokeWidth = 1.0f;
    context.fillColor = Color{1.0f, 1.0f, 1.0f, 0.1f};
    context.FillRect(band);
    context.strokeColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
    context.StrokeRect(band);
}

} // namespace Glass
