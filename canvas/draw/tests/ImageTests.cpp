/*
 * Checks PNG decoding against pixels read back by Pillow, then the image loading, caching and
 * scaling built on top of it. A Python script writes the sample files into a temporary folder once
 * per test suite, and prints the expected pixels for WriteFixtures to parse. The decoder tests
 * feed file bytes straight to Decode, whereas the Images tests point the process-wide resource
 * manager at that folder and load by name. As the resource manager and the image cache are shared
 * by all tests here, SetUp and TearDown reset them around each Images test.
 */
#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/ImageCache.h"
#include "canvas/draw/PNGDecoder.h"

#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace {

using String = XqCore::Private::String;

// A file that cannot be opened gives an empty vector rather than an error, so callers notice it
// only when the decoding fails.
std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected result for one file: the words run row by row without padding, one per pixel, with
// alpha in the top byte.
struct Fixture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> words;
};

// The PNG files Pillow wrote into the folder and the pixels Pillow reads back from each.
std::map<std::string, Fixture> WriteFixtures(const std::string& folder)
{
    // The script prints one line per file: name, width, height, then the pixel words in decimal. A
    // failed run is only recorded, since a function that returns a value cannot use the ASSERT
    // macros; the map may then be empty, and the first test checks its size for that reason.
    const XqTest::PythonResult r = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/png_fixtures.py", {folder});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, Fixture> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string name;
        Fixture f;
        in >> name >> f.width >> f.height;
        std::uint64_t w;
        // Extraction fails at the end of the line, which ends the loop; each line has its own
        // stream, so the failure does not carry over to the next file.
        while (in >> w)
            f.words.push_back(static_cast<std::uint32_t>(w));
        out[name] = std::move(f);
    }
    return out;
}

// An adjustment of 0 leaves the channel values as they are in the file.
std::shared_ptr<UI::DIBits> Decode(const std::vector<char>& bytes, float gamma = 0.0f)
{
    return UI::DecodePNG(static_cast<std::uint32_t>(bytes.size()), bytes.data(), gamma);
}

// Holds the folder and the expected pixels in static members so that Python runs once per suite
// and not once per test. Images derives from this class and is a suite of its own, so it runs the
// same set-up again and reuses the two pointers; that works because googletest finishes one suite,
// including its tear-down, before it starts the next.
class PNG : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new XqTest::TempFolder();
        fixtures = new std::map<std::string, Fixture>(WriteFixtures(folder->Path()));
    }
    static void TearDownTestSuite()
    {
        delete fixtures;
        delete folder;
    }
    static XqTest::TempFolder* folder;
    static std::map<std::string, Fixture>* fixtures;
};
XqTest::TempFolder* PNG::folder = nullptr;
std::map<std::string, Fixture>* PNG::fixtures = nullptr;

TEST_F(PNG, EveryKindDecodesToThePixelsPillowReads)
{
    ASSERT_GE(fixtures->size(), 9u);
    for (const auto& [name, f] : *fixtures) {
        const auto bits = Decode(ReadFile(folder->Join(name)));
        ASSERT_NE(bits, nullptr) << name;
        ASSERT_EQ(bits->size, (UI::Size{f.width, f.height})) << name;
        // No padding between rows, which is what lets the loop below use one flat index for the
        // pixels.
        EXPECT_EQ(bits->stride, f.width);
        bool translucent = false;
        for (std::size_t i = 0; i < f.words.size(); ++i) {
            EXPECT_EQ(bits->pixels[i], f.words[i]) << name << " pixel " << i;
            translucent |= (f.words[i] >> 24) < 255;
        }
        // The flag follows the pixels and not the file's colour type: a file with an alpha channel
        // in which every pixel is 255 must report no alpha.
        EXPECT_EQ(bits->hasAlpha, translucent) << name;
    }
}

TEST_F(PNG, TruncatedOrCorruptDataGivesNoBitmap)
{
    const std::vector<char> good = ReadFile(folder->Join("rgba.png"));
    ASSERT_NE(Decode(good), nullptr);
    // The cuts leave nothing, the 8-byte signature alone, a part that ends just after the 25-byte
    // header chunk, and half the file. Dropping 13 bytes removes the 12-byte end chunk and the
    // last checksum byte of the chunk before it.
    for (std::size_t cut : {std::size_t{0}, std::size_t{8}, std::size_t{40}, good.size() / 2, good.size() - 13}) {
        const std::vector<char> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Decode(part), nullptr) << cut;
    }
    std::vector<char> flipped = good;
    // XOR with a value other than zero is certain to change the byte.
    flipped[good.size() / 2] ^= 0x5A;
    EXPECT_EQ(Decode(flipped), nullptr);
    EXPECT_EQ(UI::DecodePNG(16, "not a png at all", 0.0f), nullptr);
    EXPECT_EQ(UI::DecodePNG(100, nullptr, 0.0f), nullptr);
}

// A PNG of the given header; its image data holds `rows` rows of zeros (the rest is missing).
std::vector<char> PngHeaderAndRows(std::uint32_t width, std::uint32_t height, std::uint32_t rows)
{
    std::vector<char> out = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    // Appends one chunk: length, type, data, checksum, with both numbers in big-endian order. The
    // length counts the data alone, while the checksum covers the type and the data.
    const auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<char>(data.size() >> (8 * i)));
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<char>(crc >> (8 * i)));
    };
    std::vector<unsigned char> header;
    for (const std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i)
            header.push_back(static_cast<unsigned char>(v >> (8 * i)));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    chunk("IHDR", header);
    // Each row starts with a filter byte, 0 for no filter, followed by 3 bytes per pixel: a width
    // of 16384 gives 49153 bytes.
    const std::vector<unsigned char> raw(std::size_t(rows) * (1 + 3 * std::size_t(width)), 0);
    // The bound is the worst case; compress then replaces it with the real length, to which the
    // buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    if (rows == height)
        chunk("IEND", {});
    return out;
}

// Sides above 16384 pixels and images above 256 MB decoded are refused before libpng allocates
// their rows: what the decoder asks for stays small, whatever the header announces.
TEST(PNGLimits, LargeImagesAreRefusedBeforeTheirPixelsAreAllocated)
{
    struct Case {
        std::uint32_t width, height, rows;
        bool decodes;
    };
    // The cases with one side of 16385 carry all their rows, so only the size limit can refuse
    // them. The two largest hold a single row and would fail to decode anyway; for them the
    // allocation check is the one that tells an early refusal from a late one.
    const Case cases[] = {
        {16384, 1, 1, true},
        {16385, 1, 1, false},
        {1, 16385, 16385, false},
        {16384, 16384, 1, false}, // 1 GB of pixels
        {32768, 32768, 1, false},
    };
    for (const Case& c : cases) {
        const std::vector<char> bytes = PngHeaderAndRows(c.width, c.height, c.rows);
        // Created after the input is built, so that the test's own buffers are not counted.
        XqTest::AllocationCounter allocations;
        const std::shared_ptr<UI::DIBits> bitmap = Decode(bytes);
        EXPECT_EQ(bitmap != nullptr, c.decodes) << c.width << " x " << c.height;
        EXPECT_LT(allocations.Total(), std::size_t(16) << 20) << c.width << " x " << c.height;
        if (bitmap) {
            EXPECT_EQ(bitmap->Width(), static_cast<int>(c.width));
            // The image has three zero channels and no alpha, so its pixels must come out black
            // with alpha filled in as 255.
            EXPECT_EQ(bitmap->Row(0)[c.width - 1], 0xFF000000u);
        }
    }
}

TEST_F(PNG, GammaAdjustmentMapsColourChannelsOnly)
{
    const std::vector<char> ramp = ReadFile(folder->Join("ramp.png"));
    struct Case {
        float g;
        std::uint32_t mid;
    } cases[] = {{0.0f, 128}, {100.0f, 169}, {-100.0f, 97}};
    for (const Case& c : cases) {
        const auto bits = Decode(ramp, c.g);
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(bits->pixels[0], 0xFF000000u) << c.g;
        // The multiplication repeats the level in all three colour channels: 169 is 0xA9 and gives
        // 0xA9A9A9. A positive adjustment brightens the middle level and a negative one darkens
        // it, while black, white and alpha stay fixed.
        EXPECT_EQ(bits->pixels[1], 0xFF000000u | c.mid * 0x010101u) << c.g;
        EXPECT_EQ(bits->pixels[2], 0xFFFFFFFFu) << c.g;
    }
}

// Images come from an override folder of the resource manager.
class Images : public PNG {
protected:
    void SetUp() override
    {
        // Bitmaps are cached by path, so one left by an earlier test could otherwise answer for a
        // file of the same name in another folder.
        UI::ImageCache::Instance().Clear();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        Util::ResourceManager::Instance().SetOverrideFolder(String(folder->Path()));
    }
    void TearDown() override
    {
        Util::ResourceManager::Instance().SetOverrideFolder(String());
        // Only one test sets the secondary folder, but resetting it here also covers a test that
        // stops early at a failed ASSERT.
        Util::ResourceManager::Instance().SetSecondaryOverrideFolder(String());
        UI::ImageCache::Instance().Clear();
    }
};

// The scale goes in before the last dot of the whole path, even when that dot belongs to a folder
// name, as in the v1.2 case. A path with no dot, or with its only dot at the start, has no scaled
// form and gives an empty string; scale 1 returns the path unchanged.
TEST_F(Images, ScaledPaths)
{
    struct Case {
        const char* path;
        float scale;
        const char* out;
    } cases[] = {
        {"UI/png/header/blended_target.png", 2.0f, "UI/png/header/blended_target@2x.png"},
        {"UI/png/header/blended_target.png", 1.0f, "UI/png/header/blended_target.png"},
        {"UI/png/header/blended_target.png", 1.5f, "UI/png/header/blended_target@1.5x.png"},
        {"UI/png/header/blended_target.png", 1.25f, "UI/png/header/blended_target@1.25x.png"},
        {"UI/v1.2/noextension", 2.0f, "UI/v1@2x.2/noextension"},
        {"noextension", 2.0f, ""},
        {".hidden", 2.0f, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(UI::Image::GetScaledPath(c.path, c.scale).c_str()), c.out) << c.path << " " << c.scale;
    // The two zeros compare equal, so they must hash equally too, or a hash map could store the
    // same scale twice.
    UI::ScaleKeyHash hash;
    EXPECT_EQ(hash(-0.0f), hash(0.0f));
}

TEST_F(Images, LoaderSharesDecodedBitmapsPerPathAndAdjustment)
{
    const auto a = UI::Image::LoadFromEmbeddedResource("rgb.png", std::nullopt, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(UI::Image::LoadFromEmbeddedResource("rgb.png", std::nullopt, true), a);
    const auto brighter = UI::Image::LoadFromEmbeddedResource("rgb.png", 10.0f, true);
    ASSERT_NE(brighter, nullptr);
    EXPECT_NE(brighter, a);
    // A request without an adjustment accepts the bitmap already cached for the path, here the one
    // loaded last, and does not go back to the unadjusted one.
    EXPECT_EQ(UI::Image::LoadFromEmbeddedResource("rgb.png", std::nullopt, true), brighter);
    EXPECT_EQ(UI::Image::LoadFromEmbeddedResource("missing.png", std::nullopt, true), nullptr);
    EXPECT_EQ(UI::Image::GetEmbeddedImageSize("grey.png"), (UI::Size{13, 9}));
}

TEST_F(Images, RecentlyUsedBitmapsAreBoundedButHeldOnesSurvive)
{
    // The weak pointer watches the bitmap without owning it, so after this statement only the
    // cache can keep it alive.
    std::weak_ptr<UI::DIBits> dropped = UI::Image::LoadFromEmbeddedResource("grey.png", std::nullopt, true);
    const auto held = UI::Image::LoadFromEmbeddedResource("rgb.png", std::nullopt, true);
    const auto filler = UI::DIBits::Create({1, 1}, 0u);
    // The entries share one tiny bitmap but have different names, so they fill the cache's strong
    // slots at almost no cost and push out both images. The grey one then dies and has to be
    // decoded again, while the held one is still found as the same object.
    for (std::size_t i = 0; i < UI::ImageCache::kStrongLimit; ++i)
        UI::ImageCache::Instance().Insert(String("filler") + String::Number(static_cast<unsigned>(i)), filler, 0.0f);
    EXPECT_TRUE(dropped.expired());
    EXPECT_NE(UI::Image::LoadFromEmbeddedResource("grey.png", std::nullopt, true), nullptr);
    EXPECT_EQ(UI::Image::LoadFromEmbeddedResource("rgb.png", std::nullopt, true), held);
}

// When the last editor's views go, the cache lets go of what only it holds; a bitmap still shown
// stays found rather than decoded twice.
TEST_F(Images, ReleasingUnusedBitmapsKeepsTheHeldOnesFound)
{
    std::weak_ptr<UI::DIBits> unused = UI::Image::LoadFromEmbeddedResource("grey.png", std::nullopt, true);
    const auto held = UI::Image::LoadFromEmbeddedResource("rgb.png", std::nullopt, true);
    // Shows that the cache was keeping the bitmap alive; without this, the expiry checked below
    // would prove nothing about ReleaseUnused.
    ASSERT_FALSE(unused.expired());
    UI::ImageCache::Instance().ReleaseUnused();
    EXPECT_TRUE(unused.expired());
    EXPECT_EQ(UI::Image::LoadFromEmbeddedResource("rgb.png", std::nullopt, true), held);
    EXPECT_NE(UI::Image::LoadFromEmbeddedResource("grey.png", std::nullopt, true), nullptr);
}

TEST_F(Images, AnEmptyFirstAnswerCountsAsMissing)
{
    // Its own name: the override sources remember files by archive path.
    XqTest::TempFolder first, second;
    // Opening the stream is enough to create a file of zero length.
    std::ofstream(first.Join("shadowed.png")).flush();
    std::filesystem::copy_file(folder->Join("rgb.png"), second.Join("shadowed.png"));
    Util::ResourceManager::Instance().SetOverrideFolder(String(first.Path()));
    Util::ResourceManager::Instance().SetSecondaryOverrideFolder(String(second.Path()));
    // The empty file in the first folder hides the good one in the second: the load fails and does
    // not move on. Once the first folder is unset, the same name loads, so the failure itself was
    // not remembered.
    EXPECT_EQ(UI::Image::LoadFromEmbeddedResource("shadowed.png", std::nullopt, true), nullptr);
    Util::ResourceManager::Instance().SetOverrideFolder(String());
    EXPECT_NE(UI::Image::LoadFromEmbeddedResource("shadowed.png", std::nullopt, true), nullptr);
}

TEST_F(Images, VariantsAreLookedUpOncePerScale)
{
    XqTest::TempFolder own;
    std::filesystem::copy_file(folder->Join("rgba.png"), own.Join("pic.png"));
    Util::ResourceManager::Instance().SetOverrideFolder(String(own.Path()));
    UI::Image image("pic.png");
    EXPECT_EQ(image.GetSize(), (UI::Size{13, 9}));
    EXPECT_EQ(image.GetBitmapForScale(2.0f), nullptr);
    // The miss is remembered: a variant that appears later is not looked for again.
    std::filesystem::copy_file(folder->Join("rgb.png"), own.Join("pic@2x.png"));
    EXPECT_EQ(image.GetBitmapForScale(2.0f), nullptr);
    const auto one = image.GetBitmapForScale(1.0f);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->scale, 1.0f);
    // A new Image for the same path finds the variant, so the remembered miss belongs to the
    // single object and not to the shared cache.
    EXPECT_NE(UI::Image("pic.png").GetBitmapForScale(2.0f), nullptr);
    EXPECT_EQ(image.GetBitmapForScale(-0.0f), image.GetBitmapForScale(0.0f));
}

TEST_F(Images, OverlayTintsOnlyThisImage)
{
    UI::Image tinted("rgba.png"), other("rgba.png");
    const auto before = other.GetBitmapForScale(1.0f);
    // A deep copy taken before the tint, because the bitmap itself may be shared and could change
    // along with the tinted one.
    const auto original = before->Clone();
    // Loads the bitmap before the overlay is set, so that the overlay has to take effect on an
    // image already in use.
    ASSERT_NE(tinted.GetBitmapForScale(1.0f), nullptr);
    tinted.SetColorOverlay(0xFF0000u);
    const auto red = tinted.GetBitmapForScale(1.0f);
    for (int i = 0; i < 13 * 9; ++i) {
        // The overlay replaces the colour and keeps the alpha: 0x80123456 becomes 0x80FF0000.
        EXPECT_EQ(red->pixels[i], (original.pixels[i] & 0xFF000000u) | 0xFF0000u) << i;
        EXPECT_EQ(before->pixels[i], original.pixels[i]) << i;
    }
    // An image created after the tint must still get the untinted pixels, which shows that the
    // tint did not reach the cached bitmap.
    const auto later = UI::Image("rgba.png").GetBitmapForScale(1.0f);
    EXPECT_EQ(later->pixels[0], original.pixels[0]);
}

TEST_F(Images, ImagesFromPixelsAndBrightnessInvalidation)
{
    UI::Image image(10, 20);
    const auto one = image.GetBitmapForScale(1.0f);
    const auto two = image.GetBitmapForScale(2.0f);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->size, (UI::Size{10, 20}));
    EXPECT_EQ(two->size, (UI::Size{20, 40}));
    EXPECT_EQ(two->scale, 2.0f);
    // Index 199 is the last of the 10 * 20 pixels; a new image starts fully transparent.
    EXPECT_EQ(one->pixels[199], 0u);
    EXPECT_EQ(image.GetBitmapForScale(1.5f), nullptr);
    // A copy shares no bitmap.
    const auto copy = image.Clone();
    EXPECT_NE(copy->GetBitmapForScale(1.0f), one);
    // The same brightness as before keeps the bitmaps. A different one drops them, and as this
    // image was made from a size and not from a path, there is nothing to load them from again.
    image.InvalidateForBrightness(0.0f);
    EXPECT_EQ(image.GetBitmapForScale(1.0f), one);
    image.InvalidateForBrightness(10.0f);
    EXPECT_EQ(image.GetBitmapForScale(1.0f), nullptr);
}

} // namespace
