#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A GIF file held in memory as its header, logical screen and the blocks that follow it, with
// the LZW coding of the image data. Built block by block and written, or read and inspected.
// Plain values owning everything they hold; no shared state, so any thread may use its own
// files. Reading and writing allocate.
namespace UI::Gif {

struct GifColorTable {
    int count = 0;
    std::vector<std::uint8_t> rgb; // three bytes per entry
};

struct GifScreen {
    int width = 0;
    int height = 0;
    int globalTable = 0;
    int colorResolution = 0; // 1 to 8 bits
    int sorted = 0;
    int globalBits = 0; // the table has 2^bits entries
    int background = 0;
    int aspect = 0;
    GifColorTable table;
};

// 1 to 255 bytes; an empty sub-block is not written (a zero size would end its extension).
struct GifSubBlock {
    std::vector<std::uint8_t> data;
};

struct GifImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int localTable = 0;
    int interlaced = 0;
    int sorted = 0;
    int reserved = 0; // bits 3 and 4 of the packed byte
    int bits = 0;     // local table of 2^bits entries; the LZW code size is bits, at least 2
    GifColorTable table;
    std::vector<std::vector<std::uint8_t>> rows; // height rows of width indices
};

struct GifExtension {
    int label = 0;
    std::vector<GifSubBlock> subBlocks;
};

struct GifAppExtension {
    int label = 0;
    std::string identifier;
    std::vector<GifSubBlock> subBlocks;
};

inline constexpr int kGifImageBlock = 0x2C;
inline constexpr int kGifExtensionBlock = 0x21;

// A written block may carry several parts (written image, extension, application extension);
// a read block carries exactly one.
struct GifBlock {
    int type = 0;
    std::unique_ptr<GifImage> image;
    std::unique_ptr<GifExtension> extension;
    std::unique_ptr<GifAppExtension> appExtension;
};

struct GifFile {
    char signature[8] = {};
    GifScreen screen;
    std::vector<GifBlock> blocks;
};

// Signature "GIF89a", an empty screen, no blocks.
std::unique_ptr<GifFile> GifNewFile();

// Writes the structure to a temporary file beside `path` that then replaces it, so a failed
// write leaves the previous file whole; nothing happens when it cannot be created, and a missing
// structure leaves an empty file.
void GifWriteFile(const std::string& path, const GifFile* file);
void GifWriteStream(std::FILE* stream, const GifFile& file);

// Reads a file; none when it cannot be opened, its signature does not begin with "GIF", or it
// is refused (see GifReadStream).
std::unique_ptr<GifFile> GifReadFile(const std::string& path);
// Reads a whole GIF into `file`. Bytes past the end of the stream read as 0 and damaged image
// data leaves zero pixels. Returns false, with the blocks read so far, for input it refuses to
// hold: a minimum code size above 11, an image side above kMaxImageSide, or images that take more
// than kMaxDecodedImageBytes together (a byte a pixel and the rows' own size).
bool GifReadStream(std::FILE* stream, GifFile& file);
// The same, stopping after the first image block.
bool GifReadFirstImage(std::FILE* stream, GifFile& file);

// The transparent index of the image at block position `block`, from a graphic control
// extension just before it.
bool GifTransparentIndex(const GifFile& file, int block, int& index);

struct GifShownImage {
    const GifImage* image = nullptr;
    const GifColorTable* table = nullptr;
    bool transparent = false;
    int transparentIndex = 0;
};
// The first image with a local table, else the first image with the global table.
bool GifFirstImage(const GifFile& file, GifShownImage& shown);

} // namespace UI::Gif
