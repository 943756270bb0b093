/*
 * Implements the AntialiasedPainter interface with four overrides and adds no fields of its own,
 * so what a shape needs arrives as arguments.
 */
#pragma once

#include "canvas/draw/AntialiasedPainter.h"

namespace UI {

// The memory contexts' anti-aliased shapes drawn through the context's cached render helper.
// UI thread only.
class AGGAntialiasedPainter : public AntialiasedPainter {
public:
    // The alpha argument replaces the top byte of colour, here and in the other three methods.
    void StrokeRoundRect(BaseMemoryDrawContext& context, const Rect& rect, double radiusX, double radiusY,
                         double lineWidth, std::uint32_t colour, std::uint8_t alpha) override;
    void FillRoundRect(BaseMemoryDrawContext& context, const Rect& rect, double radiusX, double radiusY,
                       std::uint32_t colour, std::uint8_t alpha) override;
    void StrokeLine(BaseMemoryDrawContext& context, float x0, float y0, float x1, float y1, float lineWidth,
                    std::uint32_t colour, std::uint8_t alpha) override;
    // xs and ys are parallel arrays, one entry per point.
    void DashedPolyline(BaseMemoryDrawContext& context, const std::vector<double>& xs, const std::vector<double>& ys,
                        double dash, double gap, double lineWidth, std::uint32_t colour, std::uint8_t alpha) override;
};

} // namespace UI
