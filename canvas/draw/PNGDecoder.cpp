/*
 * Turns PNG bytes in memory into 32-bit pixels with libpng. DecodePNG owns the libpng structures
 * and hands a cursor over the bytes to ReadRows, which reads the header, checks the size, reads
 * the rows and packs them into words; gamma is applied last, on the finished bitmap. libpng
 * reports errors by long jump, so the calls that can fail sit in two small functions that turn the
 * jump into a false return.
 */
#include "canvas/draw/PNGDecoder.h"

#include "XqBase/common/String.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/ImageLimits.h"

#include <png.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace UI {
namespace {

// The unread part of the input; position never passes count, which the read callback relies on.
struct Cursor {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t count = 0;
    std::uint32_t position = 0;
};

void pngReadFunction(png_structp png, png_bytep destination, png_size_t length)
{
    auto* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
    // Comparing with the remainder cannot wrap, as adding length to position could: with count 100
    // and position 90, a request for 11 fails. png_error does not return, so the copy below is
    // never reached then.
    if (length > cursor->count - cursor->position)
        png_error(png, "pngReadFunction: Too many bytes requested");
    std::memcpy(destination, cursor->bytes + cursor->position, length);
    cursor->position += static_cast<std::uint32_t>(length);
}

void IgnoreWarning(png_structp, png_const_charp message)
{
    // Warnings are composed for a debugger and dropped.
    const XqCore::Private::String text = XqCore::Private::String("libpng warning: ") + message;
    (void)text;
}

struct Decoded {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
};

// Header and transforms. Kept free of objects with destructors, as is ReadImage: libpng
// long-jumps out of them on any error.
bool ReadHeader(png_structp png, png_infop info, Cursor* cursor)
{
    // setjmp gives 0 when first called and nonzero when libpng jumps back after an error. The
    // target is valid only while this function runs, so ReadImage has to set its own.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, cursor, pngReadFunction);
    // Must precede png_read_info, which checks the header's dimensions against these limits.
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageSide), static_cast<png_uint_32>(kMaxImageSide));
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_tRNS_to_alpha(png);
    // 16-bit channels are reduced to 8 rather than left unconverted.
    png_set_strip_16(png);
    png_read_info(png, info);
    png_set_interlace_handling(png);
    // Applies the requested transforms to info, so the getters in ReadRows report the converted
    // depth, colour type and row size, not those stored in the stream.
    png_read_update_info(png, info);
    return true;
}

bool ReadImage(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// The vectors live here and not in the functions that libpng jumps out of, so their destructors
// run on failure too.
bool ReadRows(png_structp png, png_infop info, Cursor* cursor, DIBits& bitmap)
{
    if (!ReadHeader(png, info, cursor))
        return false;
    Decoded out;
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Both libpng's rows and the bitmap are within the limits before either is allocated.
    if (out.bitDepth != 8 || !IsDecodableImageSize(out.width, out.height, 4) || rowBytes > std::size_t{4} * out.width)
        return false;
    // One block holds all rows without gaps and libpng writes through the row pointers; an
    // interlaced image needs the whole block, as its passes return to the same rows.
    std::vector<png_byte> pixels(rowBytes * out.height);
    std::vector<png_bytep> rows(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    if (!ReadImage(png, info, rows.data()))
        return false;
    bitmap.size = {static_cast<int>(out.width), static_cast<int>(out.height)};
    bitmap.stride = static_cast<int>(out.width);
    // Left uninitialised: the loop below writes each pixel, or returns false and the caller drops
    // the bitmap.
    bitmap.pixels = std::shared_ptr<std::uint32_t[]>(new std::uint32_t[std::size_t{out.width} * out.height]);
    bool translucent = false;
    for (png_uint_32 y = 0; y < out.height; ++y) {
        const png_bytep row = rows[y];
        std::uint32_t* dst = bitmap.Row(static_cast<int>(y));
        for (png_uint_32 x = 0; x < out.width; ++x) {
            std::uint32_t word = 0;
            // Palette images arrive here as RGB or RGBA after the transforms, so they need no case
            // of their own.
            switch (out.colourType) {
            case PNG_COLOR_TYPE_RGB: {
                const png_bytep p = row + 3 * x;
                word = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
                break;
            }
            case PNG_COLOR_TYPE_RGB_ALPHA: {
                const png_bytep p = row + 4 * x;
                word = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
                translucent |= p[3] < 255;
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA: {
                const png_bytep p = row + 2 * x;
                // Multiplying by 0x010101 copies the grey into three channels: 0x80 becomes
                // 0x808080.
                word = (std::uint32_t{p[1]} << 24) | (std::uint32_t{p[0]} * 0x010101u);
                translucent |= p[1] < 255;
                break;
            }
            case PNG_COLOR_TYPE_GRAY:
                word = 0xFF000000u | (std::uint32_t{row[x]} * 0x010101u);
                break;
            default:
                return false;
            }
            dst[x] = word;
        }
    }
    bitmap.hasAlpha = translucent;
    return true;
}

// Maps colours through a table built once per image. g = 100 gives the exponent 0.6 and g = -100
// gives 1.4, so positive values brighten: at 100, channel 128 becomes 169. Alpha is kept.
void ApplyGamma(DIBits& bitmap, float g)
{
    const float e = 1.4f - ((g + 100.0f) / 200.0f * 0.8f);
    std::array<std::uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint32_t>(std::round(std::pow(static_cast<float>(i) / 255.0f, e) * 255.0f));
    for (int y = 0; y < bitmap.size.height; ++y) {
        std::uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.size.width; ++x) {
            const std::uint32_t p = row[x];
            row[x] = (p & 0xFF000000u) | (table[(p >> 16) & 0xFF] << 16) | (table[(p >> 8) & 0xFF] << 8) | table[p & 0xFF];
        }
    }
}

} // namespace

std::shared_ptr<DIBits> DecodePNG(std::uint32_t byteCount, const void* bytes, float gammaAdjustment)
{
    auto bitmap = std::make_shared<DIBits>();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && bytes) {
        Cursor cursor{static_cast<const std::uint8_t*>(bytes), byteCount, 0};
        ok = ReadRows(png, info, &cursor, *bitmap);
    }
    // Reached on success and failure alike, so the libpng structures are released on both paths; a
    // failed creation passes null for its part.
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!ok) {
        const XqCore::Private::String message =
            XqCore::Private::String("Can't decode PNG (%1 bytes)").Arg(static_cast<unsigned int>(byteCount));
        (void)message;
        return nullptr;
    }
    // A non-finite adjustment would index the table with undefined values: left out.
    if (gammaAdjustment != 0.0f && std::isfinite(gammaAdjustment))
        ApplyGamma(*bitmap, gammaAdjustment);
    return bitmap;
}

} // namespace UI
