#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/StretchableBits.h"

#include <gtest/gtest.h>

namespace StretchableBitsTests {

namespace {

using UI::StretchableBits;
using XqCore::Private::String;

// Nine solid slices of a 7 x 6 picture with margins 2 (left), 1 (right), 2 (top) and 1 (bottom),
// drawn by Pillow; stretched, every destination slice must hold its source slice's colour alone.
const char* kSlices = R"(
import sys
from PIL import Image
image = Image.new('RGBA', (7, 6))
cols = [range(0, 2), range(2, 6), range(6, 7)]
rows = [range(0, 2), range(2, 5), range(5, 6)]
for j, ys in enumerate(rows):
    for i, xs in enumerate(cols):
        for y in ys:
            for x in xs:
                image.putpixel((x, y), (40 * i + 20, 40 * j + 20, 200, 255))
image.save(sys.argv[1] + '/slices.png')
)";

TEST(StretchableBits, CornersKeepTheirSizeAndEachSliceFillsItsPart)
{
    ControlTest::ImageFolder folder("");
    ASSERT_EQ(XqTest::RunPython(kSlices, {folder.Join("")}).exitCode, 0);
    StretchableBits bits(String("slices.png"), 2, 1, 2, 1, 1.0f);
    EXPECT_EQ(bits.GetSize(), (UI::Size{7, 6}));
    EXPECT_EQ(bits.GetMinimumSize(), (UI::Size{3, 3}));

    bits.SetSize(20, 11);
    const auto bitmap = bits.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bits.GetSize(), (UI::Size{20, 11}));
    const int xs[] = {0, 2, 19, 20}, ys[] = {0, 2, 10, 11};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t expected = 0xFF000000u | (40u * i + 20) << 16 | (40u * j + 20) << 8 | 200u;
            for (int y = ys[j]; y < ys[j + 1]; ++y)
                for (int x = xs[i]; x < xs[i + 1]; ++x)
                    ASSERT_EQ(bitmap->pixels[y * bitmap->stride + x], expected) << x << "," << y;
        }

    // Below the margins, or the same size again, nothing is rebuilt.
    const auto image = bits.GetImage();
    bits.SetSize(2, 20);
    bits.SetSize(20, 11);
    EXPECT_EQ(bits.GetImage(), image);
    bits.SetWidth(3);
    EXPECT_EQ(bits.GetSize(), (UI::Size{3, 11}));
}

} // namespace

} // namespace StretchableBitsTests
