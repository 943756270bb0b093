/*
 * Opens real message boxes on an X server and checks how they look, where they sit and how they
 * answer. Each test passes two callbacks to a shared helper: one makes the blocking call that
 * shows the box, the other acts from outside once the box has settled on screen, by mouse or keys
 * through xdotool. The pixels captured on the way are compared with a stored PNG, and the captured
 * geometry is checked against the owner's place on the screen. The answers come back through
 * variables that both the callbacks and the test body see.
 */
#include "canvas/core/Canvas.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/MessageBox.h"
#include "canvas/x11/HostWindowX11.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/tests/X11OwnerFixture.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using UI::Rect;
using UI::Native::HostWindowX11;
using UI::Native::PlatformSupportFactoryX11;
using XqCore::Private::String;

namespace {

// A box as the server shows it: its window, geometry and pixels.
struct ShownBox {
    // Stays 0 if the box was never seen painted, which is why tests assert on it before they trust
    // the geometry.
    std::uint32_t window = 0;
    Rect geometry;
    // Packed row by row with no padding, `geometry.Width()` pixels to a row, top byte forced to
    // 0xFF.
    std::vector<std::uint32_t> pixels;
};

class X11MessageBoxThreadedTest : public X11Test::OwnerWindowTest {
protected:
    // The edges are left, right, top, bottom and inclusive: 100 to 599 is 500 wide, 50 to 449 is
    // 400 high.
    Rect OwnerRect() const override { return {100, 599, 50, 449}; }

    // Runs `show` here; once the box has the keyboard and is painted (two equal, non-empty
    // screenshots in a row) it goes to `act`.
    ShownBox RunWith(const std::function<void()>& show, const std::function<void(const ShownBox&)>& act)
    {
        ShownBox shown;
        // Lives outside the probe so that each look can be compared with the one before. It starts
        // empty, so the first look never counts as painted.
        std::vector<std::uint32_t> last;
        RunWhileFocused(
            show,
            [&](xcb_connection_t* peer, std::uint32_t window) {
                // Spaces the looks apart, so that two equal screenshots mean drawing has settled
                // rather than that both caught the same unfinished moment.
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                const Rect geometry = Geometry(peer, window);
                if (geometry.IsEmpty())
                    return false;
                std::vector<std::uint32_t> pixels = Screenshot(peer, window, geometry.Width(), geometry.Height());
                const bool painted = !pixels.empty() && pixels[0] != 0 && pixels == last;
                // Must be a copy made before `pixels` is moved into `shown` below.
                last = pixels;
                if (!painted)
                    return false;
                shown = {window, geometry, std::move(pixels)};
                act(shown);
                return true;
            },
            // Never seen: Escape, and a press of the default button.
            "key Escape key Return");
        return shown;
    }

    // Returns an empty vector if the server gives no image, for instance because the window has
    // gone; callers treat that as not painted yet.
    static std::vector<std::uint32_t> Screenshot(xcb_connection_t* peer, std::uint32_t window, int width, int height)
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            peer, xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                                static_cast<std::uint16_t>(height), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (r) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
            // Reads the reply as 32-bit pixels with unpadded rows. The data lies inside the reply,
            // so it is copied before the free.
            pixels.assign(data, data + width * height);
            for (auto& p : pixels)
                p = (p & 0xFFFFFFu) | 0xFF000000u;
        }
        std::free(r);
        return pixels;
    }
    std::function<void(const ShownBox&)> Keys(const std::string& keys)
    {
        // `keys` is captured by value because the returned function outlives the argument.
        return [this, keys](const ShownBox&) { server->Xdotool(keys); };
    }
};

// Text is drawn by the same engine on the same fonts; a little room for its blending.
void CompareWithGolden(const std::string& name, const ShownBox& box, int tolerance)
{
    // The screenshot is packed by width while the bitmap has its own stride, so the rows are
    // copied pixel by pixel.
    UI::Native::DIBSection shot({box.geometry.Width(), box.geometry.Height()}, 1.0f);
    for (int y = 0; y < shot.size.height; ++y)
        for (int x = 0; x < shot.size.width; ++x)
            shot.bits[y * shot.stride + x] = box.pixels[static_cast<std::size_t>(y * shot.size.width + x)];
    // With this variable set, the shot becomes the new golden and nothing is compared.
    if (std::getenv("XQ_REGENERATE_GOLDENS")) {
        XqTest::WritePNG(XqTest::GoldenPath(name), shot);
        return;
    }
    std::ifstream in(XqTest::GoldenPath(name), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto golden = UI::DecodePNG(static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0.0f);
    // A failed ASSERT leaves only this function, so the calling lambda still goes on to click and
    // close the box.
    ASSERT_NE(golden, nullptr) << "missing golden " << name << " (scripts/regen-canvas-goldens)";
    ASSERT_EQ(golden->size, shot.size);
    int bad = 0;
    for (int y = 0; y < shot.size.height; ++y)
        for (int x = 0; x < shot.size.width; ++x)
            for (int c = 0; c < 24; c += 8) {
                const int a = static_cast<int>((shot.bits[y * shot.stride + x] >> c) & 0xFF);
                const int b = static_cast<int>((golden->pixels[y * golden->stride + x] >> c) & 0xFF);
                // Counts channels, not pixels: one pixel off in all three adds 3. Only the first
                // ten are reported singly, so a wholly different picture doesn't flood the log.
                if (std::abs(a - b) > tolerance && bad++ < 10)
                    ADD_FAILURE() << name << " pixel " << x << "," << y;
            }
    EXPECT_EQ(bad, 0) << name;
}

TEST_F(X11MessageBoxThreadedTest, BoxLooksAsDrawnAndAClickOnItsButtonAnswers)
{
    // Both start as true, so No has to clear each of them.
    bool cancelled = true;
    bool yes = true;
    const ShownBox shown = RunWith(
        [&] {
            yes = UI::Native::ShowYesNoCancelMessageBox(cancelled, owner->GetHandle(), String("Replace File"),
                                                        String("\"mix.wav\" exists.\nReplace it?"), 0,
                                                        UI::Native::ApplicationModal, UI::Native::Question);
        },
        [&](const ShownBox& box) {
            // Compared before the click, while the box is still open.
            CompareWithGolden("message-box-yes-no-cancel.png", box, 2);
            // No: the second of three 75-wide buttons 6 apart, right-aligned 12 from the edges.
            const int left = box.geometry.Width() - 12 - 3 * 81 + 6 + 81;
            // For a box 300 wide, `left` is 300 - 12 - 243 + 6 + 81 = 132, and the click lands at
            // 169, the middle of the button. The buttons are 23 high, so 11 below `top` is
            // mid-height.
            const int top = box.geometry.Height() - 12 - 23;
            server->Xdotool("mousemove --window " + std::to_string(box.window) + " " + std::to_string(left + 37) + " " +
                            std::to_string(top + 11) + " click 1");
        });
    ASSERT_NE(shown.window, 0u);
    EXPECT_FALSE(yes);
    EXPECT_FALSE(cancelled);
    // Centred over its owner (500 by 400 at 100, 50).
    EXPECT_EQ(shown.geometry.left, 100 + (500 - shown.geometry.Width()) / 2);
    EXPECT_EQ(shown.geometry.top, 50 + (400 - shown.geometry.Height()) / 2);
    // The owner takes input and the keyboard again.
    EXPECT_TRUE(owner->IsInputEnabled());
}

// An owner inside another program's window, as an editor in a host's: the box centres over where
// the owner is on the screen, not over its place inside that window.
TEST_F(X11MessageBoxThreadedTest, BoxCentresOverAnOwnerInsideAnotherWindow)
{
    auto made = platform->CreateHostWindow(&canvas, String("Embedded"), nullptr, nullptr);
    // Takes ownership from `made` under the X11 type, whose window calls are needed below.
    std::unique_ptr<UI::Native::HostWindowX11> embedded(static_cast<UI::Native::HostWindowX11*>(made.release()));
    embedded->Create(nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(owner->GetWindowId())),
                     String("Embedded"), {200, 399, 150, 249}, true, {}, false);
    ASSERT_TRUE(embedded->GetHandle());
    // The owner is at (100, 50) and the child at (200, 150) inside it, hence (300, 200). The box
    // must not open before the child knows this origin.
    ASSERT_TRUE(DispatchUntil([&] { return embedded->GetClientOrigin() == (UI::Point{300, 200}); }));
    const ShownBox shown = RunWith(
        [&] {
            UI::Native::ShowMessageBox(embedded->GetHandle(), String("C"), String("T"), UI::Native::ApplicationModal,
                                       UI::Native::Hand);
        },
        Keys("key Return"));
    ASSERT_NE(shown.window, 0u);
    // The owner is 200 by 100 at (300, 200) of the screen.
    EXPECT_EQ(shown.geometry.left, 300 + (200 - shown.geometry.Width()) / 2);
    // The offset may be negative: a box 120 high over this owner starts at 200 - 10 = 190.
    EXPECT_EQ(shown.geometry.top, 200 + (100 - shown.geometry.Height()) / 2);
}

TEST_F(X11MessageBoxThreadedTest, KeysAnswerAsTheBoxAllows)
{
    // Starts false, so only Escape being taken as cancel can make it true.
    bool cancelled = false;
    RunWith(
        [&] {
            UI::Native::ShowYesNoCancelMessageBox(cancelled, owner->GetHandle(), String("C"), String("T"), 1,
                                                  UI::Native::ApplicationModal, UI::Native::NoIcon);
        },
        Keys("key Escape"));
    EXPECT_TRUE(cancelled);

    // Yes/No has no cancel: Escape does nothing, Enter takes the default (No); the first Tab shows
    // the focus, the second moves it on to Yes.
    bool answer = true;
    RunWith([&] { answer = UI::Native::ShowYesNoMessageBox(owner->GetHandle(), String("C"), String("T"), true,
                                                           UI::Native::Question); },
            Keys("key Escape Return"));
    EXPECT_FALSE(answer);
    // `answer` is false from the box before, so true here shows that the space bar pressed Yes.
    RunWith([&] { answer = UI::Native::ShowYesNoMessageBox(owner->GetHandle(), String("C"), String("T"), true,
                                                           UI::Native::Question); },
            Keys("key Tab Tab space"));
    EXPECT_TRUE(answer);

    // This call takes no owner and the next passes a null one, so both boxes are shown without an
    // owner window.
    RunWith([&] { answer = UI::Native::ShowRetryCancelMessageBox(String("C"), String("T")); }, Keys("key Return"));
    EXPECT_TRUE(answer);
    RunWith([&] { UI::Native::ShowMessageBox(nullptr, String("C"), String("T"), UI::Native::ApplicationModal,
                                             UI::Native::Hand); },
            Keys("key Escape"));
}

} // namespace
