#pragma once

#include <cstdint>

namespace UI::Bmp {
class Bitmap;
}

namespace UI::Gif {

// Reduces the image to at most 256 colours (255 with an A plane, whose values become 0 or 255)
// for the GIF writer, and leaves the image holding the reduced colours; transparent pixels get
// index 255. Up to 256 distinct colours are kept exactly; otherwise the palette comes from
// k-means++ over the opaque pixels and the pixels are mapped with a serpentine error diffusion
// whose strength follows the local contrast, plus a little noise. `threshold` 0 turns diffusion
// and noise off. Outputs: `palette` 768 bytes, `indices` width × height bytes, each may be null.
// Equal input gives equal output: the calling thread's clustering generators are seeded with 25
// on every call. Runs on the calling thread and allocates.
void BuildPalette(UI::Bmp::Bitmap& image, float threshold, std::uint8_t* palette, std::uint8_t* indices,
                  int* paletteLength, int attempts, void* progressContext, bool (*progress)(void*, float));

} // namespace UI::Gif
