#include "canvas/draw/Blit.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/PixelBlend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace UI {
namespace {

// Just above 1/255, so that 255 x 255 scales to 255 exactly.
const float kAlphaScale = std::bit_cast<float>(0x3B808083u);

inline std::uint8_t ScaledAlpha(std::uint32_t pixel, std::uint8_t alpha)
{
    const float v = std::nearbyint(static_cast<float>(pixel >> 24) * kAlphaScale * static_cast<float>(alpha));
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// The source rectangle cut once more so that it stays within both strides.
inline Rect CutToStrides(const Rect& r, int sourceStride, int destinationStride, const Point& at)
{
    Rect c = r;
    c.left = std::max(c.left, 0);
    c.right = std::min(c.right, sourceStride - 1);
    c.right = std::min(c.right, r.left + (destinationStride - 1 - at.x));
    return c;
}

template <typename PixelOp>
void ForEachPixel(const std::uint32_t* source, int sourceStride, const Rect& sourceRect, std::uint32_t* destination,
                  int destinationStride, const Point& at, PixelOp op)
{
    const Rect r = CutToStrides(sourceRect, sourceStride, destinationStride, at);
    if (r.IsEmpty() || at.x < 0 || at.y < 0)
        return;
    const int dx = at.x + (r.left - sourceRect.left);
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint32_t* s = source + static_cast<std::ptrdiff_t>(y) * sourceStride + r.left;
        std::uint32_t* d = destination + static_cast<std::ptrdiff_t>(at.y + y - sourceRect.top) * destinationStride + dx;
        for (int x = 0; x < r.Width(); ++x)
            d[x] = op(d[x], s[x]);
    }
}

void CopyRows(const std::uint32_t* source, int sourceStride, const Rect& sourceRect, std::uint32_t* destination,
              int destinationStride, const Point& at)
{
    const Rect r = CutToStrides(sourceRect, sourceStride, destinationStride, at);
    if (r.IsEmpty() || at.x < 0 || at.y < 0)
        return;
    const int dx = at.x + (r.left - sourceRect.left);
    for (int y = r.top; y <= r.bottom; ++y)
        std::memcpy(destination + static_cast<std::ptrdiff_t>(at.y + y - sourceRect.top) * destinationStride + dx,
                    source + static_cast<std::ptrdiff_t>(y) * sourceStride + r.left,
                    static_cast<std::size_t>(r.Width()) * 4u);
}

inline std::uint32_t SourceAlphaBlend(std::uint32_t d, std::uint32_t s)
{
    const std::uint32_t sa = s >> 24;
    if (sa == 255)
        return s;
    if (sa == 0)
        return d;
    return BlendPixel(d, s, static_cast<std::uint8_t>(sa));
}

using BlitFunction = void (*)(bool, const std::uint32_t*, int, const Rect&, std::uint32_t*, int, const Point&,
                              std::uint8_t);

void ClippedBlit(BlitFunction blit, const PixelView& source, Rect sourceRect, const PixelView& destination,
                 const Point& at, const BlitClip& clip, bool blend, std::uint8_t alpha)
{
    if (!source.pixels || !destination.pixels)
        return;
    Rect d{at.x, at.x + sourceRect.Width() - 1, at.y, at.y + sourceRect.Height() - 1};
    ClipBlitRects(sourceRect, d, source.size, destination.size, clip);
    if (sourceRect.IsEmpty() || d.IsEmpty())
        return;
    blit(blend, source.pixels, source.stride, sourceRect, destination.pixels, destination.stride, {d.left, d.top},
         alpha);
}

inline Rect FromOrigin(const Point& origin, const Size& size)
{
    return {origin.x, origin.x + size.width - 1, origin.y, origin.y + size.height - 1};
}

} // namespace

PixelView ViewOf(Native::DIBSection& s)
{
    return {s.bits, s.stride, s.size};
}
PixelView ViewOf(DIBits& b)
{
    return {b.pixels.get(), b.stride, b.size};
}
PixelView ViewOf(const Native::DIBSection& s)
{
    return {s.bits, s.stride, s.size};
}
PixelView ViewOf(const DIBits& b)
{
    return {b.pixels.get(), b.stride, b.size};
}

void ClipBlitRects(Rect& s, Rect& d, const Size& sourceSize, const Size& destinationSize, const BlitClip& clip)
{
    // One size for both, then every cut applied to both sides.
    const int w = std::min(s.Width(), d.Width());
    const int h = std::min(s.Height(), d.Height());
    s.right = s.left + w - 1;
    d.right = d.left + w - 1;
    s.bottom = s.top + h - 1;
    d.bottom = d.top + h - 1;
    auto cut = [&](Rect& a, Rect& b, const Rect& bounds) {
        if (a.left < bounds.left) {
            b.left += bounds.left - a.left;
            a.left = bounds.left;
        }
        if (a.top < bounds.top) {
            b.top += bounds.top - a.top;
            a.top = bounds.top;
        }
        if (a.right > bounds.right) {
            b.right -= a.right - bounds.right;
            a.right = bounds.right;
        }
        if (a.bottom > bounds.bottom) {
            b.bottom -= a.bottom - bounds.bottom;
            a.bottom = bounds.bottom;
        }
    };
    cut(s, d, {0, sourceSize.width - 1, 0, sourceSize.height - 1});
    cut(d, s, {0, destinationSize.width - 1, 0, destinationSize.height - 1});
    if (clip.valid)
        cut(d, s, clip.value);
}

void BlitPixels(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha)
{
    if (alpha == 255 && !blend) {
        CopyRows(source, sourceStride, sourceRect, destination, destinationStride, at);
    } else if (alpha == 255) {
        ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at, SourceAlphaBlend);
    } else {
        ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at,
                     [alpha](std::uint32_t d, std::uint32_t s) { return BlendPixel(d, s, ScaledAlpha(s, alpha)); });
    }
}

void BlitPixelsMaxAlpha(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                        std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha)
{
    if (alpha != 255 || !blend) {
        BlitPixels(blend, source, sourceStride, sourceRect, destination, destinationStride, at, alpha);
        return;
    }
    ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at,
                 [](std::uint32_t d, std::uint32_t s) {
                     const std::uint32_t sa = s >> 24;
                     if (sa == 0)
                         return d;
                     const std::uint32_t outAlpha = std::max(sa, d >> 24) << 24;
                     if (sa >= 128)
                         return (s & 0x00FFFFFFu) | outAlpha;
                     const std::uint32_t w = 2 * sa;
                     std::uint32_t out = outAlpha;
                     for (int shift = 0; shift <= 16; shift += 8)
                         out |= ((((s >> shift) & 0xFFu) * w + ((d >> shift) & 0xFFu) * (255u - w) + 128u) >> 8) << shift;
                     return out;
                 });
}

void BlitPixelsDithered(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                        std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha)
{
    if (alpha != 0) {
        ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at,
                     [alpha](std::uint32_t d, std::uint32_t s) { return BlendPixel(d, s, ScaledAlpha(s, alpha)); });
    } else if (!blend) {
        CopyRows(source, sourceStride, sourceRect, destination, destinationStride, at);
    } else {
        DitherGenerator generator{1u, std::bit_cast<float>(0x38000100u)};
        ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at,
                     [&generator](std::uint32_t d, std::uint32_t s) {
                         const std::uint32_t sa = s >> 24;
                         if (sa == 255)
                             return s;
                         if (sa == 0)
                             return d;
                         return BlendPixelDithered(d, s, static_cast<std::uint8_t>(sa), generator);
                     });
    }
}

void BlitPixelsOver(bool, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                    std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t)
{
    ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at, BlendOver);
}

void BlitPremultipliedPixels(bool, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                             std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t)
{
    ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at,
                 [](std::uint32_t d, std::uint32_t s) {
                     return BlendPremultipliedPixel(d, s, static_cast<std::uint8_t>(s >> 24));
                 });
}

void BlitDIBSection(const Native::DIBSection& source, const Rect& sourceRect, Native::DIBSection& destination,
                    const Point& at, const BlitClip& clip, bool blend, std::uint8_t alpha)
{
    ClippedBlit(BlitPixels, ViewOf(source), sourceRect, ViewOf(destination), at, clip, blend, alpha);
}

void BlitDIBSection(const Native::DIBSection& source, const Point& origin, const Size& size,
                    Native::DIBSection& destination, const Point& at, const BlitClip& clip, bool blend,
                    std::uint8_t alpha)
{
    ClippedBlit(BlitPixels, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip, blend, alpha);
}

void BlitDIBSectionMaxAlpha(const Native::DIBSection& source, const Rect& sourceRect, Native::DIBSection& destination,
                            const Point& at, const BlitClip& clip, bool blend, std::uint8_t alpha)
{
    ClippedBlit(BlitPixelsMaxAlpha, ViewOf(source), sourceRect, ViewOf(destination), at, clip, blend, alpha);
}

void BlitDIBSectionMaxAlpha(const Native::DIBSection& source, const Point& origin, const Size& size,
                            Native::DIBSection& destination, const Point& at, const BlitClip& clip, bool blend,
                            std::uint8_t alpha)
{
    ClippedBlit(BlitPixelsMaxAlpha, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip, blend,
                alpha);
}

void BlitDIBSection(const Native::DIBSection& source, const Point& origin, const Size& size, DIBits& destination,
                    const Point& at, const BlitClip& clip)
{
    ClippedBlit(BlitPixels, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip, false, 255);
}

void BlitDIBSection(const DIBits& source, const Point& origin, const Size& size, Native::DIBSection& destination,
                    const Point& at, const BlitClip& clip, std::uint8_t alpha)
{
    ClippedBlit(BlitPixels, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip, source.hasAlpha,
                alpha);
}

void BlitDIBSection(const DIBits& source, const Point& origin, const Size& size, DIBits& destination,
                    const Point& at, const BlitClip& clip, std::uint8_t alpha)
{
    ClippedBlit(BlitPixels, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip, source.hasAlpha,
                alpha);
}

void BlitDIBSectionDithered(const DIBits& source, const Point& origin, const Size& size,
                            Native::DIBSection& destination, const Point& at, const BlitClip& clip,
                            std::uint8_t alpha)
{
    ClippedBlit(BlitPixelsDithered, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip,
                source.hasAlpha, alpha);
}

namespace {

struct Span {
    int first = 0;
    int last = -1;
};

// The source pixels that destination pixel j covers, relative to the source rectangle. Adjacent
// destination pixels start where the previous ended, so a halving averages pairs exactly.
inline Span BoxSpan(int j, float F, int sourceExtent)
{
    const float start = static_cast<float>(j) * F;
    const float end = start + F;
    int x0 = static_cast<int>(start);
    int x1 = static_cast<int>(end);
    // The end pixel is dropped unless it holds more of the span than everything before it.
    if (x0 != x1) {
        if ((end - static_cast<float>(x1)) >= (static_cast<float>(x1) - start))
            x0 = x0 + 1;
        else
            x1 = x1 - 1;
    }
    x0 = std::clamp(x0, 0, sourceExtent - 1);
    x1 = std::clamp(x1, 0, sourceExtent - 1);
    return {std::min(x0, x1), std::max(x0, x1)};
}

inline std::uint32_t StorePixel(std::uint32_t d, std::uint32_t p, bool blend, std::uint8_t alpha)
{
    if (!blend)
        return p;
    if (alpha == 255)
        return BlendOver(d, p);
    return BlendPixel(d, p, ScaledAlpha(p, alpha));
}

} // namespace

void StretchBlitPixels(const PixelView& source, const Rect& sourceRect, const PixelView& destination,
                       const Rect& destinationRect, const BlitClip& clip, bool blend, std::uint8_t alpha, int filter)
{
    if (!source.pixels || !destination.pixels || sourceRect.IsEmpty() || destinationRect.IsEmpty())
        return;
    if (sourceRect.Width() == destinationRect.Width() && sourceRect.Height() == destinationRect.Height()) {
        Rect s = sourceRect;
        Rect d = destinationRect;
        ClipBlitRects(s, d, source.size, destination.size, clip);
        if (!s.IsEmpty() && !d.IsEmpty())
            BlitPixels(blend, source.pixels, source.stride, s, destination.pixels, destination.stride, {d.left, d.top},
                       alpha);
        return;
    }
    if (filter != 0 && filter != 1)
        return;
    const Rect S = sourceRect.Intersect({0, source.size.width - 1, 0, source.size.height - 1});
    Rect kept = destinationRect.Intersect({0, destination.size.width - 1, 0, destination.size.height - 1});
    if (clip.valid)
        kept = kept.Intersect(clip.value);
    if (S.IsEmpty() || kept.IsEmpty())
        return;
    const float Fx = static_cast<float>(S.Width()) / static_cast<float>(destinationRect.Width());
    const float Fy = static_cast<float>(S.Height()) / static_cast<float>(destinationRect.Height());
    auto at = [&](int x, int y) { return source.pixels[static_cast<std::ptrdiff_t>(S.top + y) * source.stride + S.left + x]; };

    for (int yDst = kept.top; yDst <= kept.bottom; ++yDst) {
        const int i = yDst - destinationRect.top;
        std::uint32_t* row = destination.pixels + static_cast<std::ptrdiff_t>(yDst) * destination.stride;
        if (filter == 0) {
            const Span rows = BoxSpan(i, Fy, S.Height());
            for (int xDst = kept.left; xDst <= kept.right; ++xDst) {
                const Span cols = BoxSpan(xDst - destinationRect.left, Fx, S.Width());
                std::uint32_t sum[4] = {0, 0, 0, 0};
                for (int y = rows.first; y <= rows.last; ++y)
                    for (int x = cols.first; x <= cols.last; ++x) {
                        const std::uint32_t p = at(x, y);
                        for (int c = 0; c < 4; ++c)
                            sum[c] += (p >> (8 * c)) & 0xFFu;
                    }
                const int count = (rows.last - rows.first + 1) * (cols.last - cols.first + 1);
                const float inv = count < 2 ? 1.0f : 1.0f / static_cast<float>(count);
                std::uint32_t p = 0;
                for (int c = 0; c < 4; ++c)
                    p |= std::min(static_cast<std::uint32_t>(std::nearbyint(static_cast<float>(sum[c]) * inv)), 255u)
                         << (8 * c);
                row[xDst] = StorePixel(row[xDst], p, blend, alpha);
            }
        } else {
            const float y = std::max(0.0f, (static_cast<float>(i) + 0.5f - 0.5f / Fy) * Fy);
            const int y0 = std::min(static_cast<int>(y), S.Height() - 1);
            const int y1 = std::min(y0 + 1, S.Height() - 1);
            const float fy = y - static_cast<float>(static_cast<int>(y));
            for (int xDst = kept.left; xDst <= kept.right; ++xDst) {
                const int j = xDst - destinationRect.left;
                const float x = std::max(0.0f, (static_cast<float>(j) + 0.5f - 0.5f / Fx) * Fx);
                const int x0 = std::min(static_cast<int>(x), S.Width() - 1);
                const int x1 = std::min(x0 + 1, S.Width() - 1);
                const float fx = x - static_cast<float>(static_cast<int>(x));
                const std::uint32_t p00 = at(x0, y0), p01 = at(x1, y0), p10 = at(x0, y1), p11 = at(x1, y1);
                std::uint32_t p = 0;
                for (int c = 0; c < 4; ++c) {
                    const int sh = 8 * c;
                    const float top = static_cast<float>((p00 >> sh) & 0xFFu) * (1.0f - fx) +
                                      static_cast<float>((p01 >> sh) & 0xFFu) * fx;
                    const float bottom = static_cast<float>((p10 >> sh) & 0xFFu) * (1.0f - fx) +
                                         static_cast<float>((p11 >> sh) & 0xFFu) * fx;
                    const float v = std::nearbyint(top * (1.0f - fy) + bottom * fy);
                    p |= static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)) << sh;
                }
                row[xDst] = StorePixel(row[xDst], p, blend, alpha);
            }
        }
    }
}

void StretchDIBits(const DIBits& source, const Rect& sourceRect, DIBits& destination, const Rect& destinationRect)
{
    const Rect s = sourceRect.Intersect(source.GetRect());
    const Rect d = destinationRect.Intersect(destination.GetRect());
    if (s.IsEmpty() || d.IsEmpty())
        return;
    destination.hasAlpha = source.hasAlpha;
    StretchBlitPixels(ViewOf(source), s, ViewOf(destination), d, {}, false, 255, 0);
}

} // namespace UI
