/*
 * Encodes float colour planes as PNG through libpng and decodes PNG back into planes. Writing
 * first turns the image into byte rows, with a palette where one fits, then encodes them into
 * memory, either once or repeatedly in search of the smallest result, and puts the bytes on disk
 * last. Reading from a file or from memory differs in the source and the alpha handling, and
 * shares one decoder. Library errors arrive as long jumps, so the calls that can fail while coding
 * sit in small functions that set their own jump point and hold no objects with destructors.
 */
#include "canvas/image_files/PngFile.h"

#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "canvas/draw/Bitmap.h"
#include "canvas/draw/ImageLimits.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace UI::Png {

namespace {

// Stands for a failed encoding. Comparisons against it are strict, so a failure is never taken as
// the best result.
constexpr std::size_t kNoSize = 1000000000;
constexpr int kFilterMasks[6] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                                 PNG_ALL_FILTERS};

// The negated comparison sends NaN to 0 along with negative values. In the default rounding mode
// 2.5 gives 2 and 3.5 gives 4.
std::uint8_t ToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(std::nearbyint(v)); // halves to even
}

// 0 to 5 pick a table entry; other values pass through as a libpng mask. The libpng filter bits
// start at 8, so a combined mask such as Sub with Up (48) is not mistaken for an index.
int FilterMask(std::int32_t filter)
{
    return filter >= 0 && filter < 6 ? kFilterMasks[filter] : filter;
}

int ZlibStrategy(std::int32_t strategy)
{
    return strategy == 1 ? Z_FILTERED : strategy == 2 ? Z_RLE : Z_DEFAULT_STRATEGY;
}

void IgnoreWarning(png_structp, png_const_charp) {}

// libpng requires that an error handler does not return. This one jumps to the point set last for
// the struct and drops the message.
[[noreturn]] void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// The image in the form the encoder takes: index rows with their palette, or 8-bit RGB/RGBA rows.
struct Prepared {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // Bytes per row in `rows`. Palette rows hold one index per byte even when bitDepth is below 8.
    std::size_t stride = 0;
    std::vector<std::uint8_t> rows;
    std::vector<png_color> palette;
    bool key = false; // entry 0 is the fully transparent one
};

std::uint32_t Rgb(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

float Luminance(std::uint32_t c)
{
    return 0.299f * float(c >> 16) + 0.587f * float((c >> 8) & 0xFFu) + 0.114f * float(c & 0xFFu);
}

// Builds a palette image when merging is on, alpha is absent or strictly 0 or 255, and the colours
// fit in 256 entries; otherwise RGB, or RGBA when some alpha differs from 255. With merging off
// even an opaque image of few colours becomes RGB. The caller's planes can change: fully
// transparent pixels take on a common colour.
Prepared Prepare(Bmp::Bitmap& image, bool mergeTransparent, bool sortPalette)
{
    Prepared out;
    out.width = image.width;
    out.height = image.height;
    const std::size_t n = std::size_t(image.width) * image.height;
    const bool hasAlpha = image.HasAlpha() && image.A.size() >= n;
    bool transparency = false;
    bool allOrNothing = true;
    for (std::size_t i = 0; hasAlpha && i < n; ++i) {
        transparency = transparency || image.A[i] != 255.0f;
        allOrNothing = allOrNothing && (image.A[i] == 0.0f || image.A[i] == 255.0f);
    }
    std::vector<std::uint8_t> rgb(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        rgb[i * 3] = ToByte(image.R[i]);
        rgb[i * 3 + 1] = ToByte(image.G[i]);
        rgb[i * 3 + 2] = ToByte(image.B[i]);
    }

    if (mergeTransparent && (!transparency || allOrNothing)) {
        if (transparency) {
            // One colour for everything unseen keeps the palette small.
            std::size_t first = 0;
            // Ends within the plane: some alpha differs from 255 and the values are just 0 or 255,
            // so a 0 exists.
            while (image.A[first] != 0.0f)
                ++first;
            const float r = image.R[first], g = image.G[first], b = image.B[first];
            for (std::size_t i = 0; i < n; ++i)
                if (image.A[i] == 0.0f) {
                    image.R[i] = r;
                    image.G[i] = g;
                    image.B[i] = b;
                    std::copy_n(&rgb[first * 3], 3, &rgb[i * 3]);
                }
        }
        std::vector<std::uint32_t> colours;
        std::unordered_map<std::uint32_t, int> seen;
        bool overflow = false;
        for (std::size_t i = 0; i < n && !overflow; ++i) {
            const std::uint32_t c = Rgb(&rgb[i * 3]);
            // Neighbours mostly repeat: only a change of colour needs the table.
            if (i % image.width != 0 && c == Rgb(&rgb[(i - 1) * 3]))
                continue;
            if (seen.emplace(c, int(colours.size())).second) {
                colours.push_back(c);
                overflow = colours.size() > 256;
            }
        }
        // The transparent entry needs a colour that no pixel uses, found by stepping through pure
        // reds: with 0x000000 and 0x010000 taken it becomes 0x020000. The search ends because at
        // most 256 colours are in the table. If the palette was already full, the extra entry
        // overflows it and the image falls back to RGBA.
        if (transparency && !overflow) {
            std::uint32_t m = 0;
            while (seen.count(m << 16))
                ++m;
            colours.insert(colours.begin(), m << 16);
            overflow = colours.size() > 256;
            out.key = true;
        }
        if (!overflow) {
            // The transparent entry stays at position 0 through the sort, because the encoder
            // marks entry 0 as transparent.
            if (sortPalette)
                std::stable_sort(colours.begin() + (out.key ? 1 : 0), colours.end(),
                                 [](std::uint32_t a, std::uint32_t b) { return Luminance(a) < Luminance(b); });
            // Inserting the key and sorting have moved the entries, so the positions stored while
            // counting no longer hold.
            seen.clear();
            for (std::size_t e = 0; e < colours.size(); ++e)
                seen.emplace(colours[e], int(e));
            out.colourType = PNG_COLOR_TYPE_PALETTE;
            out.stride = image.width;
            out.rows.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t c = Rgb(&rgb[i * 3]);
                // Index 0 from the left neighbour is not reused: with a key, that neighbour may be
                // transparent yet share this pixel's RGB, and copying its index would make an
                // opaque pixel vanish. The table lookup gives the right entry in that case.
                if (out.key && image.A[i] == 0.0f)
                    out.rows[i] = 0;
                else if (i % image.width != 0 && out.rows[i - 1] != 0 && c == Rgb(&rgb[(i - 1) * 3]))
                    out.rows[i] = out.rows[i - 1];
                else
                    out.rows[i] = std::uint8_t(seen.at(c));
            }
            for (std::uint32_t c : colours)
                out.palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
            const std::size_t count = colours.size();
            // The smallest PNG depth that can hold the indices: 2 colours take 1 bit, 5 take 4
            // bits and 17 take 8.
            out.bitDepth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
            return out;
        }
        // The palette attempt may have set this before overflowing.
        out.key = false;
    }

    if (transparency) {
        out.colourType = PNG_COLOR_TYPE_RGBA;
        out.stride = std::size_t(image.width) * 4;
        out.rows.resize(n * 4);
        for (std::size_t i = 0; i < n; ++i) {
            std::copy_n(&rgb[i * 3], 3, &out.rows[i * 4]);
            out.rows[i * 4 + 3] = ToByte(image.A[i]);
        }
    } else {
        out.stride = std::size_t(image.width) * 3;
        out.rows = std::move(rgb);
    }
    return out;
}

// libpng delivers the file in pieces, which are gathered in the vector passed as its I/O pointer.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed although it does nothing: given a null flush function, libpng may fall back to one that
// treats the I/O pointer as a FILE.
void Flush(png_structp) {}

// Everything with a destructor is made before the jump point, and nothing local changes after it.
bool EncodePrepared(const Prepared& p, png_bytepp rowPointers, int filterMask, int strategy, int memLevel,
                    std::vector<std::uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Reached a second time, with a non-zero value, when Fail jumps. Bytes appended before the
    // failure stay in `out`, and EncodeWith clears them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filterMask);
    png_set_compression_strategy(png, strategy);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, memLevel);
    png_set_compression_window_bits(png, 15);
    png_set_compression_buffer_size(png, 8192);
    if (p.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, p.palette.data(), int(p.palette.size()));
        // One alpha value covers entry 0; palette entries beyond the end of the tRNS list are
        // opaque by the PNG rules.
        if (p.key) {
            png_byte alpha = 0;
            png_set_tRNS(png, info, &alpha, 1, nullptr);
        }
    }
    png_write_info(png, info);
    // The rows hold one index per byte; without packing, libpng would take them as already packed
    // to the low bit depth.
    if (p.bitDepth < 8)
        png_set_packing(png);
    png_write_image(png, rowPointers);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> EncodeWith(const Prepared& p, const WriteOptions& o)
{
    std::vector<std::uint8_t> out;
    // An empty vector is the failure result, for an image without pixels as well as for a library
    // error.
    if (p.width == 0 || p.height == 0)
        return out;
    std::vector<png_bytep> rowPointers(p.height);
    for (std::uint32_t y = 0; y < p.height; ++y)
        rowPointers[y] = const_cast<png_bytep>(p.rows.data()) + y * p.stride;
    if (!EncodePrepared(p, rowPointers.data(), FilterMask(o.filter), ZlibStrategy(o.strategy), o.memLevel, &out))
        out.clear();
    return out;
}

// A short colour plane would be read past its end. Alpha is not tested here because Prepare
// ignores a plane that is too short.
bool Usable(const Bmp::Bitmap& image)
{
    const std::size_t n = std::size_t(image.width) * image.height;
    return image.R.size() >= n && image.G.size() >= n && image.B.size() >= n;
}

// The smallest encoding the settings search finds; the caller's options give the starting point.
std::vector<std::uint8_t> EncodeSmallest(Bmp::Bitmap& image, WriteOptions o)
{
    // The palette depends only on the two flags, so each combination is prepared once.
    std::unique_ptr<Prepared> prepared[2][2];
    // Encodes with the given settings, reusing the prepared rows. Prepare may recolour transparent
    // pixels, but not visible ones, so the order of the trials does not alter what is seen.
    auto trial = [&](const WriteOptions& t) {
        auto& slot = prepared[t.mergeTransparent][t.sortPalette];
        if (!slot)
            slot = std::make_unique<Prepared>(Prepare(image, t.mergeTransparent, t.sortPalette));
        return EncodeWith(*slot, t);
    };
    auto sizeOf = [](const std::vector<std::uint8_t>& bytes) { return bytes.empty() ? kNoSize : bytes.size(); };
    std::vector<std::uint8_t> best;
    std::size_t bestSize = kNoSize;
    // The caller's filter and strategy are replaced here; the memory level and the two palette
    // flags carry over into the first round.
    o.filter = 5;
    o.strategy = 0;
    // Takes the trial when it is strictly smaller, so earlier settings win ties.
    auto consider = [&](const WriteOptions& t) {
        std::vector<std::uint8_t> bytes = trial(t);
        if (sizeOf(bytes) < bestSize) {
            bestSize = sizeOf(bytes);
            best.swap(bytes);
            o = t;
            return true;
        }
        return false;
    };

    // The first round crosses six filters with three strategies: i = 13 is filter 1 with strategy
    // 2. The sizes are kept, at index filter + 6 * strategy, for choosing a partner filter below.
    std::size_t sizes[18];
    for (int i = 0; i < 18; ++i) {
        WriteOptions t = o;
        t.filter = i % 6;
        t.strategy = i / 6;
        std::vector<std::uint8_t> bytes = trial(t);
        sizes[i] = sizeOf(bytes);
        if (sizes[i] < bestSize) {
            bestSize = sizes[i];
            best.swap(bytes);
            o.filter = t.filter;
            o.strategy = t.strategy;
        }
    }
    {
        // Tries true colour without a palette. If that is not smaller, merging is switched on even
        // where the caller had it off, so the later trials can use a palette.
        WriteOptions t = o;
        t.mergeTransparent = false;
        if (!consider(t))
            o.mergeTransparent = true;
    }
    // When a single filter won, the next best one under the same strategy joins it, and libpng
    // chooses between the two row by row. If filter 1 won and filter 4 came second, the mask is
    // Sub with Paeth. With no usable partner, the mask allows all filters.
    if (o.filter >= 1 && o.filter <= 4) {
        int partner = -1;
        for (int f = 1; f <= 4; ++f)
            if (f != o.filter && sizes[f + 6 * o.strategy] < kNoSize &&
                (partner < 0 || sizes[f + 6 * o.strategy] < sizes[partner + 6 * o.strategy]))
                partner = f;
        WriteOptions t = o;
        t.filter = kFilterMasks[o.filter] | (partner < 0 ? PNG_ALL_FILTERS : kFilterMasks[partner]);
        consider(t);
    }
    {
        WriteOptions t = o;
        t.sortPalette = !o.sortPalette;
        consider(t);
    }
    // The buffer hints never change the bytes, so of their trials only the move away from the
    // filtered strategy can make a difference.
    if (o.strategy == 1) {
        WriteOptions t = o;
        t.strategy = 0;
        t.bufferHint = 4096;
        consider(t);
    }
    // Saved because a winning trial changes o.memLevel. The caller's level was used in the trials
    // so far, so repeating it would gain nothing.
    const std::int32_t callersMemLevel = o.memLevel;
    for (std::int32_t level = 1; level <= 9; ++level)
        if (level != callersMemLevel) {
            WriteOptions t = o;
            t.memLevel = level;
            consider(t);
        }
    return best;
}

// Header and transforms; false when the library fails.
bool ReadHeader(png_structp png, png_infop info, bool fromMemory)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The callers have already consumed and checked the 8 signature bytes.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_set_strip_16(png);
    if (fromMemory)
        png_set_strip_alpha(png);
    // Turns palette entries into RGB, widens grey below 8 bits to 8, and makes a tRNS chunk an
    // alpha channel. Together with the 16-bit strip this gives one byte per channel.
    png_set_expand(png);
    png_set_interlace_handling(png);
    // Must follow the transforms: the channel count and row size that Decode asks for describe the
    // converted rows only after this call.
    png_read_update_info(png, info);
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows)
{
    // A jump point of its own is needed, since the one set in ReadHeader died when that function
    // returned. Rows decoded before an error stay in the caller's buffer, which a tolerant read
    // relies on.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Frees the libpng structs on each way out of the readers, including when creating the info struct
// failed.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct MemoryCursor {
    const std::uint8_t* data;
    std::size_t length;
    std::size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* cursor = static_cast<MemoryCursor*>(png_get_io_ptr(png));
    // The position never passes the length, so the subtraction cannot wrap, whereas adding count
    // to the position might. png_error does not return.
    if (count > cursor->length - cursor->position)
        png_error(png, "read past the end");
    std::copy_n(cursor->data + cursor->position, count, out);
    cursor->position += count;
}

// Reads from the state's source (set up by the caller) into the image.
int Decode(ReadState& s, Bmp::Bitmap& image, bool tolerant, bool fromMemory)
{
    if (!ReadHeader(s.png, s.info, fromMemory))
        return 2;
    const std::uint32_t width = png_get_image_width(s.png, s.info);
    const std::uint32_t height = png_get_image_height(s.png, s.info);
    const int channels = png_get_channels(s.png, s.info);
    // Must equal width times channels, such as 30 for 10 RGB pixels; the pixel loop below depends
    // on one byte per channel. The checks come before the buffers are allocated.
    const std::size_t rowBytes = png_get_rowbytes(s.png, s.info);
    // The image gets up to four planes of a byte a pixel.
    if (!IsDecodableImageSize(width, height, 4) || channels < 1 || channels > 4 ||
        rowBytes != std::size_t(width) * channels)
        return 2;
    // Starts as zeros, so rows that a tolerant read does not reach come out black, and transparent
    // if there is an alpha channel.
    std::vector<std::uint8_t> pixels(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    // The read stands first in the condition so that it runs in both modes; tolerance only ignores
    // its failure.
    if (!ReadRows(s.png, s.info, rows.data()) && !tolerant)
        return 2;

    // Two channels are grey with alpha, four are RGB with alpha. Images from memory come back
    // without an alpha plane.
    const bool alpha = !fromMemory && (channels == 2 || channels == 4);
    image.Resize(width, height, alpha);
    const std::size_t n = std::size_t(width) * height;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &pixels[i * channels];
        const bool grey = channels <= 2;
        image.R[i] = p[0];
        image.G[i] = grey ? p[0] : p[1];
        image.B[i] = grey ? p[0] : p[2];
        if (alpha)
            image.A[i] = p[channels - 1];
    }
    return 0;
}

} // namespace

// Encodes once with exactly the caller's settings. Empty on failure; like Prepare, it may recolour
// fully transparent pixels in `image`.
std::vector<std::uint8_t> Encode(Bmp::Bitmap& image, const WriteOptions& options)
{
    if (!Usable(image))
        return {};
    return EncodeWith(Prepare(image, options.mergeTransparent, options.sortPalette), options);
}

// Returns 2 when nothing could be encoded and 1 when the file could not be written. Encoding
// finishes in memory first, so its failure leaves an existing file untouched. The unnamed
// parameters have no effect.
int WriteFile(const std::string& path, Bmp::Bitmap& image, bool, bool optimise, const WriteOptions& options, int,
              int)
{
    const std::vector<std::uint8_t> data = !Usable(image) ? std::vector<std::uint8_t>()
                                           : optimise     ? EncodeSmallest(image, options)
                                                          : Encode(image, options);
    if (data.empty())
        return 2;
    const auto written =
        Util::File::ReplaceWholeFile(FilePath(XqCore::Private::String(path)), data.data(), data.size());
    return written ? 0 : 1;
}

// Returns 1 when the file cannot be opened, and 2 when it is not a PNG or fails to decode. With
// `tolerant`, damage in the pixel data still gives 0 and the rows read so far, but damage in the
// header does not.
int ReadFile(const std::string& path, Bmp::Bitmap& image, bool tolerant)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return 1;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return 2;
    // Declared after the file, so the libpng structs are released before the file is closed.
    ReadState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
    if (!s.png || !(s.info = png_create_info_struct(s.png)))
        return 2;
    png_init_io(s.png, file.get());
    // Pixel data is read in small pieces, so a file cut short still delivers the rows before the cut.
    png_set_compression_buffer_size(s.png, 1024);
    return Decode(s, image, tolerant, false);
}

int ReadMemory(const std::uint8_t* data, std::size_t length, Bmp::Bitmap& image)
{
    if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0)
        return 2;
    ReadState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
    if (!s.png || !(s.info = png_create_info_struct(s.png)))
        return 2;
    // Starts behind the signature, matching the 8 bytes ReadHeader reports as already read.
    MemoryCursor cursor{data, length, 8};
    png_set_read_fn(s.png, &cursor, ReadFromMemory);
    return Decode(s, image, false, true);
}

} // namespace UI::Png
