/*
 * Tests the GIF reader, the writer and the animation export against independent tools as well as
 * against each other. OneImageFile builds a file in memory, GifWriteFile stores it, and the result
 * is read back by GifReadFile and, through PillowRead, by Pillow, so an error shared by our reader
 * and writer would still show. Other tests look at the raw bytes, feed in damaged data, or check
 * how WriteAnimation cuts frames to their changed area. Random data comes from generators with
 * fixed seeds, so a failure repeats on the next run.
 */
#include "canvas/image_files/GifAnimation.h"
#include "canvas/image_files/GifFile.h"

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/FileSizeLimit.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace GifTests {

namespace {

using namespace UI::Gif;

// Takes two digits at a time. A single digit left at the end is ignored, and text that does not
// start as a hex number makes std::stoi throw.
std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A file that cannot be opened gives an empty vector, which is why callers check the size before
// indexing.
std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

nlohmann::json PillowRead(const std::string& path)
{
    const XqTest::PythonResult r =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/gif_oracle.py", {"read", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A failed run returns an object of the usual shape with no frames, so a caller's check of the
    // frame count fails cleanly instead of the JSON parser throwing on bad output.
    if (r.exitCode != 0)
        return {{"frames", nlohmann::json::array()}, {"loop", nullptr}};
    return nlohmann::json::parse(r.out);
}

// Builds a file with one image that uses the global table of 2^bits colours. The px vector must
// hold at least w * h indices, row by row from the top, and each should be below 2^bits to have a
// table entry.
std::unique_ptr<GifFile> OneImageFile(int w, int h, int bits, bool interlaced, const std::vector<std::uint8_t>& px)
{
    auto file = GifNewFile();
    file->screen.width = w;
    file->screen.height = h;
    file->screen.globalTable = 1;
    file->screen.colorResolution = bits;
    file->screen.globalBits = bits;
    file->screen.table.count = 1 << bits;
    for (int i = 0; i < (1 << bits); ++i)
        file->screen.table.rgb.insert(file->screen.table.rgb.end(),
                                      {std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i * 11)});
    GifBlock block;
    block.type = kGifImageBlock;
    block.image = std::make_unique<GifImage>();
    block.image->width = w;
    block.image->height = h;
    // Setting the depth on the image does not ask for a local table: the written file has none,
    // and the reader then reports 0 bits for the image.
    block.image->bits = bits;
    block.image->interlaced = interlaced;
    for (int y = 0; y < h; ++y)
        block.image->rows.emplace_back(px.begin() + y * w, px.begin() + (y + 1) * w);
    file->blocks.push_back(std::move(block));
    return file;
}

// Rows are held in display order even for interlaced images, so joining them gives the pixels in
// the order they were passed to OneImageFile.
std::vector<std::uint8_t> Flatten(const GifImage& image)
{
    std::vector<std::uint8_t> out;
    for (const auto& row : image.rows)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// Written images come back the same from our reader and from Pillow's: small code sizes,
// interlacing, and random data long enough to fill the code table and restart it.
TEST(GifCodec, WrittenImagesReadBackByBothReaders)
{
    struct Case {
        int w, h, bits;
        bool interlaced;
        int runs; // pixels per run of one value
    };
    // The 5-row interlaced image is stored in row order 0, 4, 2, 1, 3, so its four passes are
    // short and uneven. The 300 equal pixels make LZW use a code in the very step that defines it.
    // Widths above 255 need both bytes of the size fields.
    const Case cases[] = {{7, 3, 1, false, 1}, {9, 5, 2, true, 2}, {13, 11, 4, true, 1},
                          {300, 1, 8, false, 300}, {400, 300, 8, false, 1}, {257, 129, 8, true, 5}};
    XqTest::TempFolder folder;
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bits " << c.bits);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(c.w * c.h));
        // Index 0 is divisible by any run length, so the first pixel is drawn at random and px[i -
        // 1] is never read before the start. Runs carry on across row ends.
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = i % c.runs == 0 ? std::uint8_t(rng() % (1u << c.bits)) : px[i - 1];
        const std::string path = folder.Join("image.gif");
        GifWriteFile(path, OneImageFile(c.w, c.h, c.bits, c.interlaced, px).get());

        const auto back = GifReadFile(path);
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->signature, "GIF89a");
        EXPECT_EQ(back->screen.width, c.w);
        EXPECT_EQ(back->screen.globalBits, c.bits);
        EXPECT_EQ(back->screen.table.rgb.size(), std::size_t(3) << c.bits);
        ASSERT_EQ(back->blocks.size(), 1u);
        const GifImage& image = *back->blocks[0].image;
        EXPECT_EQ(image.bits, 0); // no local table
        EXPECT_EQ(image.interlaced, c.interlaced);
        EXPECT_EQ(Flatten(image), px);

        const nlohmann::json pillow = PillowRead(path);
        ASSERT_EQ(pillow["frames"].size(), 1u);
        EXPECT_EQ(FromHex(pillow["frames"][0]["indices"]), px);
    }
}

TEST(GifCodec, AFullDiskLeavesThePreviousExportWhole)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("export.gif");
    const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 255, 255};
    const std::vector<std::uint8_t> small(3 * 2, 1);
    ASSERT_EQ(WriteAnimation(path, small.data(), 3, 2, 1, palette.data(), 2, 1, 1, 1), 0);
    const std::vector<std::uint8_t> before = FileBytes(path);

    // Noise over 256 colours does not compress: far more than the limit allows.
    std::vector<std::uint8_t> noise(64 * 64), wide(256 * 3);
    std::mt19937 rng(5);
    for (auto& p : noise)
        p = std::uint8_t(rng());
    {
        // The braces end the limit's lifetime before the files are inspected below.
        const XqTest::FileSizeLimit limit(2048);
        WriteAnimation(path, noise.data(), 64, 64, 1, wide.data(), 256, 1, 1, 1);
        // The second export has no earlier file to protect, so it checks that a failed write
        // leaves nothing under the new name either.
        WriteAnimation(folder.Join("new.gif"), noise.data(), 64, 64, 1, wide.data(), 256, 1, 1, 1);
    }
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(PillowRead(path)["frames"].size(), 1u);
    // Listing the whole folder also catches a temporary file left behind by a failed export,
    // whatever its name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"export.gif"});
}

TEST(GifCodec, DataLayoutOfCodeSizeAndSubBlocks)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("a.gif");
    // Two colours: the code size is raised to 2.
    GifWriteFile(path, OneImageFile(2, 1, 1, false, {0, 1}).get());
    std::vector<std::uint8_t> bytes = FileBytes(path);
    // The 13 bytes are a 6-byte signature and a 7-byte screen descriptor. The table takes 2 * 3
    // bytes, and the 10 bytes of the descriptor start with the 0x2C separator, so the code size
    // byte is at offset 29.
    const std::size_t data = 13 + 6 + 10; // header and screen, 2-entry table, image descriptor
    ASSERT_GT(bytes.size(), data);
    EXPECT_EQ(bytes[data - 10], 0x2C);
    EXPECT_EQ(bytes[data], 2);
    EXPECT_EQ(bytes.back(), 0x3B);

    // Random 8-bit pixels give well over 255 bytes of codes: full sub-blocks, then a shorter one.
    std::vector<std::uint8_t> px(2000);
    std::mt19937 rng(3);
    for (auto& p : px)
        p = std::uint8_t(rng());
    GifWriteFile(path, OneImageFile(40, 50, 8, false, px).get());
    bytes = FileBytes(path);
    std::size_t pos = 13 + 768 + 10;
    ASSERT_EQ(bytes[pos++], 8);
    std::vector<int> sizes;
    // Sub-blocks are a length byte followed by that many bytes, so a full one moves the position
    // by 256. A length of 0 ends the image data.
    while (pos < bytes.size() && bytes[pos] != 0) {
        sizes.push_back(bytes[pos]);
        pos += bytes[pos] + 1u;
    }
    ASSERT_GE(sizes.size(), 3u);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], 255);
    EXPECT_LT(sizes.back(), 255);
    EXPECT_EQ(bytes.size(), pos + 2); // the closing 0 and the trailer
}

// Pillow's own encoder is the independent writer for our decoder.
TEST(GifCodec, ReadsFilesWrittenByPillow)
{
    XqTest::TempFolder folder;
    for (int bits : {1, 3, 8}) {
        const std::string path = folder.Join("p.gif");
        const XqTest::PythonResult r = XqTest::RunPythonFile(
            std::string(XqTest::TestDir()) + "/gif_oracle.py", {"write", path, "123", "77", std::to_string(bits), "5"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto file = GifReadFile(path);
        ASSERT_TRUE(file);
        GifShownImage shown;
        ASSERT_TRUE(GifFirstImage(*file, shown));
        // Comparing indices rather than colours keeps equal palette entries from hiding a wrong
        // code.
        EXPECT_EQ(Flatten(*shown.image), FromHex(PillowRead(path)["frames"][0]["indices"])) << "bits " << bits;
    }
}

TEST(GifCodec, ExtensionsAndTransparency)
{
    auto file = OneImageFile(3, 2, 2, false, {0, 1, 2, 3, 2, 1});
    GifBlock control;
    control.type = kGifExtensionBlock;
    control.extension = std::make_unique<GifExtension>();
    control.extension->label = 0xF9;
    // Bit 0 of the first byte turns transparency on, the next two bytes are the delay of 10 with
    // the low byte first, and the last is the transparent index, 3.
    control.extension->subBlocks.push_back({{1, 10, 0, 3}});
    file->blocks.insert(file->blocks.begin(), std::move(control));
    GifBlock app;
    app.type = kGifExtensionBlock;
    app.appExtension = std::make_unique<GifAppExtension>();
    app.appExtension->label = 0xFF;
    app.appExtension->identifier = "ABCDEFGH1.0";
    app.appExtension->subBlocks.push_back({{1, 2, 3}});
    // Inserted at the front after the control block, so the order becomes application, control,
    // image. The control block has to stay directly before the image it applies to.
    file->blocks.insert(file->blocks.begin(), std::move(app));

    XqTest::TempFolder folder;
    GifWriteFile(folder.Join("x.gif"), file.get());
    const auto back = GifReadFile(folder.Join("x.gif"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->blocks.size(), 3u);
    const GifExtension& a = *back->blocks[0].extension;
    EXPECT_EQ(a.label, 0xFF);
    // The reader returns an application extension as a plain one: the 11-byte identifier is the
    // first sub-block and the data follows it.
    ASSERT_EQ(a.subBlocks.size(), 2u);
    EXPECT_EQ(std::string(a.subBlocks[0].data.begin(), a.subBlocks[0].data.end()), "ABCDEFGH1.0");
    EXPECT_EQ(a.subBlocks[1].data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(back->blocks[1].extension->subBlocks[0].data, (std::vector<std::uint8_t>{1, 10, 0, 3}));

    int index = -1;
    // The second argument is the position of the image block. The control block just before
    // position 2 supplies the index; before position 1 there is the application extension, and
    // before position 0 nothing.
    EXPECT_TRUE(GifTransparentIndex(*back, 2, index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(GifTransparentIndex(*back, 1, index));
    EXPECT_FALSE(GifTransparentIndex(*back, 0, index));
    GifShownImage shown;
    ASSERT_TRUE(GifFirstImage(*back, shown));
    // The shown image points at the table inside the file object, so the file must outlive it.
    EXPECT_EQ(shown.table, &back->screen.table);
    EXPECT_TRUE(shown.transparent);
    EXPECT_EQ(shown.transparentIndex, 3);
}

TEST(GifCodec, RefusesOrSurvivesDamagedFiles)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("d.gif");
    EXPECT_FALSE(GifReadFile(folder.Join("missing.gif")));
    {
        std::ofstream(path, std::ios::binary) << "GIX89a\x01\x00\x01\x00\x00\x00\x00;";
    }
    EXPECT_FALSE(GifReadFile(path));

    // An image header announcing far more pixels than any file we hold is refused before allocation.
    {
        std::ofstream out(path, std::ios::binary);
        // The descriptor claims 65535 by 65535 pixels, over four billion, and is followed by no
        // pixel data at all.
        const unsigned char huge[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                      0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 8, 0, 0x3B};
        out.write(reinterpret_cast<const char*>(huge), sizeof huge);
    }
    EXPECT_FALSE(GifReadFile(path));

    // A side above 16384 pixels is refused, even for an image of empty rows (each row is held).
    struct Sides {
        int width, height;
        bool read;
    };
    for (const Sides c : {Sides{16384, 1, true}, Sides{16385, 1, false}, Sides{1, 16385, false}, Sides{0, 65535, false}}) {
        // Sizes are stored low byte first: 16385 is 0x4001, so it becomes 0x01, 0x40. The image
        // data is empty, and the accepted case shows that missing pixels alone do not cause a
        // refusal.
        const unsigned char image[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0,
                                       std::uint8_t(c.width), std::uint8_t(c.width >> 8), std::uint8_t(c.height),
                                       std::uint8_t(c.height >> 8), 0, 2, 0, 0x3B};
        // A copy, because fmemopen takes a pointer to non-const memory. It must live until the
        // stream is closed.
        std::vector<std::uint8_t> bytes(std::begin(image), std::end(image));
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_TRUE(f);
        GifFile file;
        EXPECT_EQ(GifReadStream(f, file), c.read) << c.width << " x " << c.height;
        std::fclose(f);
        // A refused image leaves no half-built block in the file object.
        EXPECT_EQ(file.blocks.size(), c.read ? 1u : 0u) << c.width << " x " << c.height;
    }

    // Every truncation and random byte damage of a real file reads without a crash; a file cut
    // inside the image data keeps the image's size with zeros where data is missing.
    std::vector<std::uint8_t> px(64 * 48);
    std::mt19937 rng(11);
    for (auto& p : px)
        p = std::uint8_t(rng() % 16);
    GifWriteFile(path, OneImageFile(64, 48, 4, true, px).get());
    const std::vector<std::uint8_t> good = FileBytes(path);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bad = good;
        if (round < 200) {
            // The new length is between 0 and one less than the full size, so at least the trailer
            // is lost.
            bad.resize(rng() % good.size());
        } else {
            for (int i = 0; i < 4; ++i)
                bad[rng() % bad.size()] = std::uint8_t(rng());
        }
        std::FILE* f = fmemopen(bad.data(), bad.size(), "rb");
        ASSERT_TRUE(f);
        GifFile file;
        // The result is not checked, since a damaged file may be either read or refused. What must
        // hold is that any image kept has exactly height rows of width pixels, so that code
        // indexing by those sizes stays in bounds.
        GifReadStream(f, file);
        std::fclose(f);
        for (const GifBlock& b : file.blocks)
            if (b.image) {
                ASSERT_EQ(b.image->rows.size(), std::size_t(b.image->height));
                for (const auto& row : b.image->rows)
                    ASSERT_EQ(row.size(), std::size_t(b.image->width));
            }
    }
}

std::vector<std::uint8_t> Palette()
{
    std::vector<std::uint8_t> p(768);
    // Entries start 3 * 37 = 111 apart, an odd step modulo 256, so all 256 red values differ and a
    // wrong index shows up as a wrong colour. Entry 0 is 5, 42, 79 and entry 1 starts at 116.
    for (int i = 0; i < 768; ++i)
        p[i] = std::uint8_t(i * 37 + 5);
    return p;
}

// Frame rectangles and control blocks as our reader sees them, and the shown frames as Pillow
// composes them.
TEST(GifAnimation, FramesAreStoredAsChangedRectangles)
{
    const int w = 12, h = 9;
    std::vector<std::uint8_t> frames(w * h * 5);
    std::mt19937 rng(2);
    for (int i = 0; i < w * h; ++i)
        frames[i] = std::uint8_t(rng() % 6);
    auto frame = [&](int k) { return frames.data() + k * w * h; };
    // The frames lie back to back, so the start of frame 1 is both the end of the source range and
    // the destination.
    std::copy(frame(0), frame(1), frame(1));     // identical
    std::copy(frame(1), frame(2), frame(2));
    // Taking the value from 5 keeps it within 0 to 5 and always changes it, because no whole
    // number is half of 5.
    frame(2)[3 * w + 7] = 5 - frame(2)[3 * w + 7]; // one pixel at (7, 3)
    std::copy(frame(2), frame(3), frame(3));
    for (int x = 0; x < w; ++x)
        frame(3)[5 * w + x] = std::uint8_t((frame(3)[5 * w + x] + 1) % 6); // row 5
    std::copy(frame(3), frame(4), frame(4));
    frame(4)[1 * w + 2] ^= 1;
    frame(4)[7 * w + 10] ^= 1;

    XqTest::TempFolder folder;
    const std::string path = folder.Join("anim.gif");
    const std::vector<std::uint8_t> palette = Palette();
    EXPECT_EQ(WriteAnimation(path, frames.data(), w, h, 5, palette.data(), 6, 10, 0, 30), 0);

    const auto file = GifReadFile(path);
    ASSERT_TRUE(file);
    // Six colours need a table of 16, as the writer goes from 4 entries straight to 16.
    EXPECT_EQ(file->screen.table.count, 16);
    // One looping extension, then a control block and an image for each of the five frames.
    ASSERT_EQ(file->blocks.size(), 11u);
    // Sub-block 0 is the identifier. In this one, 1 is the sub-block's id and the two zero bytes
    // are the loop count, where 0 means forever.
    EXPECT_EQ(file->blocks[0].extension->subBlocks[1].data, (std::vector<std::uint8_t>{1, 0, 0}));
    struct Rect {
        int left, top, width, height, delay;
    };
    // An unchanged frame is stored whole, not as an empty rectangle. In the last frame the changes
    // at (2, 1) and (10, 7) give a box of 10 - 2 + 1 = 9 by 7 - 1 + 1 = 7. The middle frames were
    // given a delay of 0 and get 1.
    const Rect expected[] = {{0, 0, w, h, 10}, {0, 0, w, h, 1}, {7, 3, 1, 1, 1}, {0, 5, w, 1, 1}, {2, 1, 9, 7, 30}};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::uint8_t>& control = file->blocks[1 + 2 * k].extension->subBlocks.at(0).data;
        EXPECT_EQ(control, (std::vector<std::uint8_t>{0, std::uint8_t(expected[k].delay), 0, 0}));
        const GifImage& image = *file->blocks[2 + 2 * k].image;
        EXPECT_EQ(image.left, expected[k].left);
        EXPECT_EQ(image.top, expected[k].top);
        EXPECT_EQ(image.width, expected[k].width);
        EXPECT_EQ(image.height, expected[k].height);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_EQ(image.rows[y][x], frame(k)[(image.top + y) * w + image.left + x]);
    }

    // gifsicle counts the same frames and finds nothing wrong.
    const auto checked =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/tool_check.py", {"gifsicle", "--info", path});
    // Exit code 77 skips the gifsicle checks, so the test can pass without them; the Pillow checks
    // below run either way.
    if (checked.exitCode != 77) {
        EXPECT_EQ(checked.exitCode, 0) << checked.out;
        EXPECT_NE(checked.out.find("5 images"), std::string::npos) << checked.out;
        EXPECT_NE(checked.out.find("loop forever"), std::string::npos) << checked.out;
    }

    const nlohmann::json pillow = PillowRead(path);
    EXPECT_EQ(pillow["loop"], 0);
    ASSERT_EQ(pillow["frames"].size(), 5u);
    for (int k = 0; k < 5; ++k) {
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < w * h; ++i)
            rgb.insert(rgb.end(), palette.begin() + frame(k)[i] * 3, palette.begin() + frame(k)[i] * 3 + 3);
        // Pillow draws each rectangle over the frames before it, so a box that missed a changed
        // pixel would show as a difference here.
        EXPECT_EQ(FromHex(pillow["frames"][k]["rgb"]), rgb) << "frame " << k;
    }
}

TEST(GifAnimation, TableSizeDelaysAndEmptyAnimations)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("t.gif");
    const std::vector<std::uint8_t> palette = Palette();
    const std::uint8_t px[6] = {0, 1, 0, 1, 0, 1};
    // In the packed byte, 0x80 says a global table is present and the low three bits n give 2^(n +
    // 1) entries. A length of 5 gives 0xB3, so n is 3 and the table has 16 entries.
    const struct {
        int length, packed, entries;
    } tables[] = {{1, 0x80, 2}, {2, 0x80, 2}, {3, 0x91, 4}, {4, 0x91, 4}, {5, 0xB3, 16}, {16, 0xB3, 16},
                  {17, 0xF7, 256}, {256, 0xF7, 256}};
    for (const auto& t : tables) {
        WriteAnimation(path, px, 3, 2, 1, palette.data(), t.length, 7, 8, 9);
        const std::vector<std::uint8_t> bytes = FileBytes(path);
        ASSERT_GT(bytes.size(), 13u);
        EXPECT_EQ(bytes[10], t.packed) << t.length;
        const auto file = GifReadFile(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->screen.table.count, t.entries);
        // The table is filled up from the caller's palette beyond the given length, so the buffer
        // must cover the rounded size: a length of 5 still takes 16 * 3 = 48 bytes.
        EXPECT_TRUE(std::equal(file->screen.table.rgb.begin(), file->screen.table.rgb.end(), palette.begin()));
        ASSERT_EQ(file->blocks.size(), 3u); // one frame: looping, control with the first delay, image
        // With a single frame the first delay, 7, is used and not the last one, 9.
        EXPECT_EQ(file->blocks[1].extension->subBlocks[0].data[1], 7);
    }

    WriteAnimation(path, px, 3, 2, 0, palette.data(), 2, 1, 1, 1);
    const std::vector<std::uint8_t> empty = FileBytes(path);
    // The 19 bytes are 3 of introducer, label and length, 11 of identifier, a length byte with 3
    // bytes of loop data, and the closing 0.
    EXPECT_EQ(empty.size(), 13u + 6u + 19u + 1u); // screen, table, looping extension, trailer

    // Three frames of 6 pixels. Offset 7 is pixel 1 of the second frame and offset 14 is pixel 2
    // of the third, so each frame differs from the one before.
    std::vector<std::uint8_t> three(18);
    three[7] = 1;
    three[14] = 1;
    WriteAnimation(path, three.data(), 3, 2, 3, palette.data(), 2, 10, 20, 30);
    const auto file = GifReadFile(path);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->blocks.size(), 7u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(file->blocks[1 + 2 * k].extension->subBlocks[0].data[1], 10 * (k + 1));

    // First and last delays of 0 stand; the middle ones become 1.
    WriteAnimation(path, three.data(), 3, 2, 3, palette.data(), 2, 0, 0, 0);
    const auto zero = GifReadFile(path);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->blocks[1].extension->subBlocks[0].data[1], 0);
    EXPECT_EQ(zero->blocks[3].extension->subBlocks[0].data[1], 1);
    EXPECT_EQ(zero->blocks[5].extension->subBlocks[0].data[1], 0);

    // An unwritable path writes nothing and still answers 0.
    EXPECT_EQ(WriteAnimation(folder.Join("no/such/dir.gif"), px, 3, 2, 1, palette.data(), 2, 1, 1, 1), 0);
}

} // namespace

} // namespace GifTests
