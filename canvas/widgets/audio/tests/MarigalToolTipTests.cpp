/*
 * Checks the tool tip's automatic size, text positions, border and fill by drawing it into a
 * memory context. SetText comes first, since it splits the text into lines and sets the size that
 * the drawing then uses. The scene's font records what is drawn, so text is checked by position
 * and colour and the box by pixels.
 */
#include "canvas/widgets/audio/MarigalToolTip.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using UI::MarigalToolTip;
using WidgetTest::String;

// The recording font: 7 pixels a character, 12 high.
TEST(MarigalToolTip, SizesToItsLinesAndDrawsThemInsideTheBorder)
{
    WidgetTest::WidgetScene s;
    MarigalToolTip tip(&s.frame);
    tip.SetText(String("first line\nsecond"));
    ASSERT_EQ(tip.GetLines().size(), 2u);
    // The longer line sets the width: "first line" is 10 characters x 7 = 70, plus 8.
    EXPECT_EQ(tip.Width(), 70 + 8);
    EXPECT_EQ(tip.Height(), (12 + 2) * 2 + 2);

    auto dc = WidgetTest::DrawInto(&tip, {tip.Width(), tip.Height()}, 1.0f, 0xFF123456u);
    ASSERT_EQ(s.font->drawn.size(), 2u);
    EXPECT_EQ(s.font->drawn[0].at, (UI::Point{4, 2}));
    // One line step of 12 + 2 below the first: 2 + 14 = 16.
    EXPECT_EQ(s.font->drawn[1].at, (UI::Point{4, 16}));
    EXPECT_EQ(s.font->drawn[1].colour & 0xFFFFFFu, 0x202020u);

    const auto buffer = dc->GetBuffer();
    auto pixel = [&](int x, int y) { return buffer->bits[y * buffer->stride + x] & 0xFFFFFFu; };
    for (auto [x, y] : {std::pair{0, 0}, {77, 0}, {0, 29}, {77, 29}, {40, 29}})
        EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
    EXPECT_EQ(pixel(1, 1), 0xFFFFE0u);
    EXPECT_EQ(pixel(76, 28), 0xFFFFE0u);
}

TEST(MarigalToolTip, AnEmptyTextDrawsTheBoxOnly)
{
    WidgetTest::WidgetScene s;
    MarigalToolTip tip(&s.frame);
    tip.SetText(String("x"));
    // Replacing a text that had a line shows that the old line is dropped, not drawn again.
    tip.SetText(String());
    tip.SetFixedSize(10, 6);
    auto dc = WidgetTest::DrawInto(&tip, {10, 6});
    EXPECT_TRUE(s.font->drawn.empty());
    EXPECT_EQ(dc->GetBuffer()->bits[2 * dc->GetBuffer()->stride + 2] & 0xFFFFFFu, 0xFFFFE0u);
}

} // namespace
