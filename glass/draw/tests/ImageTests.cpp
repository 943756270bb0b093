/*
 * Follows images from path to pixels: which files a path leads to, when they are decoded, how
 * cut-outs and raw pixel images are built, and what lands on the target at a given scale. Each
 * test clears the process-wide cache and fills its own Files, whose loader serves PNG bytes from
 * Png and notes the paths asked for. Decodes are counted as a difference from a value read before
 * the loads, so earlier tests do not matter. Drawing goes into an ImageTarget, and At reads the
 * resulting pixels back.
 */
#include "glass/draw/DrawContext.h"
#include "glass/draw/Image.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "tools/testsupport/PillowImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Glass::Image;

// The last argument is a Python expression over x, y, w and h that gives the colour of one pixel.
// The returned span owns nothing, so the tests rely on the helper's bytes outliving the map that
// stores it.
std::span<const std::byte> Png(const std::string& key, int w, int h, const std::string& rgba)
{
    return XqTest::PillowPng(key, w, h, rgba);
}

// A loader over named files that records what it was asked for.
struct Files {
    // Keys match exactly, letter case included, so a test on letter case has to register both
    // spellings.
    std::map<std::string, std::span<const std::byte>> files;
    // Kept in order of asking, repeats included, so a test can prove both the lookup order and
    // that nothing was asked twice.
    std::vector<std::string> asked;
    Image::Loader Loader()
    {
        // Captures this, so the Files object must outlive any use of the loader. An absent path
        // gives an empty span, not an exception, and the image code reports that as not found.
        return [this](const std::string& path) {
            asked.push_back(path);
            const auto it = files.find(path);
            return it == files.end() ? std::span<const std::byte>() : it->second;
        };
    }
};

// The outer bands are 8 pixels at any width: a 20 pixel image is green from 8 to 11, a 40 pixel
// one from 8 to 31. The two variants are therefore not scaled copies of each other, and a test can
// tell which one was drawn.
const char* const kStripes = "(255, 0, 0, 255) if x < 8 else (0, 0, 255, 255) if x >= w - 8 else (0, 255, 0, 255)";

TEST(GlassImage, VariantsSizesAndPaths)
{
    Image::ClearCacheForTesting();
    Files f;
    f.files["a/only2x@2x.png"] = Png("31x21", 31, 21, "(x * 8, y * 12, 0, 255)");
    f.files["a/both.png"] = Png("30x20", 30, 20, "(x * 8, y * 12, 0, 255)");
    f.files["a/both@2x.png"] = Png("60x40", 60, 40, "(x * 4, y * 6, 0, 255)");
    f.files["a/noext@2x"] = Png("4x4", 4, 4, "(9, 9, 9, 255)");

    const Image only2x({"a/only2x.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
    EXPECT_EQ(only2x.Variants().size(), 1u);
    EXPECT_EQ(only2x.Variants().count(2.0f), 1u);
    // The size is in points: 31 / 2 = 15.5 and 21 / 2 = 10.5 become 16 and 11, so an odd @2x file
    // rounds up.
    EXPECT_EQ(only2x.size, (Glass::Geometry::SizeType<float>{16, 11}));

    const Image both({"a/both.png"}, Glass::ImageLoadMode::Raster, f.Loader());
    EXPECT_EQ(both.Variants().size(), 2u);
    // With both variants present the size is that of the scale-1 file, 30 by 20, which 60 / 2 and
    // 40 / 2 agree with.
    EXPECT_EQ(both.size, (Glass::Geometry::SizeType<float>{30, 20}));

    // Without an extension the @2x goes at the end of the name; 4 pixels at scale 2 make 2 points.
    const Image noext({"a/noext"}, Glass::ImageLoadMode::Lazy, f.Loader());
    EXPECT_EQ(noext.size, (Glass::Geometry::SizeType<float>{2, 2}));
    // Both names are asked for, the plain one first, whether or not it was found and in either
    // load mode.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"a/only2x.png", "a/only2x@2x.png", "a/both.png", "a/both@2x.png",
                                                 "a/noext", "a/noext@2x"}));

    // Scale 2 is the stored variant; 1.5 is one rescaled copy kept until another scale replaces it.
    EXPECT_EQ(both.ImageForScale(2.0f).Pixels(), both.Variants().at(2.0f).Pixels());
    // 30 × 1.5 = 45 and 20 × 1.5 = 30. This copy is held on purpose: the checks compare buffer
    // addresses, and a buffer made later for 1.5 has the same content but must sit elsewhere once
    // scale 3 has replaced the kept one.
    const Draw2D::Image at15 = both.ImageForScale(1.5f);
    EXPECT_EQ(at15.Width(), 45);
    EXPECT_EQ(at15.Height(), 30);
    EXPECT_EQ(both.ImageForScale(1.5f).Pixels(), at15.Pixels());
    const Draw2D::Image at3 = both.ImageForScale(3.0f);
    EXPECT_EQ(at3.Width(), 90);
    EXPECT_NE(both.ImageForScale(1.5f).Pixels(), at15.Pixels());
    // Scales beyond the image size caps, or not positive, give no bitmap rather than gigabytes.
    EXPECT_TRUE(both.ImageForScale(5000.0f).IsEmpty());
    EXPECT_TRUE(both.ImageForScale(0.0f).IsEmpty());
    // NaN makes every ordered comparison false, so a test for scale <= 0 alone would let it
    // through.
    EXPECT_TRUE(both.ImageForScale(NAN).IsEmpty());
}

TEST(GlassImage, OneDecodePerPathInAnyLetterCaseAndErrors)
{
    Image::ClearCacheForTesting();
    Files f;
    f.files["UI/png/Knob.png"] = Png("8x8", 8, 8, "(1, 2, 3, 255)");
    f.files["ui/png/knob.png"] = f.files["UI/png/Knob.png"];
    // Twenty bytes end inside the PNG header chunk, so the file is found but cannot be decoded.
    // That separates kind 1 from kind 0, which is a path without data.
    f.files["bad.png"] = Png("8x8", 8, 8, "(1, 2, 3, 255)").subspan(0, 20);
    const int before = Image::DecodeCountForTesting();
    const Image a({"UI/png/Knob.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
    const Image b({"ui/png/knob.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
    // Two spellings cost one decode, and the next line shows that both images share the same
    // buffer.
    EXPECT_EQ(Image::DecodeCountForTesting() - before, 1);
    EXPECT_EQ(a.Variants().at(1.0f).Pixels(), b.Variants().at(1.0f).Pixels());

    try {
        Image({"missing.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
        ADD_FAILURE() << "no exception";
    } catch (const Image::Exception& e) {
        EXPECT_EQ(e.Kind(), 0);
        EXPECT_STREQ(e.what(), "Resource not found for path 'missing.png' in bundled resources.");
    }
    try {
        Image({"bad.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
        ADD_FAILURE() << "no exception";
    } catch (const Image::Exception& e) {
        EXPECT_EQ(e.Kind(), 1);
        EXPECT_STREQ(e.what(), "Failed to decode 'bad.png'.");
    }
    // TryCreate reports as a value what the constructor throws, with the same kind and message.
    const auto failed = Image::TryCreate({"bad.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, 1);
    EXPECT_EQ(failed.error().Message(), "Failed to decode 'bad.png'.");
    // An exception from the loader does not escape TryCreate. It becomes an unknown error that
    // names the path and leaves out the exception's own text.
    const Image::Loader throwing = [](const std::string&) -> std::span<const std::byte> { throw std::runtime_error("x"); };
    EXPECT_EQ(Image::TryCreate({"any.png"}, Glass::ImageLoadMode::Lazy, throwing).error().Message(), "Unknown error: any.png");
    // MakeOptional gives up the reason: a failure is simply an empty result.
    EXPECT_FALSE(Image::MakeOptional({"missing.png"}, Glass::ImageLoadMode::Lazy, f.Loader()));
    EXPECT_TRUE(Image::MakeOptional({"UI/png/Knob.png"}, Glass::ImageLoadMode::Lazy, f.Loader()));
}

// A display at scale 1 never decodes the @2x pixels; drawing at scale 2 does, once for every copy.
TEST(GlassImage, TheDoubleVariantIsDecodedWhenFirstDrawnAtItsScale)
{
    Image::ClearCacheForTesting();
    Files f;
    f.files["d.png"] = Png("20x6", 20, 6, kStripes);
    f.files["d@2x.png"] = Png("40x12", 40, 12, kStripes);
    const int before = Image::DecodeCountForTesting();
    const Image image({"d.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
    // Copied before the @2x pixels are decoded, so the copy cannot have inherited them.
    const Image copy = image;
    EXPECT_EQ(image.ImageForScale(1.0f).Width(), 20);
    EXPECT_EQ(Image::DecodeCountForTesting() - before, 1) << "only the scale-1 variant";

    const Draw2D::Image twice = image.ImageForScale(2.0f);
    EXPECT_EQ(twice.Width(), 40);
    EXPECT_EQ(Image::DecodeCountForTesting() - before, 2);
    EXPECT_EQ(copy.ImageForScale(2.0f).Pixels(), twice.Pixels());
    EXPECT_EQ(Image::DecodeCountForTesting() - before, 2) << "the copy's comes from the cache";
    // The bytes were fetched once per path, although the second decode came later than the first.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"d.png", "d@2x.png"}));
}

TEST(GlassImage, SubImagesAndPixelImages)
{
    Image::ClearCacheForTesting();
    Files f;
    f.files["s.png"] = Png("40x20", 40, 20, "(x * 6, y * 12, 7, 255)");
    f.files["s@2x.png"] = Png("80x40", 80, 40, "(x * 3, y * 6, 7, 255)");
    const Image sheet({"s.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
    // The rectangle is left, top, width, height in points of the sheet. Its left edge of 10 is
    // pixel 10 in the scale-1 variant and pixel 20 in the @2x one.
    const Image frame(sheet, {10, 0, 20, 20});
    EXPECT_EQ(frame.size, (Glass::Geometry::SizeType<float>{20, 20}));
    EXPECT_EQ(frame.Variants().at(1.0f).Pixels()[0], sheet.Variants().at(1.0f).Pixels()[10]);
    EXPECT_EQ(frame.Variants().at(2.0f).Width(), 40);
    EXPECT_EQ(frame.Variants().at(2.0f).Pixels()[0], sheet.Variants().at(2.0f).Pixels()[20]);
    // Clipped to the sheet; nothing of it inside is refused.
    EXPECT_EQ(Image(sheet, {30, 0, 20, 20}).size.width, 10.0f);
    EXPECT_THROW(Image(sheet, {50, 0, 5, 5}), std::invalid_argument);

    const std::vector<std::uint32_t> pixels(4 * 6, 0xFF102030u); // 2 × 3 points at scale 2
    const Image made(std::span<const std::uint32_t>(pixels), {2, 3}, 2);
    EXPECT_EQ(made.Variants().at(2.0f).Width(), 4);
    EXPECT_EQ(made.Variants().at(2.0f).Height(), 6);
    // 2 × 3 points at scale 2 need 4 × 6 = 24 pixels, and this span holds 23. A zero width is
    // refused too, as is a huge size that the span could not fill.
    EXPECT_THROW(Image(std::span<const std::uint32_t>(pixels).subspan(1), {2, 3}, 2), std::invalid_argument);
    EXPECT_THROW(Image(std::span<const std::uint32_t>(pixels), {0, 3}, 2), std::invalid_argument);
    EXPECT_THROW(Image(std::span<const std::uint32_t>(pixels), {20000, 20000}, 1), std::invalid_argument);
}

struct ImageTarget {
    UI::BaseMemoryDrawContext canvas{XqCore::Private::String("glass")};
    ImageTarget(int w, int h, float scale) { canvas.Resize({w, h}, scale); }
    // Takes buffer pixels, not points: at scale 2 the point 4 begins at pixel 8. Rows are found
    // through the stride, which need not equal the width.
    std::uint32_t At(int x, int y) const { return canvas.GetBuffer()->bits[y * canvas.GetBuffer()->stride + x]; }
};

TEST(GlassImage, DrawnAtTheVariantForTheScaleWithInsetsTintAndOpacity)
{
    Image::ClearCacheForTesting();
    Files f;
    f.files["b.png"] = Png("20x6", 20, 6, kStripes);
    f.files["b@2x.png"] = Png("40x12", 40, 12, kStripes);
    Image image({"b.png"}, Glass::ImageLoadMode::Lazy, f.Loader());
    {
        // At scale 2 the @2x pixels land one to one.
        ImageTarget t(40, 12, 2.0f);
        Vuzizi::DrawContext dc(t.canvas);
        dc.DrawImage(image, {0, 0});
        const Draw2D::Image& twice = image.Variants().at(2.0f);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(t.At(x, y), twice.Pixels()[y * 40 + x]) << x << "," << y;
    }
    {
        // Insets (4, 0, 4, 0) at scale 2 divide at 8 and width - 8: the red and blue bands keep
        // their 8 pixels while the green middle stretches.
        image.insets = Image::ImageInsets{4, 0, 4, 0};
        ImageTarget t(100, 12, 2.0f);
        Vuzizi::DrawContext dc(t.canvas);
        // 50 points at scale 2 are 100 pixels. With 8 fixed at each end, the 24 green source
        // pixels stretch over 84.
        dc.DrawImage(image, {0, 0, 20, 6}, {0, 0, 50, 6});
        int red = 0, green = 0, blue = 0;
        for (int x = 0; x < 100; ++x) {
            red += t.At(x, 6) == 0xFFFF0000u;
            green += t.At(x, 6) == 0xFF00FF00u;
            blue += t.At(x, 6) == 0xFF0000FFu;
        }
        EXPECT_EQ(red, 8);
        EXPECT_EQ(blue, 8);
        // The colours are matched exactly, so a blended column counts for none of them; 82 of 84
        // leaves room for one at each seam.
        EXPECT_GE(green, 82);
        // The same image is drawn again in the next block, which expects it without insets.
        image.insets.reset();
    }
    {
        // A tint scales red, green and blue (its alpha unused); opacity 0.999 is full alpha.
        image.tint = Glass::Color{0.5f, 1, 1, 0};
        ImageTarget t(20, 6, 1.0f);
        Vuzizi::DrawContext dc(t.canvas);
        dc.opacity = 0.999f;
        dc.DrawImage(image, {0, 0});
        // Red 255 × 0.5 = 127.5 becomes 0x80, and alpha 255 × 0.999 = 254.7 becomes 0xFF. Column
        // 10 below lies in the green band, whose tint factor of 1 changes nothing.
        EXPECT_EQ(t.At(2, 2), 0xFF800000u);
        EXPECT_EQ(t.At(10, 2), 0xFF00FF00u);
    }
}

} // namespace
