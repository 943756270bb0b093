// Image files from outside: PNG through both readers (XQ_FUZZ_GIF: GIF through the GIF reader,
// whole and first image only). Whatever decodes stays within the decoded-size limits.
#include "canvas/draw/ImageLimits.h"
#include "canvas/draw/PNGDecoder.h"
#include "canvas/draw/Bitmap.h"
#include "canvas/draw/DIBits.h"
#include "canvas/image_files/GifFile.h"
#include "canvas/image_files/PngFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Decodes one fuzz input with the image readers picked at build time and aborts when a decoded
// picture has dimensions that IsDecodableImageSize refuses, because an abort is how the fuzzer
// learns of a failure. Input that a reader rejects is simply dropped. Either build reads the same
// bytes twice, by different routes, and the two results are checked separately.
void CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t bytesPerPixel)
{
    if (!UI::IsDecodableImageSize(width, height, bytesPerPixel))
        std::abort();
}

void ReadGif(const uint8_t* data, size_t size, bool firstOnly)
{
    // Opened for reading only, so casting away const does not let the stream alter the fuzzer's
    // input.
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream)
        return;
    UI::Gif::GifFile file;
    (void)(firstOnly ? UI::Gif::GifReadFirstImage(stream, file) : UI::Gif::GifReadStream(stream, file));
    std::fclose(stream);
    for (const UI::Gif::GifBlock& block : file.blocks)
        if (block.image && block.image->width > 0 && block.image->height > 0)
            CheckSize(block.image->width, block.image->height, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
#ifdef XQ_FUZZ_GIF
    ReadGif(data, size, false);
    ReadGif(data, size, true);
#else
    if (const auto bitmap = UI::DecodePNG(static_cast<std::uint32_t>(size), data, 10.0f))
        CheckSize(bitmap->size.width, bitmap->size.height, 4);
    UI::Bmp::Bitmap image;
    if (UI::Png::ReadMemory(data, size, image) == 0)
        CheckSize(image.GetWidth(), image.GetHeight(), 4);
#endif
    return 0;
}
