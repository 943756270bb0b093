/*
 * Mixes single pixels, either by a given weight with an opaque result or by source-over with a
 * computed alpha. The extreme weights return one input unchanged before any arithmetic, which also
 * keeps the division in BlendOver away from zero. BlendOverWithCoverage reduces its case to
 * BlendOver, and the dithered blend draws its noise from state held by the caller.
 */
#include "canvas/draw/PixelBlend.h"

#include <bit>
#include <cmath>

namespace UI {
namespace {

constexpr std::uint32_t kRedBlue = 0x00FF00FFu;
constexpr std::uint32_t kGreen = 0x0000FF00u;

inline std::uint32_t Channel(std::uint32_t p, int shift)
{
    return (p >> shift) & 0xFFu;
}

// 1/255 as the float the compositing divisions multiply by.
const float kInv255 = std::bit_cast<float>(0x3B808080u);

} // namespace

std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src, std::uint8_t a)
{
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    // Red and blue share one word, green another: no intermediate exceeds 16 bits per channel.
    const std::uint32_t ia = 255u - a;
    // The weights sum to 255 but the shift divides by 256, so white over white at a = 128 gives
    // 254.
    const std::uint32_t rb = ((src & kRedBlue) * a + (dst & kRedBlue) * ia + 0x00800080u) >> 8;
    const std::uint32_t g = ((src & kGreen) * a + (dst & kGreen) * ia + 0x00008000u) >> 8;
    return 0xFF000000u | (rb & kRedBlue) | (g & kGreen);
}

void BlendPixels4(std::uint32_t* dst, const std::uint32_t* src, std::uint8_t a)
{
    for (int i = 0; i < 4; ++i)
        dst[i] = BlendPixel(dst[i], src[i], a);
}

int DitherGenerator::Next()
{
    const std::uint32_t s1 = state * 214013u + 2531011u;
    const std::uint32_t s2 = s1 * 214013u + 2531011u;
    const int r1 = static_cast<int>((s1 >> 16) & 0x7FFFu);
    const int r2 = static_cast<int>((s2 >> 16) & 0x7FFFu);
    state = s2;
    // The difference of two uniform values centres on 0 and favours small results. At the default
    // amplitude a difference of 8192 gives 32.
    const long n = std::lrint(static_cast<double>(r1 - r2) * 128.0 * static_cast<double>(amplitude));
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(n & 0xFF));
}

std::uint32_t BlendPixelDithered(std::uint32_t dst, std::uint32_t src, std::uint8_t a, DitherGenerator& generator)
{
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    // Drawn after the early returns, so fully opaque or transparent pixels do not advance the
    // generator.
    const int n = generator.Next();
    const int ia = 255 - a;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        // The noise shifts the rounding point: a weighted sum of 25700 gives 100 with n = 0 but
        // 101 with n = 60.
        const int c = (static_cast<int>(Channel(src, shift)) * a + static_cast<int>(Channel(dst, shift)) * ia + n + 128) >> 8;
        out |= static_cast<std::uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c)) << shift;
    }
    return out;
}

std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src)
{
    const std::uint32_t sa = src >> 24;
    if (sa == 255)
        return src;
    if (sa == 0)
        return dst;
    const std::uint32_t da = dst >> 24;
    // What remains of the destination's alpha under the source. For sa = 128 over an opaque pixel,
    // d is 127, total 255, and the weights are 128 and 127.
    const float d = std::round(static_cast<float>(da * (255u - sa)) * kInv255);
    const float total = static_cast<float>(sa) + d;
    const std::uint32_t ws = static_cast<std::uint32_t>(std::round(static_cast<float>(sa) * 255.0f / total));
    const std::uint32_t wd = static_cast<std::uint32_t>(std::round(d * 255.0f / total));
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = (Channel(src, shift) * ws + Channel(dst, shift) * wd + 128u) >> 8;
        out |= (c > 255u ? 255u : c) << shift;
    }
    const float alpha = std::round(255.0f - static_cast<float>((255u - da) * (255u - sa)) * kInv255);
    return out | (static_cast<std::uint32_t>(alpha) << 24);
}

std::uint32_t BlendOverWithCoverage(std::uint32_t dst, std::uint32_t colour, float coverage)
{
    // Rounded before the tests, so alpha 1 at coverage 0.4 becomes 0 and leaves dst untouched.
    const float a = std::round(static_cast<float>(colour >> 24) * coverage);
    const std::uint32_t sa = a <= 0.0f ? 0u : (a >= 255.0f ? 255u : static_cast<std::uint32_t>(a));
    if (sa == 0)
        return dst;
    if (sa == 255)
        return colour | 0xFF000000u;
    return BlendOver(dst, (colour & 0x00FFFFFFu) | (sa << 24));
}

} // namespace UI
