/*
 * Draws rectangles, rounded rectangles and lines straight into a pixel array, cut to a clip
 * rectangle. Rectangles include their right and bottom edges, and stride counts pixels, not bytes.
 * Larger shapes are split into parts that do not overlap, because a translucent colour laid twice
 * on one pixel would show as a darker or lighter spot. Straight parts go through FillRectPixels;
 * curved edges are blended pixel by pixel with a coverage derived from the distance to the arc.
 */
#include "canvas/draw/PixelShapes.h"

#include "canvas/draw/PixelBlend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <emmintrin.h>

namespace UI {
namespace {

inline bool Inside(const Rect& r, int x, int y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

inline void BlendAt(std::uint32_t* pixels, int stride, int x, int y, std::uint32_t colour, std::uint8_t alpha)
{
    // y is widened before the multiplication, so the offset of a large surface does not overflow
    // int.
    std::uint32_t& p = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
    p = BlendPixel(p, colour, alpha);
}

// Blend with weights alpha and 256 - alpha, the outline's own mix.
inline std::uint32_t FrameBlend(std::uint32_t dst, std::uint32_t colour, std::uint32_t alpha)
{
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        // These weights sum to 256, so a pixel that already has the colour keeps it: 200 mixed
        // with 200 gives 200 at any alpha.
        const std::uint32_t c = (((colour >> shift) & 0xFFu) * alpha + ((dst >> shift) & 0xFFu) * (256u - alpha) + 128u) >> 8;
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

} // namespace

// Stores the colour word as it is, its alpha byte included, with no blending.
void FillRectOpaquePixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, std::uint32_t colour)
{
    const Rect r = rect.Intersect(clip);
    if (r.IsEmpty())
        return;
    if (r.left == r.right) {
        for (int y = r.top; y <= r.bottom; ++y)
            pixels[static_cast<std::ptrdiff_t>(y) * stride + r.left] = colour;
        return;
    }
    const __m128i v = _mm_set1_epi32(static_cast<int>(colour));
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint32_t* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + r.left;
        std::uint32_t* const end = p + r.Width();
        // Sixteen pixels per round, the rest singly: a row of 37 takes two rounds and five single
        // stores. The stores are unaligned because a row may start at any pixel.
        for (; p + 16 <= end; p += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), v);
        }
        for (; p < end; ++p)
            *p = colour;
    }
}

void FillRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, std::uint32_t colour,
                    std::uint8_t alpha)
{
    // Full alpha replaces pixels outright, including their alpha byte; the blending path below
    // ignores the alpha byte of colour and uses only the parameter.
    if (alpha == 255) {
        FillRectOpaquePixels(pixels, stride, clip, rect, colour);
        return;
    }
    const Rect r = rect.Intersect(clip);
    if (r.IsEmpty())
        return;
    // Multiply the destination down, then add the colour's share with saturation: computed once.
    // Multiply the colour channels down (rounding half to even), then add the colour's share
    // and the alpha with saturation.
    const std::uint32_t m = alpha == 0 ? 255u : 256u - alpha;
    // The colour's share is the same for each pixel, so it is divided out once, rounding down: 200
    // at alpha 128 gives 100.
    const std::uint32_t addB = (colour & 0xFFu) * alpha / 255u;
    const std::uint32_t addG = ((colour >> 8) & 0xFFu) * alpha / 255u;
    const std::uint32_t addR = ((colour >> 16) & 0xFFu) * alpha / 255u;
    // Divides by 256, with the parity of the quotient deciding ties: q = 128 (0.5) gives 0 and q =
    // 384 (1.5) gives 2.
    auto down = [m](std::uint32_t c) {
        const std::uint32_t q = c * m;
        return (q + 127u + ((q >> 8) & 1u)) >> 8;
    };
    // Two pixels per 16-bit-lane vector; the alpha lane is "multiplied" by 256, which keeps it.
    const __m128i mul = _mm_setr_epi16(static_cast<short>(m), static_cast<short>(m), static_cast<short>(m), 256,
                                       static_cast<short>(m), static_cast<short>(m), static_cast<short>(m), 256);
    // The lanes follow the bytes in memory: blue, green, red, alpha. The last adds alpha to the
    // pixel's own, so 200 plus 100 ends at 255.
    const __m128i add = _mm_setr_epi16(static_cast<short>(addB), static_cast<short>(addG), static_cast<short>(addR),
                                       alpha, static_cast<short>(addB), static_cast<short>(addG),
                                       static_cast<short>(addR), alpha);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    // The vector form of down plus the addition. The largest product is 255 x 256 = 65280, and
    // with the bias and parity bit it still fits an unsigned 16-bit lane, so the low half of the
    // multiplication is the whole result.
    auto lanes = [&](__m128i v) {
        const __m128i q = _mm_mullo_epi16(v, mul);
        const __m128i odd = _mm_and_si128(_mm_srli_epi16(q, 8), one);
        return _mm_adds_epu16(_mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(q, bias), odd), 8), add);
    };
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        int x = r.left;
        // Runs while four whole pixels remain: for columns 10 to 16 it handles 10 to 13 and leaves
        // 14 to 16 to the loop below. Bytes are widened to 16 bits for the arithmetic, and the
        // final pack clamps sums above 255.
        for (; x + 4 <= r.right + 1; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i out = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(v, zero)), lanes(_mm_unpackhi_epi8(v, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
        }
        // Must give the same values as the vector path, or the last columns of a fill would differ
        // from the others.
        for (; x <= r.right; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t b = std::min(down(p & 0xFFu) + addB, 255u);
            const std::uint32_t g = std::min(down((p >> 8) & 0xFFu) + addG, 255u);
            const std::uint32_t rr = std::min(down((p >> 16) & 0xFFu) + addR, 255u);
            const std::uint32_t a = std::min((p >> 24) + alpha, 255u);
            row[x] = b | (g << 8) | (rr << 16) | (a << 24);
        }
    }
}

void FrameRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, std::uint32_t colour,
                     std::uint8_t alpha)
{
    if (alpha == 0)
        return;
    const Rect r = rect.Intersect(clip);
    if (r.IsEmpty())
        return;
    // Compared with the unclipped rectangle: an edge that lies outside the clip is left out and
    // not redrawn along the clip's border. On a rectangle one row high, bottom gives way to top so
    // that the row is blended once; right gives way to left in the same way.
    const bool top = rect.top >= clip.top;
    const bool bottom = rect.bottom <= clip.bottom && !(top && rect.bottom == rect.top);
    const bool left = rect.left >= clip.left;
    const bool right = rect.right <= clip.right && !(left && rect.right == rect.left);
    auto put = [&](int x, int y) {
        std::uint32_t& p = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
        p = alpha == 255 ? colour : FrameBlend(p, colour, alpha);
    };
    if (top)
        for (int x = r.left; x <= r.right; ++x)
            put(x, rect.top);
    if (bottom)
        for (int x = r.left; x <= r.right; ++x)
            put(x, rect.bottom);
    // Columns skip the rows of drawn top and bottom edges: no corner is blended twice.
    const int y0 = top ? std::max(r.top, rect.top + 1) : r.top;
    // With both edges drawn, a rectangle from row 10 to row 14 gets its columns on rows 11 to 13.
    const int y1 = bottom ? std::min(r.bottom, rect.bottom - 1) : r.bottom;
    for (int y = y0; y <= y1; ++y) {
        if (left)
            put(rect.left, y);
        if (right)
            put(rect.right, y);
    }
}

// Paints the outer band of a rounded rectangle, radius pixels deep: four straight strips and four
// corners. The middle is left to the caller. A radius of 0 or less draws nothing.
void FillRoundRectRim(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, int radius,
                      std::uint32_t colour, std::uint8_t alpha)
{
    const int R = radius;
    if (R <= 0 || rect.Intersect(clip).IsEmpty())
        return;
    // Corner zones R x R; on a rectangle narrower than 2R the far zones give way to the near ones.
    const int leftEnd = std::min(rect.left + R - 1, rect.right);
    // For columns 0 to 9 and R = 3 the left zone is 0 to 2 and the right one starts at 7. For
    // columns 0 to 3 it would start at 2, so it is pushed to 3 and the zones stay apart.
    const int rightStart = std::max(rect.right - R + 1, leftEnd + 1);
    const int topEnd = std::min(rect.top + R - 1, rect.bottom);
    const int bottomStart = std::max(rect.bottom - R + 1, topEnd + 1);

    // The side strips take the rows between the corner zones, the top and bottom strips the
    // columns between them, so the strips meet neither each other nor a corner.
    FillRectPixels(pixels, stride, clip, {rect.left, leftEnd, topEnd + 1, bottomStart - 1}, colour, alpha);
    FillRectPixels(pixels, stride, clip, {rightStart, rect.right, topEnd + 1, bottomStart - 1}, colour, alpha);
    FillRectPixels(pixels, stride, clip, {leftEnd + 1, rightStart - 1, rect.top, topEnd}, colour, alpha);
    FillRectPixels(pixels, stride, clip, {leftEnd + 1, rightStart - 1, bottomStart, rect.bottom}, colour, alpha);

    // BlendOverWithCoverage scales the alpha stored in the colour, so the parameter is moved there
    // first.
    const std::uint32_t tint = (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
    // Corner pixel at distance index (along, across) from the disc centre, for each corner whose
    // zone holds it. `along` counts columns outward, `across` rows outward.
    auto zoneX = [&](int corner, int m) { return (corner & 1) ? rect.right - R + 1 + m : rect.left + R - 1 - m; };
    // Bit 0 of corner selects the right side and bit 1 the bottom, so 0 is top left and 3 bottom
    // right. Index 0 is the pixel next to the disc centre.
    auto zoneY = [&](int corner, int k) { return (corner & 2) ? rect.bottom - R + 1 + k : rect.top + R - 1 - k; };
    // On a narrow rectangle a corner's disc reaches into its neighbour's zone. Refusing those
    // pixels keeps them from being blended by two corners.
    auto inZone = [&](int corner, int x, int y) {
        const bool xOk = (corner & 1) ? x >= rightStart && x <= rect.right : x >= rect.left && x <= leftEnd;
        const bool yOk = (corner & 2) ? y >= bottomStart && y <= rect.bottom : y >= rect.top && y <= topEnd;
        return xOk && yOk && Inside(clip, x, y);
    };
    auto plot = [&](int corner, int m, int k, float coverage) {
        const int x = zoneX(corner, m);
        const int y = zoneY(corner, k);
        if (!inZone(corner, x, y))
            return;
        // Fully covered pixels use the same fill as the strips, so no seam shows where corner and
        // strip meet.
        if (coverage >= 1.0f) {
            FillRectPixels(pixels, stride, clip, {x, x, y, y}, colour, alpha);
            return;
        }
        std::uint32_t& p = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
        p = BlendOverWithCoverage(p, tint, coverage);
    };
    // Splits each corner into rows scanned outward along x and farther rows scanned along y: for R
    // = 8, rows 0 to 5 and then rows 6 and 7. Each scan gives one partly covered pixel per line,
    // which suits an edge that crosses the scan steeply.
    const int rowsEnd = static_cast<int>(std::ceil(0.75 * R));
    const double R2 = static_cast<double>(R) * R;
    for (int corner = 0; corner < 4; ++corner) {
        // Rows near the centre line, where the edge is steep.
        for (int k = 0; k < rowsEnd && k < R; ++k) {
            // Half the chord through the row's centre. For R = 8 and k = 0 it is about 7.98, so
            // columns 0 to 6 are full and column 7 gets coverage 0.98.
            const double J = std::sqrt(R2 - (k + 0.5) * (k + 0.5));
            const int K = static_cast<int>(std::floor(J));
            for (int m = 0; m < K && m < R; ++m)
                plot(corner, m, k, 1.0f);
            if (K < R)
                plot(corner, K, k, static_cast<float>(J - K));
        }
        // Columns for the rows beyond, where the edge is flat.
        for (int m = 0; m < R; ++m) {
            const double J = std::sqrt(std::max(0.0, R2 - (m + 0.5) * (m + 0.5)));
            const int K = static_cast<int>(std::floor(J));
            // Starts at rowsEnd because the rows before it are already painted. For R = 8 and m =
            // 3 the height is about 7.19: row 6 is full and row 7 gets 0.19.
            for (int k = rowsEnd; k < K && k < R; ++k)
                plot(corner, m, k, 1.0f);
            if (K >= rowsEnd && K < R)
                plot(corner, m, K, static_cast<float>(J - K));
        }
    }
}

void FillRoundRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, int radius, bool fill,
                         std::uint32_t colour, std::uint8_t alpha)
{
    // Limits the radius to half the shorter side, rounded up, so that opposite corners can meet
    // but not pass each other.
    const int r = std::min({radius, (rect.Height() + 1) >> 1, (rect.Width() + 1) >> 1});
    FillRoundRectRim(pixels, stride, clip, rect, r, colour, alpha);
    // Exactly what the rim leaves open. With r = 0 the rim draws nothing and this fill covers the
    // whole rectangle.
    if (fill)
        FillRectPixels(pixels, stride, clip, {rect.left + r, rect.right - r, rect.top + r, rect.bottom - r}, colour, alpha);
}

int RoundRectCornerCoverage(int radius, int k)
{
    // The gap between the arc and the next whole pixel, scaled to 0 to 255: radius 5 and k = 2
    // give 4.583, a gap of 0.417 and the result 106. k must not exceed radius, or the root has no
    // real value.
    const double J = std::sqrt(static_cast<double>(radius) * radius - static_cast<double>(k) * k);
    return static_cast<int>(std::floor((std::ceil(J) - J) * 255.0 + 0.5));
}

void FrameRoundRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, int radius,
                          int lineWidth, std::uint32_t colour, std::uint8_t alpha)
{
    const int R = radius;
    const int w = lineWidth;
    if (R <= 0 || w <= 0 || rect.Intersect(clip).IsEmpty())
        return;
    // The straight bars stop where the corner zones begin and grow inward from the edges: a line
    // width of 2 covers rows top and top + 1.
    FillRectPixels(pixels, stride, clip, {rect.left + R, rect.right - R, rect.top, rect.top + w - 1}, colour, alpha);
    FillRectPixels(pixels, stride, clip, {rect.left + R, rect.right - R, rect.bottom - w + 1, rect.bottom}, colour, alpha);
    FillRectPixels(pixels, stride, clip, {rect.left, rect.left + w - 1, rect.top + R, rect.bottom - R}, colour, alpha);
    FillRectPixels(pixels, stride, clip, {rect.right - w + 1, rect.right, rect.top + R, rect.bottom - R}, colour, alpha);

    // A light line on a dark ground gets a fuller edge, a dark one on light a thinner one.
    const int px = std::clamp(rect.left, clip.left, clip.right);
    const int py = std::clamp(rect.top, clip.top, clip.bottom);
    // One pixel, at the top left corner or the nearest place inside the clip, stands for the whole
    // ground. It is read before the corners are painted, so they cannot influence the choice.
    const std::uint32_t ground = pixels[static_cast<std::ptrdiff_t>(py) * stride + px];
    double exponent = 1.0;
    // A mostly transparent ground has no meaningful brightness, so the exponent stays 1. Otherwise
    // channel sums (0 to 765) are compared with a margin of 16; half coverage becomes about 0.59
    // with exponent 0.75 and 0.42 with 1.25.
    if ((ground >> 24) > 0x40u) {
        const int bg = static_cast<int>((ground & 0xFF) + ((ground >> 8) & 0xFF) + ((ground >> 16) & 0xFF));
        const int fg = static_cast<int>((colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF));
        if (bg + 16 < fg)
            exponent = 0.75;
        else if (fg + 16 < bg)
            exponent = 1.25;
    }
    const std::uint32_t rgb = colour & 0x00FFFFFFu;
    // Corner zones: each pixel gets the coverage of the ring between R - w and R around the
    // corner's centre, sampled at its centre, through the curve above.
    for (int corner = 0; corner < 4; ++corner) {
        for (int k = 0; k < R; ++k) {
            for (int m = 0; m < R; ++m) {
                const int x = (corner & 1) ? rect.right - R + 1 + m : rect.left + R - 1 - m;
                const int y = (corner & 2) ? rect.bottom - R + 1 + k : rect.top + R - 1 - k;
                if (!Inside(clip, x, y) || !Inside(rect, x, y))
                    continue;
                // Where zones overlap on a small rectangle, the right corners yield to the left
                // ones, and below the bottom ones to the top, so each pixel is blended by one
                // corner.
                if ((corner & 1) && x <= rect.left + R - 1)
                    continue;
                if ((corner & 2) && y <= rect.top + R - 1)
                    continue;
                const double d = std::hypot(m + 0.5, k + 0.5);
                // Each side of the ring fades over one pixel. With R = 8 and w = 1, a pixel at
                // distance 7.5 has both factors at 1, while at 8.0 outer is 0.5 and i becomes 128.
                const double outer = std::clamp(R - d + 0.5, 0.0, 1.0);
                const double inner = std::clamp(d - (R - w) + 0.5, 0.0, 1.0);
                const int i = static_cast<int>(std::floor(outer * inner * 255.0 + 0.5));
                if (i == 0)
                    continue;
                const int opacity = static_cast<int>(std::lround(std::pow(i / 255.0, exponent) * alpha));
                std::uint32_t& p = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
                // Full opacity is stored directly; anything less goes through BlendOver, which
                // also works out the alpha over a translucent ground.
                if (opacity >= 255)
                    p = rgb | 0xFF000000u;
                else if (opacity > 0)
                    p = BlendOver(p, rgb | (static_cast<std::uint32_t>(opacity) << 24));
            }
        }
    }
}

// Walks the longer axis one pixel at a time and touches three pixels per step: the nearest to the
// line and its two neighbours across it. Each step has its own column or row, so no pixel is
// touched twice.
void DrawAntialiasedLinePixels(int x0, int y0, int x1, int y1, bool mask, std::uint32_t colour, std::uint8_t alpha,
                               std::uint32_t* pixels, int stride, const Rect& clip)
{
    const int dx = std::abs(x1 - x0);
    const int dy = std::abs(y1 - y0);
    const bool xMajor = dx >= dy;
    const int major = xMajor ? dx : dy;
    const int minor = xMajor ? dy : dx;
    const int stepMajor = xMajor ? (x1 >= x0 ? 1 : -1) : (y1 >= y0 ? 1 : -1);
    const int stepMinor = xMajor ? (y1 >= y0 ? 1 : -1) : (x1 >= x0 ? 1 : -1);
    // The lower bound keeps the division below defined when both ends coincide.
    const double L = std::max(0.001, std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    const double K = 1.0 / (2.0 * L);
    // The distance from the line gained by moving one pixel across it: 1 for a level line, about
    // 0.71 for a diagonal.
    const double N = 2.0 * major * K;

    auto touch = [&](int a, int b, double d) {
        const int x = xMajor ? a : b;
        const int y = xMajor ? b : a;
        if (!Inside(clip, x, y))
            return;
        // Grows from 0 on the line to 1 at a distance of 1.5 pixels, where the line's influence
        // ends.
        const double v = (2.0 / 3.0 * d) * (2.0 / 3.0 * d);
        std::uint32_t& p = pixels[static_cast<std::ptrdiff_t>(y) * stride + x];
        if (mask) {
            // The mask stores distance as grey and does not blend: 0 on the line, 113 at one
            // pixel, 255 from 1.5 on. Colour and alpha are ignored.
            const int g = std::clamp(static_cast<int>(255.0 * v), 0, 255);
            p = 0xFF000000u + static_cast<std::uint32_t>(g) * 0x010101u;
        } else {
            // Works out to alpha on the line, falling to 0 at 1.5 pixels. With alpha 255 and
            // distance 1, v is 0.444 and the weight 142.
            const int weight = 255 - std::clamp(static_cast<int>(alpha * v) - alpha + 255, 0, 255);
            p = BlendPixel(p, colour, static_cast<std::uint8_t>(weight));
        }
    };

    int a = xMajor ? x0 : y0;
    int b = xMajor ? y0 : x0;
    int e = 0;
    // h decides when to step across, and e is the signed offset of the line from the current pixel
    // in units of 1 / (2 x major). For major 4 and minor 1, e runs 0, 2, -4: offsets of 0, a
    // quarter, and minus a half after the step across.
    int h = 2 * minor - major;
    for (int i = 0; i <= major; ++i) {
        const double d = e * K;
        touch(a, b, d);
        touch(a, b + stepMinor, N - d);
        touch(a, b - stepMinor, N + d);
        if (h >= 0) {
            e = h - major;
            h += 2 * minor - 2 * major;
            b += stepMinor;
        } else {
            e = h + major;
            h += 2 * minor;
        }
        a += stepMajor;
    }
}

void DrawLinePixels(int x0, int y0, int x1, int y1, LineMode mode, std::uint32_t colour, std::uint8_t alpha,
                    std::uint32_t* pixels, int stride, const Rect& clip)
{
    // A mask ignores alpha, so only the other modes can stop here.
    if (alpha == 0 && mode != LineMode::Mask)
        return;
    if (mode != LineMode::Plain) {
        DrawAntialiasedLinePixels(x0, y0, x1, y1, mode == LineMode::Mask, colour, alpha, pixels, stride, clip);
        return;
    }
    // Level and upright lines become one-pixel-thick rectangles; the ends are sorted because the
    // fill needs left before right and top before bottom.
    if (y0 == y1 || x0 == x1) {
        FillRectPixels(pixels, stride, clip, {std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)},
                       colour, alpha);
        return;
    }
    const int ax = std::abs(x1 - x0);
    const int ay = std::abs(y1 - y0);
    const int n = std::max(ax, ay);
    const int sx = x1 > x0 ? 1 : -1;
    const int sy = y1 > y0 ? 1 : -1;
    // Both counters start at half so that steps across fall midway: from (0,0) to (4,2) the pixels
    // are (0,0), (1,1), (2,1), (3,2), (4,2).
    int ex = n >> 1;
    int ey = n >> 1;
    int x = x0;
    int y = y0;
    for (int i = 0; i <= n; ++i) {
        // Clipping tests pixels and leaves the walk alone, so a partly hidden line keeps the same
        // pixels as the full one.
        if (Inside(clip, x, y))
            BlendAt(pixels, stride, x, y, colour, alpha);
        ey += ay;
        if (ey >= n) {
            y += sy;
            ey -= n;
        }
        ex += ax;
        if (ex >= n) {
            x += sx;
            ex -= n;
        }
    }
}

} // namespace UI
