/*
 * Draws rectangles of 32-bit pixels from one image to another, at equal size or stretched. For
 * equal size, the DIB entry points turn images into views, ClippedBlit trims both rectangles
 * together, and a pixel routine passed as a function pointer copies or blends row by row.
 * StretchBlitPixels does its own clipping, then averages or interpolates the source one chunk of
 * columns at a time. Premultiplied rows go through a scalar, SSE2 or AVX2 routine chosen by one
 * process-wide level. Rectangles include their right and bottom edges throughout.
 */
#include "canvas/draw/Blit.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/PixelBlend.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace UI {
namespace {

// Just above 1/255, so that 255 x 255 scales to 255 exactly.
const float kAlphaScale = std::bit_cast<float>(0x3B808083u);

// Round to nearest, ties to even, without a library call.
inline int RoundNearest(float v)
{
    return _mm_cvtss_si32(_mm_set_ss(v));
}

// Multiplies the pixel's own alpha by the overall one, as a share of 255: pixel alpha 128 with
// alpha 128 gives 128 x 128 / 255 = 64.25, rounded to 64.
inline std::uint8_t ScaledAlpha(std::uint32_t pixel, std::uint8_t alpha)
{
    const int v = RoundNearest(static_cast<float>(pixel >> 24) * kAlphaScale * static_cast<float>(alpha));
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Four pixels of BlendPixel by their own alpha in 16-bit lanes; alpha 0 keeps the destination
// and 255 copies the source, as in the scalar form.
inline __m128i BlendBySourceAlpha4(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphas = _mm_srli_epi32(s, 24);
    // The masks pick out the two ends of the alpha range, which the mix below would miss by one:
    // at alpha 255 a channel of 255 comes to (255 x 255 + 128) >> 8 = 254.
    const __m128i opaque = _mm_cmpeq_epi32(alphas, _mm_set1_epi32(255));
    const __m128i clear = _mm_cmpeq_epi32(alphas, zero);
    // Each pixel's alpha in all four of its 16-bit lanes.
    const __m128i a = _mm_or_si128(alphas, _mm_slli_epi32(alphas, 16));
    // Unpacking leaves pixels 0 and 1 in one half and 2 and 3 in the other, so each half gets its
    // own pair of alphas, four lanes apiece.
    const __m128i aLo = _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128i aHi = _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    auto mix = [&](__m128i sv, __m128i dv, __m128i av) {
        // The two weights add up to 255, so the sum peaks at 255 x 255 + 128 = 65153 and fits an
        // unsigned 16-bit lane; the shift must therefore be the logical one.
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sv, av), _mm_mullo_epi16(dv, _mm_sub_epi16(full, av))), half);
        return _mm_srli_epi16(sum, 8);
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLo);
    const __m128i hi = mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHi);
    // A mixed pixel is written as fully opaque, whatever alpha the destination had.
    __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
    return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
}

// BlendPixel by the source's own alpha, four pixels at a time.
void BlendRowsBySourceAlpha(const std::uint32_t* source, int sourceStride, const Rect& r, std::uint32_t* destination,
                            int destinationStride, int dx, int dy)
{
    // r must already be cut to both images. dx is the destination column of r.left itself, while
    // dy is added to the source row number: with r.top 10 and dy 5, the first row lands on row 15.
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint32_t* s = source + static_cast<std::ptrdiff_t>(y) * sourceStride + r.left;
        std::uint32_t* d = destination + static_cast<std::ptrdiff_t>(dy + y) * destinationStride + dx;
        const int n = r.Width();
        int x = 0;
        for (; x + 4 <= n; x += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), BlendBySourceAlpha4(sv, dv));
        }
        for (; x < n; ++x) {
            const std::uint32_t sp = s[x];
            const std::uint32_t dp = d[x];
            const std::uint32_t a = sp >> 24;
            const std::uint32_t ia = 255u - a;
            // Two channels share one multiplication: each 16-bit half of the sum stays at or below
            // 65153, so nothing carries from the lower channel into the upper.
            const std::uint32_t rb = (((sp & 0x00FF00FFu) * a + (dp & 0x00FF00FFu) * ia + 0x00800080u) >> 8) & 0x00FF00FFu;
            const std::uint32_t g = (((sp & 0x0000FF00u) * a + (dp & 0x0000FF00u) * ia + 0x00008000u) >> 8) & 0x0000FF00u;
            const std::uint32_t mixed = 0xFF000000u | rb | g;
            d[x] = a == 255u ? sp : (a == 0u ? dp : mixed);
        }
    }
}

// The source rectangle cut once more so that it stays within both strides.
inline Rect CutToStrides(const Rect& r, int sourceStride, int destinationStride, const Point& at)
{
    // Rows are not cut here: the caller's rectangle must already fit both images vertically.
    Rect c = r;
    c.left = std::max(c.left, 0);
    c.right = std::min(c.right, sourceStride - 1);
    // The target point belongs to the uncut left edge, so the limit is counted from r.left: with
    // r.left 10, at.x 90 and a destination stride of 100, the last column that fits is 10 + 9 =
    // 19.
    c.right = std::min(c.right, r.left + (destinationStride - 1 - at.x));
    return c;
}

// RowOp(destination row, source row, width) for each row of the cut rectangle.
template <typename RowOp>
void ForEachRow(const std::uint32_t* source, int sourceStride, const Rect& sourceRect, std::uint32_t* destination,
                int destinationStride, const Point& at, RowOp op)
{
    const Rect r = CutToStrides(sourceRect, sourceStride, destinationStride, at);
    // A negative target draws nothing rather than being trimmed, so trimming has to be done
    // beforehand, as ClippedBlit does.
    if (r.IsEmpty() || at.x < 0 || at.y < 0)
        return;
    // Columns cut off on the left move the destination start by as many: a left edge cut from -3
    // to 0 starts three pixels further right.
    const int dx = at.x + (r.left - sourceRect.left);
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint32_t* s = source + static_cast<std::ptrdiff_t>(y) * sourceStride + r.left;
        std::uint32_t* d = destination + static_cast<std::ptrdiff_t>(at.y + y - sourceRect.top) * destinationStride + dx;
        op(d, s, r.Width());
    }
}

// op gets the destination pixel first and the source pixel second, and its result replaces the
// destination pixel. One op serves the whole blit, so state it carries runs on from row to row.
template <typename PixelOp>
void ForEachPixel(const std::uint32_t* source, int sourceStride, const Rect& sourceRect, std::uint32_t* destination,
                  int destinationStride, const Point& at, PixelOp op)
{
    ForEachRow(source, sourceStride, sourceRect, destination, destinationStride, at,
               [&op](std::uint32_t* d, const std::uint32_t* s, int width) {
                   for (int x = 0; x < width; ++x)
                       d[x] = op(d[x], s[x]);
               });
}

// Pixels are copied as they are, alpha included. memcpy requires that the source and destination
// rows do not overlap.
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

using BlitFunction = void (*)(bool, const std::uint32_t*, int, const Rect&, std::uint32_t*, int, const Point&,
                              std::uint8_t);

// sourceRect is taken by value because the clipping shrinks it in place. The routine called gets a
// rectangle and a target point already inside both images and the clip.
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
// Constness stops at the image: the view's pixel pointer is still writable, since the same view
// type also serves as destination. The view borrows the buffer and must not outlive it.
PixelView ViewOf(const Native::DIBSection& s)
{
    return {s.bits, s.stride, s.size};
}
PixelView ViewOf(const DIBits& b)
{
    return {b.pixels.get(), b.stride, b.size};
}

// Works only for a one-to-one blit: once both rectangles have the smaller size, each pixel of s
// keeps matching the pixel at the same offset in d through every cut. Either may end up empty,
// which callers have to check.
void ClipBlitRects(Rect& s, Rect& d, const Size& sourceSize, const Size& destinationSize, const BlitClip& clip)
{
    // One size for both, then every cut applied to both sides.
    const int w = std::min(s.Width(), d.Width());
    const int h = std::min(s.Height(), d.Height());
    s.right = s.left + w - 1;
    d.right = d.left + w - 1;
    s.bottom = s.top + h - 1;
    d.bottom = d.top + h - 1;
    // Trims a to the bounds and takes the same amount off the same side of b. With a.left at -5,
    // b.left at 20 and bounds from 0, they become 0 and 25.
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
    // Cuts only move edges inward, so a later one cannot undo an earlier one. The clip is in
    // destination coordinates, hence it is tested against d.
    cut(s, d, {0, sourceSize.width - 1, 0, sourceSize.height - 1});
    cut(d, s, {0, destinationSize.width - 1, 0, destinationSize.height - 1});
    if (clip.valid)
        cut(d, s, clip.value);
}

// With alpha 255, blend decides between a plain copy and blending by the source's own alpha. Any
// lower alpha blends with both alphas multiplied, whether blend is set or not.
void BlitPixels(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha)
{
    if (alpha == 255 && !blend) {
        CopyRows(source, sourceStride, sourceRect, destination, destinationStride, at);
    } else if (alpha == 255) {
        // BlendRowsBySourceAlpha does no cutting itself, so the cut and the sign check of
        // ForEachRow are repeated here.
        const Rect r = CutToStrides(sourceRect, sourceStride, destinationStride, at);
        if (!r.IsEmpty() && at.x >= 0 && at.y >= 0)
            BlendRowsBySourceAlpha(source, sourceStride, r, destination, destinationStride,
                                   at.x + (r.left - sourceRect.left), at.y - sourceRect.top);
    } else {
        ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at,
                     [alpha](std::uint32_t d, std::uint32_t s) { return BlendPixel(d, s, ScaledAlpha(s, alpha)); });
    }
}

// Unlike BlitPixels, the full-alpha blend keeps the larger of the two alphas instead of forcing
// 255, so a half-clear target can stay half clear. Other combinations are passed on to BlitPixels.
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
                     // Below 128 the colour weight is twice the alpha, at most 254, so 255 - w
                     // stays positive. Alpha 64 gives weight 128: 200 over 100 becomes (200 x 128
                     // + 100 x 127 + 128) >> 8 = 150.
                     const std::uint32_t w = 2 * sa;
                     std::uint32_t out = outAlpha;
                     for (int shift = 0; shift <= 16; shift += 8)
                         out |= ((((s >> shift) & 0xFFu) * w + ((d >> shift) & 0xFFu) * (255u - w) + 128u) >> 8) << shift;
                     return out;
                 });
}

// Here alpha 0 selects the source's own alpha: dithered when blend is set, a plain copy when not.
// Any other alpha, 255 included, takes the undithered blend by ScaledAlpha.
void BlitPixelsDithered(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                        std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha)
{
    if (alpha != 0) {
        ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at,
                     [alpha](std::uint32_t d, std::uint32_t s) { return BlendPixel(d, s, ScaledAlpha(s, alpha)); });
    } else if (!blend) {
        CopyRows(source, sourceStride, sourceRect, destination, destinationStride, at);
    } else {
        // One generator runs through the whole blit in row order, and each call starts it from the
        // same values. Only partly transparent pixels reach it; clear and opaque ones are settled
        // before.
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

// Has the BlitFunction signature but ignores the blend flag and the overall alpha.
void BlitPixelsOver(bool, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                    std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t)
{
    ForEachPixel(source, sourceStride, sourceRect, destination, destinationStride, at, BlendOver);
}

namespace {

// Layers are mostly clear, and a clear pixel (all zero) leaves the target as it is: runs of them
// are passed over a group at a time.
void BlendPremultipliedRowScalar(std::uint32_t* d, const std::uint32_t* s, int width)
{
    constexpr int kGroup = 8;
    int x = 0;
    for (; x + kGroup <= width; x += kGroup) {
        // The OR is zero exactly when all eight pixels are. A pixel with alpha 0 but some colour
        // bits set still goes through the blend.
        std::uint32_t any = 0;
        for (int k = 0; k < kGroup; ++k)
            any |= s[x + k];
        if (any == 0)
            continue;
        for (int k = x; k < x + kGroup; ++k)
            d[k] = BlendPremultipliedPixel(d[k], s[k], static_cast<std::uint8_t>(s[k] >> 24));
    }
    for (; x < width; ++x)
        d[x] = BlendPremultipliedPixel(d[x], s[x], static_cast<std::uint8_t>(s[x] >> 24));
}

// (s * 255 + d * (255 - a) + 128) >> 8 of each channel in 16-bit lanes, written as
// s + ((d * (255 - a) + 384 - s) >> 8) - 1 so that no term leaves 16 bits; the pack saturates at
// 255 as the scalar form does.
inline __m128i MixPremultiplied(__m128i s, __m128i d, __m128i inverse)
{
    // s x 255 is s x 256 - s, and 128 is 384 - 256, which is where the outer s and the -1 come
    // from. The term stays between 384 - 255 = 129 and 65025 + 384 = 65409. For s 100, d 200 and
    // inverse 100: 20284 >> 8 = 79, and 100 + 79 - 1 = 178, the same as 45628 >> 8.
    const __m128i t = _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_set1_epi16(384)), s);
    return _mm_sub_epi16(_mm_add_epi16(s, _mm_srli_epi16(t, 8)), _mm_set1_epi16(1));
}

inline __m128i BlendPremultiplied4(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphas = _mm_srli_epi32(s, 24);
    // Alpha 0 and 255 need the exact pixel back: with a clear source the mix would turn a
    // destination channel of 200 into 199, and it would do the same to an opaque source channel of
    // 200.
    const __m128i opaque = _mm_cmpeq_epi32(alphas, _mm_set1_epi32(255));
    const __m128i clear = _mm_cmpeq_epi32(alphas, zero);
    const __m128i inverse32 = _mm_sub_epi32(_mm_set1_epi32(255), alphas);
    // Each pixel's 255 - alpha in all four of its 16-bit lanes.
    const __m128i inverse = _mm_or_si128(inverse32, _mm_slli_epi32(inverse32, 16));
    const __m128i lo = MixPremultiplied(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero),
                                        _mm_shuffle_epi32(inverse, _MM_SHUFFLE(1, 1, 0, 0)));
    const __m128i hi = MixPremultiplied(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero),
                                        _mm_shuffle_epi32(inverse, _MM_SHUFFLE(3, 3, 2, 2)));
    // The mix can reach 509 when a colour is larger than its alpha allows; the saturating pack
    // brings it back to 255.
    __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
    return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
}

void BlendPremultipliedRowSSE2(std::uint32_t* d, const std::uint32_t* s, int width)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        // Four all-zero pixels: the destination is neither read nor written.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xFFFF)
            continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), BlendPremultiplied4(sv, dv));
    }
    for (; x < width; ++x)
        d[x] = BlendPremultipliedPixel(d[x], s[x], static_cast<std::uint8_t>(s[x] >> 24));
}

// The same arithmetic as the SSE2 form in 256-bit registers; unpacking and packing stay within
// each 128-bit half, so the pixels keep their order.
__attribute__((target("avx2"))) inline __m256i MixPremultiplied8(__m256i s, __m256i d, __m256i inverse)
{
    const __m256i t = _mm256_sub_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, inverse), _mm256_set1_epi16(384)), s);
    return _mm256_sub_epi16(_mm256_add_epi16(s, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(1));
}

// The target attribute allows AVX2 code here even when the rest is built for a lesser CPU, so this
// must run only where AVX2 is present. The active level sees to that, as it is cut to what the CPU
// supports.
__attribute__((target("avx2"))) void BlendPremultipliedRowAVX2(std::uint32_t* d, const std::uint32_t* s, int width)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const auto mix = MixPremultiplied8;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        if (_mm256_testz_si256(sv, sv))
            continue;
        const __m256i alphas = _mm256_srli_epi32(sv, 24);
        const __m256i opaque = _mm256_cmpeq_epi32(alphas, full);
        // Eight opaque pixels replace the destination's, as the blend below would.
        if (_mm256_movemask_epi8(opaque) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i clear = _mm256_cmpeq_epi32(alphas, zero);
        const __m256i inverse32 = _mm256_sub_epi32(full, alphas);
        const __m256i inverse = _mm256_or_si256(inverse32, _mm256_slli_epi32(inverse32, 16));
        const __m256i lo = mix(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero),
                               _mm256_shuffle_epi32(inverse, _MM_SHUFFLE(1, 1, 0, 0)));
        const __m256i hi = mix(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero),
                               _mm256_shuffle_epi32(inverse, _MM_SHUFFLE(3, 3, 2, 2)));
        __m256i out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), alphaByte);
        // Each mask is all ones or all zeros over a pixel, so the byte-wise select takes whole
        // pixels.
        out = _mm256_blendv_epi8(out, sv, opaque);
        out = _mm256_blendv_epi8(out, dv, clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out);
    }
    // The up to seven pixels left go to the SSE2 form: of 15 pixels, 8 are done here, 4 there as a
    // group and 3 one by one.
    BlendPremultipliedRowSSE2(d + x, s + x, width - x);
}

// __builtin_cpu_init has to come before the query in case this runs ahead of the runtime's own
// constructors. SSE2 is the floor, so Scalar is in use only after UseBlitSimd asks for it.
BlitSimd DetectBlitSimd()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? BlitSimd::AVX2 : BlitSimd::SSE2;
}

// One level shared by all threads, created at first use so that it is ready even for callers
// running during static initialisation.
std::atomic<BlitSimd>& ActiveBlitSimd()
{
    static std::atomic<BlitSimd> level{SupportedBlitSimd()};
    return level;
}

} // namespace

BlitSimd SupportedBlitSimd()
{
    static const BlitSimd supported = DetectBlitSimd();
    return supported;
}

// Returns the previous level, so a caller can put it back afterwards. A level above the CPU's is
// cut down, which relies on the BlitSimd values rising from the plainest to the most demanding.
// Relaxed order is enough, as the level guards no other data.
BlitSimd UseBlitSimd(BlitSimd level)
{
    const BlitSimd cut = static_cast<int>(level) > static_cast<int>(SupportedBlitSimd()) ? SupportedBlitSimd() : level;
    return ActiveBlitSimd().exchange(cut, std::memory_order_relaxed);
}

void BlendPremultipliedRow(std::uint32_t* destination, const std::uint32_t* source, int width)
{
    if (width <= 0)
        return;
    // Read afresh for each row, so a change in the middle of a blit takes effect at the next row.
    switch (ActiveBlitSimd().load(std::memory_order_relaxed)) {
    case BlitSimd::AVX2:
        BlendPremultipliedRowAVX2(destination, source, width);
        break;
    case BlitSimd::SSE2:
        BlendPremultipliedRowSSE2(destination, source, width);
        break;
    case BlitSimd::Scalar:
        BlendPremultipliedRowScalar(destination, source, width);
        break;
    }
}

// The result is half-open, first to last - 1, and any non-zero pixel counts as drawn. In a row of
// ten with pixels 5 and 6 set, the front search skips 0 to 3 and steps to 5, the back search steps
// from 10 to 7, giving first 5 and last 7. An all-clear row gives width for both.
void FindDrawnSpan(const std::uint32_t* row, int width, int& first, int& last)
{
    // Four pixels at a time from each end, then pixel by pixel within the group found.
    const __m128i zero = _mm_setzero_si128();
    const auto clear4 = [&](int x) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), zero)) ==
               0xFFFF;
    };
    int a = 0;
    while (a + 4 <= width && clear4(a))
        a += 4;
    while (a < width && row[a] == 0)
        ++a;
    if (a == width) {
        first = last = width;
        return;
    }
    int b = width;
    // row[a] is known to be non-zero, so the search from the back stops there at the latest and b
    // never falls to a.
    while (b - 4 >= a && clear4(b - 4))
        b -= 4;
    while (b > a && row[b - 1] == 0)
        --b;
    first = a;
    last = b;
}

// The source colours must already be multiplied by their alpha. The blend flag and the overall
// alpha are ignored.
void BlitPremultipliedPixels(bool, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                             std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t)
{
    ForEachRow(source, sourceStride, sourceRect, destination, destinationStride, at,
               [](std::uint32_t* d, const std::uint32_t* s, int width) { BlendPremultipliedRow(d, s, width); });
}

// The target point may be negative: ClippedBlit trims the part that falls outside.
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

// The fixed false and 255 make this a plain copy, alpha bytes included; the destination's hasAlpha
// is left as it was.
void BlitDIBSection(const Native::DIBSection& source, const Point& origin, const Size& size, DIBits& destination,
                    const Point& at, const BlitClip& clip)
{
    ClippedBlit(BlitPixels, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip, false, 255);
}

// The source's hasAlpha serves as the blend flag: without it and with alpha 255 the pixels are
// copied as they are, otherwise they are blended.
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

// Passing alpha 0 for an image with hasAlpha set gives the dithered blend; alpha 255 takes the
// undithered one.
void BlitDIBSectionDithered(const DIBits& source, const Point& origin, const Size& size,
                            Native::DIBSection& destination, const Point& at, const BlitClip& clip,
                            std::uint8_t alpha)
{
    ClippedBlit(BlitPixelsDithered, ViewOf(source), FromOrigin(origin, size), ViewOf(destination), at, clip,
                source.hasAlpha, alpha);
}

namespace {

// Both ends belong to the span; the default, with last below first, is empty.
struct Span {
    int first = 0;
    int last = -1;
};

// The source pixels that destination pixel j covers, relative to the source rectangle. Adjacent
// destination pixels start where the previous ended, so a halving averages pairs exactly.
inline Span BoxSpan(int j, float F, int sourceExtent)
{
    // F is the number of source pixels per destination pixel. With F 2.5, pixel 0 covers 0 to 2.5
    // and gets 0 to 1, pixel 1 covers 2.5 to 5 and gets 2 to 4.
    const float start = static_cast<float>(j) * F;
    const float end = start + F;
    int x0 = static_cast<int>(start);
    int x1 = static_cast<int>(end);
    // The end pixel is dropped unless it holds more of the span than everything before it.
    if (x0 != x1) {
        // With F 0.75, pixel 1 runs from 0.75 to 1.5: the 0.5 in source pixel 1 outweighs the 0.25
        // in pixel 0, so the span is pixel 1 alone.
        if ((end - static_cast<float>(x1)) >= (static_cast<float>(x1) - start))
            x0 = x0 + 1;
        else
            x1 = x1 - 1;
    }
    x0 = std::clamp(x0, 0, sourceExtent - 1);
    x1 = std::clamp(x1, 0, sourceExtent - 1);
    return {std::min(x0, x1), std::max(x0, x1)};
}

inline __m128 Channels(std::uint32_t p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
    return _mm_cvtepi32_ps(v);
}

// alpha counts only when blend is set; otherwise the pixel is stored as it is, its own alpha
// included.
inline std::uint32_t StorePixel(std::uint32_t d, std::uint32_t p, bool blend, std::uint8_t alpha)
{
    if (!blend)
        return p;
    if (alpha == 255)
        return BlendOver(d, p);
    return BlendPixel(d, p, ScaledAlpha(p, alpha));
}

} // namespace

// Filter 0 averages the source pixels under each destination pixel, filter 1 interpolates between
// neighbouring ones; other values draw nothing unless the sizes match, when the filter is not
// looked at. destinationRect may reach outside the image or the clip: it sets the scale, and just
// the visible part is written.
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
    // The source is cut before the scale is worked out, so a source rectangle reaching outside has
    // its remaining part stretched over the whole destination rectangle.
    const Rect S = sourceRect.Intersect({0, source.size.width - 1, 0, source.size.height - 1});
    Rect kept = destinationRect.Intersect({0, destination.size.width - 1, 0, destination.size.height - 1});
    if (clip.valid)
        kept = kept.Intersect(clip.value);
    if (S.IsEmpty() || kept.IsEmpty())
        return;
    // The scale comes from the full destinationRect, not from kept; otherwise a clipped draw would
    // pick other source pixels than an unclipped one.
    const float Fx = static_cast<float>(S.Width()) / static_cast<float>(destinationRect.Width());
    const float Fy = static_cast<float>(S.Height()) / static_cast<float>(destinationRect.Height());
    auto at = [&](int x, int y) { return source.pixels[static_cast<std::ptrdiff_t>(S.top + y) * source.stride + S.left + x]; };

    // Column mappings are the same on every row: worked out once per chunk of columns, on the
    // stack, then used for all rows.
    constexpr int kChunk = 256;
    // The box filter uses span; the bilinear one uses x0 and x1, with fx as the weight of x1. All
    // are relative to S.left.
    struct Column {
        Span span;
        int x0 = 0, x1 = 0;
        float fx = 0.0f;
    };
    Column columns[kChunk];
    const __m128i zero = _mm_setzero_si128();
    // The box sums of a row of destination pixels: the source rows added column by column in
    // 16-bit lanes first, then each destination pixel's columns added in 32-bit lanes. Integer
    // sums do not depend on the order, so this gives the same pixels as adding pixel by pixel.
    // Declines (false) when a column sum could pass 16 bits or the chunk's source columns would
    // not fit the buffer.
    constexpr int kSumColumns = 2048;
    const auto sourceRow = [&](int y) {
        return source.pixels + static_cast<std::ptrdiff_t>(S.top + y) * source.stride + S.left;
    };
    // Rounds rather than truncates: a sum of 103 over 4 pixels gives 25.75 and so 26.
    const auto MeanOf = [](__m128i sum, __m128 inv) { return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), inv)); };
    // Each destination pixel of the row covering two source columns right after its neighbour's
    // (an exact halving across): the column pairs are added straight from the row sums.
    const auto BoxRowOfPairs = [&](int left, int right, int first, Span rows, std::uint32_t* out) {
        const int rowCount = rows.last - rows.first + 1;
        const int count = rowCount * 2;
        const __m128 inv = _mm_set1_ps(count < 2 ? 1.0f : 1.0f / static_cast<float>(count));
        // BoxRowBySums has already refused more than 257 rows, the size of this table.
        const std::uint32_t* from[257];
        for (int y = rows.first; y <= rows.last; ++y)
            from[y - rows.first] = sourceRow(y) + first;
        int xDst = left;
        for (; xDst + 1 <= right; xDst += 2) {
            __m128i lo = zero, hi = zero;
            for (int r = 0; r < rowCount; ++r) {
                // Four source pixels make two destination pixels: lo gathers the pair of the
                // first, hi that of the second.
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[r] + 2 * (xDst - left)));
                lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
            }
            // The two halves of lo are neighbouring source columns; adding them needs 32 bits,
            // since each sum may already be as large as 65535.
            const __m128i a = _mm_add_epi32(_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero));
            const __m128i b = _mm_add_epi32(_mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero));
            const __m128i packed = _mm_packs_epi32(MeanOf(a, inv), MeanOf(b, inv));
            const __m128i bytes = _mm_packus_epi16(packed, packed);
            if (!blend) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + xDst), bytes);
                continue;
            }
            const auto p0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
            const auto p1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
            out[xDst] = StorePixel(out[xDst], p0, blend, alpha);
            out[xDst + 1] = StorePixel(out[xDst + 1], p1, blend, alpha);
        }
        // An odd count leaves one pixel: the eight-byte load reads just its two source pixels, so
        // nothing beyond the span is touched.
        if (xDst <= right) {
            __m128i lo = zero;
            for (int r = 0; r < rowCount; ++r)
                lo = _mm_add_epi16(
                    lo, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from[r] + 2 * (xDst - left))), zero));
            const __m128i a = _mm_add_epi32(_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero));
            const __m128i packed = _mm_packs_epi32(MeanOf(a, inv), MeanOf(a, inv));
            const auto p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
            out[xDst] = StorePixel(out[xDst], p, blend, alpha);
        }
    };
    const auto BoxRowBySums = [&](const Column* cols, int left, int right, Span rows, std::uint32_t* out,
                                  bool pairs) {
        const int rowCount = rows.last - rows.first + 1;
        const int first = cols[0].span.first;
        const int last = cols[right - left].span.last;
        // 257 rows of 255 add up to 65535, the most a 16-bit lane holds. With 256 destination
        // columns, the 2048 limit is passed once the reduction across goes beyond about eightfold.
        if (rowCount > 257 || last - first + 1 > kSumColumns)
            return false;
        if (pairs) {
            BoxRowOfPairs(left, right, first, rows, out);
            return true;
        }
        alignas(16) std::uint16_t sums[kSumColumns * 4];
        const int width = last - first + 1;
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            __m128i lo = zero, hi = zero;
            for (int y = rows.first; y <= rows.last; ++y) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceRow(y) + first + x));
                lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
            }
            // Each register holds two columns of four lanes, so the second goes 8 entries on; x is
            // a multiple of 4 here, which keeps both stores aligned.
            _mm_store_si128(reinterpret_cast<__m128i*>(sums + x * 4), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(sums + x * 4 + 8), hi);
        }
        for (; x < width; ++x) {
            __m128i v16 = zero;
            for (int y = rows.first; y <= rows.last; ++y)
                v16 = _mm_add_epi16(
                    v16, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(sourceRow(y)[first + x])), zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + x * 4), v16);
        }
        // No real count is 0, so the first pixel sets inv. After that it is recomputed only when
        // the span width changes, as between 2 and 3 at a scale of 2.5.
        int lastCount = 0;
        __m128 inv = _mm_set1_ps(1.0f);
        for (int xDst = left; xDst <= right; ++xDst) {
            const Span c = cols[xDst - left].span;
            __m128i sum = zero;
            for (int cx = c.first; cx <= c.last; ++cx)
                sum = _mm_add_epi32(
                    sum, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + (cx - first) * 4)),
                                            zero));
            const int count = rowCount * (c.last - c.first + 1);
            if (count != lastCount) {
                lastCount = count;
                inv = _mm_set1_ps(count < 2 ? 1.0f : 1.0f / static_cast<float>(count));
            }
            const __m128i mean = MeanOf(sum, inv);
            const __m128i packed = _mm_packs_epi32(mean, mean);
            const auto p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
            out[xDst] = StorePixel(out[xDst], p, blend, alpha);
        }
        return true;
    };
    for (int chunkLeft = kept.left; chunkLeft <= kept.right; chunkLeft += kChunk) {
        const int chunkRight = std::min(kept.right, chunkLeft + kChunk - 1);
        for (int xDst = chunkLeft; xDst <= chunkRight; ++xDst) {
            Column& c = columns[xDst - chunkLeft];
            // Counted from the uncut left edge, to match the scale.
            const int j = xDst - destinationRect.left;
            if (filter == 0) {
                c.span = BoxSpan(j, Fx, S.Width());
            } else {
                // Equals (j + 0.5) * Fx - 0.5, which lines up pixel centres. When doubling, with
                // Fx 0.5, pixels 0, 1 and 2 fall at -0.25, raised to 0, then 0.25 and 0.75.
                const float x = std::max(0.0f, (static_cast<float>(j) + 0.5f - 0.5f / Fx) * Fx);
                // At the right edge x1 falls back to x0's column, so the edge pixel is blended
                // with itself.
                c.x0 = std::min(static_cast<int>(x), S.Width() - 1);
                c.x1 = std::min(c.x0 + 1, S.Width() - 1);
                c.fx = x - static_cast<float>(static_cast<int>(x));
            }
        }
        // Bilinear: the columns' blend of a source row serves every destination row that reads
        // that row; the last two rows are kept, with their four channels side by side in float lanes.
        alignas(16) float lines[2][kChunk * 4];
        // Rows count from 0, so -1 matches none. The cache starts empty for each chunk because its
        // lines cover that chunk's columns alone.
        int lineRow[2] = {-1, -1};
        const auto Line = [&](int sy, int keep) -> const float* {
            for (int k = 0; k < 2; ++k)
                if (lineRow[k] == sy)
                    return lines[k];
            // Overwrites the line that does not hold keep, the row the caller needs at the same
            // time.
            const int slot = lineRow[0] == keep ? 1 : 0;
            lineRow[slot] = sy;
            const std::uint32_t* from = sourceRow(sy);
            for (int xDst = chunkLeft; xDst <= chunkRight; ++xDst) {
                const Column& c = columns[xDst - chunkLeft];
                const __m128 wx = _mm_set1_ps(c.fx), wx1 = _mm_set1_ps(1.0f - c.fx);
                _mm_store_ps(lines[slot] + (xDst - chunkLeft) * 4,
                             _mm_add_ps(_mm_mul_ps(Channels(from[c.x0]), wx1), _mm_mul_ps(Channels(from[c.x1]), wx)));
            }
            return lines[slot];
        };
        // One column off the pattern turns the shortcut off, for instance at a scale of 2.5, where
        // pixel 1 covers three source columns.
        bool pairs = filter == 0;
        for (int xDst = chunkLeft; pairs && xDst <= chunkRight; ++xDst) {
            const Span& span = columns[xDst - chunkLeft].span;
            pairs = span.first == columns[0].span.first + 2 * (xDst - chunkLeft) && span.last == span.first + 1;
        }
        for (int yDst = kept.top; yDst <= kept.bottom; ++yDst) {
            const int i = yDst - destinationRect.top;
            std::uint32_t* row = destination.pixels + static_cast<std::ptrdiff_t>(yDst) * destination.stride;
            if (filter == 0) {
                const Span rows = BoxSpan(i, Fy, S.Height());
                if (BoxRowBySums(columns, chunkLeft, chunkRight, rows, row, pairs))
                    continue;
                // Taken when BoxRowBySums declines. Each source pixel is fetched separately; a
                // 32-bit lane has room for about 8.4 million channel values of 255.
                for (int xDst = chunkLeft; xDst <= chunkRight; ++xDst) {
                    const Span cols = columns[xDst - chunkLeft].span;
                    // Channel sums in 32-bit lanes, scaled by 1 / count and rounded per lane.
                    __m128i sum = zero;
                    for (int y = rows.first; y <= rows.last; ++y)
                        for (int x = cols.first; x <= cols.last; ++x)
                            sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(
                                                         _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(at(x, y))), zero),
                                                         zero));
                    const int count = (rows.last - rows.first + 1) * (cols.last - cols.first + 1);
                    const float inv = count < 2 ? 1.0f : 1.0f / static_cast<float>(count);
                    const __m128i mean = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(inv)));
                    const __m128i packed = _mm_packs_epi32(mean, mean);
                    const auto p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
                    row[xDst] = StorePixel(row[xDst], p, blend, alpha);
                }
            } else {
                const float y = std::max(0.0f, (static_cast<float>(i) + 0.5f - 0.5f / Fy) * Fy);
                const int y0 = std::min(static_cast<int>(y), S.Height() - 1);
                const int y1 = std::min(y0 + 1, S.Height() - 1);
                const float fy = y - static_cast<float>(static_cast<int>(y));
                const __m128 wy = _mm_set1_ps(fy), wy1 = _mm_set1_ps(1.0f - fy);
                // Each call names the other row as the one to keep, so fetching bottom cannot
                // overwrite the line top points to. When y0 equals y1, at the last source row,
                // both are the same line.
                const float* top = Line(y0, y1);
                const float* bottom = Line(y1, y0);
                for (int xDst = chunkLeft; xDst <= chunkRight; ++xDst) {
                    const int at4 = (xDst - chunkLeft) * 4;
                    const __m128 t = _mm_load_ps(top + at4);
                    const __m128 b2 = _mm_load_ps(bottom + at4);
                    // Rounding happens once, after both directions are blended in float; rounding
                    // the lines as well would add error.
                    const __m128i v = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(t, wy1), _mm_mul_ps(b2, wy)));
                    const __m128i packed = _mm_packs_epi32(v, v);
                    const auto p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
                    row[xDst] = StorePixel(row[xDst], p, blend, alpha);
                }
            }
        }
    }
}

// A box-filtered copy without blending, with alpha averaged like the colours. Both rectangles are
// cut to their images before the scale is set, so a part outside changes the scale, unlike the
// clip in StretchBlitPixels.
void StretchDIBits(const DIBits& source, const Rect& sourceRect, DIBits& destination, const Rect& destinationRect)
{
    const Rect s = sourceRect.Intersect(source.GetRect());
    const Rect d = destinationRect.Intersect(destination.GetRect());
    if (s.IsEmpty() || d.IsEmpty())
        return;
    // Set after the empty check, so a call that draws nothing leaves the flag alone. It holds for
    // the whole destination, not just for d.
    destination.hasAlpha = source.hasAlpha;
    StretchBlitPixels(ViewOf(source), s, ViewOf(destination), d, {}, false, 255, 0);
}

} // namespace UI
