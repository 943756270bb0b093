/*
 * Compares the surface of a memory draw context, pixel by pixel, with a PNG image stored on disk,
 * or rewrites that image from the surface. CompareWithGolden is the entry point: it gets the file
 * name from GoldenPath, then either hands the surface to WritePNG and returns, or decodes the
 * stored file and walks both images together. Both sides hold one 32-bit word per pixel, and their
 * strides count words, not bytes.
 */
#pragma once

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/PNGDecoder.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Software drawing compared with PNG images kept in the test folder's golden/, one level per
// channel allowed. scripts/regen-canvas-goldens writes them afresh (XQ_REGENERATE_GOLDENS=1);
// look at a changed image before committing it.
namespace XqTest {

inline std::string GoldenPath(const std::string& name)
{
    return std::string(XqTest::TestDir()) + "/golden/" + name;
}

// The ASSERT macros return from the function they stand in, which is why this returns void. A file
// that cannot be opened ends the writing here and is recorded as a test failure.
inline void WritePNG(const std::string& path, const UI::Native::DIBSection& s)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.size.width), static_cast<png_uint_32>(s.size.height),
                 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(s.size.width) * 4);
    for (int y = 0; y < s.size.height; ++y) {
        for (int x = 0; x < s.size.width; ++x) {
            // The word holds alpha in its top byte, then red, green and blue, while PNG wants the
            // bytes as red, green, blue, alpha: 0x80102030 becomes 10 20 30 80.
            const std::uint32_t p = s.bits[y * s.stride + x];
            row[4 * x] = static_cast<png_byte>(p >> 16);
            row[4 * x + 1] = static_cast<png_byte>(p >> 8);
            row[4 * x + 2] = static_cast<png_byte>(p);
            row[4 * x + 3] = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// `tolerance` levels per channel: 1 for pure software drawing, more for text.
inline void CompareWithGolden(const std::string& name, const UI::BaseMemoryDrawContext& dc, int tolerance = 1)
{
    const auto surface = dc.GetBuffer();
    ASSERT_NE(surface, nullptr);
    // Only the presence of the variable counts, so a value of 0 also rewrites the image, and
    // nothing is compared in that run.
    if (std::getenv("XQ_REGENERATE_GOLDENS")) {
        WritePNG(GoldenPath(name), *surface);
        return;
    }
    std::ifstream in(GoldenPath(name), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be read leaves the buffer empty; the decoder then gives null, which the
    // next check reports as a missing image.
    const auto golden = UI::DecodePNG(static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0.0f);
    ASSERT_NE(golden, nullptr) << "missing golden " << name << " (scripts/regen-canvas-goldens)";
    ASSERT_EQ(golden->size, surface->size);
    int bad = 0;
    for (int y = 0; y < surface->size.height; ++y)
        for (int x = 0; x < surface->size.width; ++x) {
            const std::uint32_t a = surface->bits[y * surface->stride + x],
                                b = golden->pixels[y * golden->stride + x];
            // The bytes become signed before the subtraction, so a difference of either sign is
            // measured. The counter rises only for channels out of tolerance; the first ten are
            // printed and the rest only counted, which keeps a wholly different image from
            // flooding the log.
            for (int c = 0; c < 32; c += 8)
                if (std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF)) > tolerance &&
                    bad++ < 10)
                    ADD_FAILURE() << name << " pixel " << x << "," << y << std::hex << ": " << a << " vs "
                                  << b;
        }
    EXPECT_EQ(bad, 0) << name;
}

} // namespace XqTest
