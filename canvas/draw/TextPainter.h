#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>

namespace UI {
namespace Native {
class DIBSection;
}

// What a draw context needs of a font: drawing a text into a pixel surface. The canvas font
// implements it. Positions, clip and box arrive logical; the painter scales them by the surface's
// factor and returns the rectangle it painted in surface pixels (empty when nothing).
// UI thread.
class TextPainter {
public:
    virtual ~TextPainter() = default;
    virtual Rect PaintText(const Point& start, const XqCore::Private::String& text, std::uint32_t colour,
                           std::uint8_t alpha, const Rect& clip, const std::shared_ptr<Native::DIBSection>& surface,
                           int horizontalMode, int verticalMode, const Rect& box) = 0;
};

} // namespace UI
