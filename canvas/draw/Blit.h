#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>

namespace UI {
class DIBits;
namespace Native {
class DIBSection;
}

// A 32-bit pixel buffer as the blits see it.
struct PixelView {
    std::uint32_t* pixels = nullptr;
    int stride = 0;
    Size size;
};
PixelView ViewOf(Native::DIBSection& section);
PixelView ViewOf(DIBits& bitmap);
PixelView ViewOf(const Native::DIBSection& section);
PixelView ViewOf(const DIBits& bitmap);

// The clip of a destination: a rectangle that counts only when valid.
using BlitClip = XqCore::Private::checked_value<Rect>;

// Cuts the source to its buffer and the destination to its buffer and the clip, moving the other
// rectangle's edges by the same amounts so that both keep one size. Empty results draw nothing.
void ClipBlitRects(Rect& source, Rect& destination, const Size& sourceSize, const Size& destinationSize,
                   const BlitClip& clip = {});

// Unscaled copies and blends of an already cut source rectangle to a destination point. Any
// thread, one destination per thread; no allocation.
void BlitPixels(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha);
void BlitPixelsMaxAlpha(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                        std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha);
// Alpha 0 with blending on blends by source alpha with dither noise (the same noise every call).
void BlitPixelsDithered(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                        std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha);
void BlitPixelsOver(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                    std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha);
void BlitPremultipliedPixels(bool blend, const std::uint32_t* source, int sourceStride, const Rect& sourceRect,
                             std::uint32_t* destination, int destinationStride, const Point& at, std::uint8_t alpha);
// One row of premultiplied pixels over `destination`, as BlendPremultipliedPixel does pixel by
// pixel; clear source pixels (all zero) are passed over. Any thread; no allocation.
void BlendPremultipliedRow(std::uint32_t* destination, const std::uint32_t* source, int width);

// The first and one past the last pixel of a row that is not clear (all zero); both `width`
// when every pixel is clear. Any thread; no allocation.
void FindDrawnSpan(const std::uint32_t* row, int width, int& first, int& last);

// The vector width the blended blits use: chosen at run time from what the processor runs. Every
// level gives the same pixels.
enum class BlitSimd : int { Scalar = 0, SSE2 = 1, AVX2 = 2 };
BlitSimd SupportedBlitSimd();
// The level in use from now on, cut to what the processor runs; returns the one before. For tests
// and benchmarks that compare the levels; set it while no other thread blits.
BlitSimd UseBlitSimd(BlitSimd level);

// The buffer-to-buffer forms: a source rectangle (or origin and size) to a destination point,
// cut with ClipBlitRects, then the blit named.
void BlitDIBSection(const Native::DIBSection& source, const Rect& sourceRect, Native::DIBSection& destination,
                    const Point& at, const BlitClip& clip, bool blend, std::uint8_t alpha);
void BlitDIBSection(const Native::DIBSection& source, const Point& origin, const Size& size,
                    Native::DIBSection& destination, const Point& at, const BlitClip& clip, bool blend,
                    std::uint8_t alpha);
void BlitDIBSectionMaxAlpha(const Native::DIBSection& source, const Rect& sourceRect, Native::DIBSection& destination,
                            const Point& at, const BlitClip& clip, bool blend, std::uint8_t alpha);
void BlitDIBSectionMaxAlpha(const Native::DIBSection& source, const Point& origin, const Size& size,
                            Native::DIBSection& destination, const Point& at, const BlitClip& clip, bool blend,
                            std::uint8_t alpha);
void BlitDIBSection(const Native::DIBSection& source, const Point& origin, const Size& size, DIBits& destination,
                    const Point& at, const BlitClip& clip);
void BlitDIBSection(const DIBits& source, const Point& origin, const Size& size, Native::DIBSection& destination,
                    const Point& at, const BlitClip& clip, std::uint8_t alpha = 255);
void BlitDIBSection(const DIBits& source, const Point& origin, const Size& size, DIBits& destination,
                    const Point& at, const BlitClip& clip, std::uint8_t alpha);
void BlitDIBSectionDithered(const DIBits& source, const Point& origin, const Size& size,
                            Native::DIBSection& destination, const Point& at, const BlitClip& clip,
                            std::uint8_t alpha);

enum class ResampleFilter { Box = 0, Bilinear = 1 };

// Resamples sourceRect into destinationRect. Equal sizes are a plain BlitPixels. The clip
// limits which destination pixels are computed; the mapping is that of the whole rectangles.
void StretchBlitPixels(const PixelView& source, const Rect& sourceRect, const PixelView& destination,
                       const Rect& destinationRect, const BlitClip& clip, bool blend, std::uint8_t alpha, int filter);
// Bitmap to bitmap, box filter, no blending; the destination takes the source's alpha flag.
void StretchDIBits(const DIBits& source, const Rect& sourceRect, DIBits& destination, const Rect& destinationRect);

} // namespace UI
