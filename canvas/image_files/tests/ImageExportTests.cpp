/*
 * Checks image export by writing files and reading them back in Python, so that the result does
 * not rest on the program's own decoder. Pixels come from fixed seeds or formulas, go through the
 * PNG, GIF, capture or screenshot functions, and the script's JSON answer is compared with hex
 * text made from the source pixels. The screenshot test replaces the dialogs by scripted ones. Its
 * steps build on each other, since the files, settings and recorded questions left by one step are
 * what the next one expects.
 */
#include "XqBase/Util/File.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/image_files/ImageExport.h"
#include "canvas/image_files/PngFile.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ImageExportTests {

namespace {

using XqCore::Private::String;

// A script that fails marks the test as failed and yields an empty object, so its output is parsed
// as JSON only after exit code 0.
nlohmann::json PillowRead(const std::string& path)
{
    const auto r = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/image_oracle.py", {path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (r.exitCode != 0)
        return nlohmann::json::object();
    return nlohmann::json::parse(r.out);
}

// The RGBA bytes a reader should see for BGRA words, every pixel opaque.
std::string OpaqueHex(const UI::DIBits& image, int rowFrom = 0, int rows = -1)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // A negative count stands for the full height, which fits only together with rowFrom 0.
    if (rows < 0)
        rows = image.Height();
    for (int y = rowFrom; y < rowFrom + rows; ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t p = image.Row(y)[x];
            // Red sits in bits 16 to 23 and the stored alpha is ignored: 0x80E02010 becomes
            // e02010ff.
            for (std::uint32_t b : {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu, 0xFFu}) {
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
        }
    return hex;
}

// Pixels drawn from `colours` distinct values (0: any), alpha left at random.
std::shared_ptr<UI::DIBits> RandomImage(int w, int h, int colours, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> set;
    // With 0 colours the set stays empty, and the choice in the pixel loop then does not reach the
    // modulo by its size.
    for (int i = 0; i < colours; ++i)
        set.push_back(rng());
    auto image = UI::DIBits::Create({w, h});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->Row(y)[x] = colours ? set[rng() % set.size()] : rng();
    return image;
}

TEST(ImageExport, PngFilesReadBackWithTheSameOpaquePixels)
{
    XqTest::TempFolder folder;
    // Palettes of 1, 2 and 4 bits, a full one, and more colours than a palette holds.
    const struct {
        int colours;
        const char* mode;
    } cases[] = {{2, "P"}, {4, "P"}, {13, "P"}, {256, "P"}, {0, "RGB"}};
    for (const auto& c : cases) {
        // A width of 37 leaves the last byte of each row partly used at 1, 2 and 4 bits: at 1 bit
        // a row takes 4 full bytes and 5 bits more.
        const auto image = RandomImage(37, 23, c.colours, 7u + static_cast<unsigned>(c.colours));
        const std::string path = folder.Join("image" + std::to_string(c.colours) + ".png");
        ASSERT_EQ(UI::SaveImageAsPng(image, FilePath(String(path))), 0);
        const nlohmann::json read = PillowRead(path);
        EXPECT_EQ(read["format"], "PNG");
        EXPECT_EQ(read["mode"], c.mode) << c.colours;
        EXPECT_EQ(read["size"], nlohmann::json::array({37, 23}));
        EXPECT_EQ(read["frames"][0], OpaqueHex(*image)) << c.colours;
    }
}

TEST(ImageExport, AnimatedGifHoldsEveryStackedFrame)
{
    XqTest::TempFolder folder;
    // Three 20 x 10 frames of a square moving over a fixed background, two spare rows below.
    auto image = UI::DIBits::Create({20, 32});
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                // Frame f has the square in columns 3 + 4f to 7 + 4f, so in frame 2 it covers
                // columns 11 to 15 of rows 2 to 6.
                const bool square = x >= 3 + f * 4 && x < 8 + f * 4 && y >= 2 && y < 7;
                // The background is x * 12 + y in the blue byte, at most 19 * 12 + 9 = 237, and no
                // two pixels of a frame share a value. With the square that makes 201 colours at
                // most, few enough for a GIF palette of 256, so the frames can be compared
                // exactly.
                image->Row(f * 10 + y)[x] = square ? 0xFFE02010u : 0xFF000000u | static_cast<std::uint32_t>(x * 12 + y);
            }
    // 32 rows divided by 3 frames give 10 each and leave 2; these white ones must not show up in
    // the file.
    for (int x = 0; x < 20; ++x)
        image->Row(30)[x] = image->Row(31)[x] = 0xFFFFFFFFu;
    const std::string path = folder.Join("moving.gif");
    ASSERT_EQ(UI::SaveImageAsAnimatedGif(image, 3, 5, FilePath(String(path))), 0);
    const nlohmann::json read = PillowRead(path);
    EXPECT_EQ(read["format"], "GIF");
    EXPECT_EQ(read["size"], nlohmann::json::array({20, 10}));
    ASSERT_EQ(read["frames"].size(), 3u);
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(read["frames"][f], OpaqueHex(*image, f * 10, 10)) << f;

    // No frames, a negative count and more frames than there are rows are refused, and a refusal
    // must leave no file. Adding 2 keeps the minus sign out of the file names.
    for (int frames : {0, -2, 33}) {
        const std::string none = folder.Join("none" + std::to_string(frames + 2) + ".gif");
        EXPECT_EQ(UI::SaveImageAsAnimatedGif(image, frames, 5, FilePath(String(none))), -1);
        EXPECT_FALSE(Util::File::Exists(FilePath(String(none))));
    }
}

// A back buffer at scale 2 with translucent pixels, marked so that every pixel tells its place.
std::unique_ptr<UI::OffscreenMemoryDrawContext> BackBuffer()
{
    auto dc = std::make_unique<UI::OffscreenMemoryDrawContext>("back buffer");
    // 30 x 20 units at scale 2 make a buffer of 60 x 40 pixels, the bounds of the loops below.
    dc->Resize({30, 20}, 2.0f);
    const auto buffer = dc->GetBuffer();
    // Red holds x, green y and blue x ^ y, so a shifted capture is noticed. Alpha runs through 0,
    // 60 and 120 and is nowhere opaque, so the capture has to set it.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            buffer->bits[y * buffer->stride + x] = (static_cast<std::uint32_t>((x + y) % 3) * 60u << 24) |
                                                    static_cast<std::uint32_t>(x << 16 | y << 8 | (x ^ y));
    return dc;
}

TEST(ImageExport, CapturesAreScaledCutToTheBufferAndOpaque)
{
    auto dc = BackBuffer();
    const auto buffer = dc->GetBuffer();
    struct Case {
        UI::Rect area;
        UI::Rect pixels; // in the buffer; empty for no pixels
        bool image;
    };
    // Rects are left, right, top, bottom with inclusive edges. The first area scales to left 2 * 2
    // = 4 and right (11 + 1) * 2 - 1 = 23. In the second, right would be 81 and top -6, and both
    // are cut to the buffer, 59 and 0. The last has no columns even before scaling and gives no
    // image at all, unlike an area that only misses the buffer.
    const Case cases[] = {
        {{2, 11, 3, 12}, {4, 23, 6, 25}, true},
        {{25, 40, -3, 4}, {50, 59, 0, 9}, true},
        {{40, 50, 0, 5}, {0, -1, 0, 11}, true}, // wholly to the right: no columns
        {{5, 4, 0, 5}, {}, false},
    };
    for (const Case& c : cases) {
        const auto capture = UI::CaptureFrameArea(dc.get(), 2.0f, c.area);
        ASSERT_EQ(capture != nullptr, c.image);
        if (!capture)
            continue;
        EXPECT_EQ(capture->scale, 2.0f);
        // The third case, 0 to -1, has width 0, yet its capture still has the 12 rows 0 to 11.
        ASSERT_EQ(capture->Width(), std::max(0, c.pixels.Width()));
        ASSERT_EQ(capture->Height(), std::max(0, c.pixels.Height()));
        for (int y = 0; y < capture->Height(); ++y)
            for (int x = 0; x < capture->Width(); ++x) {
                const std::uint32_t source = buffer->bits[(c.pixels.top + y) * buffer->stride + c.pixels.left + x];
                ASSERT_EQ(capture->Row(y)[x], source | 0xFF000000u);
            }
    }
    EXPECT_EQ(UI::CaptureFrameArea(nullptr, 1.0f, {0, 9, 0, 9}), nullptr);
}

// Stands in for the user: each call is recorded with its arguments joined by bars, then answered
// from answer or yes, which the test sets beforehand. An empty answer acts as a cancelled dialog.
class ScriptedDialogs : public UI::ScreenshotDialogs {
public:
    FilePath AskForSaveFile(const FolderPath& folder, const String& fileName, const String& description,
                            const String& pattern, const String& title) override
    {
        asked.push_back(folder.GetRawString().StdString() + "|" + fileName.StdString() + "|" +
                        description.StdString() + "|" + pattern.StdString() + "|" + title.StdString());
        return FilePath(String(answer));
    }
    bool AskYesNo(const String& caption, const String& text) override
    {
        questions.push_back(caption.StdString() + "|" + text.StdString());
        return yes;
    }
    std::string answer;
    bool yes = false;
    std::vector<std::string> asked, questions;
};

TEST(ImageExport, ScreenshotsAskForANameConfirmOverwritesAndRememberTheChoice)
{
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl settings{String("SOFTWARE/Korvane")};
    // The next dialog offers the remembered folder and name, so both must start empty for the
    // first recorded call to match.
    settings.SetString(String("LastScreenShotFolder"), String(""));
    settings.SetString(String("LastScreenShotFilename"), String(""));
    XqTest::TempFolder folder;
    auto dc = BackBuffer();
    ScriptedDialogs dialogs;

    // Chosen name, file written, saved as.
    const struct {
        const char* chosen;
        const char* written;
    } names[] = {{"shot", "shot.png"}, {"shot.jpg", "shot.jpg.png"}, {"UPPER.PNG", "UPPER.PNG"}};
    // A name without the .png ending gets it added, even after another ending, while UPPER.PNG
    // counts as having it. The area of 10 x 10 units becomes 20 x 20 pixels.
    for (const auto& n : names) {
        dialogs.answer = folder.Join(n.chosen);
        ASSERT_TRUE(UI::SaveScreenshot(dialogs, dc.get(), 2.0f, {30, 20}, UI::Rect{1, 10, 2, 11}));
        const nlohmann::json read = PillowRead(folder.Join(n.written));
        EXPECT_EQ(read["size"], nlohmann::json::array({20, 20})) << n.chosen;
        EXPECT_EQ(read["frames"][0], OpaqueHex(*UI::CaptureFrameArea(dc.get(), 2.0f, {1, 10, 2, 11})));
    }
    EXPECT_TRUE(dialogs.questions.empty());
    // One call for each name; the third carries what the second one saved, with the ending that
    // was added.
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[0], "||Screenshots (*.png)|*.png|Save Screenshot");
    // The next dialog opens where the last file went, with its name.
    EXPECT_EQ(dialogs.asked[2], folder.Path() + "/|shot.jpg.png|Screenshots (*.png)|*.png|Save Screenshot");

    // Overwriting asks about the file alone; declining keeps the old file, accepting replaces it.
    dialogs.answer = folder.Join("shot.png");
    dialogs.yes = false;
    EXPECT_FALSE(UI::SaveScreenshot(dialogs, dc.get(), 2.0f, {30, 20}, std::nullopt));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "Confirm Overwrite|The file shot.png already exists, are you sure you want to overwrite it?");
    // Still the size from the loop above, so the declined save of the whole frame touched nothing.
    EXPECT_EQ(PillowRead(folder.Join("shot.png"))["size"], nlohmann::json::array({20, 20}));
    dialogs.yes = true;
    EXPECT_TRUE(UI::SaveScreenshot(dialogs, dc.get(), 2.0f, {30, 20}, std::nullopt));
    EXPECT_EQ(PillowRead(folder.Join("shot.png"))["size"], nlohmann::json::array({60, 40})); // the whole frame

    // Cancelled, an empty area, no back buffer: no file (the last two still remember the choice).
    dialogs.answer = "";
    EXPECT_FALSE(UI::SaveScreenshot(dialogs, dc.get(), 2.0f, {30, 20}, std::nullopt));
    dialogs.answer = folder.Join("empty.png");
    // Left 5 and right 4 leave no columns, so there is nothing to write although a name was
    // chosen.
    EXPECT_FALSE(UI::SaveScreenshot(dialogs, dc.get(), 2.0f, {30, 20}, UI::Rect{5, 4, 0, 0}));
    dialogs.answer = folder.Join("nobuffer.png");
    EXPECT_FALSE(UI::SaveScreenshot(dialogs, nullptr, 1.0f, {30, 20}, std::nullopt));
    EXPECT_FALSE(Util::File::Exists(FilePath(String(folder.Join("empty.png")))));
    EXPECT_FALSE(Util::File::Exists(FilePath(String(folder.Join("nobuffer.png")))));
    EXPECT_EQ(settings.GetString(String("LastScreenShotFilename"), String()).StdString(), "nobuffer.png");
}

} // namespace

} // namespace ImageExportTests
