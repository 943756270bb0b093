/*
 * Tests the PNG writer and reader against a Python script. Images are built as float samples per
 * channel and written or encoded, and the script reports the pixel format, palette, filters, chunk
 * sizes and pixels it finds; for reading, the script makes the files and the expected pixels
 * instead. Pixels are compared as RGBA hex text, passed through Visible where the writer may
 * change the colour under transparent pixels. The result codes expected are 0 for success, 1 when
 * a file cannot be opened and 2 when the data or the settings are refused.
 */
#include "XqBase/Util/File.h"
#include "canvas/draw/Bitmap.h"
#include "canvas/image_files/PngFile.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace PngFileTests {

namespace {

using UI::Bmp::Bitmap;
using UI::Png::WriteOptions;

// The first argument picks the script's job, inspect for one file or make for a folder of samples.
// A failing script fails the test and gives an empty object instead of a parse of its output.
nlohmann::json Oracle(const std::vector<std::string>& args)
{
    const auto r = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/png_oracle.py", args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.exitCode == 0 ? nlohmann::json::parse(r.out) : nlohmann::json::object();
}

// pngcheck's verdict on a file: its exit status, or 77 when it is not installed.
int PngCheck(const std::string& path, std::string* output)
{
    const auto r = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/tool_check.py", {"pngcheck", path});
    *output = r.out;
    return r.exitCode;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// RGBA bytes as a reader shows the image.
std::string Shown(const Bitmap& b)
{
    // Samples are clamped to 0..255 and then cut to whole numbers, which is exact for the whole
    // values stored here. An image without alpha shows as 255 in every fourth byte.
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < b.R.size(); ++i)
        for (float v : {b.R[i], b.G[i], b.B[i], b.HasAlpha() ? b.A[i] : 255.0f})
            bytes.push_back(static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)));
    return Hex(bytes);
}

// The colour of a fully transparent pixel is not part of the picture.
std::string Visible(std::string hex)
{
    // Eight hex digits make one pixel and the last two are its alpha, so 09090900 becomes 00000000
    // while 090909ff stays.
    for (std::size_t i = 0; i + 8 <= hex.size(); i += 8)
        if (hex.compare(i + 6, 2, "00") == 0)
            hex.replace(i, 8, "00000000");
    return hex;
}

// `colours` distinct opaque colours (any when 0) spread over w x h pixels, every colour used.
Bitmap Colours(std::uint32_t w, std::uint32_t h, int colours, unsigned seed, bool alpha = false)
{
    std::mt19937 rng(seed);
    Bitmap b;
    b.Resize(w, h, alpha);
    for (std::size_t i = 0; i < b.R.size(); ++i) {
        // Pixel i takes colour i % colours, so the first pixels already use each colour once:
        // colour 0 is 0x203040, colour 1 is 0x213243. With 0 the random word is used and its top
        // byte ignored. The alpha samples are left to the caller.
        const std::uint32_t c = colours ? static_cast<std::uint32_t>(i % colours) * 0x010203u + 0x203040u : rng();
        b.R[i] = static_cast<float>((c >> 16) & 255);
        b.G[i] = static_cast<float>((c >> 8) & 255);
        b.B[i] = static_cast<float>(c & 255);
    }
    return b;
}

float Luminance(const std::vector<int>& c)
{
    return 0.299f * float(c[0]) + 0.587f * float(c[1]) + 0.114f * float(c[2]);
}

TEST(PngFile, PicksTheSmallestPixelFormat)
{
    XqTest::TempFolder folder;
    enum Alpha { None, Opaque, Cutout, Partial };
    const struct Case {
        // Type 3 is a palette, 2 is RGB and 6 is RGBA. A cutout needs one palette entry more for
        // the transparent key: 3 colours give 4 entries, which fit in 2 bits, and 255 give 256,
        // but 256 would need 257 and fall back to RGBA. Alpha that is opaque throughout costs
        // nothing, partial alpha rules the palette out, and so does turning the merging off.
        int colours;
        Alpha alpha;
        bool merge;
        int type, depth;
        std::size_t entries;
    } cases[] = {
        {2, None, true, 3, 1, 2},        {3, None, true, 3, 2, 3},       {4, Opaque, true, 3, 2, 4},
        {5, None, true, 3, 4, 5},        {16, None, true, 3, 4, 16},     {17, None, true, 3, 8, 17},
        {256, None, true, 3, 8, 256},    {257, None, true, 2, 8, 0},     {3, Cutout, true, 3, 2, 4},
        {255, Cutout, true, 3, 8, 256},  {256, Cutout, true, 6, 8, 0},   {2, Partial, true, 6, 8, 0},
        {2, None, false, 2, 8, 0},       {2, Cutout, false, 6, 8, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.colours) + " alpha " + std::to_string(c.alpha);
        Bitmap b = Colours(40, 30, c.colours, 1, c.alpha != None);
        if (c.alpha != None) {
            // Every seventh pixel from pixel 3 on is made transparent or half transparent; the
            // others, and the whole image in the Opaque case, get 255.
            for (std::size_t i = 0; i < b.A.size(); ++i)
                b.A[i] = c.alpha == Opaque || i % 7 != 3 ? 255.0f : c.alpha == Cutout ? 0.0f : 128.0f;
        }
        WriteOptions o;
        o.mergeTransparent = c.merge;
        const std::string path = folder.Join("f.png");
        ASSERT_EQ(UI::Png::WriteFile(path, b, false, false, o), 0) << what;
        const nlohmann::json read = Oracle({"inspect", path});
        std::string checked;
        // 77 passes too, so the test still runs where pngcheck is not installed.
        const int verdict = PngCheck(path, &checked);
        EXPECT_TRUE(verdict == 0 || verdict == 77) << what << ": " << checked;
        EXPECT_EQ(read["type"], c.type) << what;
        EXPECT_EQ(read["depth"], c.depth) << what;
        EXPECT_EQ(read["palette"].size(), c.entries) << what;
        EXPECT_EQ(Visible(read["pixels"]), Visible(Shown(b))) << what;
        const bool key = c.type == 3 && c.alpha == Cutout;
        // The transparency list holds a single 0 for palette entry 0; without a key it is JSON
        // null.
        EXPECT_EQ(read["trns"], key ? nlohmann::json::array({0}) : nlohmann::json()) << what;
        // Entries after the key rise in luminance.
        const auto& p = read["palette"];
        // With a key the first pair compared is entries 1 and 2, because the key stands at entry 0
        // outside the order.
        for (std::size_t e = key ? 2 : 1; e < p.size(); ++e)
            EXPECT_LE(Luminance(p[e - 1]), Luminance(p[e])) << what << " entry " << e;
        // None of the generated colours is black, so black is free to be the key.
        if (key) {
            EXPECT_EQ(p[0], nlohmann::json::array({0, 0, 0})) << what;
        }
    }
}

TEST(PngFile, TransparentPixelsTakeTheFirstOnesColourAndTheKeyAvoidsUsedColours)
{
    XqTest::TempFolder folder;
    Bitmap b(4, 2);
    b.Resize(4, 2, true);
    // Pixels 2, 4 and 5 are transparent with three different colours, and pixel 7 repeats the
    // colour of pixel 1.
    const float colours[8][4] = {{0, 0, 0, 255}, {1, 0, 0, 255}, {9, 9, 9, 0},   {3, 0, 0, 255},
                                 {2, 0, 0, 0},   {50, 60, 70, 0}, {200, 100, 0, 255}, {1, 0, 0, 255}};
    for (int i = 0; i < 8; ++i) {
        b.R[i] = colours[i][0];
        b.G[i] = colours[i][1];
        b.B[i] = colours[i][2];
        b.A[i] = colours[i][3];
    }
    const std::string path = folder.Join("key.png");
    ASSERT_EQ(UI::Png::WriteFile(path, b, false, false, {}), 0);
    // WriteFile changes the caller's bitmap: pixels 4 and 5 now hold the colour of pixel 2, the
    // first transparent one.
    for (int i : {2, 4, 5})
        EXPECT_EQ((std::vector<float>{b.R[i], b.G[i], b.B[i]}), (std::vector<float>{9, 9, 9})) << i;
    const nlohmann::json read = Oracle({"inspect", path});
    // (0,0,0) and (1,0,0) are taken, (2,0,0) was merged away: the key is (2,0,0).
    EXPECT_EQ(read["palette"], nlohmann::json::parse("[[2,0,0],[0,0,0],[1,0,0],[3,0,0],[9,9,9],[200,100,0]]"));
    EXPECT_EQ(read["trns"], nlohmann::json::array({0}));
    EXPECT_EQ(Visible(read["pixels"]), Visible(Shown(b)));
}

TEST(PngFile, SamplesRoundHalfToEvenAndClamp)
{
    XqTest::TempFolder folder;
    // Ties go to the even neighbour, so 1.5 and 2.5 both become 2 while 0.5 becomes 0. Values
    // outside the range go to its ends, and NAN is written as 0.
    const std::vector<float> in = {0.5f, 1.5f, 2.5f, 254.5f, -3.0f, 300.0f, NAN, 127.49f};
    const std::vector<std::uint8_t> out = {0, 2, 2, 254, 0, 255, 0, 127};
    // Turning the merging off leads to a pixel format without a palette, and both ways of writing
    // must round alike.
    for (bool palette : {true, false}) {
        Bitmap b(static_cast<std::uint32_t>(in.size()), 1);
        b.R = in;
        WriteOptions o;
        o.mergeTransparent = palette;
        const std::string path = folder.Join("round.png");
        ASSERT_EQ(UI::Png::WriteFile(path, b, false, false, o), 0);
        std::vector<std::uint8_t> expected;
        for (std::uint8_t v : out)
            expected.insert(expected.end(), {v, 0, 0, 255});
        EXPECT_EQ(Oracle({"inspect", path})["pixels"], Hex(expected)) << palette;
    }
}

TEST(PngFile, FilterStrategyAndChunking)
{
    XqTest::TempFolder folder;
    Bitmap noise = Colours(200, 120, 0, 4);
    const std::string path = folder.Join("noise.png");
    // In this table 0 to 4 name a single filter, while larger values are masks: 0x30 is 0x10 and
    // 0x20, allowing filters 1 and 2, and 0x88 is 0x08 and 0x80, allowing 0 and 4.
    const struct {
        int filter, strategy;
        std::vector<int> allowed;
    } cases[] = {{0, 0, {0}}, {1, 1, {1}}, {2, 2, {2}}, {4, 0, {4}}, {0x30, 0, {1, 2}}, {0x88, 2, {0, 4}}};
    for (const auto& c : cases) {
        WriteOptions o;
        o.filter = c.filter;
        o.strategy = c.strategy;
        ASSERT_EQ(UI::Png::WriteFile(path, noise, false, false, o), 0);
        const nlohmann::json read = Oracle({"inspect", path});
        for (int f : read["filters"])
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), f), c.allowed.end()) << c.filter << " used " << f;
        EXPECT_EQ(read["pixels"], Shown(noise));
        const auto& idat = read["idat"];
        // Noise hardly compresses: 200 x 120 pixels of 3 bytes are 72000 bytes, enough for several
        // chunks of 8192. The loop leaves out the last chunk, which holds the remainder.
        ASSERT_GT(idat.size(), 2u);
        for (std::size_t i = 0; i + 1 < idat.size(); ++i)
            EXPECT_EQ(idat[i], 8192);
    }
}

TEST(PngFile, OptimisingIsNeverLargerThanAnyPlainSetting)
{
    XqTest::TempFolder folder;
    Bitmap smooth(120, 80);
    smooth.Resize(120, 80, true);
    for (std::uint32_t y = 0; y < 80; ++y)
        for (std::uint32_t x = 0; x < 120; ++x) {
            const std::size_t i = y * 120 + x;
            smooth.R[i] = float(x * 2);
            smooth.G[i] = float((x * y) % 256);
            smooth.B[i] = float(y * 3);
            smooth.A[i] = x < 10 ? 0.0f : 255.0f;
        }
    Bitmap few = Colours(90, 70, 30, 2);
    for (Bitmap* b : {&smooth, &few}) {
        // The bound is the smallest of 2 * 6 * 3 * 2 = 72 encodings of the same image; the
        // optimised file may equal it but not exceed it.
        std::size_t smallest = SIZE_MAX;
        for (bool merge : {true, false})
            for (int filter = 0; filter < 6; ++filter)
                for (int strategy = 0; strategy < 3; ++strategy)
                    for (int memLevel : {1, 9}) {
                        WriteOptions o;
                        o.filter = filter;
                        o.strategy = strategy;
                        o.mergeTransparent = merge;
                        o.memLevel = memLevel;
                        smallest = std::min(smallest, UI::Png::Encode(*b, o).size());
                    }
        const std::string path = folder.Join("best.png");
        ASSERT_EQ(UI::Png::WriteFile(path, *b, false, true, {}), 0);
        EXPECT_LE(std::filesystem::file_size(path), smallest);
        EXPECT_EQ(Visible(Oracle({"inspect", path})["pixels"]), Visible(Shown(*b)));
    }
}

TEST(PngFile, WriteFailures)
{
    XqTest::TempFolder folder;
    // A plain file in the place of a folder makes the path below it impossible to open, which
    // gives 1 and not 2.
    std::ofstream(folder.Join("file")) << "a file, not a folder";
    Bitmap b = Colours(8, 8, 3, 1);
    for (bool optimise : {false, true}) {
        EXPECT_EQ(UI::Png::WriteFile(folder.Join("file/x.png"), b, false, optimise, {}), 1);
        // An image without columns is refused, and the check after it makes sure that no file is
        // left behind.
        Bitmap empty(0, 5);
        EXPECT_EQ(UI::Png::WriteFile(folder.Join("empty.png"), empty, false, optimise, {}), 2);
        EXPECT_FALSE(Util::File::Exists(FilePath(XqCore::Private::String(folder.Join("empty.png")))));
        WriteOptions bad;
        // zlib accepts memory levels from 1 to 9, so 0 makes the encoding itself fail.
        bad.memLevel = 0;
        EXPECT_EQ(UI::Png::WriteFile(folder.Join("bad.png"), b, false, false, bad), 2);
    }
}

std::vector<std::uint8_t> Bytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are on every platform; a file that does not open gives
    // an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PngFile, ReadsWhatOtherWritersWrite)
{
    XqTest::TempFolder folder;
    const nlohmann::json made = Oracle({"make", folder.Path()});
    // Without this check an empty answer would let the loop below pass without having tested a
    // single file.
    ASSERT_FALSE(made.empty());
    for (const auto& [name, expected] : made.items()) {
        const std::string path = folder.Join(name + ".png");
        Bitmap b;
        ASSERT_EQ(UI::Png::ReadFile(path, b, false), 0) << name;
        EXPECT_EQ(b.HasAlpha(), expected["alpha"].get<bool>()) << name;
        EXPECT_EQ(Shown(b), expected["pixels"]) << name;

        // From memory the alpha is dropped.
        const std::vector<std::uint8_t> bytes = Bytes(path);
        Bitmap m;
        ASSERT_EQ(UI::Png::ReadMemory(bytes.data(), bytes.size(), m), 0) << name;
        EXPECT_FALSE(m.HasAlpha());
        b.A.clear();
        EXPECT_EQ(Shown(m), Shown(b)) << name;
    }
}

TEST(PngFile, ReadFailuresAndDamagedFiles)
{
    XqTest::TempFolder folder;
    Bitmap b;
    EXPECT_EQ(UI::Png::ReadFile(folder.Join("missing.png"), b, false), 1);
    std::ofstream(folder.Join("text.png")) << "not a png file at all";
    // The tolerant mode, asked for by the last argument, helps only with a damaged PNG; text is
    // refused all the same.
    EXPECT_EQ(UI::Png::ReadFile(folder.Join("text.png"), b, true), 2);
    const std::uint8_t text[] = "not a png";
    EXPECT_EQ(UI::Png::ReadMemory(text, sizeof text, b), 2);

    Bitmap noise = Colours(64, 64, 0, 9);
    const std::vector<std::uint8_t> file = UI::Png::Encode(noise, {});
    ASSERT_FALSE(file.empty());
    const std::string cut = folder.Join("cut.png");
    // Noise spreads evenly over the file, so half of it holds well over the first 10 of 64 rows,
    // and the last row is lost.
    const std::size_t half = file.size() / 2;
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(half));
    EXPECT_EQ(UI::Png::ReadFile(cut, b, false), 2);
    EXPECT_EQ(UI::Png::ReadMemory(file.data(), half, b), 2);
    // Tolerant: the rows before the cut are kept, the rest read 0.
    ASSERT_EQ(UI::Png::ReadFile(cut, b, true), 0);
    ASSERT_EQ(b.width, 64u);
    EXPECT_EQ(std::vector<float>(b.R.begin(), b.R.begin() + 64 * 10),
              std::vector<float>(noise.R.begin(), noise.R.begin() + 64 * 10));
    EXPECT_EQ(b.R.back(), 0.0f);

    // A header announcing 100000 x 100000 pixels is refused before anything that size is made.
    std::vector<std::uint8_t> huge = UI::Png::Encode(noise, {});
    // PNG stores numbers with the high byte first: 100000 is 0x000186A0 and is written as 00 01 86
    // A0.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            huge[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
    };
    // Width and height follow the 8 bytes of signature, 4 of length and 4 of chunk type, hence
    // offsets 16 and 20.
    put32(16, 100000);
    put32(20, 100000);
    // The checksum covers the chunk type and its 13 data bytes, offsets 12 to 28, and is stored at
    // 29. It is worked out anew so that the refusal comes from the size and not from a wrong
    // checksum.
    const auto crc = XqTest::RunPython("import sys,zlib\nd=sys.stdin.buffer.read()\nprint(zlib.crc32(d[12:29]))", {},
                                       std::string(huge.begin(), huge.end()));
    put32(29, static_cast<std::uint32_t>(std::stoul(crc.out)));
    EXPECT_EQ(UI::Png::ReadMemory(huge.data(), huge.size(), b), 2);

    // Damaged copies never crash the readers (the sanitizer tree checks the memory use).
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bad = file;
        bad.resize(8 + rng() % (bad.size() - 8));
        for (int flips = 1 + rng() % 4; flips > 0; --flips)
            bad[8 + rng() % (bad.size() - 8)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        Bitmap out;
        const int r = UI::Png::ReadMemory(bad.data(), bad.size(), out);
        EXPECT_TRUE(r == 0 || r == 2);
        // When a damaged copy is still accepted, the samples must match the size it reports.
        if (r == 0) {
            EXPECT_EQ(out.R.size(), std::size_t(out.width) * out.height);
        }
    }
}

} // namespace

} // namespace PngFileTests
