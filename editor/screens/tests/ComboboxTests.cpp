#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"
#include "editor/screens/BramblecapCombobox.h"
#include "editor/screens/BramblecapComboboxPopup.h"
#include "canvas/controls/tests/PopupOwnerFixture.h"
#include "canvas/x11/tests/X11OwnerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace ComboboxTests {

namespace {

using UI::BramblecapCombobox;
using UI::BramblecapComboboxPopup;
using UI::Point;
using UI::Rect;
using XqCore::Private::checked_value;
using XqCore::Private::String;
using Headless = UI::Native::PlatformSupportFactoryHeadless;

using ControlsTest::Texts;

// The box sits at (60, 40) of the owner's frame, 100 x 20, and its list opens one row below it.
// Font 0 (the list's) and font 4 (the box's default) record what they draw.
class ComboboxTest : public ControlsTest::PopupOwnerTest {
protected:
    void SetUp() override
    {
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        PopupOwnerTest::SetUp();
        canvas->SetFont(4, boxFont);
    }
    BramblecapCombobox* MakeBox(std::vector<String> texts = {}, const char* label = "")
    {
        auto* box = new BramblecapCombobox(frame(), root, String("Scale"), String(label));
        box->SetGeometry(60, 40, 100, 20);
        if (!texts.empty())
            box->SetItems(texts);
        return box;
    }
    // The box alone, drawn over black where it sits in its frame; Box() reads it back at its own
    // coordinates.
    std::unique_ptr<UI::OffscreenMemoryDrawContext> DrawBox(BramblecapCombobox* box, float scale = 1.0f)
    {
        boxFont->drawn.clear();
        return WidgetTest::DrawInto(box, {box->GetRect().right + 1, box->GetRect().bottom + 1}, scale);
    }
    static std::uint32_t Box(const UI::OffscreenMemoryDrawContext& dc, int x, int y) { return At(dc, 60 + x, 40 + y); }
    static unsigned BoxBrightest(const UI::OffscreenMemoryDrawContext& dc, Rect r)
    {
        return Brightest(dc, r.Offset({60, 40}));
    }
    // Where the box's font drew its n-th text, in box coordinates.
    Point Drawn(std::size_t n) const { return boxFont->drawn.at(n).at + Point{-60, -40}; }
    std::unique_ptr<UI::OffscreenMemoryDrawContext> DrawList(BramblecapCombobox* box)
    {
        listFont->drawn.clear();
        BramblecapComboboxPopup* list = box->GetSkinnedPopup();
        return WidgetTest::DrawInto(list, {list->Width(), list->Height()}, 1.0f, 0xFF000000u);
    }
    static std::uint32_t At(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
    {
        const auto s = dc.GetBuffer();
        return s->bits[y * s->stride + x] & 0xFFFFFFu;
    }
    // The brightest blue level in a rectangle.
    static unsigned Brightest(const UI::OffscreenMemoryDrawContext& dc, Rect r)
    {
        unsigned best = 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                best = std::max(best, At(dc, x, y) & 0xFFu);
        return best;
    }
    bool Shown(BramblecapCombobox* box) { return box->popup->IsShown.GetValue(); }

    std::shared_ptr<WidgetTest::RecordingFont>& listFont = font;
    std::shared_ptr<WidgetTest::RecordingFont> boxFont = std::make_shared<WidgetTest::RecordingFont>(5);
};

TEST_F(ComboboxTest, AFreshBoxDrawsTheArrowAtTheRightAndTheCaptionAtTheBaseMargin)
{
    BramblecapCombobox* box = MakeBox();
    box->SetNoSelectionText(String("Ext Log"));
    ASSERT_NE(box->GetArrowImage(), nullptr);
    ASSERT_EQ(box->GetArrowImage()->GetWidth(), 9);
    ASSERT_EQ(box->GetArrowImage()->GetHeight(), 5);
    auto dc = DrawBox(box);
    // No background; the arrow at x = W - 1 - 9, y = H / 2 - 5 / 2.
    EXPECT_EQ(Box(*dc, 1, 1), 0u);
    EXPECT_EQ(Box(*dc, 0, 0), 0u);
    EXPECT_GT(BoxBrightest(*dc, {90, 98, 8, 12}), 0x80u);
    EXPECT_EQ(BoxBrightest(*dc, {0, 89, 0, 19}), 0u);
    EXPECT_EQ(BoxBrightest(*dc, {90, 99, 13, 19}), 0u);
    // Font slot 4 (the "Font" default), the base's margin 4, centred plus the offset 2.
    ASSERT_EQ(boxFont->drawn.size(), 1u);
    EXPECT_EQ(boxFont->drawn[0].text, "Ext Log");
    EXPECT_EQ(Drawn(0), (Point{4, (20 - 12) / 2 + 2}));
    EXPECT_EQ(boxFont->drawn[0].alpha, 255);
    EXPECT_EQ(box->GetValue<int>(String("Caption X Margin")).value, 0);
    box->SetValue<int>(String("Caption X Margin"), 0);
    dc = DrawBox(box);
    EXPECT_EQ(Drawn(0).x, 0);

    // Without an arrow a centred caption is centred on (W + right margin) / 2.
    box->SetValue<String>(String("Arrow Image"), String());
    box->SetValue<bool>(String("Caption Text Center"), true);
    dc = DrawBox(box);
    EXPECT_EQ(box->GetArrowImage(), nullptr);
    EXPECT_EQ(BoxBrightest(*dc, {0, 99, 0, 19}), 0u);
    EXPECT_EQ(Drawn(0).x, (100 + 15) / 2 - 7 * 5 / 2);
    // A long caption is elided to W - 20 pixels.
    box->SetNoSelectionText(String("A rather long caption"));
    dc = DrawBox(box);
    EXPECT_LE(static_cast<int>(boxFont->drawn.at(0).text.size()) * 5, 100 - 20);
    EXPECT_NE(boxFont->drawn.at(0).text.find("..."), std::string::npos);
}

TEST_F(ComboboxTest, TheBackgroundIsFilledInsideAOnePixelOutlineOfTheBorderColour)
{
    BramblecapCombobox* box = MakeBox(Texts({"One"}));
    box->SetValue<bool>(String("Draw Background"), true);
    auto dc = DrawBox(box);
    for (Point p : {Point{0, 0}, Point{99, 0}, Point{0, 19}, Point{99, 19}, Point{50, 0}, Point{0, 10}})
        EXPECT_EQ(Box(*dc, p.x, p.y), 0x545454u) << p.x << "," << p.y;
    EXPECT_EQ(Box(*dc, 1, 1), 0x313231u);
    EXPECT_EQ(Box(*dc, 80, 18), 0x313231u);
    box->SetValue<unsigned int>(String("Background Color"), 0xFF102030u);
    dc = DrawBox(box);
    EXPECT_EQ(Box(*dc, 1, 1), 0x102030u);
}

TEST_F(ComboboxTest, ADisabledBoxIsDrawnAtItsDisabledAlphaWithTheArrowFiftyBelow)
{
    BramblecapCombobox* box = MakeBox();
    box->SetNoSelectionText(String("x"));
    const unsigned enabledArrow = BoxBrightest(*DrawBox(box), {90, 98, 8, 12});
    struct Case {
        const char* what;
        bool enabled;
        unsigned disabledAlpha;
        unsigned alpha;
    };
    const Case cases[] = {
        {"disabled", false, 90, 90},
        {"enabled again", true, 90, 255},
        {"disabled at 255", false, 255, 255},
        {"disabled under 50", false, 30, 30},
    };
    for (const Case& c : cases) {
        box->SetValue<unsigned int>(String("Disabled Alpha"), c.disabledAlpha);
        box->SetEnabled(c.enabled);
        auto dc = DrawBox(box);
        EXPECT_EQ(box->GetEffectiveAlpha(), c.alpha) << c.what;
        ASSERT_EQ(boxFont->drawn.size(), 1u) << c.what;
        EXPECT_EQ(boxFont->drawn[0].alpha, c.alpha) << c.what;
        // The arrow is drawn at A - 50, never wrapping below 0.
        const int arrowAlpha = std::max(0, static_cast<int>(c.alpha) - 50);
        EXPECT_NEAR(BoxBrightest(*dc, {90, 98, 8, 12}), enabledArrow * arrowAlpha / 205.0, 2.0) << c.what;
    }
}

TEST_F(ComboboxTest, TheLabelSitsFortyOnePixelsLeftInItsOwnColour)
{
    BramblecapCombobox* box = MakeBox({}, "Scale");
    ASSERT_NE(box->label, nullptr);
    box->SetValue<String>(String("Label Text"), String("Freq"));
    EXPECT_EQ(box->label->GetRect().left, 60 - 41);
    EXPECT_EQ(box->label->GetRect().top, 40 + (20 - box->label->Height() + 1) / 2);
    EXPECT_EQ(box->label->GetStoredColor(), BramblecapCombobox::kLabelColor);
    box->SetValue<unsigned int>(String("Label Color"), 0xFF112233u);
    EXPECT_EQ(box->label->GetStoredColor(), 0xFF112233u);
    box->SetValue<String>(String("Label Text"), String("Frequency"));
    EXPECT_EQ(box->label->GetStoredColor(), BramblecapCombobox::kLabelColor);
}

// The list's rows: fill, the highlight reaching one row into the item above, dividers below all
// but the last item, a disabled item in its colour, a row-height override and a border.
TEST_F(ComboboxTest, TheListDrawsRowsHighlightDividersAndBorderWhereTheFormulasSay)
{
    BramblecapCombobox* box = MakeBox(Texts({"Lin", "Log", "Ext Log", "Oct"}));
    box->SetItemEnabled(2, false);
    box->SetDividerAfterItem(0, false);
    box->OpenPopup({0, 0}, false);
    BramblecapComboboxPopup* list = box->GetSkinnedPopup();
    ASSERT_TRUE(Shown(box));
    ASSERT_EQ(list->Width(), 100);
    ASSERT_EQ(list->Height(), 4 * 20);
    list->SetHighlightedItem(checked_value<unsigned>(1u));
    auto dc = DrawList(box);
    const std::uint32_t fill = 0x323232u, highlight = 0x545454u, divider = 0x4A4949u;
    EXPECT_EQ(At(*dc, 5, 5), fill);
    // Item 1's highlight: rows 19 (item 0's last) to 38; row 39 is its divider.
    EXPECT_EQ(At(*dc, 5, 18), fill);
    EXPECT_EQ(At(*dc, 0, 19), highlight);
    EXPECT_EQ(At(*dc, 99, 38), highlight);
    EXPECT_EQ(At(*dc, 5, 39), divider);
    // No divider after item 0 (switched off), one after item 2, none after the last.
    EXPECT_EQ(At(*dc, 99, 59), divider);
    EXPECT_EQ(At(*dc, 5, 79), fill);
    ASSERT_EQ(listFont->drawn.size(), 4u);
    EXPECT_EQ(listFont->drawn[0].colour, 0xFFA3A2A2u);
    EXPECT_EQ(listFont->drawn[2].colour, 0xFF444444u);
    EXPECT_EQ(listFont->drawn[1].at, (Point{4, 20 + (20 - 12) / 2}));

    // A highlighted first item starts at row 0; a border of alpha 0x80 is drawn half through.
    box->SetValue<checked_value<unsigned int>>(String("Popup Border Color"), checked_value<unsigned int>(0x80FFFFFFu));
    list->SetHighlightedItem(checked_value<unsigned>(0u));
    dc = DrawList(box);
    EXPECT_EQ(At(*dc, 5, 0), 0xAAAAAAu); // over the highlight
    EXPECT_EQ(At(*dc, 5, 18), highlight);
    EXPECT_EQ(At(*dc, 5, 19), fill);   // item 0's divider is off
    EXPECT_EQ(At(*dc, 50, 79), 0x999999u);
    EXPECT_EQ(At(*dc, 0, 40), 0x999999u);

    // A 24-pixel row override.
    box->SetValue<checked_value<unsigned int>>(String("Popup Item Height Override"), checked_value<unsigned int>(24u));
    EXPECT_EQ(list->GetItemHeight(), 24u);
    EXPECT_EQ(list->GetPreferredSize().height, 4 * 24);
}

// Choosing, as one table: the enabled and divider flags, the refused indices, a parameter whose
// range is shorter than the items.
TEST_F(ComboboxTest, DisabledAndOutOfRangeItemsAreRefused)
{
    BramblecapCombobox* box = MakeBox(Texts({"a", "b", "c"}));
    box->ChooseItem(1);
    ASSERT_EQ(box->selection, checked_value<unsigned>(1u));
    box->SetItemEnabled(2, false);
    struct Case {
        const char* what;
        unsigned index;
        unsigned selected;
    };
    for (const Case& c : {Case{"a disabled item", 2, 1}, Case{"beyond the items", 3, 1}, Case{"an enabled one", 0, 0}}) {
        box->ChooseItem(c.index);
        EXPECT_EQ(box->selection, checked_value<unsigned>(c.selected)) << c.what;
    }
    EXPECT_FALSE(box->IsItemEnabled(7));
    EXPECT_TRUE(box->HasDividerAfterItem(7));
    box->SetItemEnabled(7, true);
    EXPECT_EQ(box->GetItemFlagCount(), 3u);

    // A parameter of range 0..3 and five items: the fifth cannot be chosen, a disabled value is
    // not shown, and the parameter keeps its value.
    Controller::EnumParamMemory param(0, value_range<unsigned int>{0u, 3u}, Texts({"w", "x", "y", "z"}));
    box->SetController(&param);
    box->SetItems(Texts({"0.5 secs", "1 sec", "5 secs", "10 secs", "Infinite"}));
    box->ChooseItem(4);
    EXPECT_FALSE(box->selection.valid && box->selection.value == 4);
    EXPECT_EQ(param.GetValue(), 0u);
    box->ChooseItem(3);
    EXPECT_EQ(param.GetValue(), 3u);
    EXPECT_EQ(box->GetItemFlagCount(), 4u);
    // With as many items as values the flags stay as set.
    box->SetItems(Texts({"0.5 secs", "1 sec", "5 secs", "10 secs"}));
    box->ChooseItem(3);
    box->SetItemEnabled(1, false);
    param.SetValue(1);
    EXPECT_EQ(box->selection, checked_value<unsigned>(3u));
}

// Bound by key path, the box takes the value names as items, shows the skinned list in place of
// the plain one the base made, and has one flag per value.
TEST_F(ComboboxTest, TheKeyPathFormBindsAndReplacesThePlainList)
{
    Controller::EnumParamMemory param(4, value_range<unsigned int>{3u, 5u}, Texts({"Ext Log", "Flat Log", "Piano Roll"}));
    param.SetDefaultValue(3);
    Controller::KeyValueCodingMap node;
    node[String("Scale")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&param));
    (*frame())[String("UI")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&node));
    auto* box = new BramblecapCombobox(frame(), root, String("Scale"), String(), String("UI.Scale"));
    EXPECT_EQ(box->GetController(), &param);
    EXPECT_EQ(box->popup, box->GetSkinnedPopup());
    ASSERT_NE(box->popupScrollView, nullptr);
    EXPECT_EQ(box->popupScrollView->GetItems().size(), 1u);
    EXPECT_EQ(box->items, Texts({"Ext Log", "Flat Log", "Piano Roll"}));
    EXPECT_EQ(box->selection, checked_value<unsigned>(1u));
    EXPECT_EQ(box->GetItemFlagCount(), 3u);
    box->ChooseItem(2);
    EXPECT_EQ(param.GetValue(), 5u);
    frame()->erase(String("UI"));
}

TEST_F(ComboboxTest, TheMouseOpensAndChoosesAndAReleaseWithoutThePressIsNotTaken)
{
    BramblecapCombobox* box = MakeBox(Texts({"Lin", "Log", "Ext Log"}));
    box->SetItemEnabled(1, false);
    // A release the box did not get the press for.
    EXPECT_FALSE(box->OnLeftMouseUp({5, 5}, 0));
    // Press: the box holds the capture; release: it lets go; the list is open.
    Mouse(UI::LeftMouseDown, *owner, {100 + 70, 100 + 50}, UI::LeftButtonModifier);
    EXPECT_EQ(frame()->GetCaptureWindow(), box);
    Mouse(UI::LeftMouseUp, *owner, {100 + 70, 100 + 50});
    EXPECT_EQ(frame()->GetCaptureWindow(), nullptr);
    ASSERT_TRUE(Shown(box));
    UI::Native::HostWindow& list = *box->popupHostWindow;
    EXPECT_EQ(list.GetWindowRect().top, 100 + 40 + 20 + 1);
    // A click on the disabled row changes nothing; one on row 2 chooses it and closes the list.
    const int top = list.GetWindowRect().top;
    Click(list, {170, top + 30});
    EXPECT_FALSE(box->selection.valid);
    if (!Shown(box))
        box->OpenPopup({0, 0}, false);
    Click(list, {170, top + 50});
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
    EXPECT_FALSE(Shown(box));
}

TEST_F(ComboboxTest, ArrowKeysReturnAndEscapeWorkInTheOpenList)
{
    BramblecapCombobox* box = MakeBox(Texts({"Lin", "Log", "Ext Log"}));
    box->ChooseItem(0);
    box->OpenPopup({0, 0}, false);
    UI::Frame* listFrame = box->popupHostWindow->GetFrame();
    ASSERT_TRUE(Shown(box));
    EXPECT_TRUE(Key(listFrame, 40));
    EXPECT_TRUE(Key(listFrame, 40));
    EXPECT_EQ(box->GetSkinnedPopup()->GetHighlightedItem(), checked_value<unsigned>(2u));
    EXPECT_TRUE(Key(listFrame, 13));
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
    EXPECT_FALSE(Shown(box));

    box->OpenPopup({0, 0}, false);
    EXPECT_TRUE(Key(listFrame, 38));
    EXPECT_TRUE(Key(listFrame, 27));
    EXPECT_FALSE(Shown(box));
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
}

TEST_F(ComboboxTest, StyleFromTheBoxReachesTheListAndItGrowsTo350)
{
    BramblecapCombobox* box = MakeBox();
    BramblecapComboboxPopup* list = box->GetSkinnedPopup();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(box->popup, list);
    EXPECT_EQ(list->GetFillColor(), 0xFF323232u);
    EXPECT_EQ(list->GetHighlightColor(), 0xFF545454u);
    box->SetValue<unsigned int>(String("Popup Text Color"), 0xFF010203u);
    box->SetValue<bool>(String("Popup Text Center"), true);
    box->SetValue<unsigned int>(String("Popup Divider Color"), 0xFF040506u);
    EXPECT_EQ(list->GetTextColor(), 0xFF010203u);
    EXPECT_TRUE(list->IsTextCentered());
    EXPECT_EQ(list->GetDividerColor(), 0xFF040506u);
    EXPECT_EQ(box->GetMaxPopupHeight(), 350);
    EXPECT_EQ(list->GetValue<checked_value<unsigned int>>(String("Max String Width")).value,
              checked_value<unsigned int>(200u));
    EXPECT_EQ(box->borderColor, 0xFF545454u);

    std::vector<String> many;
    for (int i = 0; i < 30; ++i)
        many.emplace_back("item");
    box->SetItems(many);
    box->OpenPopup({0, 0}, false);
    EXPECT_EQ(box->popupScrollView->Height(), 350);
}

// With a real face, against images kept beside the tests (scripts/regen-canvas-goldens).
class ComboboxLook : public ComboboxTest {
protected:
    void SetUp() override
    {
        ComboboxTest::SetUp();
        real = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f});
        if (!real->IsRealised())
            GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
        canvas->SetFont(0, real);
        canvas->SetFont(4, real);
    }
    std::shared_ptr<UI::Font> real;
};

TEST_F(ComboboxLook, TheBoxAndItsOpenListMatchTheGoldenImagesAtBothScales)
{
    BramblecapCombobox* box = MakeBox(Texts({"Lin", "Log", "Ext Log", "A very long scale name that is elided"}));
    box->SetValue<bool>(String("Draw Background"), true);
    box->ChooseItem(2);
    box->SetItemEnabled(1, false);
    box->SetValue<checked_value<unsigned int>>(String("Popup Border Color"), checked_value<unsigned int>(0x80A0A0A0u));
    box->OpenPopup({0, 0}, false);
    box->GetSkinnedPopup()->SetHighlightedItem(checked_value<unsigned>(2u));
    for (float scale : {1.0f, 2.0f}) {
        const std::string suffix = scale == 1.0f ? "" : "@2x";
        XqTest::CompareWithGolden("combobox" + suffix + ".png", *DrawBox(box, scale), 24);
        BramblecapComboboxPopup* list = box->GetSkinnedPopup();
        XqTest::CompareWithGolden("combobox-list" + suffix + ".png",
                                  *WidgetTest::DrawInto(list, {list->Width(), list->Height()}, scale), 24);
    }
}

// The box in a real X11 window, driven with the real pointer and keyboard; screenshots of the
// closed box and the open list go to the working folder.
class ComboboxX11Threaded : public X11Test::OwnerWindowTest {
protected:
    UI::Rect OwnerRect() const override { return {0, 299, 0, 199}; }
    // The suites after this one make host windows on headless services.
    void TearDown() override
    {
        OwnerWindowTest::TearDown();
        UI::Native::SetPlatformSupport(std::make_unique<Headless>());
    }
    void PopulateOwner(UI::Frame* frame) override
    {
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        auto font = std::make_shared<UI::Font>(&canvas, UI::FontDescription{String("Arial"), 13.0f});
        if (font->IsRealised()) {
            canvas.SetFont(0, font);
            canvas.SetFont(4, font);
        }
        auto* root = new CanvasTest::TestWindow(frame, nullptr, "root", Rect{0, 299, 0, 199}, 0xFF1E2127u);
        frame->SetRootWindow(root);
        box = new BramblecapCombobox(frame, root, String("Scale"), String("Scale"));
        box->SetGeometry(60, 20, 120, 20);
        box->SetItems(Texts({"Lin", "Log", "Ext Log", "Oct"}));
        box->SetValue<bool>(String("Draw Background"), true);
        box->ChooseItem(0);
        box->SetItemEnabled(1, false);
    }
    void Shot(const char* name)
    {
        const std::string path = Screenshot(name, {300, 200});
        std::cout << "screenshot: " << (path.empty() ? std::string("(none)") : path) << "\n";
    }
    // A screen point as xdotool takes it.
    std::string OnScreen(int x, int y) const { return std::to_string(x) + " " + std::to_string(y); }
    bool Open() const { return box->popup->IsShown.GetValue(); }

    BramblecapCombobox* box = nullptr;
};

TEST_F(ComboboxX11Threaded, AClickOpensTheListAndTheMouseOrTheKeysChooseARow)
{
    const Point origin = UI::Native::PlatformSupport::GetFrameScreenOrigin(*owner->GetFrame());
    for (int i = 0; i < 10; ++i)
        platform->WaitAndDispatch(10);
    Shot("combobox-closed-x11.png");
    const std::string onBox = OnScreen(origin.x + 100, origin.y + 30);

    // A click opens the list one row below; a click on the disabled row chooses nothing and
    // closes it.
    EXPECT_TRUE(DriveUntil("mousemove " + onBox + " click 1", [&] { return Open(); }));
    Shot("combobox-open-x11.png");
    UI::Native::HostWindow& list = *box->popupHostWindow;
    const int top = list.GetWindowRect().top;
    EXPECT_EQ(top, origin.y + 20 + 20 + 1);
    EXPECT_TRUE(DriveUntil("mousemove " + OnScreen(origin.x + 100, top + 30) + " click 1", [&] { return !Open(); }));
    EXPECT_EQ(box->selection, checked_value<unsigned>(0u));
    // A row chosen with the mouse.
    EXPECT_TRUE(DriveUntil("mousemove " + onBox + " click 1", [&] { return Open(); }));
    EXPECT_TRUE(DriveUntil("mousemove " + OnScreen(origin.x + 100, top + 50) + " click 1",
                           [&] { return box->selection == checked_value<unsigned>(2u) && !Open(); }));

    // With the keys: keypad Enter opens the focused box, Down moves, Return chooses. The pointer
    // goes first where the list cannot open under it, whose highlight would follow it.
    EXPECT_TRUE(server->Xdotool("mousemove " + OnScreen(origin.x + 290, origin.y + 5)));
    for (int i = 0; i < 5; ++i)
        platform->WaitAndDispatch(10);
    owner->SetFocus();
    EXPECT_TRUE(DispatchUntil([&] { return owner->HasFocus(); }));
    owner->GetFrame()->SetFocusWindow(box, 0);
    EXPECT_TRUE(DriveUntil("key KP_Enter", [&] { return Open(); }));
    // The list takes the keyboard once it is viewable; a key sent before then reaches the owner.
    EXPECT_TRUE(DispatchUntil([&] { return box->popupHostWindow->HasFocus(); }));
    EXPECT_TRUE(DriveUntil("key Down", [&] { return box->popup->GetHighlightedItem() == checked_value<unsigned>(3u); }));
    EXPECT_TRUE(DriveUntil("key Return", [&] { return box->selection == checked_value<unsigned>(3u); }));
}

} // namespace

} // namespace ComboboxTests
