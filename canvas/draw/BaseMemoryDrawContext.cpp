/*
 * Turns logical drawing calls into writes on a 32-bit pixel surface. A typical call checks
 * HasPixels, adds the offset, scales to device pixels and passes the result with the device clip
 * to a pixel primitive, while smooth shapes go to the installed painter in logical coordinates.
 * Resize has to come first, because it makes the surface and opens the clip. Rectangles are
 * ordered left, right, top, bottom with inclusive edges, so a full surface ends at width - 1. The
 * offset moves what is drawn but not the clip.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"

#include "canvas/draw/AntialiasedPainter.h"
#include "canvas/draw/Blit.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/PixelBlend.h"
#include "canvas/draw/PixelShapes.h"
#include "canvas/draw/TextPainter.h"

#include <algorithm>
#include <cmath>

namespace UI {
namespace {

// Forces the alpha byte to 255, so opacity comes only from the separate alpha argument: 0x00112233
// becomes 0xFF112233.
constexpr std::uint32_t Opaque(std::uint32_t colour)
{
    return colour | 0xFF000000u;
}

// Each side is rounded on its own, halves away from zero: 101 at scale 1.5 is 151.5 and gives 152.
Size DeviceSize(const Size& size, float scale)
{
    return {RoundHalfAway(static_cast<float>(size.width) * scale), RoundHalfAway(static_cast<float>(size.height) * scale)};
}

} // namespace

BaseMemoryDrawContext::BaseMemoryDrawContext(const XqCore::Private::String& name) : DrawContext(name) {}

BaseMemoryDrawContext::~BaseMemoryDrawContext() = default;

// A surface object may exist without bits, so both are tested.
bool BaseMemoryDrawContext::HasPixels() const
{
    return m_buffer && m_buffer->bits;
}

// Answers 1 before there is a surface, which lets DrawImage pick a bitmap without checking
// HasPixels first.
float BaseMemoryDrawContext::GetScaleFactor() const
{
    return m_buffer ? m_buffer->scale : 1.0f;
}

// Reads m_buffer without a test, so callers check HasPixels first. The intersection matters
// because a scaled clip can round past the last pixel, and some loops here write straight to
// memory within this rectangle.
Rect BaseMemoryDrawContext::DeviceClip() const
{
    return m_clip.Scale(GetScaleFactor()).Intersect({0, m_buffer->size.width - 1, 0, m_buffer->size.height - 1});
}

void BaseMemoryDrawContext::Resize(Size size, float scale)
{
    ResizeBuffer(size, scale);
    // Must follow ResizeBuffer, which stores the requested size the clip is built from. The clip
    // is reopened even when the surface was kept.
    ResetClipRect();
}

void BaseMemoryDrawContext::ResizeBuffer(Size size, float scale)
{
    const Size device = DeviceSize(size, scale);
    // Different logical sizes can share a device size: at scale 0.5 both 99 and 100 give 50. The
    // surface is then kept, along with its pixels and renderer cache.
    if (!(m_buffer && m_buffer->size == device && m_buffer->scale == scale))
        AllocateBuffer(size, scale);
    // Stored even when the surface is kept, since the clip limits follow the logical size.
    m_requestedSize = size;
}

void BaseMemoryDrawContext::AllocateBuffer(Size size, float scale)
{
    // Only this context's reference is replaced; anyone still holding the pointer from GetBuffer
    // keeps the old surface alive and no longer sees new drawing.
    m_buffer = std::make_shared<Native::DIBSection>(DeviceSize(size, scale), scale);
    SetRendererCache({});
    if (HasPixels()) {
        const Rect all{0, m_buffer->size.width - 1, 0, m_buffer->size.height - 1};
        FillRectPixels(m_buffer->bits, m_buffer->stride, all, all, 0xFF000000u, m_clearToAlphaOne ? 1 : 0);
    }
}

void BaseMemoryDrawContext::ResetClipRect()
{
    m_clip = {0, m_requestedSize.width - 1, 0, m_requestedSize.height - 1};
}

// The new value is in place before the old one is destroyed at the end of the function, so a
// destructor that reaches back to this context finds the new cache.
void BaseMemoryDrawContext::SetRendererCache(std::any value)
{
    std::any old;
    old.swap(m_rendererCache);
    m_rendererCache.swap(value);
}

// Pixels stay in memory here; a subclass with a window to show them in overrides this.
void BaseMemoryDrawContext::Present(const std::vector<Rect>&, Native::WindowHandle, void*) {}

void BaseMemoryDrawContext::PresentRect(const Rect&, Native::WindowHandle, Native::DeviceContext) {}

void BaseMemoryDrawContext::Clear()
{
    if (!HasPixels())
        return;
    // Stride counts pixels, so stride times height covers row padding too. Clip and offset play no
    // part.
    std::fill_n(m_buffer->bits, static_cast<std::size_t>(m_buffer->stride) * static_cast<std::size_t>(m_buffer->size.height),
                ClearValue());
}

void BaseMemoryDrawContext::ClearRect(const Rect& rect)
{
    if (!HasPixels())
        return;
    // Follows the offset and scale but is bounded by the surface alone; the current clip does not
    // limit it.
    const Rect r = DeviceRect(rect).Intersect({0, m_buffer->size.width - 1, 0, m_buffer->size.height - 1});
    FillRectOpaquePixels(m_buffer->bits, m_buffer->stride, r, r, ClearValue());
}

void BaseMemoryDrawContext::SetClipRect(const Rect& r)
{
    Rect c{std::max(r.left, 0), std::min(r.right, m_requestedSize.width - 1), std::max(r.top, 0),
           std::min(r.bottom, m_requestedSize.height - 1)};
    // A rectangle outside the surface becomes an empty clip of width 0 instead of a negative one.
    // With a requested width of 100, left 150 and right 200 first give 150 to 99, then 150 to 149.
    c.right = std::max(c.right, c.left - 1);
    c.bottom = std::max(c.bottom, c.top - 1);
    m_clip = c;
}

void BaseMemoryDrawContext::FillRect(const Rect& rect, DrawMode mode, std::uint32_t colour, std::uint8_t alpha)
{
    if (!HasPixels())
        return;
    const Rect r = DeviceRect(rect);
    const Rect clip = DeviceClip();
    if (mode == DrawMode::Fill) {
        FillRectPixels(m_buffer->bits, m_buffer->stride, clip, r, Opaque(colour), alpha);
    } else if (mode == DrawMode::Outline) {
        // An outline is drawn as nested one-pixel frames going inwards, as many as the rounded
        // scale: 2 at 1.5, and at least one at small scales.
        const int thickness = RoundHalfAway(GetScaleFactor());
        for (int i = 0; i < std::max(thickness, 1); ++i) {
            const Rect inset{r.left + i, r.right - i, r.top + i, r.bottom - i};
            // A small rectangle can run out before the thickness does; three pixels wide, 0 to 2,
            // it is used up at inset 2.
            if (inset.IsEmpty())
                break;
            FrameRectPixels(m_buffer->bits, m_buffer->stride, clip, inset, Opaque(colour), alpha);
        }
    }
}

void BaseMemoryDrawContext::FillRoundRect(const Rect& rect, unsigned radius, DrawMode mode, std::uint32_t colour,
                                          std::uint8_t alpha)
{
    if (!HasPixels() || rect.IsEmpty() || (mode != DrawMode::Fill && mode != DrawMode::Outline))
        return;
    const float s = GetScaleFactor();
    const int m = std::min(rect.Width(), rect.Height());
    // The pixel path serves only scale 1 with small corners. With a shorter side of 20, radius 7
    // (0.35) stays here and radius 10 (0.5) goes to the painter. The empty test above keeps m from
    // being zero.
    if (s != 1.0f || static_cast<float>(radius) / static_cast<float>(m) >= 0.4f) {
        if (AntialiasedPainter* painter = GetAntialiasedPainter()) {
            // The painter applies offset, clip and scale itself, so it gets the logical rectangle;
            // shifting it here would move the shape twice.
            if (mode == DrawMode::Outline)
                painter->StrokeRoundRect(*this, rect, radius, radius, 1.0, colour & 0x00FFFFFFu, alpha);
            else
                painter->FillRoundRect(*this, rect, radius, radius, colour & 0x00FFFFFFu, alpha);
        }
        return;
    }
    // The scale is 1 from here on, so the radius already counts pixels.
    const Rect r = DeviceRect(rect);
    if (mode == DrawMode::Fill) {
        FillRoundRectPixels(m_buffer->bits, m_buffer->stride, DeviceClip(), r, static_cast<int>(radius), true,
                            Opaque(colour), alpha);
    } else {
        const int limited = std::min({static_cast<int>(radius), (r.Width() + 1) / 2, (r.Height() + 1) / 2});
        FillRoundRectRim(m_buffer->bits, m_buffer->stride, DeviceClip(), r, limited, Opaque(colour), alpha);
    }
}

void BaseMemoryDrawContext::FrameRect(const Rect& rect, unsigned radius, unsigned lineWidth, std::uint32_t colour,
                                      std::uint8_t alpha)
{
    if (!HasPixels())
        return;
    // The scaled radius is cut, not rounded: 5 at scale 1.5 is 7.5 and becomes 7. The line width
    // is passed on unscaled.
    FrameRoundRectPixels(m_buffer->bits, m_buffer->stride, DeviceClip(), DeviceRect(rect),
                         static_cast<int>(static_cast<float>(radius) * GetScaleFactor()), static_cast<int>(lineWidth),
                         Opaque(colour), alpha);
}

void BaseMemoryDrawContext::DrawLine(const Point& from, const Point& to, std::uint32_t colour, bool antialias,
                                     std::uint8_t alpha, float width)
{
    if (!HasPixels())
        return;
    // The pixel routine takes surface coordinates, so the offset is added here; the painter path
    // below leaves that to the painter.
    if (!antialias && GetScaleFactor() == 1.0f && width == 1.0f) {
        const Point a = from + m_offset;
        const Point b = to + m_offset;
        DrawLinePixels(a.x, a.y, b.x, b.y, LineMode::Plain, Opaque(colour), alpha, m_buffer->bits, m_buffer->stride,
                       DeviceClip());
        return;
    }
    AntialiasedPainter* painter = GetAntialiasedPainter();
    if (!painter)
        return;
    // Both ends pushed out by half a unit along the line, onto pixel centres.
    const float x0 = static_cast<float>(from.x), y0 = static_cast<float>(from.y);
    const float x1 = static_cast<float>(to.x), y1 = static_cast<float>(to.y);
    const float length = std::hypot(x1 - x0, y1 - y0);
    // A line of zero length gets no extension, which avoids dividing by zero.
    const float f = length > 0.0f ? 0.5f / length : 0.0f;
    // From (0,0) to (10,0) the length is 10 and f is 0.05, so the stroke runs from x = 0 to x = 11
    // at y = 0.5. That covers pixels 0 to 10 in full, both ends included.
    painter->StrokeLine(*this, x0 * (1 + f) - x1 * f + 0.5f, y0 * (1 + f) - y1 * f + 0.5f, x1 * (1 + f) - x0 * f + 0.5f,
                        y1 * (1 + f) - y0 * f + 0.5f, width, colour & 0x00FFFFFFu, alpha);
}

void BaseMemoryDrawContext::DrawDottedLine(int orientation, int position, int from, int to, std::uint32_t colour,
                                           std::uint8_t alpha)
{
    if (!HasPixels())
        return;
    const bool vertical = orientation != 0;
    // At other scales the dots become dashes one logical unit long with gaps of one unit, given as
    // a two-point polyline.
    if (GetScaleFactor() != 1.0f) {
        if (AntialiasedPainter* painter = GetAntialiasedPainter()) {
            const double p = position, a = from, b = to;
            if (vertical)
                painter->DashedPolyline(*this, {p, p}, {a, b}, 1.0, 1.0, 1.0, colour & 0x00FFFFFFu, alpha);
            else
                painter->DashedPolyline(*this, {a, b}, {p, p}, 1.0, 1.0, 1.0, colour & 0x00FFFFFFu, alpha);
        }
        return;
    }
    const Rect clip = DeviceClip();
    // "fixed" is the coordinate shared by all dots, and "along" the offset in the direction of
    // travel.
    const int fixed = position + (vertical ? m_offset.x : m_offset.y);
    const int along = vertical ? m_offset.y : m_offset.x;
    const int lo = vertical ? clip.left : clip.top;
    const int hi = vertical ? clip.right : clip.bottom;
    // The loop below writes to memory directly, so a line outside the clip has to stop here. An
    // empty clip, with hi below lo, also ends here.
    if (fixed < lo || fixed > hi)
        return;
    int start = from + along;
    const int end = std::min(to + along, vertical ? clip.bottom : clip.right);
    const int runStart = vertical ? clip.top : clip.left;
    // A clipped start keeps the dots on the parity of the unclipped one.
    if (start < runStart)
        start = runStart + ((runStart - start) & 1);
    for (int k = start; k <= end; k += 2) {
        const int x = vertical ? fixed : k;
        const int y = vertical ? k : fixed;
        // The row is widened before the multiplication so that the index is not computed in int.
        std::uint32_t& p = m_buffer->bits[static_cast<std::ptrdiff_t>(y) * m_buffer->stride + x];
        p = BlendPixel(p, Opaque(colour), alpha);
    }
}

void BaseMemoryDrawContext::DrawPoint(const Point& p, std::uint32_t colour, std::uint8_t alpha)
{
    if (!HasPixels())
        return;
    const Point d = DevicePoint(p);
    const int n = RoundHalfAway(GetScaleFactor());
    // One logical point becomes a square with the rounded scale as its side, 2 by 2 at scale 1.5.
    // Clipping it first lets the loops write without further tests.
    const Rect square = Rect{d.x, d.x + n - 1, d.y, d.y + n - 1}.Intersect(DeviceClip());
    for (int y = square.top; y <= square.bottom; ++y)
        for (int x = square.left; x <= square.right; ++x) {
            std::uint32_t& px = m_buffer->bits[static_cast<std::ptrdiff_t>(y) * m_buffer->stride + x];
            px = BlendPixel(px, Opaque(colour), alpha);
        }
}

void BaseMemoryDrawContext::DrawText(TextPainter& font, const Rect& bounds, const Point& position,
                                     const XqCore::Private::String& text, std::uint32_t colour, std::uint8_t alpha,
                                     int horizontalAlignment, int verticalAlignment)
{
    if (!HasPixels())
        return;
    // On an axis with alignment 1 the offset reaches the text painter only through the shifted
    // bounds; on other axes it is added to the position as well.
    const Point start{position.x + (horizontalAlignment == 1 ? 0 : m_offset.x),
                      position.y + (verticalAlignment == 1 ? 0 : m_offset.y)};
    // Text is handed over in logical units, with the logical clip, and the returned rectangle is
    // scaled to device pixels before DidDrawText sees it.
    const Rect drawn = font.PaintText(start, text, Opaque(colour), alpha, m_clip, m_buffer, horizontalAlignment,
                                      verticalAlignment, bounds.Offset(m_offset));
    if (!drawn.IsEmpty())
        DidDrawText(text, drawn.Scale(GetScaleFactor()));
}

void BaseMemoryDrawContext::DrawText(TextPainter& font, const Point& position, const XqCore::Private::String& text,
                                     std::uint32_t colour, std::uint8_t alpha)
{
    if (!HasPixels())
        return;
    // Without bounds both alignments are 0, so the offset is always added to the position.
    const Rect drawn = font.PaintText(position + m_offset, text, Opaque(colour), alpha, m_clip, m_buffer, 0, 0, Rect{});
    if (!drawn.IsEmpty())
        DidDrawText(text, drawn.Scale(GetScaleFactor()));
}

// A hook for subclasses, called only when something was painted; the rectangle is in device
// pixels.
void BaseMemoryDrawContext::DidDrawText(const XqCore::Private::String&, const Rect&) {}

void BaseMemoryDrawContext::DrawImage(Image& image, const Rect& source, const Point& destination, std::uint8_t alpha)
{
    std::shared_ptr<DIBits> bitmap = image.GetBitmapForScale(GetScaleFactor());
    // Falls back to the bitmap for scale 1, which DrawBitmap resamples if its scale differs from
    // the context's. With neither, nothing is drawn.
    if (!bitmap)
        bitmap = image.GetBitmapForScale(1.0f);
    if (bitmap)
        DrawBitmap(*bitmap, source, destination, alpha);
}

void BaseMemoryDrawContext::DrawImage(Image& image, const Point& destination, std::uint8_t alpha)
{
    std::shared_ptr<DIBits> bitmap = image.GetBitmapForScale(GetScaleFactor());
    if (!bitmap)
        bitmap = image.GetBitmapForScale(1.0f);
    if (!bitmap)
        return;
    const float b = bitmap->scale;
    // The whole bitmap expressed in logical units: 30 pixels at bitmap scale 1.5 are 20 units, so
    // the source runs from 0 to 19.
    const Rect source{0, RoundHalfAway(static_cast<float>(bitmap->size.width) / b) - 1, 0,
                      RoundHalfAway(static_cast<float>(bitmap->size.height) / b) - 1};
    DrawBitmap(*bitmap, source, destination, alpha);
}

// Expects both rectangle and destination in device pixels with the offset already applied; callers
// check HasPixels first.
void BaseMemoryDrawContext::BlitEqualScale(const Native::DIBSection& source, const Rect& sourceRect,
                                           const Point& destination, bool blend, std::uint8_t alpha)
{
    BlitDIBSection(source, sourceRect, *m_buffer, destination, DeviceClip(), blend, alpha);
}

void BaseMemoryDrawContext::StretchFrom(const std::uint32_t* pixels, int stride, const Size& size, const Rect& source,
                                        const Point& destination, std::uint8_t alpha)
{
    const Point at = destination + m_offset;
    // The target is laid out in logical units with the source's width and height, and only then
    // scaled.
    const Rect target = Rect{at.x, at.x + source.Width() - 1, at.y, at.y + source.Height() - 1}.Scale(GetScaleFactor());
    // The cast is there to fit the view type, which takes a mutable pointer.
    StretchBlitPixels({const_cast<std::uint32_t*>(pixels), stride, size}, source, ViewOf(*m_buffer), target,
                      DeviceClip(), true, alpha, 0);
}

void BaseMemoryDrawContext::DrawBitmap(DIBits& bitmap, const Rect& source, const Point& destination,
                                       std::uint8_t alpha)
{
    if (!HasPixels() || !bitmap.pixels)
        return;
    const float s = GetScaleFactor();
    // Only equal scales allow a one-to-one copy; otherwise the bitmap is resampled.
    if (bitmap.scale != s) {
        StretchFrom(bitmap.pixels.get(), bitmap.stride, bitmap.size, source, destination, alpha);
        return;
    }
    Rect src = source.Scale(s);
    const Point at = DevicePoint(destination);
    // Sized from the scaled source rather than from the logical one, so both rectangles match
    // pixel for pixel.
    Rect dst{at.x, at.x + src.Width() - 1, at.y, at.y + src.Height() - 1};
    // Trims both rectangles to the bitmap, the surface and the clip. The empty test has to come
    // afterwards, because trimming may leave nothing to copy.
    ClipBlitRects(src, dst, bitmap.size, m_buffer->size, DeviceClip());
    if (src.IsEmpty() || dst.IsEmpty())
        return;
    BlitPixels(bitmap.hasAlpha, bitmap.pixels.get(), bitmap.stride, src, m_buffer->bits, m_buffer->stride,
               {dst.left, dst.top}, alpha);
}

void BaseMemoryDrawContext::DrawBitmapDithered(DIBits& bitmap, const Rect& source, const Point& destination,
                                               std::uint8_t alpha)
{
    if (!HasPixels() || !bitmap.pixels)
        return;
    // Works in surface pixels throughout: destination, offset and clip are not multiplied by the
    // scale.
    const Point at = destination + m_offset;
    const Rect clip = m_clip.Intersect({0, m_buffer->size.width - 1, 0, m_buffer->size.height - 1});
    BlitDIBSectionDithered(bitmap, {source.left, source.top}, {source.Width(), source.Height()}, *m_buffer, at, clip,
                           alpha);
}

void BaseMemoryDrawContext::DrawBitmapStretched(DIBits& bitmap, const Rect& source, const Rect& destination,
                                                std::uint8_t alpha, int mode)
{
    if (!HasPixels() || !bitmap.pixels)
        return;
    // The source rectangle is passed on as given, while the destination is logical and gets offset
    // and scale.
    StretchBlitPixels(ViewOf(bitmap), source, ViewOf(*m_buffer), DeviceRect(destination), DeviceClip(), true, alpha,
                      mode);
}

void BaseMemoryDrawContext::DrawBitmapStretched(DIBits& bitmap, const Rect& source, const Rect& destination,
                                                std::uint8_t alpha)
{
    // Goes through the virtual overload, so a subclass that overrides that one handles this call
    // too.
    DrawBitmapStretched(bitmap, source, destination, alpha, 0);
}

void BaseMemoryDrawContext::DrawLayer(BaseMemoryDrawContext& source, const Rect& sourceRect, const Point& destination,
                                      bool blend, std::uint8_t alpha)
{
    // Holding a reference keeps the source surface alive during the copy. It is empty if the
    // source context was never resized.
    const std::shared_ptr<Native::DIBSection> from = source.GetBuffer();
    if (!HasPixels() || !from || !from->bits)
        return;
    const float s = GetScaleFactor();
    if (source.GetScaleFactor() != s) {
        StretchFrom(from->bits, from->stride, from->size, sourceRect, destination, alpha);
        return;
    }
    BlitEqualScale(*from, sourceRect.Scale(s), DevicePoint(destination), blend, alpha);
}

void BaseMemoryDrawContext::DrawSurface(const std::shared_ptr<Native::DIBSection>& surface, const Rect& source,
                                        const Point& destination, bool blend, std::uint8_t alpha)
{
    if (!HasPixels() || !surface || !surface->bits)
        return;
    // The surface's own scale is not consulted: the source rectangle is scaled by this context's
    // factor, so the surface must have been made at the same scale.
    BlitEqualScale(*surface, source.Scale(GetScaleFactor()), DevicePoint(destination), blend, alpha);
}

void BaseMemoryDrawContext::CopyLayerPixels(BaseMemoryDrawContext& source, const Rect& sourceRect,
                                            const Point& destination, bool blend, std::uint8_t alpha)
{
    const std::shared_ptr<Native::DIBSection> from = source.GetBuffer();
    if (!HasPixels() || !from || !from->bits)
        return;
    // As in DrawBitmapDithered, rectangle, offset and clip count pixels and stay unscaled, and the
    // clip is cut to the surface.
    const Rect clip = m_clip.Intersect({0, m_buffer->size.width - 1, 0, m_buffer->size.height - 1});
    BlitDIBSectionMaxAlpha(*from, sourceRect, *m_buffer, destination + m_offset, clip, blend, alpha);
}

std::shared_ptr<DIBits> BaseMemoryDrawContext::CreateBitmap()
{
    if (!HasPixels())
        return nullptr;
    auto bitmap = DIBits::Create(m_buffer->size);
    // Recorded so that DrawBitmap can copy the result one to one into a context of the same scale.
    bitmap->scale = GetScaleFactor();
    const Rect all{0, m_buffer->size.width - 1, 0, m_buffer->size.height - 1};
    // With the alpha flag off and full opacity the pixels are copied rather than blended, which
    // keeps their alpha bytes.
    BlitPixels(false, m_buffer->bits, m_buffer->stride, all, bitmap->pixels.get(), bitmap->stride, {0, 0}, 255);
    return bitmap;
}

} // namespace UI
