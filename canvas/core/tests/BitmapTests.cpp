/*
 * Exercises a window that shows one image: where the image lands, what size the window takes from
 * it, how clicks are reported and what its named properties change. Painting tests build a
 * BitmapScene, which draws a frame into an off-screen buffer, and then read pixels straight out of
 * that buffer. Tests that load by file name use the BitmapImages fixture, which writes a small PNG
 * into a temporary folder and points the shared resource manager at it once the canvas exists. The
 * image cache and the resource manager are singletons, so the fixture resets both around each
 * test.
 */
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Bitmap.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/ImageCache.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::Bitmap;
using XqCore::Private::String;

constexpr std::uint32_t kInk = 0xFFC02010u;

// The extent of the pixels of the image's colour, or none.
std::optional<Rect> Painted(const UI::BaseMemoryDrawContext& dc)
{
    const auto s = dc.GetBuffer();
    // Rect is ordered left, right, top, bottom and its edges are inclusive, so a single matching
    // pixel gives {x, x, y, y}. No match leaves the optional empty, which the tests use for
    // "nothing painted".
    std::optional<Rect> r;
    for (int y = 0; y < s->size.height; ++y)
        for (int x = 0; x < s->size.width; ++x)
            if (s->bits[y * s->stride + x] == kInk)
                r = r ? Rect{std::min(r->left, x), std::max(r->right, x), std::min(r->top, y),
                             std::max(r->bottom, y)}
                      : Rect{x, x, y, y};
    return r;
}

// The stride counts pixels, not bytes, because it indexes the 32-bit values directly. The caller
// has to keep x and y inside the buffer.
std::uint32_t PixelAt(const UI::BaseMemoryDrawContext& dc, int x, int y)
{
    const auto s = dc.GetBuffer();
    return s->bits[y * s->stride + x];
}

// A 100 by 50 frame that has already been through one full update when the constructor returns, so
// a test can add its window and paint just that.
struct BitmapScene : Scene {
    UI::OffscreenMemoryDrawContext dc{"frame"};
    BitmapScene()
    {
        dc.Resize({100, 50}, 1.0f);
        AttachFrame(frame, host, &dc, {0, 99, 0, 49});
        frame.EnablePainting();
        frame.InvalidateRect(nullptr, {0, 0, 0, 0}, false);
        frame.ProcessUpdate(true);
    }
    std::optional<Rect> Paint(UI::Window* w)
    {
        // Dirty areas left by creating or changing the window are dropped first, so what appears
        // comes from the window's own RepaintNow.
        frame.ClearDirtyRects();
        w->RepaintNow();
        return Painted(dc);
    }
};

// An opaque image of one colour written where the resource manager looks first.
void WritePng(const std::string& path, int width, int height, std::uint32_t argb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba;
    // Turns the ARGB number into the byte order R, G, B, A that the format above asks for:
    // 0xFF00FF00 becomes 00, FF, 00, FF.
    for (int i = 0; i < width * height; ++i)
        for (int shift : {16, 8, 0, 24})
            rgba.push_back(static_cast<png_byte>(argb >> shift));
    // libpng returns 0 on failure, and a row stride of 0 means tightly packed rows. A failing
    // ASSERT leaves only this function, not the test that called it.
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

} // namespace

TEST(BitmapWindow, DrawsItsImageCentredAndNothingWithoutArea)
{
    struct Case {
        const char* name;
        UI::Size image;
        std::optional<Rect> painted;
    };
    // The expected edges equal half the window less half the image, both halved in whole numbers.
    // For 21 by 11 that is 50 - 10 = 40 and 25 - 5 = 20, giving 40..60 and 20..30. The 120 wide
    // image would start at 50 - 60 = -10 and is cut to the window's 0..99.
    const Case cases[] = {
        {"odd sizes truncate toward zero", {21, 11}, Rect{40, 60, 20, 30}},
        {"even", {10, 4}, Rect{45, 54, 23, 26}},
        {"larger than the window", {120, 10}, Rect{0, 99, 20, 29}},
        {"no width", {0, 5}, std::nullopt},
        {"no height", {7, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new scene for each case: Painted scans the whole buffer, so pixels from an earlier
        // image would be counted too.
        BitmapScene s;
        auto* b = new Bitmap(&s.frame, nullptr, String("b"), UI::DIBits::Create(c.image, kInk), {0, 0}, 0);
        // Sizing to the image is switched off so that the window can fill the frame and leave room
        // around the image to measure.
        b->SetSizeToImage(false);
        b->SetGeometry(0, 0, 100, 50);
        EXPECT_EQ(b->GetRect(), (Rect{0, 99, 0, 49})) << c.name;
        EXPECT_EQ(s.Paint(b), c.painted) << c.name;
    }
    BitmapScene s;
    auto* missing = new Bitmap(&s.frame, nullptr, String("m"), String("no/such.png"), {0, 0}, 3);
    missing->SetGeometry(0, 0, 100, 50);
    // An image that fails to load is still an object, with a size of -1 by -1. A window created
    // without an image, in the next test, answers null instead.
    EXPECT_EQ(missing->GetImage()->GetSize(), (UI::Size{-1, -1}));
    EXPECT_EQ(s.Paint(missing), std::nullopt);
}

TEST(BitmapWindow, TakesTheImagesSizeAtItsPositionAndNeverFocus)
{
    Scene s;
    auto* b =
        new Bitmap(&s.frame, nullptr, String("b"), UI::DIBits::Create({21, 11}, 0xFF000000u), {5, 7}, 1);
    // Position {5, 7} with 21 by 11 pixels ends at 5 + 21 - 1 = 25 and 7 + 11 - 1 = 17.
    EXPECT_EQ(b->GetRect(), (Rect{5, 25, 7, 17}));
    EXPECT_TRUE(b->IsFixedWidth() && b->IsFixedHeight());
    EXPECT_EQ(b->GetDynamicLayout(), 1);
    EXPECT_FALSE(b->IsEnabled());
    b->RequestFocus();
    EXPECT_NE(s.frame.GetFocusWindow(), b);
    b->SetImage(UI::DIBits::Create({3, 4}, 0xFF000000u));
    // The new image changes the size but not the top left corner: 3 by 4 from {5, 7} ends at 7 and
    // 10.
    EXPECT_EQ(b->GetRect(), (Rect{5, 7, 7, 10}));

    auto* plain = new Bitmap(&s.frame, nullptr, String("plain"));
    EXPECT_EQ(plain->GetImage(), nullptr);
    EXPECT_EQ(plain->GetDynamicLayout(), 3);
    EXPECT_FALSE(plain->IsEnabled());
}

TEST(BitmapWindow, ClicksAreReportedAndHandled)
{
    Scene s;
    Bitmap b(&s.frame, nullptr, String("b"));
    std::vector<std::string> log;
    b.LeftButtonSignal().Connect(b, [&] { log.push_back("left"); });
    b.DoubleClickSignal().Connect(b, [&] { log.push_back("double"); });
    b.RightButtonSignal().Connect(b, [&] { log.push_back("right"); });
    EXPECT_TRUE(b.OnLeftMouseDoubleClick({1, 1}, 0));
    EXPECT_TRUE(b.OnRightMouseDown({1, 1}, 0));
    EXPECT_TRUE(b.OnLeftMouseDown({1, 1}, 0));
    EXPECT_FALSE(b.OnLeftMouseUp({1, 1}, 0));
    // The double click accounts for the first two entries, since it reports a left click before
    // the double one. The button release adds nothing and is the one event here that is not
    // handled.
    EXPECT_EQ(log, (std::vector<std::string>{"left", "double", "right", "left"}));
}

TEST(BitmapWindow, OverlayFollowsTheColourOnlyWhileSwitchedOn)
{
    BitmapScene s;
    auto* b = new Bitmap(&s.frame, nullptr, String("b"), UI::DIBits::Create({4, 4}, 0xFFFFFFFFu), {0, 0}, 0);
    const auto centre = [&] {
        s.Paint(b);
        // The 4 by 4 image sits at the frame's corner, so pixel 1, 1 lies inside it. The alpha
        // byte is masked off because only the tint matters.
        return PixelAt(s.dc, 1, 1) & 0x00FFFFFFu;
    };
    EXPECT_EQ(centre(), 0xFFFFFFu);
    b->SetValue(String("Color Overlay"), 0x00FF0000u);
    EXPECT_EQ(centre(), 0xFFFFFFu) << "switched off";
    b->SetValue(String("Use Color Overlay"), true);
    EXPECT_EQ(centre(), 0xFFFFFFu) << "switching on alone tints nothing";
    // The colour has to be set while the switch is on. The 0x00FF0000 stored earlier was not
    // picked up by switching on, whereas this one turns the white image to 0x0000FF at once.
    b->SetValue(String("Color Overlay"), 0x000000FFu);
    EXPECT_EQ(centre(), 0x0000FFu);
}

class BitmapImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Images cached by an earlier test could otherwise answer for a file name used here.
        UI::ImageCache::Instance().Clear();
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        WritePng(folder.Join("wide.png"), 6, 2, 0xFF00FF00u);
    }
    // After the canvas is made: it points the override folders at its own settings.
    void UseFolder() { Util::ResourceManager::Instance().SetOverrideFolder(String(folder.Path())); }
    // Runs before the folder member is destroyed, so the resource manager never keeps pointing at
    // a deleted folder.
    void TearDown() override
    {
        Util::ResourceManager::Instance().SetOverrideFolder(String());
        UI::ImageCache::Instance().Clear();
    }
    XqTest::TempFolder folder;
};

TEST_F(BitmapImages, TheImagePropertyLoadsWithoutResizingAndRepaintsOnlyWhenShown)
{
    Scene s;
    UseFolder();
    auto* parent = new TestWindow(&s.frame, nullptr, "parent", {0, 49, 0, 49}, 0xFF000000u);
    auto* b = new Bitmap(&s.frame, parent, String("b"), UI::DIBits::Create({3, 3}, 0xFF000000u), {1, 1}, 0);
    parent->Hide();
    // Counted after Hide, so that any update requested by hiding is not blamed on the property.
    // The count after Show is taken for the same reason.
    const int before = s.host.updateRequests;
    b->SetValue(String("Image"), String("wide.png"));
    EXPECT_EQ(b->GetImage()->GetSize(), (UI::Size{6, 2}));
    EXPECT_EQ(b->GetRect(), (Rect{1, 3, 1, 3})) << "the property keeps the size";
    EXPECT_EQ(s.host.updateRequests, before) << "hidden: nothing to repaint";
    parent->Show();
    const int shown = s.host.updateRequests;
    // The name is the one already set, and the visible window must still ask for a repaint.
    b->SetValue(String("Image"), String("wide.png"));
    EXPECT_GT(s.host.updateRequests, shown);

    b->SetImage(String("wide.png"));
    // SetImage, unlike the property, takes over the 6 by 2 size: from {1, 1} that ends at 6 and 2.
    EXPECT_EQ(b->GetRect(), (Rect{1, 6, 1, 2})) << "the setter sizes to the image";
    b->SetImage(String("missing.png"));
    EXPECT_EQ(b->GetRect(), (Rect{1, 6, 1, 2})) << "an image that did not load has no size to take";
}
