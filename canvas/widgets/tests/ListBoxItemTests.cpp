/*
 * Builds single list rows under a holder window and checks the text they show, where it is drawn,
 * how it is shortened, which pixels a selected row fills and which controls it keeps. Most tests
 * go through ItemScene: Make builds a row, Draw empties the recording font, paints the row and
 * hands back the first text drawn. The row belongs to the test, which deletes it before the scene
 * deletes the holder. The last two tests use the real-font scene and compare whole list boxes with
 * golden images, the first of them taking two pictures of one list.
 */
#include "canvas/widgets/ListBoxItem.h"

#include "canvas/draw/Image.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/CheckBox.h"
#include "canvas/widgets/ListBox.h"
#include "canvas/widgets/ScrubText.h"
#include "canvas/widgets/tests/RealFontScene.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ListBoxItemTests {

namespace {

using UI::ListBoxItem;
using WidgetTest::checked_value;
using WidgetTest::String;

// Items in a holder as wide as a list box's viewport; recording fonts of 7 pixels a character.
struct ItemScene : WidgetTest::WidgetScene {
    // Rect takes left, right, top and bottom with inclusive edges, so 0 to 99 is 100 pixels. The
    // ellipsis test counts on that width.
    CanvasTest::TestWindow* holder = new CanvasTest::TestWindow(&frame, nullptr, "holder", UI::Rect{0, 99, 0, 99}, 0);

    // Runs before the WidgetScene base is destroyed, so the frame the holder was built on still
    // exists.
    ~ItemScene() { delete holder; }
    // The caller owns the returned row. An empty ellipsis mode leaves long text whole, and the 18
    // is the row height that the vertical text positions below are worked out from.
    ListBoxItem* Make(const char* text, std::shared_ptr<UI::Image> icon = nullptr, int margin = 0,
                      checked_value<UI::EllipsisMode> ellipsis = {})
    {
        return new ListBoxItem(&frame, holder, String("ListBoxItem 0"), String(text), UI::DEFAULTFONT_NORMAL,
                               std::move(icon), 18, false, {}, {}, {}, {}, {}, {}, margin, ellipsis);
    }
    WidgetTest::RecordingFont::Drawn Draw(ListBoxItem* item)
    {
        // Without this, front() below would return text left over from an earlier draw.
        font->drawn.clear();
        WidgetTest::DrawInto(item, {item->Width(), item->Height()});
        // The row's own text comes first; embedded controls draw theirs after it.
        EXPECT_FALSE(font->drawn.empty());
        // EXPECT_FALSE does not stop the function, so the empty case must be handled here: front()
        // on an empty vector is undefined.
        return font->drawn.empty() ? WidgetTest::RecordingFont::Drawn{} : font->drawn.front();
    }
};

// A square of one ARGB colour. The default opaque green is the value the highlight test looks for
// inside the icon.
std::shared_ptr<UI::Image> Icon(int size, std::uint32_t colour = 0xFF00C000u)
{
    return std::make_shared<UI::Image>(size, size, checked_value<std::uint32_t>(colour));
}

TEST(ListBoxItem, ShownTextAppendsTheNumberAndThenTheColourValue)
{
    // An empty checked_value means the row has no number or no colour, which differs from a number
    // of 0 or a colour of 0.
    struct Case {
        checked_value<int> number;
        checked_value<unsigned> colour;
        const char* shown;
    };
    // Each part is appended after a colon, number first. The top byte of the colour is its alpha
    // and is mentioned only when it is not 0xFF: 0x80AFAFAF gives "0xAFAFAF (alpha: 0x80)". Digits
    // are padded, so 0x000A0B0C reads 0x0A0B0C.
    const Case cases[] = {
        {{}, {}, "Sky"},
        {{}, 0xFFAFAFAFu, "Sky: 0xAFAFAF"},
        {{}, 0x80AFAFAFu, "Sky: 0xAFAFAF (alpha: 0x80)"},
        {{}, 0x000A0B0Cu, "Sky: 0x0A0B0C (alpha: 0x00)"},
        {7, {}, "Sky: 7"},
        {-12, {}, "Sky: -12"},
        {7, 0xFFAFAFAFu, "Sky: 7: 0xAFAFAF"},
    };
    ItemScene s;
    for (const Case& c : cases) {
        ListBoxItem* item = s.Make("Sky");
        item->SetNumber(c.number);
        item->SetColorValue(c.colour);
        // The composed string and the painted one are checked separately, so a row that paints its
        // bare text would be caught.
        EXPECT_EQ(item->GetShownText().StdString(), c.shown);
        EXPECT_EQ(s.Draw(item).text, c.shown);
        delete item;
    }
}

TEST(ListBoxItem, TextStartsAfterTheIconSwatchOrControl)
{
    struct Case {
        const char* what;
        std::shared_ptr<UI::Image> icon;
        bool iconOnLeft, colour, checkBox, accessory;
        int x;
        // Last and defaulted, so only the scrub text case has to give it.
        bool scrubText = false;
    };
    // The plain start is 4. A left icon moves it to its width plus 8, so 16 gives 24; an icon on
    // the right or one that cannot be loaded leaves it at 4. With both an accessory and a 10-pixel
    // left icon the icon decides: 18, not 22. A check box beside a swatch leaves the swatch's 35
    // as it is.
    const Case cases[] = {
        {"plain", nullptr, false, false, false, false, 4},
        {"icon on left without an icon", nullptr, true, false, false, false, 4},
        {"16-pixel icon on the left", Icon(16), true, false, false, false, 24},
        {"icon on the right", Icon(16), false, false, false, false, 4},
        {"unloadable icon on the left", std::make_shared<UI::Image>(String("images/no-such-icon.png")), true, false,
         false, false, 4},
        {"swatch", nullptr, false, true, false, false, 35},
        {"swatch and check box", nullptr, false, true, true, false, 35},
        {"accessory", nullptr, false, false, false, true, 14 + 8},
        {"accessory and left icon", Icon(10), true, false, false, true, 10 + 8},
        {"scrub text", nullptr, false, false, false, false, 35, true},
    };
    ItemScene s;
    for (const Case& c : cases) {
        ListBoxItem* item = s.Make("Bass", c.icon);
        item->SetIconOnLeft(c.iconOnLeft);
        if (c.colour)
            item->SetColorValue(0xFF102030u);
        if (c.checkBox)
            item->AttachCheckBox(std::make_shared<Controller::BoolParamMemory>(true));
        if (c.scrubText)
            item->AttachScrubText(std::make_shared<Controller::FloatParamMemory>(12.0f, value_range<float>{0.0f, 100.0f}));
        if (c.accessory)
            item->SetAccessoryWindow(new CanvasTest::TestWindow(&s.frame, nullptr, "accessory"));
        const auto drawn = s.Draw(item);
        EXPECT_EQ(drawn.at.x, c.x) << c.what;
        // Text 12 pixels high is centred in the 18-pixel row, which puts its top at 3 whatever
        // stands to its left.
        EXPECT_EQ(drawn.at.y, (18 - 12) / 2) << c.what;
        delete item;
    }
}

// The image pointer is not null here, so testing the pointer alone would reserve room for a
// picture that cannot be drawn. A loadable icon set later must still take effect, with 16 + 8 = 24
// pixels.
TEST(ListBoxItem, AnUnloadableIconCountsAsNone)
{
    ItemScene s;
    ListBoxItem* item = s.Make("Bass", std::make_shared<UI::Image>(String("images/no-such-icon.png")));
    EXPECT_FALSE(item->HasIcon());
    EXPECT_EQ(item->GetIconAreaWidth(), 0);
    item->SetIcon(Icon(16));
    EXPECT_EQ(item->GetIconAreaWidth(), 16 + 8);
    delete item;
}

TEST(ListBoxItem, ToolTipShowsTheTextOnlyWhenItIsWiderThanTheHolder)
{
    const std::string thirty(30, 'x'); // 210 pixels
    // Text exactly as wide as the holder still fits, so 210 gives an empty tooltip and 209 gives
    // the full text.
    for (int holderWidth : {210, 209}) {
        ItemScene s;
        s.holder->SetWidth(holderWidth);
        ListBoxItem* item = s.Make(thirty.c_str());
        EXPECT_EQ(item->GetToolTip().StdString(), holderWidth == 210 ? "" : thirty) << holderWidth;
        item->SetToolTipOverride(String("fixed"));
        EXPECT_EQ(item->GetToolTip().StdString(), "fixed");
        // An override outlasts a change of text.
        item->SetText(String("short"));
        EXPECT_EQ(item->GetToolTip().StdString(), "fixed");
        // Clearing the override brings back the row's current text, here "short", although its 35
        // pixels fit either holder.
        item->SetToolTipOverride({});
        EXPECT_EQ(item->GetToolTip().StdString(), "short");
        delete item;
    }
}

TEST(ListBoxItem, LongTextsAreShortenedByTheEllipsisMode)
{
    ItemScene s;
    const char* text = "abcdefghijklmnopqrstuvwxyz";
    // The ellipsis is one character but three bytes in UTF-8, which matters wherever sizes are
    // compared below.
    const std::string ellipsis = "\xE2\x80\xA6";
    // 100 wide less twice the left margin of 4: at most 92 pixels, 13 characters of 7.
    ListBoxItem* end = s.Make(text, nullptr, 0, UI::EllipsisMode::End);
    const std::string e = s.Draw(end).text;
    // Twelve letters and the ellipsis make 13 characters, 91 pixels. One more would need 98.
    EXPECT_EQ(e, "abcdefghijkl" + ellipsis);
    ListBoxItem* middle = s.Make(text, nullptr, 0, UI::EllipsisMode::Middle);
    const std::string m = s.Draw(middle).text;
    EXPECT_EQ(m.substr(0, 1), "a");
    EXPECT_EQ(m.substr(m.size() - 1), "z");
    EXPECT_NE(m.find(ellipsis), std::string::npos);
    // Counts decoded characters, since the byte size would count the ellipsis three times.
    EXPECT_LT(UI::FontFace::DecodeUtf8(m).size() * 7, 92u);
    // Reserving 28 pixels costs four characters of 7. They are one-byte letters and the ellipsis
    // stays, so the byte length falls by exactly 4.
    middle->SetReservedRightWidth(28);
    EXPECT_EQ(s.Draw(middle).text.size(), m.size() - 4);
    // With no ellipsis mode all 26 letters are drawn, 182 pixels in a 100-pixel holder.
    ListBoxItem* whole = s.Make(text);
    EXPECT_EQ(s.Draw(whole).text, text);
    delete end;
    delete middle;
    delete whole;
}

TEST(ListBoxItem, WithoutIconHighlightASelectedRowLeavesTheIconAreaUnfilled)
{
    ItemScene s;
    ListBoxItem* item = s.Make("Lead", Icon(16));
    item->SetSelected(true);
    item->SetHighlightIcon(false);
    auto dc = WidgetTest::DrawInto(item, {100, 18});
    // Alpha is forced to opaque so that only the colour is compared. The lambda holds dc by
    // reference and therefore reads the second picture after dc is assigned again.
    const auto pixel = [&](int x, int y) { return dc->GetBuffer()->bits[y * dc->GetBuffer()->stride + x] | 0xFF000000u; };
    // White at 148 over black; the icon at 100 - 16 - 4 = 80; the fill ends 20 short of the edge.
    EXPECT_EQ(pixel(50, 9), 0xFF949494u);
    // 79 is the last filled column. The icon covers 80 to 95, and 97 lies in the margin to its
    // right, which stays black until icon highlighting is switched on.
    EXPECT_EQ(pixel(79, 9), 0xFF949494u);
    EXPECT_EQ(pixel(85, 9), 0xFF00C000u);
    EXPECT_EQ(pixel(97, 9), 0xFF000000u);
    item->SetHighlightIcon(true);
    dc = WidgetTest::DrawInto(item, {100, 18});
    EXPECT_EQ(pixel(97, 9), 0xFF949494u);
    delete item;
}

TEST(ListBoxItem, EachControlIsAttachedOnce)
{
    ItemScene s;
    ListBoxItem* item = s.Make("Mute");
    auto first = std::make_shared<Controller::BoolParamMemory>(true);
    auto second = std::make_shared<Controller::BoolParamMemory>(false);
    item->AttachCheckBox(first);
    item->AttachCheckBox(second);
    // Two owners means the test and the row. The second parameter stays at one, so a refused
    // attachment must not keep a reference.
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(second.use_count(), 1);
    ASSERT_NE(item->GetCheckBox(), nullptr);
    EXPECT_EQ(item->GetCheckBox()->GetName().StdString(), "Checkbox");
    // With inclusive edges the box is 14 by 14, leaving 2 pixels above and below it in an 18-pixel
    // row.
    EXPECT_EQ(item->GetCheckBox()->GetRect(), (UI::Rect{4, 4 + 13, 2, 2 + 13}));
    EXPECT_TRUE(item->GetCheckBox()->GetValue());

    auto gain = std::make_shared<Controller::FloatParamMemory>(3.25f, value_range<float>{-24.0f, 24.0f});
    auto other = std::make_shared<Controller::FloatParamMemory>(1.0f, value_range<float>{0.0f, 2.0f});
    item->AttachScrubText(gain);
    item->AttachScrubText(other);
    EXPECT_EQ(gain.use_count(), 2);
    EXPECT_EQ(other.use_count(), 1);
    UI::ScrubText* readout = item->GetScrubText();
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->GetName().StdString(), "Scrub Text");
    EXPECT_EQ(readout->GetRect(), (UI::Rect{4, 4 + 24, 2, 2 + 13}));
    // No decimals are shown, yet the value keeps its fraction. 3.25 also proves the readout still
    // follows the first parameter and not the one holding 1.0.
    EXPECT_EQ(readout->GetDecimalPrecision(), 0);
    EXPECT_EQ(readout->GetValue(), 3.25f);
    // Deleting the row must also release its controls, which brings both counts back to the test's
    // own reference.
    delete item;
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(gain.use_count(), 1);
}

// Rows as the palette editor shows them, with a real face: plain, hovered, selected, a swatch with
// alpha, a number, a check box, a left icon, a disabled row, an elided row, dividers and rounded
// fills inside a cell margin.
using RealFontListBox = WidgetTest::RealFontScene;

TEST_F(RealFontListBox, RowsMatchTheGoldenImage)
{
    auto* list = new UI::ListBox(&s.frame, nullptr, String("Color ListBox"), 0xFFD0D0D0u, 0xFF101010u, {}, {}, nullptr,
                                 nullptr, {}, 0xFFFFE080u, UI::EllipsisMode::End);
    list->SetGeometry(0, 0, 160, 200);
    list->SetColor(0xFF30343Au);
    list->AddItem(String("Plain"));
    list->AddItem(String("Hovered"));
    list->AddItem(String("Selected"));
    list->AddItem(String("Accent"));
    list->AddItem(String("Spacing"));
    list->AddItem(String("Bypass"))->AttachCheckBox(std::make_shared<Controller::BoolParamMemory>(true));
    list->AddItem(String("Width"))->AttachScrubText(std::make_shared<Controller::FloatParamMemory>(12.0f, value_range<float>{0.0f, 100.0f}));
    // An empty index appends, so this row is number 7, the one GetItem(7) addresses below.
    list->InsertItem(String("With icon"), Icon(12, 0xFF3080F0u), {});
    list->AddItem(String("Disabled"))->SetEnabled(false);
    list->AddItem(String("A very long name that cannot fit"));
    // The calls below address rows by position: 1 "Hovered", 2 "Selected", 3 "Accent", 4
    // "Spacing".
    list->SetItemHovered(1, true);
    list->SetSelection(2, false);
    list->SetItemColorValue(3, 0x80AFAFAFu);
    list->SetItemNumber(4, 12);
    list->GetItem(7)->SetIconOnLeft(true);
    list->SetValue<unsigned int>(String("Divider Color"), 0xFF505560u);
    XqTest::CompareWithGolden("list-box.png", *WidgetTest::DrawInto(list, {160, 200}), 24);

    // The second picture builds on the first: hover, selection, swatch and number all remain. Ten
    // rows of 22 pixels need at least 220, more than the 200 of the box.
    list->SetValue<int>(String("Cell Margin"), 2);
    list->SetValue<unsigned int>(String("Cell Round Rect Raidus"), 4u);
    list->SetValue<int>(String("Cell Height"), 22);
    list->SetItemSelectedFlag(4, true);
    XqTest::CompareWithGolden("list-box-rounded.png", *WidgetTest::DrawInto(list, {160, 200}), 24);
    delete list;
}

// A long list scrolled to the middle, with its scroll bar and a multiple selection.
TEST_F(RealFontListBox, ScrolledMultipleSelectionMatchesTheGoldenImage)
{
    auto* list = new UI::ListBox(&s.frame, nullptr, String("Tracks"), 0xFFD0D0D0u, 0xFF101010u, 0xFF586070u,
                                 0xFFC0D8F0u);
    list->SetGeometry(0, 0, 160, 120);
    list->SetColor(0xFF30343Au);
    for (int i = 0; i < 40; ++i)
        list->AddItem(String("Track %1").Arg(i));
    list->EnableMultipleSelection();
    // Row 22 is left out and row 24 hovered, so the picture holds adjoining selected rows, a gap
    // and a hovered row next to a selected one.
    for (unsigned i : {20u, 21u, 23u})
        list->SetItemSelected(i, true, false, false);
    list->SetItemHovered(24, true);
    list->ScrollToItem(25u);
    EXPECT_TRUE(list->IsVerticalScrollBarShown());
    // Row 10 is 15 rows above the one scrolled to, while 120 pixels hold fewer than seven whole
    // rows of 18. A row scrolled out of view reports itself as not visible.
    EXPECT_FALSE(list->GetItem(10)->IsVisible());
    XqTest::CompareWithGolden("list-box-scrolled.png", *WidgetTest::DrawInto(list, {160, 120}), 24);
    delete list;
}

} // namespace

} // namespace ListBoxItemTests
