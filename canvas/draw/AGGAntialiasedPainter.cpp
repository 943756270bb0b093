/*
 * Draws rounded rectangles, lines and dashed polylines onto a memory draw context. Each painter
 * method builds a short-lived AGGInlineRenderer on the context, puts the separate alpha into the
 * colour with WithAlpha, narrows double measures to float and makes one renderer call. If the
 * renderer gets no helper from the context, that call draws nothing.
 */
#include "canvas/draw/AGGAntialiasedPainter.h"

#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/BaseMemoryDrawContext.h"

namespace UI {
namespace {

// Replaces the top byte rather than blending with it, so an alpha already in colour is lost:
// 0x11223344 with alpha 0x80 gives 0x80223344.
std::uint32_t WithAlpha(std::uint32_t colour, std::uint8_t alpha)
{
    return (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
}

} // namespace

// The rounded shapes take one radius; both corners of a side use the horizontal one.
void AGGAntialiasedPainter::StrokeRoundRect(BaseMemoryDrawContext& context, const Rect& rect, double radiusX, double,
                                            double lineWidth, std::uint32_t colour, std::uint8_t alpha)
{
    AGGInlineRenderer renderer({}, &context);
    renderer.StrokeRoundedRect(rect, static_cast<float>(radiusX), static_cast<float>(lineWidth),
                               WithAlpha(colour, alpha), 1.0f);
}

void AGGAntialiasedPainter::FillRoundRect(BaseMemoryDrawContext& context, const Rect& rect, double radiusX, double,
                                          std::uint32_t colour, std::uint8_t alpha)
{
    AGGInlineRenderer renderer({}, &context);
    renderer.FillRoundedRect(rect, static_cast<float>(radiusX), WithAlpha(colour, alpha));
}

void AGGAntialiasedPainter::StrokeLine(BaseMemoryDrawContext& context, float x0, float y0, float x1, float y1,
                                       float lineWidth, std::uint32_t colour, std::uint8_t alpha)
{
    AGGInlineRenderer renderer({}, &context);
    renderer.DrawLine(x0, y0, x1, y1, lineWidth, WithAlpha(colour, alpha));
}

void AGGAntialiasedPainter::DashedPolyline(BaseMemoryDrawContext& context, const std::vector<double>& xs,
                                           const std::vector<double>& ys, double dash, double gap, double lineWidth,
                                           std::uint32_t colour, std::uint8_t alpha)
{
    AGGInlineRenderer renderer({}, &context);
    // The renderer takes float vectors, so both arrays are copied and narrowed element by element.
    const std::vector<float> fx(xs.begin(), xs.end()), fy(ys.begin(), ys.end());
    // There is one line only, so the list of further polylines is empty. An alpha of 0 makes the
    // renderer return without drawing.
    renderer.DrawDashedPolylines(fx, fy, {}, static_cast<float>(lineWidth), context.GetClipRect(),
                                 WithAlpha(colour, alpha), static_cast<float>(dash), static_cast<float>(gap), 0.0f,
                                 1.0f, false);
}

} // namespace UI
