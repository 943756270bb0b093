#include "canvas/image_files/PngFile.h"

#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "canvas/draw/Bitmap.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <map>

namespace UI::Png {

namespace {

std::uint8_t ToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(std::lround(v));
}

struct Pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> rgba; // 4 bytes a pixel, alpha 255 without an alpha plane
};

struct Palette {
    std::vector<std::uint32_t> entries;   // 0xAARRGGBB
    std::vector<std::uint8_t> indices;    // one a pixel
    int bitDepth = 8;
    bool translucent = false;
};

// The image's colours when there are at most 256 of them.
bool MakePalette(const Pixels& p, bool sort, Palette& out)
{
    std::map<std::uint32_t, std::uint8_t> index;
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    auto word = [&](std::size_t i) {
        const std::uint8_t* px = &p.rgba[i * 4];
        return (std::uint32_t(px[3]) << 24) | (std::uint32_t(px[0]) << 16) | (std::uint32_t(px[1]) << 8) | px[2];
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t w = word(i);
        if (index.count(w))
            continue;
        if (index.size() == 256)
            return false;
        index.emplace(w, 0);
        out.entries.push_back(w);
    }
    if (sort)
        std::sort(out.entries.begin(), out.entries.end(), [](std::uint32_t a, std::uint32_t b) {
            const bool ta = (a >> 24) != 255, tb = (b >> 24) != 255;
            if (ta != tb)
                return ta;
            return (a & 0xFFFFFFu) != (b & 0xFFFFFFu) ? (a & 0xFFFFFFu) < (b & 0xFFFFFFu) : a < b;
        });
    for (std::size_t i = 0; i < out.entries.size(); ++i) {
        index[out.entries[i]] = static_cast<std::uint8_t>(i);
        out.translucent = out.translucent || (out.entries[i] >> 24) != 255;
    }
    out.indices.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out.indices[i] = index[word(i)];
    const std::size_t count = out.entries.size();
    out.bitDepth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    return true;
}

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

void IgnoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

bool EncodeWith(const Pixels& p, const Palette* palette, int filters, int strategy, const Options& o,
                std::vector<std::uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Rows are made before the jump point: nothing with a destructor lives across it.
    std::vector<std::uint8_t> rows;
    const int channels = palette ? 1 : p.alpha ? 4 : 3;
    const std::size_t stride = static_cast<std::size_t>(p.width) * channels;
    rows.resize(stride * p.height);
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    for (std::size_t i = 0; i < n; ++i) {
        if (palette)
            rows[i] = palette->indices[i];
        else
            std::copy_n(&p.rgba[i * 4], channels, &rows[i * channels]);
    }
    std::vector<png_bytep> rowPointers(p.height);
    for (std::uint32_t y = 0; y < p.height; ++y)
        rowPointers[y] = rows.data() + y * stride;
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    if (palette) {
        for (std::uint32_t e : palette->entries) {
            colours.push_back({static_cast<png_byte>(e >> 16), static_cast<png_byte>(e >> 8), static_cast<png_byte>(e)});
            alphas.push_back(static_cast<png_byte>(e >> 24));
        }
        // Trailing opaque entries need no transparency value.
        while (!alphas.empty() && alphas.back() == 255)
            alphas.pop_back();
    }

    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_strategy(png, strategy);
    if (o.bufferSize >= 6 && o.bufferSize <= (1 << 24))
        png_set_compression_buffer_size(png, static_cast<png_size_t>(o.bufferSize));
    if (o.compressionLevel >= 0 && o.compressionLevel <= 9)
        png_set_compression_level(png, o.compressionLevel);
    if (o.memoryLevel >= 1 && o.memoryLevel <= 9)
        png_set_compression_mem_level(png, o.memoryLevel);
    if (o.windowBits >= 8 && o.windowBits <= 15)
        png_set_compression_window_bits(png, o.windowBits);
    if (o.textCompressionLevel >= 0 && o.textCompressionLevel <= 9)
        png_set_text_compression_level(png, o.textCompressionLevel);
    if (o.textMemoryLevel >= 1 && o.textMemoryLevel <= 9)
        png_set_text_compression_mem_level(png, o.textMemoryLevel);
    const int colourType = palette ? PNG_COLOR_TYPE_PALETTE : p.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, p.width, p.height, palette ? palette->bitDepth : 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (palette) {
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        if (!alphas.empty())
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    if (palette && palette->bitDepth < 8)
        png_set_packing(png);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

const int kFilters[6] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                         PNG_ALL_FILTERS};
const int kStrategies[3] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE};

} // namespace

std::vector<std::uint8_t> Encode(const Bmp::Bitmap& bitmap, bool keepAlpha, bool findSmallest,
                                 const Options& options)
{
    if (bitmap.width == 0 || bitmap.height == 0 || bitmap.width > 0x7FFFFFFFu || bitmap.height > 0x7FFFFFFFu)
        return {};
    Pixels p;
    p.width = bitmap.width;
    p.height = bitmap.height;
    p.alpha = keepAlpha && bitmap.HasAlpha();
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    if (bitmap.R.size() < n || bitmap.G.size() < n || bitmap.B.size() < n || (p.alpha && bitmap.A.size() < n))
        return {};
    p.rgba.resize(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        p.rgba[i * 4] = ToByte(bitmap.R[i]);
        p.rgba[i * 4 + 1] = ToByte(bitmap.G[i]);
        p.rgba[i * 4 + 2] = ToByte(bitmap.B[i]);
        p.rgba[i * 4 + 3] = p.alpha ? ToByte(bitmap.A[i]) : 255;
    }
    Palette palette;
    const bool paletted = options.allowPalette && MakePalette(p, options.sortPalette, palette);

    std::vector<std::uint8_t> best;
    auto attempt = [&](int filter, int strategy) {
        std::vector<std::uint8_t> out;
        if (EncodeWith(p, paletted ? &palette : nullptr, filter, strategy, options, out) &&
            (best.empty() || out.size() < best.size()))
            best.swap(out);
    };
    if (findSmallest) {
        for (int filter : kFilters)
            for (int strategy : kStrategies)
                attempt(filter, strategy);
    } else {
        const int f = options.rowFilter >= 0 && options.rowFilter < 6 ? options.rowFilter : 5;
        const int s = options.strategy >= 0 && options.strategy < 3 ? options.strategy : 0;
        attempt(kFilters[f], kStrategies[s]);
    }
    return best;
}

int Write(const std::string& nativePath, const Bmp::Bitmap& bitmap, bool keepAlpha, bool findSmallest,
          const Options& options)
{
    const std::vector<std::uint8_t> data = Encode(bitmap, keepAlpha, findSmallest, options);
    if (data.empty())
        return 2;
    const auto written = Util::File::ReplaceWholeFile(FilePath(XqCore::Private::String(nativePath)), data.data(),
                                                      data.size());
    return written ? 0 : 1;
}

} // namespace UI::Png
