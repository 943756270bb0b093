/*
 * Checks a control that stretches a picture over its rectangle while the margins keep their source
 * size. The scene writes a small noise picture, puts the control under the root window and reads
 * the picture's own pixels back, so that a painted frame can be compared with its source. One test
 * paints with and without the centre; the other tries sizes at and below the sum of the margins,
 * and a picture that does not load.
 */
#include "canvas/controls/StretchableBitmap.h"
#include "canvas/controls/tests/ControlScene.h"
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/StretchableBits.h"

#include <gtest/gtest.h>

namespace StretchableBitmapTests {

namespace {

using UI::StretchableBitmap;
using XqCore::Private::String;

// A 12 x 10 picture of noise with margins 3 (left), 2 (right), 2 (top) and 3 (bottom).
struct Scene : ControlTest::PaintScene {
    // Initialised before the constructor body runs, so nine.png exists by the time the control
    // asks for it.
    ControlTest::ImageFolder images{"nine.png 12 10 noise\n"};
    StretchableBitmap* bitmap = nullptr;
    Scene() : PaintScene(30, 20)
    {
        bitmap = new StretchableBitmap(&frame, nullptr, String("Background Image"), String("nine.png"), 3, 2, 2, 3);
        bitmap->SetParent(root);
    }
    std::uint32_t Source(int x, int y) const
    {
        // Row-major with 12 pixels to a row: (10, 7) is pixel 7 * 12 + 10 = 94.
        return UI::Image(String("nine.png")).GetBitmapForScale(1.0f)->pixels[y * 12 + x];
    }
};

TEST(StretchableBitmap, TakesTheImageSizeAndKeepsItsMarginsWhenStretched)
{
    Scene s;
    EXPECT_EQ(s.bitmap->GetParent(), s.root);
    EXPECT_EQ(s.bitmap->Width(), 12);
    EXPECT_EQ(s.bitmap->Height(), 10);
    EXPECT_EQ(s.bitmap->GetDynamicLayout(), 0);

    s.bitmap->SetGeometry(0, 0, 26, 17);
    const auto pixels = s.Paint(0xFF000000u);
    // The corners are the source's corners, unscaled.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixels[y * 30 + x], s.Source(x, y)) << x << "," << y;
    // The bottom right corner starts at 26 - 2 = 24 and 17 - 3 = 14 in the frame, and at 12 - 2 =
    // 10 and 10 - 3 = 7 in the picture.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(pixels[(14 + y) * 30 + 24 + x], s.Source(10 + x, 7 + y)) << x << "," << y;
    EXPECT_EQ(pixels[17 * 30 + 5], 0xFF000000u); // below the window

    // Borders only: the centre shows what lies below.
    s.bitmap->SetBordersOnly(true);
    EXPECT_TRUE(s.bitmap->GetBordersOnly());
    const auto hollow = s.Paint(0xFF000000u);
    // With margins 3, 2, 2 and 3 the centre of 26 x 17 spans columns 3 to 26 - 2 - 1 = 23 and rows
    // 2 to 17 - 3 - 1 = 13.
    for (int y = 2; y <= 13; ++y)
        for (int x = 3; x <= 23; ++x)
            ASSERT_EQ(hollow[y * 30 + x], 0xFF000000u) << x << "," << y;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 26; ++x)
            if (x < 3 || x > 23 || y < 2 || y > 13) {
                ASSERT_EQ(hollow[y * 30 + x], pixels[y * 30 + x]) << x << "," << y;
            }
}

TEST(StretchableBitmap, ASizeBelowTheMarginsKeepsTheLastRendering)
{
    Scene s;
    s.bitmap->SetGeometry(0, 0, 5, 5); // exactly the margins
    EXPECT_EQ(s.bitmap->GetBits().GetWidth(), 5);
    // The height 9 would do, but the width is one short of 3 + 2 = 5; one short side is enough to
    // keep the whole 5 x 5 rendering, its height included.
    s.bitmap->SetGeometry(0, 0, 4, 9);
    EXPECT_EQ(s.bitmap->GetBits().GetWidth(), 5);
    EXPECT_EQ(s.bitmap->GetBits().GetHeight(), 5);

    // An image that does not load leaves the default geometry and draws nothing.
    StretchableBitmap* missing =
        new StretchableBitmap(&s.frame, nullptr, String("x"), String("missing.png"), 1, 1, 1, 1);
    missing->SetParent(s.root);
    EXPECT_EQ(missing->GetRect(), (UI::Rect{0, 0, 0, 0}));
}

} // namespace

} // namespace StretchableBitmapTests
