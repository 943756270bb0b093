#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class BaseMemoryDrawContext;
class DIBits;
class Image;
class TextPainter;
namespace Native {
class DIBSection;
using WindowHandle = void*;
using DeviceContext = void*;
} // namespace Native

// The abstract drawing target every canvas window draws through. Coordinates are logical pixels
// relative to the offset; the clip is in target coordinates. Colours are 0xRRGGBB (top byte
// ignored) with a separate alpha, 255 opaque. Device pixels are logical ones times the scale
// factor, rounded half away from zero. No operation reports an error: without pixels, fully
// clipped or at alpha 0 an operation draws nothing.
// Not locked: one thread at a time (the UI thread); drawing does not allocate.
class DrawContext {
public:
    enum class DrawMode { Outline = 0, Fill = 1 };

    virtual ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    const XqCore::Private::String& GetName() const { return m_name; }

    // Allocates only when the device size or the scale changes; the clip becomes the whole target.
    virtual void Resize(Size size, float scale) = 0;
    virtual void Present(const std::vector<Rect>& rects, Native::WindowHandle window, void* platform) = 0;
    virtual void PresentRect(const Rect& rect, Native::WindowHandle window, Native::DeviceContext dc) = 0;
    virtual void Clear() = 0;
    virtual void ClearRect(const Rect& rect) = 0;
    virtual Point GetWindowOrigin() const = 0;
    virtual void SetWindowOrigin(const Point& origin) = 0;
    virtual Rect GetClipRect() const = 0;
    virtual void SetClipRect(const Rect& rect) = 0;
    // The dirty rectangle being painted (valid) or the end of its painting (not valid).
    virtual void SetClipState(const XqCore::Private::checked_value<Rect>& state);
    virtual Rect GetOrigin() const = 0;
    virtual void SetOrigin(const Rect& origin) = 0;
    virtual Point GetOffset() const = 0;
    virtual void SetOffset(const Point& offset) = 0;
    virtual float GetScaleFactor() const = 0;
    // The pixels being drawn into, for drawing kits that draw straight into them; null when the
    // context has none.
    virtual std::shared_ptr<Native::DIBSection> GetPixelBuffer() const { return nullptr; }
    virtual void FillRect(const Rect& rect, DrawMode mode, std::uint32_t colour, std::uint8_t alpha) = 0;
    virtual void FillRoundRect(const Rect& rect, unsigned radius, DrawMode mode, std::uint32_t colour,
                               std::uint8_t alpha) = 0;
    virtual void FrameRect(const Rect& rect, unsigned radius, unsigned lineWidth, std::uint32_t colour,
                           std::uint8_t alpha) = 0;
    virtual void DrawLine(const Point& from, const Point& to, std::uint32_t colour, bool antialias, std::uint8_t alpha,
                          float width) = 0;
    // Every second pixel from `from` to `to` along a horizontal (0) or vertical line.
    virtual void DrawDottedLine(int orientation, int position, int from, int to, std::uint32_t colour,
                                std::uint8_t alpha);
    virtual void DrawPoint(const Point& p, std::uint32_t colour, std::uint8_t alpha) = 0;
    virtual void DrawText(TextPainter& font, const Rect& bounds, const Point& position,
                          const XqCore::Private::String& text, std::uint32_t colour, std::uint8_t alpha,
                          int horizontalAlignment, int verticalAlignment) = 0;
    virtual void DrawText(TextPainter& font, const Point& position, const XqCore::Private::String& text,
                          std::uint32_t colour, std::uint8_t alpha) = 0;
    virtual void DrawImage(Image& image, const Rect& source, const Point& destination, std::uint8_t alpha) = 0;
    virtual void DrawImage(Image& image, const Point& destination, std::uint8_t alpha) = 0;
    virtual void DrawLayer(BaseMemoryDrawContext& source, const Rect& sourceRect, const Point& destination, bool blend,
                           std::uint8_t alpha) = 0;
    virtual void DrawSurface(const std::shared_ptr<Native::DIBSection>& surface, const Rect& source,
                             const Point& destination, bool blend, std::uint8_t alpha) = 0;
    virtual void DrawBitmap(DIBits& bitmap, const Rect& source, const Point& destination, std::uint8_t alpha) = 0;
    virtual void CopyLayerPixels(BaseMemoryDrawContext& source, const Rect& sourceRect, const Point& destination,
                                 bool blend, std::uint8_t alpha) = 0;
    virtual void DrawBitmapDithered(DIBits& bitmap, const Rect& source, const Point& destination,
                                    std::uint8_t alpha) = 0;
    // Mode 0 averages the covered source pixels, mode 1 interpolates linearly.
    virtual void DrawBitmapStretched(DIBits& bitmap, const Rect& source, const Rect& destination, std::uint8_t alpha,
                                     int mode) = 0;
    virtual void DrawBitmapStretched(DIBits& bitmap, const Rect& source, const Rect& destination,
                                     std::uint8_t alpha) = 0;

protected:
    explicit DrawContext(const XqCore::Private::String& name);

private:
    XqCore::Private::String m_name;
};

} // namespace UI
