#pragma once

#include <cstdint>

namespace UI {

// Per-pixel arithmetic of the software renderer. Pixels are 0xAARRGGBB words with straight alpha
// (bytes B, G, R, A in memory). Every function is pure and allocation-free; any thread.

// Weighted mix of src over dst at alpha a; 255 gives src (all 32 bits), 0 gives dst; otherwise
// the result is opaque.
std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src, std::uint8_t a);
// Four pixels at once; the same values as four calls of BlendPixel.
void BlendPixels4(std::uint32_t* dst, const std::uint32_t* src, std::uint8_t a);

// The noise source of dithered blends: a linear congruential state and an amplitude; each call
// gives one triangular noise value for one pixel (the same for its three channels).
struct DitherGenerator {
    std::uint32_t state = 1;
    float amplitude = 1.0f / 32767.0f;

    int Next();
};

// BlendPixel with the generator's noise added before the final shift.
std::uint32_t BlendPixelDithered(std::uint32_t dst, std::uint32_t src, std::uint8_t a, DitherGenerator& generator);

// src has its colour channels already multiplied by its alpha a (sums saturate at 255). Inline:
// the software compositor calls it for every pixel of its layers.
inline std::uint32_t BlendPremultipliedPixel(std::uint32_t dst, std::uint32_t src, std::uint8_t a)
{
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    const std::uint32_t ia = 255u - a;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t c = (((src >> shift) & 0xFFu) * 255u + ((dst >> shift) & 0xFFu) * ia + 128u) >> 8;
        out |= (c > 255u ? 255u : c) << shift;
    }
    return out;
}

// Source-over compositing of straight-alpha pixels with alpha output.
std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src);
// BlendOver with the colour's alpha scaled by a coverage in [0, 1].
std::uint32_t BlendOverWithCoverage(std::uint32_t dst, std::uint32_t colour, float coverage);

} // namespace UI
