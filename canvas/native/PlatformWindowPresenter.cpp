/*
 * Copies a drawn surface to a window and resamples it when the window's scale differs from the
 * scale the surface was drawn at. Acquire stores the window's scale and gets the device context,
 * CopyPixels uses both, and Release gives the context back, so Acquire must come before
 * CopyPixels. At equal scales the pixels are blitted directly. Otherwise ResampleToWindow averages
 * the surface by area into a section that the presenter keeps between calls, and that section is
 * blitted. Rectangles include their right and bottom edges.
 */
#include "canvas/native/PlatformWindowPresenter.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/native/PlatformSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <emmintrin.h>

namespace UI::Native {
namespace {

// The surface pixels under each window pixel of one axis, each with its overlap as a weight out
// of 256; the weights of one window pixel add up to 256 exactly, so that the two axes' product
// divides by a shift.
struct AxisTaps {
    // Surface index of the first tap; it stays 0 where the count is 0, so check the count before
    // using it.
    std::vector<int> first;  // per window pixel
    std::vector<int> count;  // per window pixel; 0 where no surface pixel lies under it
    std::vector<int> offset; // per window pixel, into weights
    // A single tap weighs the full 256, which would not fit in a byte.
    std::vector<std::uint16_t> weights;
};

// Window pixels `from`..`to` at `ratio` window pixels per surface pixel, surface pixel 0 at
// `origin` (surface pixels), `extent` surface pixels.
void FindTaps(int from, int to, double ratio, int origin, int extent, AxisTaps& taps)
{
    const std::size_t n = static_cast<std::size_t>(to - from + 1);
    taps.first.assign(n, 0);
    taps.count.assign(n, 0);
    taps.offset.assign(n, 0);
    taps.weights.clear();
    std::vector<double> overlaps;
    for (int d = from; d <= to; ++d) {
        const std::size_t k = static_cast<std::size_t>(d - from);
        // Window pixel d covers the surface interval from d / ratio to (d + 1) / ratio, less the
        // origin. At ratio 1.5 and origin 0, pixel 1 covers 0.667 to 1.333, so surface pixels 0
        // and 1 overlap it by a third each and both weigh 128.
        const double start = static_cast<double>(d) / ratio - origin;
        const double end = static_cast<double>(d + 1) / ratio - origin;
        overlaps.clear();
        double total = 0.0;
        const int first = std::max(0, static_cast<int>(std::floor(start)));
        for (int i = first; i < extent && i < end; ++i) {
            const double overlap = std::max(0.0, std::min<double>(end, i + 1) - std::max<double>(start, i));
            overlaps.push_back(overlap);
            total += overlap;
        }
        taps.offset[k] = static_cast<int>(taps.weights.size());
        // The window pixel lies wholly outside the surface. Its count stays 0 and the resampler
        // writes 0 for it.
        if (!(total > 0.0))
            continue;
        taps.first[k] = first;
        taps.count[k] = static_cast<int>(overlaps.size());
        int sum = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < overlaps.size(); ++i) {
            // Dividing by the overlap actually found, not by the full interval, lets a window
            // pixel that hangs over the surface's edge keep the edge colour at full strength.
            const int w = static_cast<int>(std::lround(overlaps[i] / total * 256.0));
            taps.weights.push_back(static_cast<std::uint16_t>(w));
            sum += w;
            if (overlaps[i] > overlaps[largest])
                largest = i;
        }
        // Rounding can miss 256, so the largest tap takes the difference. Three equal overlaps
        // round to 85 each, 255 in all, and the first becomes 86. Without this the 16-bit sums of
        // the first pass could overflow, or a plain colour could come out darker.
        taps.weights[static_cast<std::size_t>(taps.offset[k]) + largest] =
            static_cast<std::uint16_t>(taps.weights[static_cast<std::size_t>(taps.offset[k]) + largest] + (256 - sum));
    }
}

} // namespace

// Filters in two passes per output row: first down the surface rows into `column`, then across the
// columns. `out` receives the pixel at the window rectangle's left and top, and `outStride` counts
// pixels, not bytes. Window pixels with no surface under them become 0, but on unusable input
// `out` is left untouched.
void ResampleToWindow(const DIBSection& surface, float ratio, Point origin, const Rect& window, std::uint32_t* out,
                      int outStride)
{
    if (!surface.bits || window.IsEmpty() || !(ratio > 0.0f))
        return;
    AxisTaps columns, rows;
    FindTaps(window.left, window.right, ratio, origin.x, surface.size.width, columns);
    FindTaps(window.top, window.bottom, ratio, origin.y, surface.size.height, rows);
    // The surface columns any window pixel reads.
    int c0 = surface.size.width, c1 = -1;
    for (std::size_t k = 0; k < columns.first.size(); ++k)
        if (columns.count[k] > 0) {
            c0 = std::min(c0, columns.first[k]);
            c1 = std::max(c1, columns.first[k] + columns.count[k] - 1);
        }
    const int width = window.Width();
    if (c1 < c0) {
        for (int y = 0; y < window.Height(); ++y)
            std::fill_n(out + static_cast<std::ptrdiff_t>(y) * outStride, width, 0u);
        return;
    }
    const int span = c1 - c0 + 1;
    // One row of the surface's columns filtered down the rows: four channels of 16 bits each, at
    // most 255 x 256.
    std::vector<std::uint16_t> column(static_cast<std::size_t>(span) * 4 + 8);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << 15);
    for (int y = 0; y < window.Height(); ++y) {
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * outStride;
        const int tapCount = rows.count[static_cast<std::size_t>(y)];
        if (tapCount == 0) {
            std::fill_n(row, width, 0u);
            continue;
        }
        const int firstRow = rows.first[static_cast<std::size_t>(y)];
        const std::uint16_t* rowWeights = rows.weights.data() + rows.offset[static_cast<std::size_t>(y)];
        const auto source = [&](int r) {
            return surface.bits + static_cast<std::ptrdiff_t>(firstRow + r) * surface.stride + c0;
        };
        int c = 0;
        // Four surface pixels at a time, two in each register. The 16-bit lanes cannot overflow
        // because the row weights add up to 256, so a channel reaches at most 65280.
        for (; c + 4 <= span; c += 4) {
            __m128i lo = zero, hi = zero;
            for (int r = 0; r < tapCount; ++r) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source(r) + c));
                const __m128i w = _mm_set1_epi16(static_cast<short>(rowWeights[r]));
                lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
                hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(column.data() + static_cast<std::ptrdiff_t>(c) * 4), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(column.data() + static_cast<std::ptrdiff_t>(c) * 4 + 8), hi);
        }
        // The last one to three columns use the same arithmetic one by one, as a load of four
        // would read past the span.
        for (; c < span; ++c)
            for (int ch = 0; ch < 4; ++ch) {
                unsigned sum = 0;
                for (int r = 0; r < tapCount; ++r)
                    sum += ((source(r)[c] >> (8 * ch)) & 0xFFu) * rowWeights[r];
                column[static_cast<std::size_t>(c) * 4 + static_cast<std::size_t>(ch)] = static_cast<std::uint16_t>(sum);
            }
        // Across the columns in 32-bit lanes (the products' low and high halves interleaved), then
        // divided by 256 x 256 with rounding.
        for (int x = 0; x < width; ++x) {
            const std::size_t k = static_cast<std::size_t>(x);
            const int count = columns.count[k];
            if (count == 0) {
                row[x] = 0u;
                continue;
            }
            const std::uint16_t* weights = columns.weights.data() + columns.offset[k];
            // `column` starts at surface column c0, so the tap's index is made relative to it.
            const std::uint16_t* at = column.data() + static_cast<std::ptrdiff_t>(columns.first[k] - c0) * 4;
            __m128i sum = zero;
            for (int j = 0; j < count; ++j) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + static_cast<std::ptrdiff_t>(j) * 4));
                const __m128i w = _mm_set1_epi16(static_cast<short>(weights[j]));
                // The high half needs the unsigned multiply, since filtered values go above 32767.
                sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_mullo_epi16(v, w), _mm_mulhi_epu16(v, w)));
            }
            // Half of 65536 is added before the shift. Columns of 255 and 0 weighing 128 each give
            // 65280 x 128 = 8355840, which becomes 128 instead of 127.
            const __m128i mean = _mm_srli_epi32(_mm_add_epi32(sum, half), 16);
            const __m128i packed = _mm_packs_epi32(mean, mean);
            row[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
        }
    }
}

PlatformWindowPresenter::PlatformWindowPresenter() = default;
PlatformWindowPresenter::~PlatformWindowPresenter() = default;

DeviceContext PlatformWindowPresenter::Acquire(WindowHandle window)
{
    // CopyPixels works with this stored scale, so a changed window scale takes effect at the next
    // Acquire.
    m_windowScale = GetWindowScaleFactor(window);
    return GetPlatformSupport()->GetWindowDeviceContext(window);
}

void PlatformWindowPresenter::Release(WindowHandle window, DeviceContext dc)
{
    if (dc)
        GetPlatformSupport()->ReleaseWindowDeviceContext(window, dc);
}

bool PlatformWindowPresenter::ScalesSurface(WindowHandle window, float scale) const
{
    // Asks for the window's current scale rather than the stored one, so it does not depend on an
    // earlier Acquire.
    return GetWindowScaleFactor(window) != scale;
}

// `source` and `at` are both in surface pixels; only the window rectangle computed below is in
// window pixels.
void PlatformWindowPresenter::CopyPixels(DeviceContext dc, const DIBSection& surface, const Rect& source,
                                         const Point& at)
{
    if (!dc)
        return;
    const float ratio = m_windowScale / surface.scale;
    // The negated comparison also catches a ratio that is not a number.
    if (ratio == 1.0f || !(ratio > 0.0f) || !surface.bits) {
        PlatformSupport::BlitBitmapToDevice(surface, nullptr, dc, {0, 0}, source, at);
        return;
    }
    // Surface pixel (0, 0) sits at `origin` in the window, in surface pixels.
    const Point origin{at.x - source.left, at.y - source.top};
    // The rectangle is rounded outwards to cover every window pixel it touches. With at.x 3, width
    // 5 and ratio 1.5, it runs from 4 to 11. Pixel 4 also overlaps surface pixel 2, and since the
    // resampler reads the whole surface, not just `source`, it blends in that neighbour's real
    // colour.
    const int left = static_cast<int>(std::floor(static_cast<double>(at.x) * ratio));
    const int top = static_cast<int>(std::floor(static_cast<double>(at.y) * ratio));
    const int right = static_cast<int>(std::ceil(static_cast<double>(at.x + source.Width()) * ratio)) - 1;
    const int bottom = static_cast<int>(std::ceil(static_cast<double>(at.y + source.Height()) * ratio)) - 1;
    if (right < left || bottom < top)
        return;
    const Size needed{right - left + 1, bottom - top + 1};
    // Kept between presents: a section this size is a few megabytes, fresh pages each time.
    if (!m_scaled || !m_scaled->bits || m_scaled->size.width < needed.width || m_scaled->size.height < needed.height ||
        m_scaled->scale != m_windowScale) {
        // Each side only grows: 800 x 200 kept and 300 x 400 needed gives 800 x 400, so
        // alternating shapes do not reallocate every time. The old section is freed before the new
        // one is made, so the two never exist together.
        const Size kept = m_scaled ? m_scaled->size : Size{};
        m_scaled.reset();
        m_scaled = std::make_unique<DIBSection>(
            Size{std::max(needed.width, kept.width), std::max(needed.height, kept.height)}, m_windowScale);
    }
    if (!m_scaled->bits)
        return;
    const Rect window{left, right, top, bottom};
    ResampleToWindow(surface, ratio, origin, window, m_scaled->bits, m_scaled->stride);
    // The kept section may be larger than this copy, so only the part just written is blitted. Its
    // pixel (0, 0) belongs at `left`, `top` in the window.
    PlatformSupport::BlitBitmapToDevice(*m_scaled, nullptr, dc, {0, 0}, {0, needed.width - 1, 0, needed.height - 1},
                                        {left, top});
}

} // namespace UI::Native
