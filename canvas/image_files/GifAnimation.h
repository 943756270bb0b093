#pragma once

#include <cstdint>
#include <string>

namespace UI::Gif {

// Writes `frameCount` frames of W × H palette indices (stacked vertically in `indices`) as an
// endlessly looping GIF. Every frame after the first is stored as the rectangle in which it
// differs from what is on screen. `palette` holds at least as many RGB entries as the colour
// table (2, 4, 16 or 256 entries by `paletteLength`). Delays are in hundredths of a second;
// the frames between first and last get at least 1. An unwritable path writes nothing.
// Runs on the calling thread and allocates.
int WriteAnimation(const std::string& path, const std::uint8_t* indices, int width, int height, int frameCount,
                   const std::uint8_t* palette, int paletteLength, int firstDelay, int delay, int lastDelay);

// Colour-table bits for a palette length: 1, 2, 4 or 8.
int AnimationTableBits(int paletteLength);

} // namespace UI::Gif
