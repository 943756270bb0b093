#pragma once

#include "canvas/draw/Geometry.h"

#include <cstdint>

namespace UI {

// Clipped shape primitives over a 32-bit pixel buffer (pixels, stride in pixels). Every primitive
// intersects its rectangle with the clip first and draws nothing when that is empty; the caller
// keeps the clip inside the buffer. Colours are 0xAARRGGBB (callers pass opaque ones), alpha is
// the opacity of the operation. None allocates; any thread, one buffer per thread.

void FillRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, std::uint32_t colour,
                    std::uint8_t alpha);
void FillRectOpaquePixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, std::uint32_t colour);
// One-pixel outline; an edge outside the clip is left out.
void FrameRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, std::uint32_t colour,
                     std::uint8_t alpha);
// The band of the rounded rectangle within `radius` pixels of its edge.
void FillRoundRectRim(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, int radius,
                      std::uint32_t colour, std::uint8_t alpha);
// The rim, and with `fill` the inside too; the radius is limited to half the width and height.
void FillRoundRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, int radius, bool fill,
                         std::uint32_t colour, std::uint8_t alpha);
// Coverage 0..255 of the partial pixel on row k of a corner of radius R.
int RoundRectCornerCoverage(int radius, int k);
// Rounded outline `lineWidth` pixels wide; radius 0 draws nothing.
void FrameRoundRectPixels(std::uint32_t* pixels, int stride, const Rect& clip, const Rect& rect, int radius,
                          int lineWidth, std::uint32_t colour, std::uint8_t alpha);

enum class LineMode { Plain = 0, Antialiased = 1, Mask = 2 };
// One-pixel lines. Alpha 0 leaves the pixels alone in every mode and shape.
void DrawLinePixels(int x0, int y0, int x1, int y1, LineMode mode, std::uint32_t colour, std::uint8_t alpha,
                    std::uint32_t* pixels, int stride, const Rect& clip);
// Anti-aliased one-pixel line (three pixels across the minor axis per step); `mask` writes
// opaque grey distance values instead of blending the colour.
void DrawAntialiasedLinePixels(int x0, int y0, int x1, int y1, bool mask, std::uint32_t colour, std::uint8_t alpha,
                               std::uint32_t* pixels, int stride, const Rect& clip);

} // namespace UI
