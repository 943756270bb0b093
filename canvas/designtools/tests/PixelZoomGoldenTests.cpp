/*
 * Compares a picture of the complete pixel zoom tool with a stored one. The scene is fixed down to
 * the pointer, the grid settings and a drag made with synthetic mouse messages, so that only a
 * change in drawing or layout alters the result.
 */
#include "canvas/designtools/tests/PixelZoomFixture.h"

#include "canvas/core/Font.h"
#include "canvas/draw/tests/GoldenImage.h"

#include <gtest/gtest.h>

namespace PixelZoomGoldenTests {

namespace {

using namespace ZoomTest;

// The whole tool with a real font: a frozen measurement over a known picture, the pixel grid, both
// design grids and the controls below; text is compared loosely.
TEST(PixelZoomLook, FrozenMeasurementMatchesTheGoldenImage)
{
    ZoomScene scene("PixelZoomLook", 420, 500);
    auto font = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f});
    if (!font->IsRealised())
        GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
    // Takes the place of the recording font, so the picture holds real glyphs and scene.font
    // records nothing here.
    scene.canvas.SetFont(0, font);
    TargetFrame target(scene.canvas, 64, 48);
    // Red grows by 4 per column and green by 5 per row; blue wraps every 32 values of x ^ y, for
    // example 63 * 8 = 504 becomes 248.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            target.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 |
                                      static_cast<std::uint32_t>(y * 5) << 8 | static_cast<std::uint32_t>((x ^ y) * 8 & 0xFF));
    target.SetPixel(20, 14, 0xFFFF8000u);
    scene.zoom->SetTarget(&target.frame);
    target.host.pointer = Point{20, 14};
    UI::PixelZoom& z = *scene.zoom;
    z.GetPixelGridParam()->SetValue(true);
    z.GetDesignGridSizeParam(1, 0)->SetValue(7.0f);
    z.GetDesignGridOpacityParam()->SetValue(160.0f);
    // Draws once before freezing, so that the area and view read below belong to this pointer.
    scene.Draw();
    z.ToggleFreeze();
    const Rect area = z.GetZoomArea();
    const Rect view = z.GetZoomView();
    // Maps a target pixel to a point 2 pixels inside its 8 x 8 cell. The drag from (20, 14) to
    // (23, 16) moves 24 by 16 pixels and, with both ends counted, measures 4 x 3.
    auto cell = [&](int x, int y) { return Point{view.left + (x - area.left) * 8 + 2, view.top + (y - area.top) * 8 + 2}; };
    z.OnLeftMouseDown(cell(20, 14), 0);
    z.OnMouseMove(cell(23, 16), 0);
    z.OnLeftMouseUp(cell(23, 16), 0);
    XqTest::CompareWithGolden("pixel-zoom-measure.png", *scene.Draw(), 24);
}

} // namespace

} // namespace PixelZoomGoldenTests
