/*
 * Pins down the geometry and painting of a scroll bar without arrow buttons: a fixed thickness, a
 * track inset from its edges, and a thumb sized from range and page. Values set on the bar give
 * thumb length and offset, which the paint tests then confirm by sampling single pixels around the
 * expected boundaries.
 */
#include "canvas/widgets/SimpleScrollBar.h"

#include "canvas/widgets/tests/DrawScene.h"

#include <gtest/gtest.h>

namespace {

using UI::SimpleScrollBar;
using WidgetTest::DrawScene;
using XqCore::Private::String;

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kTrack = 0xFFD5D5D5u;
constexpr std::uint32_t kThumb = 0xFF7F7F7Fu;

} // namespace

TEST(SimpleScrollBar, StaysTwelvePixelsThickWhateverTheLayoutAsks)
{
    DrawScene s(120, 120);
    auto* vertical = new SimpleScrollBar(&s.frame, nullptr, String("v"), true);
    vertical->SetGeometry(0, 0, 40, 100);
    EXPECT_EQ(vertical->Width(), 12);
    EXPECT_EQ(vertical->Height(), 100);
    auto* horizontal = new SimpleScrollBar(&s.frame, nullptr, String("h"), false);
    horizontal->SetGeometry(0, 0, 100, 30);
    EXPECT_EQ(horizontal->Width(), 100);
    EXPECT_EQ(horizontal->Height(), 12);
    // Inset by 2 at each end and by 3 on each side: a length of 100 leaves 2..97, a thickness of
    // 12 leaves 3..8.
    EXPECT_EQ(horizontal->GetTrackRect(), (UI::Rect{2, 97, 3, 8}));
    EXPECT_EQ(vertical->GetTrackRect(), (UI::Rect{3, 8, 2, 97}));
    EXPECT_TRUE(vertical->GetDecrementArrowRect().IsEmpty());
    EXPECT_TRUE(vertical->GetIncrementArrowRect().IsEmpty());
}

TEST(SimpleScrollBar, DrawsTrackAndThumbInTheDefaultColours)
{
    DrawScene s(12, 100);
    auto* bar = new SimpleScrollBar(&s.frame, nullptr, String("v"), true);
    bar->SetGeometry(0, 0, 12, 100);
    bar->SetValues({0, 100}, 100, 100);
    // Track 96 long, thumb nearest(96 * 100 / 201) = 48 at the far end: y 50 to 97.
    ASSERT_EQ(bar->GetCurrentThumbLength(), 48);
    ASSERT_EQ(bar->GetThumbOffset(), 48);
    s.Paint(*bar);
    EXPECT_EQ(s.Pixel(5, 20), kTrack);
    EXPECT_EQ(s.Pixel(5, 46), kTrack);
    EXPECT_EQ(s.Pixel(5, 54), kThumb);
    EXPECT_EQ(s.Pixel(8, 70), kThumb);
    EXPECT_EQ(s.Pixel(5, 98), kBlack);
    EXPECT_EQ(s.Pixel(2, 70), kBlack);
    EXPECT_EQ(s.Pixel(9, 70), kBlack);
}

TEST(SimpleScrollBar, UsesThePaletteAndDrawsNoThumbWithoutARange)
{
    DrawScene s(100, 12);
    s.canvas.SetPaletteColor(String("SliderColor"), 0xFF3060A0u);
    s.canvas.SetPaletteColor(String("SliderHandleColor"), 0xFFE0C020u);
    auto* bar = new SimpleScrollBar(&s.frame, nullptr, String("h"), false);
    bar->SetGeometry(0, 0, 100, 12);
    // A page of 1 out of 10001 values would be far below a pixel, so the thumb takes its minimum
    // of 12 and covers x 2 to 13; x 18 is already track.
    bar->SetValues({0, 10000}, 0, 1);
    EXPECT_EQ(bar->GetCurrentThumbLength(), 12);
    s.Paint(*bar);
    EXPECT_EQ(s.Pixel(8, 5), 0xFFE0C020u);
    EXPECT_EQ(s.Pixel(10, 5), 0xFFE0C020u);
    EXPECT_EQ(s.Pixel(18, 5), 0xFF3060A0u);
    // A reversed range holds no values, so the pixel that was thumb a moment ago turns to track.
    bar->SetValues({10, 0}, 0, 1);
    s.Paint(*bar);
    EXPECT_EQ(s.Pixel(8, 5), 0xFF3060A0u);
}
