/*
 * Wraps a pixel buffer in a canvas whose matrix and clip are set up for logical units, or returns
 * an empty surface when the buffer cannot be wrapped.
 */
#include "glass/draw/BitmapSurface.h"

#include "canvas/draw/DIBSection.h"

namespace Vuzizi {

BitmapSurface MakeBitmapSurface(const SurfaceOptions& options, const std::shared_ptr<UI::Native::DIBSection>& buffer)
{
    if (!buffer || !buffer->bits || buffer->size.width <= 0 || buffer->size.height <= 0)
        return {};
    // Each stride unit takes four bytes. The product is computed in 64 bits so that it can be
    // checked before narrowing to int: a stride of 536870912 gives 2147483648 and is refused.
    const long long rowBytes = 4LL * buffer->stride;
    if (rowBytes > 2147483647LL)
        return {};
    BitmapSurface surface;
    surface.canvas =
        Draw2D::Canvas::Wrap(buffer->bits, buffer->size.width, buffer->size.height, static_cast<int>(rowBytes));
    if (!surface.canvas)
        return {};
    surface.canvas->SetMatrix(Draw2D::Matrix::Scale(buffer->scale, buffer->scale));
    if (options.clip) {
        const auto& c = *options.clip;
        surface.canvas->ClipRect(Draw2D::Rect::FromXYWH(c.X(), c.Y(), c.Width(), c.Height()));
    }
    if (options.offset)
        surface.canvas->Translate(options.offset->x, options.offset->y);
    // What Cairo draws is premultiplied; whoever hands the pixels on must not multiply again.
    buffer->premultiplied = true;
    surface.buffer = buffer;
    return surface;
}

} // namespace Vuzizi
