#pragma once

#include "glass/style/Geometry.h"
#include "platform/draw2d/Canvas.h"

#include <memory>
#include <optional>

namespace UI::Native {
class DIBSection;
}

namespace Vuzizi {

struct SurfaceOptions {
    // In logical units of the buffer, before the offset.
    std::optional<Glass::Geometry::RectType<float>> clip;
    std::optional<Glass::Geometry::PointType<float>> offset;
};

// A canvas drawing straight into a canvas pixel buffer, and a share of the buffer so that its
// memory lives as long as the canvas.
struct BitmapSurface {
    std::unique_ptr<Draw2D::Canvas> canvas;
    std::shared_ptr<UI::Native::DIBSection> buffer;
};

// The canvas is scaled by the buffer's scale factor, clipped to the clip and then translated by
// the offset: a point p lands on device pixel scale × (p + offset). Empty (null canvas) for a
// buffer without pixels. UI thread.
BitmapSurface MakeBitmapSurface(const SurfaceOptions& options, const std::shared_ptr<UI::Native::DIBSection>& buffer);

} // namespace Vuzizi
