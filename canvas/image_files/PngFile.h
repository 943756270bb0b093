#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace UI::Bmp {
class Bitmap;
}

namespace UI::Png {

// How a PNG file is compressed.
struct WriteOptions {
    // 0 none, 1 sub, 2 up, 3 average, 4 Paeth, 5 all five; 6 or more is a raw filter mask.
    std::int32_t filter = 5;
    std::int32_t strategy = 0; // 0 default, 1 filtered, 2 run-length
    // Compressor hints that never change the bytes written; kept so callers can pass them.
    std::int32_t bufferHint = 4096;
    std::int32_t memLevel = 9; // 1 to 9
    std::int32_t tuning[4] = {-1, -1, -1, -1};
    // Allow a palette (at most 256 colours, transparency all-or-nothing) and the merge of the
    // fully transparent pixels to one colour.
    bool mergeTransparent = true;
    bool sortPalette = true; // entries by ascending luminance
};

// Encodes the image (samples rounded half to even, clamped to 0..255) as indexed colour when it
// has at most 256 colours and no partial transparency, otherwise as 8-bit RGB, or RGBA when some
// alpha is below 255. With all-or-nothing transparency every fully transparent pixel takes the
// colour of the first one, in the image's planes too. Empty when the library refuses the image.
// Any thread; allocates.
std::vector<std::uint8_t> Encode(Bmp::Bitmap& image, const WriteOptions& options);

// Writes the file (UTF-8 path), replacing an existing one only once the new one is complete. With
// optimise set the compression settings are searched for the smallest file first. The flag and
// the two trailing values are not consulted. 0 written, 1 the file cannot be written, 2 the image
// cannot be encoded.
int WriteFile(const std::string& path, Bmp::Bitmap& image, bool unused, bool optimise,
              const WriteOptions& options, int unused1 = 0, int unused2 = 0);

// Reads a PNG file into the image (8 bits a sample; an A plane for grey or colour with alpha,
// palette transparency included). 0 read, 1 the file cannot be opened, 2 not a PNG file or a
// failure. With tolerant set, a decoding error in the pixel data keeps the rows read so far
// (the rest are 0). Files of more than 2^27 pixels are refused.
int ReadFile(const std::string& path, Bmp::Bitmap& image, bool tolerant);

// Reads PNG bytes into the image as opaque RGB (alpha dropped, grey copied to all three planes).
// 0 read, 2 not PNG data or a failure.
int ReadMemory(const std::uint8_t* data, std::size_t length, Bmp::Bitmap& image);

} // namespace UI::Png
