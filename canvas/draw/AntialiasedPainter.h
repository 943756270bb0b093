#pragma once

#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class BaseMemoryDrawContext;

// The anti-aliased shapes a memory context hands on: rounded rectangles at any scale, wide or
// smooth lines and dashed lines at scales other than 1. Coordinates are the context's logical
// ones; the painter applies the context's offset, clip and scale. Colours are 0xRRGGBB with the
// opacity separate. The render helpers' painter is installed from the start;
// with none installed these shapes are skipped.
// UI thread; no allocation per call beyond the painter's own cache.
class AntialiasedPainter {
public:
    virtual ~AntialiasedPainter() = default;
    virtual void StrokeRoundRect(BaseMemoryDrawContext& context, const Rect& rect, double radiusX, double radiusY,
                                 double lineWidth, std::uint32_t colour, std::uint8_t alpha) = 0;
    virtual void FillRoundRect(BaseMemoryDrawContext& context, const Rect& rect, double radiusX, double radiusY,
                               std::uint32_t colour, std::uint8_t alpha) = 0;
    virtual void StrokeLine(BaseMemoryDrawContext& context, float x0, float y0, float x1, float y1, float lineWidth,
                            std::uint32_t colour, std::uint8_t alpha) = 0;
    virtual void DashedPolyline(BaseMemoryDrawContext& context, const std::vector<double>& xs,
                                const std::vector<double>& ys, double dash, double gap, double lineWidth,
                                std::uint32_t colour, std::uint8_t alpha) = 0;
};

// Process-wide; replaced (or emptied) only at start-up on the UI thread.
void SetAntialiasedPainter(std::shared_ptr<AntialiasedPainter> painter);
AntialiasedPainter* GetAntialiasedPainter();

} // namespace UI
