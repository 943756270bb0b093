/*
 * Checks the banner background, which fills its area with a colour and draws an optional image at
 * its top left corner. The first test goes through the image property from none to loaded, cleared
 * and failed, reading single pixels after each visible change. The second compares three banners
 * with a stored picture.
 */
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/SimpleBannerBG.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace SimpleBannerBGTests {

namespace {

using UI::SimpleBannerBG;
using XqCore::Private::String;

TEST(SimpleBannerBG, FillsItsColourOpaqueAndDrawsItsImageAtTheCorner)
{
    CanvasTest::Scene s;
    ControlTest::ImageFolder images{"logo.png 6 4 ff0000ff\n"};
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("SimpleBannerBG"), &s.frame, String("bg"));
    auto* banner = dynamic_cast<SimpleBannerBG*>(made);
    ASSERT_NE(banner, nullptr);
    banner->SetGeometry(0, 0, 10, 8);
    banner->SetColor(0x4000FF00u); // its own alpha is not used
    // Each call draws the banner afresh, so it sees the latest properties. The alpha bits are
    // forced on to compare colour only.
    auto pixel = [&](int x, int y) {
        const auto dc = WidgetTest::DrawInto(banner, {10, 8}, 1.0f, 0xFF000000u);
        return dc->GetBuffer()->bits[y * dc->GetBuffer()->stride + x] | 0xFF000000u;
    };
    EXPECT_EQ(banner->GetBannerBitmap(), nullptr);
    EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
    banner->SetValue<String>("Image", String("logo.png"));
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    // The image is 6 x 4, so (5, 3) is its last pixel and (6, 3) the first beyond its right edge,
    // where the fill shows.
    EXPECT_EQ(pixel(5, 3), 0xFFFF0000u);
    EXPECT_EQ(pixel(6, 3), 0xFF00FF00u);
    banner->SetValue<String>("Image", String());
    EXPECT_EQ(banner->GetBannerBitmap(), nullptr);
    EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
    banner->SetValue<String>("Image", String("missing.png"));
    EXPECT_EQ(banner->GetBannerBitmap(), nullptr);
    delete made;
}

// A banner with an image larger than itself, one smaller, and a half-transparent one.
TEST(SimpleBannerBG, BannersMatchTheGoldenImage)
{
    CanvasTest::Scene s;
    ControlTest::ImageFolder images{"big.png 30 20 ffd040ff\nsmall.png 8 5 4080ffff\n"};
    auto* ground = new CanvasTest::TestWindow(&s.frame, nullptr, "ground", {0, 71, 0, 15}, 0xFF000000u);
    auto* big = new SimpleBannerBG(&s.frame, ground, String("big"), 0xFF802020u, String("big.png"));
    // The 30 x 20 image is larger than this 20 x 14 banner.
    big->SetGeometry(1, 1, 20, 14);
    auto* small = new SimpleBannerBG(&s.frame, ground, String("small"), 0xFF208020u, String("small.png"));
    small->SetGeometry(25, 1, 20, 14);
    auto* faded = new SimpleBannerBG(&s.frame, ground, String("faded"), 0xFF2020C0u, String("small.png"));
    faded->SetGeometry(49, 1, 20, 14);
    // The image and fill colours are opaque, so the transparency comes from the window alpha
    // alone.
    faded->SetAlpha(128);
    XqTest::CompareWithGolden("banner-backgrounds.png", *WidgetTest::DrawInto(ground, {72, 16}));
    delete ground;
}

} // namespace

} // namespace SimpleBannerBGTests
