/*
 * Checks the legend's layout, drawing, clicks and on/off state, using a font of known size so that
 * positions can be stated as exact pixel sums. A scene builds a legend on the fixture's frame and
 * collects the item indices its click signal reports. Geometry is read from the legend's items,
 * while drawing is tested by rendering to a bitmap and searching one pixel row for a colour. The
 * swatch rectangles choose the row and columns to sample, so the layout has to be settled before
 * they are read.
 */
#include "canvas/widgets/audio/Legend.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace LegendTests {

namespace {

using UI::Legend;
using WidgetTest::checked_value;
using WidgetTest::String;

constexpr std::uint32_t kBackground = 0xFF336699u;

// The recording font: 7 pixels a character, 12 high; labels are as wide as their text.
struct LegendScene : WidgetTest::WidgetScene {
    Legend* legend = new Legend(&frame, nullptr, String("Legend"));
    std::vector<unsigned int> clicks;

    LegendScene()
    {
        // With left alignment, x positions count from the left inset of 14.
        legend->SetRightAligned(false);
        legend->ItemClicked.Connect(*legend, [this](unsigned int i) { clicks.push_back(i); });
    }
    // The destructor body runs before the base's members are destroyed, so the legend goes while
    // the frame it was built on still exists.
    ~LegendScene() { delete legend; }
    // Pixels of the legend drawn alone over the background.
    std::vector<std::uint32_t> Row(int y)
    {
        // Label text would add its own pixels to the sampled row. The labels are not shown again
        // afterwards.
        for (const auto& item : legend->GetItems())
            item.label->Hide();
        auto dc = WidgetTest::DrawInto(legend, {legend->Width(), legend->Height()}, 1.0f, kBackground);
        const auto buffer = dc->GetBuffer();
        std::vector<std::uint32_t> row;
        // The stride counts 32-bit pixels, not bytes. Forcing the alpha bits on makes comparisons
        // depend on RGB alone.
        for (int x = 0; x < legend->Width(); ++x)
            row.push_back(buffer->bits[y * buffer->stride + x] | 0xFF000000u);
        return row;
    }
    // The columns of the row that have the colour.
    std::vector<int> Columns(int y, std::uint32_t colour)
    {
        std::vector<int> found;
        const auto row = Row(y);
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[x] == colour)
                found.push_back(x);
        return found;
    }
};

// Both ends are included, to match swatch rectangles, whose right edge is their last painted
// column: Span(64, 78) has 15 entries.
std::vector<int> Span(int from, int to)
{
    std::vector<int> v;
    for (int x = from; x <= to; ++x)
        v.push_back(x);
    return v;
}

TEST(Legend, SizesToItsItemsAndPlacesLabelsAndSwatches)
{
    LegendScene s;
    EXPECT_FALSE(s.legend->IsEnabled()) << "clicks reach it once its owner enables it";
    s.legend->AddItem(0xFF777777u, String("Hidden"), checked_value<std::uint32_t>(0xFF000000u));
    // 14 + 42 + 8 + 15 + 1
    EXPECT_EQ(s.legend->GetContentWidth(), 80);
    EXPECT_EQ(s.legend->Width(), 80);
    EXPECT_EQ(s.legend->Height(), 18);
    EXPECT_TRUE(s.legend->IsFixedWidth());

    // Without a label colour the text gets 0xFFAAAAAA. The item adds a gap of 12, text of 3 * 7 =
    // 21, a space of 8 and a swatch of 15, so the content grows from 80 to 136.
    s.legend->AddItem(0xFFBB0000u, String("Off"), {});
    EXPECT_EQ(s.legend->GetContentWidth(), 80 + 12 + 21 + 8 + 15);
    // This refers to the live list: the checks further down read moved swatches through it.
    const auto& items = s.legend->GetItems();
    EXPECT_EQ(items[1].label->GetName(), String("Legend Item 1"));
    EXPECT_EQ(items[1].label->GetColor(), 0xFFAAAAAAu);
    EXPECT_EQ(items[0].label->GetRect().left, 14);
    // The order is left, right, top, bottom. Left is 14 + 42 + 8 = 64, and 15 columns from there
    // end at 78.
    EXPECT_EQ(items[0].swatch, (UI::Rect{64, 78, 7, 10}));
    EXPECT_EQ(items[1].label->GetRect().left, 79 + 12);
    EXPECT_EQ(items[1].swatch.left, 91 + 21 + 8);
    EXPECT_EQ(items[1].label->GetRect().top, (18 - 12) / 2);

    // Swatch and text trade places without an explicit relayout.
    s.legend->SetValue<bool>(String("Place Text on Left"), false);
    EXPECT_EQ(items[0].swatch.left, 14);
    EXPECT_EQ(items[0].label->GetRect().left, 14 + 15 + 8);
    EXPECT_EQ(items[1].swatch.left, 37 + 42 + 12);

    // The offset is added to the centred top: 3 + 2 = 5.
    s.legend->SetValue<int>(String("Text Labels Y Offset"), 2);
    EXPECT_EQ(items[0].label->GetRect().top, 5);

    s.legend->SetRightAligned(true);
    s.legend->SetFixedWidthFlag(false);
    s.legend->SetWidth(300);
    s.legend->Relayout();
    // 136 pixels of content in a width of 300 put the first swatch at 150.
    EXPECT_EQ(items[0].swatch.left, 299 - 136 - 13);
}

TEST(Legend, SwatchesShowStateFillAndColourCount)
{
    LegendScene s;
    s.legend->AddItem(0xFF00BB00u, String("Has Layout"), {});
    // The first relayout placed the swatch for the height before it; the next one centres it.
    s.legend->Relayout();
    const UI::Rect sw = s.legend->GetItems()[0].swatch;
    // One row below the top edge, the sample crosses the sides of both frames and the interior,
    // not a horizontal frame line.
    const int y = sw.top + 1;

    EXPECT_EQ(s.Columns(y, 0xFF00BB00u), Span(sw.left, sw.right));
    EXPECT_EQ(s.Columns(y, 0xFF000000u), (std::vector<int>{sw.left - 1, sw.right + 1}));
    EXPECT_EQ(s.Row(sw.top - 1)[sw.left + 3], 0xFF000000u) << "black frame one pixel outside";

    s.legend->SetItemOn(0, false);
    EXPECT_EQ(s.Columns(y, 0xFFFFFFFFu), (std::vector<int>{sw.left, sw.right})) << "white frame on the swatch";
    EXPECT_TRUE(s.Columns(y, 0xFF00BB00u).empty());
    EXPECT_EQ(s.Row(sw.top)[sw.left + 3], 0xFFFFFFFFu);

    s.legend->SetItemOn(0, true);
    s.legend->SetItemFill(0, checked_value<float>(0.5f));
    EXPECT_EQ(s.Columns(y, 0xFF00BB00u), Span(sw.left, sw.left + 7)) << "7.5 rounds to 8 pixels";

    // An empty fill restores the full swatch. Its 15 columns do not halve evenly, so the first
    // colour gets seven and the second eight.
    s.legend->SetItemFill(0, {});
    s.legend->SetItemColors(0, {0xFFFF0000u, 0xFF0000FFu});
    EXPECT_EQ(s.Columns(y, 0xFFFF0000u), Span(sw.left, sw.left + 6));
    EXPECT_EQ(s.Columns(y, 0xFF0000FFu), Span(sw.left + 7, sw.right));

    s.legend->SetItemColors(0, {1u, 2u, 3u});
    const auto row = s.Row(y);
    EXPECT_EQ(std::vector<std::uint32_t>(row.begin() + sw.left, row.begin() + sw.right + 1),
              std::vector<std::uint32_t>(15, kBackground))
        << "three colours: the frame only";
    EXPECT_EQ(row[sw.left - 1], 0xFF000000u);

    s.legend->SetItemOn(5, false); // past the items: nothing
    EXPECT_TRUE(s.legend->GetItems()[0].parameter->GetValue());
}

TEST(Legend, ClicksSelectTheItemUpToSevenPixelsPastItsEnd)
{
    LegendScene s;
    s.legend->AddItem(0xFF777777u, String("Hidden"), {});
    s.legend->AddItem(0xFFBB0000u, String("Disabled"), {});
    const int end0 = s.legend->GetItems()[0].swatch.right;
    const int end1 = s.legend->GetItems()[1].swatch.right;
    // The second swatch ends at 169, as "Disabled" is 56 wide. So 85 still selects the first item,
    // 86 the second, and 177 is the first x to go unhandled.
    struct Case {
        int x;
        std::optional<unsigned int> item;
    } cases[] = {{0, 0u}, {end0 + 7, 0u}, {end0 + 8, 1u}, {end1 + 7, 1u}, {end1 + 8, std::nullopt}};
    for (const Case& c : cases) {
        s.clicks.clear();
        // A y of 40 lies below the 18 pixel high legend, so this also shows that x alone picks the
        // item.
        const bool handled = s.legend->OnLeftMouseDown({c.x, 40}, 0);
        EXPECT_EQ(handled, c.item.has_value()) << c.x;
        EXPECT_EQ(s.clicks, c.item ? std::vector<unsigned int>{*c.item} : std::vector<unsigned int>{}) << c.x;
    }

    // Narrower than its content: no swatches, clicks swallowed.
    s.legend->SetFixedWidthFlag(false);
    // One pixel too few is enough to switch off both swatches and item selection.
    s.legend->SetWidth(s.legend->GetContentWidth() - 1);
    s.clicks.clear();
    EXPECT_TRUE(s.legend->OnLeftMouseDown({1, 1}, 0));
    EXPECT_TRUE(s.clicks.empty());
    EXPECT_TRUE(s.Columns(s.legend->GetItems()[0].swatch.top + 1, 0xFF777777u).empty());
}

TEST(Legend, ClearingKeepsTheParametersAndTheNextItemStartsOn)
{
    LegendScene s;
    s.legend->AddItem(0xFF777777u, String("Hidden"), {});
    Controller::BoolParam* first = s.legend->GetItems()[0].parameter;
    s.legend->SetItemOn(0, false);
    s.legend->ClearItems();
    EXPECT_EQ(s.legend->Width(), 14);
    EXPECT_EQ(s.legend->Height(), 18);
    EXPECT_TRUE(s.legend->GetChildren().empty());
    EXPECT_FALSE(s.legend->OnLeftMouseDown({3, 3}, 0));

    s.legend->AddItem(0xFF777777u, String("Again"), {});
    // The parameter was left off by the cleared item, so reusing it for a new item has to turn it
    // on again.
    EXPECT_EQ(s.legend->GetItems()[0].parameter, first);
    EXPECT_TRUE(first->GetValue());

    // A parameter of the owner's: its changes repaint the legend.
    Controller::BoolParamMemory own(true);
    s.legend->SetItemParam(0, &own);
    // Setup may have left dirty rectangles; clearing them ties the next check to the parameter
    // change alone.
    s.frame.ClearDirtyRects();
    own.SetValue(false);
    EXPECT_FALSE(s.frame.GetDirtyRects().empty());
    const int y = s.legend->GetItems()[0].swatch.top + 1;
    EXPECT_TRUE(s.Columns(y, 0xFF777777u).empty());
}

} // namespace

} // namespace LegendTests
