#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/MemoryDrawContext.h"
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

// Software drawing compared with PNG images kept in tests/golden, one level per channel allowed.
// scripts/regen-canvas-goldens writes them afresh (XQ_REGENERATE_GOLDENS=1); look at a changed
// image before committing it.
namespace {

using UI::DrawContext;

std::string GoldenPath(const std::string& name)
{
    return std::string(XqTest::TestDir()) + "/golden/" + name;
}

void WritePNG(const std::string& path, const UI::Native::DIBSection& s)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.size.width), static_cast<png_uint_32>(s.size.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(s.size.width) * 4);
    for (int y = 0; y < s.size.height; ++y) {
        for (int x = 0; x < s.size.width; ++x) {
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

void CompareWithGolden(const std::string& name, const UI::BaseMemoryDrawContext& dc)
{
    const auto surface = dc.GetBuffer();
    ASSERT_NE(surface, nullptr);
    if (std::getenv("XQ_REGENERATE_GOLDENS")) {
        WritePNG(GoldenPath(name), *surface);
        return;
    }
    std::ifstream in(GoldenPath(name), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto golden = UI::DecodePNG(static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0.0f);
    ASSERT_NE(golden, nullptr) << "missing golden " << name << " (scripts/regen-canvas-goldens)";
    ASSERT_EQ(golden->size, surface->size);
    int bad = 0;
    for (int y = 0; y < surface->size.height; ++y)
        for (int x = 0; x < surface->size.width; ++x) {
            const std::uint32_t a = surface->bits[y * surface->stride + x], b = golden->pixels[y * golden->stride + x];
            for (int c = 0; c < 32; c += 8)
                if (std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF)) > 1 && bad++ < 10)
                    ADD_FAILURE() << name << " pixel " << x << "," << y << std::hex << ": " << a << " vs " << b;
        }
    EXPECT_EQ(bad, 0) << name;
}

// A bitmap with a ramp in each channel and an alpha that falls off to the right.
std::shared_ptr<UI::DIBits> Ramp(int w, int h)
{
    auto bits = UI::DIBits::Create({w, h});
    bits->hasAlpha = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = 255u - static_cast<std::uint32_t>(x * 200 / std::max(w - 1, 1));
            bits->Row(y)[x] = (a << 24) | (static_cast<std::uint32_t>(x * 255 / std::max(w - 1, 1)) << 16) |
                              (static_cast<std::uint32_t>(y * 255 / std::max(h - 1, 1)) << 8) | 0x40u;
        }
    return bits;
}

TEST(GoldenScene, ShapesAtScaleOne)
{
    UI::OffscreenMemoryDrawContext dc("shapes");
    dc.Resize({64, 48}, 1.0f);
    dc.FillRect({0, 63, 0, 47}, DrawContext::DrawMode::Fill, 0x202830, 255);
    dc.FillRoundRect({2, 22, 2, 16}, 5, DrawContext::DrawMode::Fill, 0xE0A020, 255);
    dc.FillRoundRect({26, 46, 2, 16}, 5, DrawContext::DrawMode::Outline, 0x40C0FF, 200);
    dc.FrameRect({2, 30, 20, 44}, 6, 2, 0xFFFFFF, 255);
    dc.FrameRect({34, 60, 20, 44}, 4, 1, 0x101010, 180);
    dc.DrawLine({50, 2}, {62, 16}, 0xFF4040, false, 255, 1.0f);
    dc.DrawLine({36, 40}, {58, 24}, 0x80FF80, false, 160, 1.0f);
    dc.DrawDottedLine(0, 18, 1, 62, 0xFFFFFF, 128);
    dc.DrawDottedLine(1, 48, 18, 46, 0xFFFF00, 255);
    dc.FillRect({8, 20, 26, 38}, DrawContext::DrawMode::Fill, 0x3060FF, 96);
    CompareWithGolden("shapes.png", dc);
}

TEST(GoldenScene, BlitsAndResampling)
{
    UI::OffscreenMemoryDrawContext dc("blits");
    dc.Resize({48, 32}, 2.0f);
    dc.FillRect({0, 47, 0, 31}, DrawContext::DrawMode::Fill, 0x305030, 255);
    const auto ramp = Ramp(12, 10);
    // A 1.0 bitmap on a 2.0 target is resampled; a 2.0 one is blended one to one.
    dc.DrawBitmap(*ramp, ramp->GetRect(), {1, 1}, 255);
    auto sharp = Ramp(24, 20);
    sharp->scale = 2.0f;
    dc.DrawBitmap(*sharp, {0, 11, 0, 9}, {15, 1}, 160);
    dc.DrawBitmapStretched(*ramp, ramp->GetRect(), {29, 46, 1, 14}, 255, 1);
    dc.DrawBitmapStretched(*sharp, sharp->GetRect(), {1, 8, 17, 22}, 255, 0);
    // Unscaled: device pixels, and the logical clip taken as device pixels too (cuts it here).
    dc.DrawBitmapDithered(*sharp, sharp->GetRect(), {34, 20}, 0);
    UI::OffscreenMemoryDrawContext layer("layer");
    layer.Resize({10, 10}, 2.0f);
    layer.FillRect({0, 9, 0, 9}, DrawContext::DrawMode::Fill, 0xFF00FF, 255);
    layer.ClearRect({3, 6, 3, 6});
    dc.DrawLayer(layer, {0, 9, 0, 9}, {12, 18}, true, 128);
    CompareWithGolden("blits.png", dc);
}

} // namespace
