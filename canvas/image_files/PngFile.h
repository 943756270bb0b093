#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace UI::Bmp {
class Bitmap;
}

namespace UI::Png {

// How a PNG file is compressed. Values outside a setting's range (and -1) leave it at the
// library's default.
struct Options {
    int rowFilter = 5;      // 0 none, 1 sub, 2 up, 3 average, 4 Paeth, 5 all (chosen per row)
    int strategy = 0;       // 0 default, 1 filtered, 2 run-length
    int bufferSize = 4096;  // bytes the compressor writes at a time
    int compressionLevel = 9;
    int memoryLevel = -1;   // 1 to 9
    int windowBits = -1;    // 8 to 15
    int textCompressionLevel = -1;
    int textMemoryLevel = -1;
    bool allowPalette = true; // an image of at most 256 colours is stored with a palette
    bool sortPalette = true;  // translucent entries first, then ascending colour
};

// Encodes the bitmap (samples 0 to 255, rounded and clamped) as 8-bit RGB, or RGBA when keepAlpha
// is set and the bitmap has an alpha plane. With findSmallest every row filter and strategy is
// tried and the smallest result kept. Empty when the bitmap is empty or encoding fails.
// Any thread; allocates.
std::vector<std::uint8_t> Encode(const Bmp::Bitmap& bitmap, bool keepAlpha, bool findSmallest,
                                 const Options& options);

// Writes the encoded file, replacing an existing one only once the new one is complete.
// 0 on success, 1 when the file cannot be written, 2 when the bitmap cannot be encoded.
int Write(const std::string& nativePath, const Bmp::Bitmap& bitmap, bool keepAlpha, bool findSmallest,
          const Options& options);

} // namespace UI::Png
