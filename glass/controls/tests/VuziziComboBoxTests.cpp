#include "glass/controls/ComboBox.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/controls/tests/PopupOwnerFixture.h"
#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/AccessibilityServer.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VuziziComboBoxTests {

namespace {

using UI::Point;
using XqCore::Private::checked_value;
using XqCore::Private::String;
using ControlsTest::Texts;

constexpr std::uint32_t kBorder = 0xFF888888u;
constexpr std::uint32_t kFill = 0xFF1F1F1Fu;
constexpr std::uint32_t kHighlight = 0xFF404040u;
constexpr const char* kArrow = "UI/png/ComboBox/carrot.png";

// A Vuzizi combo box at (50, 40) of the owner's frame (screen (150, 140)), 100 by 20, with the
// recording font as both the caption's font (4) and the list's (0), 7 pixels a character and 12
// high.
class VuziziComboTest : public ControlsTest::PopupOwnerTest {
protected:
    void SetUp() override
    {
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        PopupOwnerTest::SetUp();
        canvas->SetFont(4, font);
    }
    Vuzizi::ComboBox* MakeBox(std::vector<String> texts = {})
    {
        auto* box = new Vuzizi::ComboBox(frame(), root, String("Shape"));
        box->SetPosition(50, 40);
        if (!texts.empty())
            box->SetItems(texts);
        box->itemChosenIndex.Connect(*root, [this](unsigned i) { chosen.push_back(i); });
        return box;
    }
    static Vuzizi::ComboBoxPopup& List(Vuzizi::ComboBox* box) { return *box->GetPopup(); }
    static bool Open(Vuzizi::ComboBox* box) { return List(box).IsOpen(); }
    std::unique_ptr<UI::OffscreenMemoryDrawContext> DrawList(Vuzizi::ComboBox* box, float scale = 1.0f)
    {
        Vuzizi::ComboBoxPopup& list = List(box);
        return WidgetTest::DrawInto(&list, {list.Width(), list.Height()}, scale, 0xFF000000u);
    }
    // The rows of column x that hold `colour`, as runs "first-last".
    static std::vector<std::string> Runs(const UI::OffscreenMemoryDrawContext& dc, int x, std::uint32_t colour)
    {
        const auto& pixels = *dc.GetBuffer();
        std::vector<std::string> runs;
        int start = -1;
        for (int y = 0; y <= pixels.size.height; ++y) {
            const bool in = y < pixels.size.height && pixels.bits[y * pixels.stride + x] == colour;
            if (in && start < 0)
                start = y;
            if (!in && start >= 0) {
                runs.push_back(std::to_string(start) + "-" + std::to_string(y - 1));
                start = -1;
            }
        }
        return runs;
    }
    std::string LastCaption()
    {
        font->drawn.clear();
        root->RepaintNow();
        return font->drawn.empty() ? std::string("<none>") : font->drawn.back().text;
    }

    std::vector<unsigned> chosen;
};

// The highlight band of a hovered row: rows 1-19 for the first of four rows of 20, 20-39 for a
// middle row, 60-78 for the last, 1-19 for a single row; drawn from the row inset (x 1) to the
// last column before the outline, over the 0x1f1f1f fill inside the 0x888888 outline.
TEST_F(VuziziComboTest, HighlightBandsFollowTheRowAndItsPlaceInTheList)
{
    Vuzizi::ComboBox* box = MakeBox(Texts({"Bell", "Shelf", "Notch", "Tilt"}));
    box->OpenPopup({0, 0}, false);
    ASSERT_TRUE(Open(box));
    ASSERT_EQ(List(box).Height(), 80);
    struct Case {
        unsigned row;
        std::vector<std::string> band;
    };
    for (const Case& c : {Case{0, {"1-19"}}, Case{1, {"20-39"}}, Case{3, {"60-78"}}}) {
        List(box).SetHighlightedItem(c.row);
        const auto dc = DrawList(box);
        EXPECT_EQ(Runs(*dc, 50, kHighlight), c.band) << c.row;
        EXPECT_EQ(Runs(*dc, 0, kBorder), (std::vector<std::string>{"0-79"}));
        EXPECT_EQ(Runs(*dc, 1, kHighlight), c.band) << "the band starts at the row inset";
        EXPECT_EQ(Runs(*dc, 98, kHighlight), c.band);
    }
    List(box).SetHighlightedItem({});
    EXPECT_EQ(Runs(*DrawList(box), 50, kFill), (std::vector<std::string>{"1-78"}));

    Vuzizi::ComboBox* single = MakeBox(Texts({"Bell"}));
    single->OpenPopup({0, 0}, false);
    List(single).SetHighlightedItem(0u);
    EXPECT_EQ(Runs(*DrawList(single), 50, kHighlight), (std::vector<std::string>{"1-19"}));
}

// Dividers lie at text y + row height + offset: 4 + 20 - 6 = 18 under row 0 and 58 under row 2,
// in the list's border colour, from the row inset to the last column before the outline.
TEST_F(VuziziComboTest, DividersDisabledRowsAndSwatchesOfTheList)
{
    Vuzizi::ComboBox* box = MakeBox(Texts({"Bell", "Shelf", "Notch", "Tilt"}));
    box->SetItemDivider(0, true);
    box->SetItemDivider(2, true);
    box->SetItemEnabled(1, false);
    box->SetItemDivider(9, true);
    EXPECT_FALSE(box->HasItemDivider(9));
    EXPECT_FALSE(box->IsItemEnabled(9));
    box->OpenPopup({0, 0}, false);
    font->drawn.clear();
    auto dc = DrawList(box);
    EXPECT_EQ(Runs(*dc, 50, kBorder), (std::vector<std::string>{"0-0", "18-18", "58-58", "79-79"}));
    EXPECT_EQ(Runs(*dc, 1, kBorder), (std::vector<std::string>{"0-0", "18-18", "58-58", "79-79"}));
    EXPECT_EQ(Runs(*dc, 99, kBorder), (std::vector<std::string>{"0-79"}));
    ASSERT_EQ(font->drawn.size(), 4u);
    std::vector<std::uint32_t> colours;
    for (const auto& d : font->drawn)
        colours.push_back(d.colour);
    EXPECT_EQ(colours, (std::vector<std::uint32_t>{0xFFA3A2A2u, 0xFF444444u, 0xFFA3A2A2u, 0xFFA3A2A2u}));
    EXPECT_EQ(font->drawn[2].at, (Point{8, 40 + 4}));

    // A colour list shorter than the items: rows beyond it get no swatch, and the text moves by a
    // row height either way.
    box->itemColors = {0xFFFF0000u};
    font->drawn.clear();
    dc = DrawList(box);
    const auto& pixels = *dc->GetBuffer();
    EXPECT_EQ(pixels.bits[8 * pixels.stride + 8], 0xFFFF0000u);
    EXPECT_EQ(pixels.bits[2 * pixels.stride + 8], 0xFF000000u) << "the swatch's outline";
    EXPECT_EQ(pixels.bits[28 * pixels.stride + 8], kFill);
    EXPECT_EQ(pixels.bits[22 * pixels.stride + 8], kFill);
    EXPECT_EQ(font->drawn[1].at, (Point{8 + 20, 20 + 4}));
}

// Closed: the 0x888888 outline, the arrow image with its last column at W - 1 (no padding on a
// bare box), no text; with a selection the caption at the left margin 8 and y 6, elided to the
// room that the right margin and the arrow leave.
TEST_F(VuziziComboTest, ClosedBoxDrawsOutlineArrowAndElidedCaption)
{
    Vuzizi::ComboBox* box = MakeBox();
    ASSERT_TRUE(box->GetArrowImage());
    ASSERT_EQ(box->GetArrowImage()->GetWidth(), 8);
    // The box at (50, 40) of the root, drawn with the root into a black target.
    const auto drawBox = [&] { return WidgetTest::DrawInto(root, {160, 70}); };
    const auto arrowColumns = [&] {
        const auto dc = drawBox();
        const auto& p = *dc->GetBuffer();
        int first = -1, last = -1;
        for (int x = 1; x < 99; ++x)
            for (int y = 1; y < 19; ++y)
                if (p.bits[(40 + y) * p.stride + 50 + x] != 0xFF000000u) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return std::make_pair(first, last);
    };
    EXPECT_EQ(arrowColumns(), std::make_pair(91, 98));
    EXPECT_EQ(Runs(*drawBox(), 50, kBorder), (std::vector<std::string>{"40-59"}));
    EXPECT_EQ(LastCaption(), "");

    const std::string caption = "A rather long shape name";
    box->SetItems({String(caption)});
    box->SetSelection(0u);
    font->drawn.clear();
    root->RepaintNow();
    ASSERT_FALSE(font->drawn.empty());
    EXPECT_EQ(font->drawn.back().at, (Point{50 + 8, 40 + 6}));
    const auto width = [&](const std::string& t) { return 7 * static_cast<int>(t.size()); };
    // The room is 100 - 15 - (8 + 0): the longest elided text that fits it.
    const std::string withArrow = font->drawn.back().text;
    EXPECT_LE(width(withArrow), 77);
    EXPECT_GT(width(withArrow), 77 - 7);
    EXPECT_NE(withArrow, caption);

    box->SetValue<String>("Arrow Image", String());
    EXPECT_FALSE(box->GetArrowImage());
    EXPECT_EQ(arrowColumns().first, -1);
    const std::string without = LastCaption();
    EXPECT_LE(width(without), 85);
    EXPECT_GT(width(without), 85 - 7);
    box->SetValue<String>("Arrow Image", String(kArrow));
    EXPECT_TRUE(box->GetArrowImage());

    // With "Border" off only the arrow is drawn.
    box->SetDrawButtonBorder(false);
    EXPECT_TRUE(Runs(*drawBox(), 50, kBorder).empty());
    EXPECT_EQ(arrowColumns(), std::make_pair(91, 98));
}

TEST_F(VuziziComboTest, LowercaseCaptionsAreAbbreviatedToThreeCharacters)
{
    struct Case {
        const char* item;
        const char* shown;
    };
    const std::vector<Case> cases = {{"shelf", "she"},   {"Shelf", "Shelf"}, {"lp", "lp"},
                                     {"1pole", "1pole"}, {"\xC3\xA9tude", "\xC3\xA9tude"}};
    Vuzizi::ComboBox* box = MakeBox();
    box->SetAbbreviateLowercaseCaptions(true);
    for (const Case& c : cases) {
        box->SetItems({String(c.item)});
        box->SetSelection(0u);
        EXPECT_EQ(LastCaption(), c.shown) << c.item;
    }
    box->SetAbbreviateLowercaseCaptions(false);
    box->SetItems({String("shelf")});
    box->SetSelection(0u);
    EXPECT_EQ(LastCaption(), "shelf");
}

// An item's image stands before its caption with the image-text margin (6); the caption moves by
// both. The list leaves the same room in its rows and widens by the widest image.
TEST_F(VuziziComboTest, ItemImagesMoveTheCaptionAndWidenTheList)
{
    Vuzizi::ComboBox* box = MakeBox(Texts({"Bell", "A much longer item text"}));
    EXPECT_EQ(List(box).GetPreferredSize(), (UI::Size{23 * 7 + 2 * 8, 40}));
    box->SetItemImage(1, String(kArrow));
    EXPECT_FALSE(box->GetItemImage(0));
    ASSERT_TRUE(box->GetItemImage(1));
    EXPECT_FALSE(box->GetItemImage(7));
    EXPECT_EQ(List(box).GetPreferredSize(), (UI::Size{23 * 7 + 2 * 8 + 8, 40}));
    box->SetSelection(1u);
    LastCaption();
    EXPECT_EQ(font->drawn.back().at, (Point{50 + 8 + 6 + 8, 40 + 6}));
    box->SetItemImage(1, String());
    EXPECT_FALSE(box->GetItemImage(1));

    // Narrow items take the box's width; the list's offset puts its first row on the box's last
    // pixel row; 30 rows scroll in 350 pixels.
    Vuzizi::ComboBox* other = MakeBox(Texts({"a", "b"}));
    EXPECT_EQ(List(other).GetPreferredSize(), (UI::Size{100, 40}));
    EXPECT_EQ(List(other).GetPopupOffset(), (Point{0, 19}));
    std::vector<String> many;
    for (int i = 0; i < 30; ++i)
        many.emplace_back(std::to_string(i));
    other->SetItems(many);
    other->OpenPopup({0, 0}, false);
    ASSERT_TRUE(Open(other));
    EXPECT_EQ(other->popupScrollView->Height(), 350);
    EXPECT_EQ(other->popupHostWindow->GetWindowRect().top, 140 + 19);
    ASSERT_TRUE(other->popupScrollView->GetVerticalScrollBar()->IsVisible());
    const int bar = other->popupScrollView->GetVerticalScrollBar()->Width();
    EXPECT_EQ(List(other).GetPreferredSize().width, std::max(100, 2 * 7 + 3 * 8 + bar));
}

// Up and Down open a closed list; Right and Left step and wrap. A press takes the capture and its
// release over a row of the opened list chooses nothing.
TEST_F(VuziziComboTest, KeysOpenTheListAndAReleaseNeverChooses)
{
    Vuzizi::ComboBox* box = MakeBox(Texts({"Low", "Mid", "High"}));
    Vuzizi::ComboBox* empty = MakeBox();
    empty->SetPosition(200, 100);
    EXPECT_TRUE(empty->OnKeyDown(40, 0, false));
    EXPECT_FALSE(Open(empty));
    for (int key : {38, 40}) {
        EXPECT_TRUE(box->OnKeyDown(key, 0, false));
        EXPECT_TRUE(Open(box)) << key;
        List(box).Dismiss();
        platform->DispatchPostedMessages();
    }
    EXPECT_TRUE(chosen.empty());
    box->SetSelection(2u);
    box->OnKeyDown(39, 0, false);
    EXPECT_EQ(box->selection, checked_value<unsigned>(0u));
    box->OnKeyDown(37, 0, false);
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
    EXPECT_EQ(chosen, (std::vector<unsigned>{0, 2}));
    chosen.clear();

    Mouse(UI::LeftMouseDown, *owner, {160, 150}, UI::LeftButtonModifier);
    ASSERT_TRUE(Open(box));
    EXPECT_EQ(frame()->GetCaptureWindow(), box);
    Mouse(UI::MouseMove, *owner, {170, 172}, UI::LeftButtonModifier);
    Mouse(UI::LeftMouseUp, *owner, {170, 172});
    EXPECT_EQ(frame()->GetCaptureWindow(), nullptr);
    EXPECT_TRUE(Open(box));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
    // A click on a row of the open list chooses it.
    Click(*box->popupHostWindow, {170, 159 + 25});
    EXPECT_EQ(chosen, (std::vector<unsigned>{1}));
    EXPECT_FALSE(Open(box));
}

// The flags follow the items unbound and the parameter's range bound; a selection beyond the
// items is refused; disabled, the box and its children are drawn at alpha 90.
TEST_F(VuziziComboTest, FlagsSelectionAndTheDisabledLook)
{
    Vuzizi::ComboBox* box = MakeBox(Texts({"a", "b", "c"}));
    EXPECT_EQ(box->GetItemFlagCount(), 3u);
    EXPECT_TRUE(box->IsItemEnabled(2));
    box->SetSelection(1u);
    box->SetSelection(3u);
    EXPECT_EQ(box->selection, checked_value<unsigned>(1u));
    EXPECT_EQ(box->GetSelectedItemText(), std::optional<String>(String("b")));

    Controller::EnumParamMemory param(3, {2, 5}, Texts({"Low", "Mid", "High", "Air"}));
    box->SetController(&param);
    box->SetItems(Texts({"x"}));
    box->RebuildItemFlags();
    EXPECT_EQ(box->GetItemFlagCount(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_TRUE(box->IsItemEnabled(i));
        EXPECT_FALSE(box->HasItemDivider(i));
    }
    box->SetController(nullptr);
    EXPECT_EQ(box->GetItemFlagCount(), box->items.size());

    // Bound by a key path through the frame at construction.
    (*frame())[String("mode")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&param));
    auto* byPath = new Vuzizi::ComboBox(frame(), root, String("Mode"), String(), String("mode"));
    EXPECT_EQ(byPath->items, Texts({"Low", "Mid", "High", "Air"}));
    EXPECT_EQ(byPath->selection, checked_value<unsigned>(1u));
    EXPECT_EQ(byPath->GetItemFlagCount(), 4u);
    EXPECT_NE(byPath->GetPopup(), nullptr);
    delete byPath;

    auto* child = new CanvasTest::TestWindow(frame(), box, "child", UI::Rect{2, 5, 2, 5}, 0xFFFFFFFFu);
    box->SetItems(Texts({"Bell"}));
    box->SetSelection(0u);
    box->SetEnabled(false);
    EXPECT_EQ(box->GetEffectiveAlpha(), 90);
    EXPECT_EQ(child->GetEffectiveAlpha(), 90);
    LastCaption();
    EXPECT_EQ(font->drawn.back().alpha, 90);
    box->SetEnabled(true);
    EXPECT_EQ(box->GetEffectiveAlpha(), 255);
    EXPECT_EQ(child->GetEffectiveAlpha(), 255);
}

// The window properties reach their fields; "Right Margin" waits for the next repaint, "Arrow X
// Padding" repaints; the border colour also frames the list; a label is coloured 0x5d5d5d 41
// pixels left of the box.
TEST_F(VuziziComboTest, WindowPropertiesReachTheBoxAndItsList)
{
    Vuzizi::ComboBox* box = MakeBox(Texts({"Bell"}));
    Vuzizi::ComboBoxPopup& list = List(box);
    EXPECT_EQ(list.GetFillColor(), kFill);
    EXPECT_EQ(list.GetHighlightColor(), kHighlight);
    EXPECT_EQ(list.GetFontId(), checked_value<unsigned>(0u));
    EXPECT_EQ(box->fontId, checked_value<int>(4));
    EXPECT_TRUE(box->SetValue<unsigned>("Popup Fill Color", 0xFF010203u));
    EXPECT_TRUE(box->SetValue<unsigned>("Popup Text Color", 0xFF040506u));
    EXPECT_TRUE(box->SetValue<unsigned>("Popup Text Disabled Color", 0xFF070809u));
    EXPECT_TRUE(box->SetValue<unsigned>("Popup Highlight Color", 0xFF0A0B0Cu));
    EXPECT_TRUE(box->SetValue<int>("Popup Divider Offset", -3));
    EXPECT_TRUE(box->SetValue<bool>("Popup Text Center", true));
    EXPECT_TRUE(box->SetValue<bool>("Caption Text Center", true));
    EXPECT_TRUE(box->SetValue<unsigned>("Border Color", 0xFF00FF00u));
    EXPECT_EQ(list.GetFillColor(), 0xFF010203u);
    EXPECT_EQ(list.GetTextColor(), 0xFF040506u);
    EXPECT_EQ(list.GetDisabledTextColor(), 0xFF070809u);
    EXPECT_EQ(list.GetHighlightColor(), 0xFF0A0B0Cu);
    EXPECT_EQ(list.GetDividerOffset(), -3);
    EXPECT_TRUE(list.IsTextCentered());
    EXPECT_TRUE(box->centreText);
    EXPECT_EQ(list.GetBorderColor(), 0xFF00FF00u);
    EXPECT_FALSE(box->SetValue<bool>("Left Margin", true));

    root->RepaintNow();
    const auto repainted = [&](const char* name, int value) {
        frame()->ClearDirtyRects();
        EXPECT_TRUE(box->SetValue<int>(name, value));
        return !frame()->GetDirtyRects().empty();
    };
    EXPECT_FALSE(repainted("Right Margin", 30));
    EXPECT_EQ(box->GetRightMargin(), 30);
    EXPECT_TRUE(repainted("Arrow X Padding", 8));
    EXPECT_EQ(box->GetArrowXPadding(), 8);
    EXPECT_TRUE(box->SetValue<int>("Left Margin", 12));
    EXPECT_EQ(box->textMargin, 12);
    EXPECT_TRUE(box->SetValue<int>("Image Text Margin", 3));
    EXPECT_EQ(box->GetImageTextMargin(), 3);

    auto* labelled = new Vuzizi::ComboBox(frame(), root, String("Mode"), String("Mode"));
    labelled->SetGeometry(200, 40, 100, 20);
    ASSERT_NE(labelled->label, nullptr);
    EXPECT_EQ(labelled->label->GetRect().left, 200 - 41);
    labelled->SetValue<String>("Label Text", String("Type"));
    EXPECT_EQ(labelled->label->GetColor(), 0xFF5D5D5Du);
}

// The box answers as a combo box with its item text or "None", the list as "<name> Popup"; press
// opens only a closed list with items; select child chooses and closes; hidden, each lets clients
// into its children.
TEST_F(VuziziComboTest, AccessibilityOfTheBoxAndItsList)
{
    Vuzizi::ComboBox* box = MakeBox(Texts({"A", "B", "C"}));
    UI::AccessibilityInterface* ax = box->GetAccessibilityInterface();
    UI::AccessibilityInterface* listAx = List(box).GetAccessibilityInterface();
    ASSERT_NE(ax, nullptr);
    ASSERT_NE(listAx, nullptr);
    EXPECT_EQ(ax->GetAccessibleRole(), UI::AccessibilityRole::ComboBox);
    EXPECT_EQ(listAx->GetAccessibleRole(), UI::AccessibilityRole::List);
    const auto text = [](UI::AccessibilityInterface* a) {
        const std::optional<UI::AccessibilityValue> v = a->GetAccessibleValue();
        const String* t = v ? std::get_if<String>(&*v) : nullptr;
        return t ? t->StdString() : std::string("<no text>");
    };
    EXPECT_EQ(text(ax), "None");
    EXPECT_FALSE(listAx->GetAccessibleValue());
    EXPECT_EQ(ax->GetAccessibleName(), String());
    EXPECT_EQ(listAx->GetAccessibleName(), String(" Popup"));
    box->SetAccessibilityName("Mode");
    EXPECT_EQ(ax->GetAccessibleName(), String("Mode"));
    EXPECT_EQ(listAx->GetAccessibleName(), String("Mode Popup"));

    ax->PerformAccessibleAction(0);
    ASSERT_TRUE(Open(box));
    EXPECT_EQ(box->popupHostWindow->GetTitle(), String("Mode Popup"));
    ax->PerformAccessibleAction(0);
    EXPECT_TRUE(Open(box));
    EXPECT_FALSE(listAx->IsAccessibilityIgnored());
    listAx->PerformAccessibleSelectChild(1);
    EXPECT_FALSE(Open(box));
    EXPECT_EQ(chosen, (std::vector<unsigned>{1}));
    EXPECT_EQ(text(ax), "B");
    platform->DispatchPostedMessages();
    EXPECT_TRUE(listAx->IsAccessibilityIgnored() || !List(box).IsOpen());

    Vuzizi::ComboBox* empty = MakeBox();
    empty->GetAccessibilityInterface()->PerformAccessibleAction(0);
    EXPECT_FALSE(Open(empty));
    EXPECT_FALSE(ax->IsAccessibilityIgnored());
    box->Hide();
    EXPECT_TRUE(ax->IsAccessibilityIgnored());
}

// Through the canvas accessibility server: the box's name, role and value come from its object,
// and it has no default action.
TEST_F(VuziziComboTest, TheAccessibilityServerReportsTheObject)
{
    UI::Canvas accessible{String("Test"), 1, 0, String(""), String("UI/Layout"), true, {}};
    accessible.SetFont(0, font);
    accessible.SetFont(4, font);
    auto host = UI::Native::PlatformSupport::CreateHostWindow(&accessible, String("Host"), nullptr, nullptr);
    UI::Native::HostWindowStyle style;
    style.borderless = true;
    host->Create(nullptr, nullptr, String("Host"), {100, 299, 100, 249}, true, style, false);
    auto* box = new Vuzizi::ComboBox(host->GetFrame(), nullptr, String("Shape ComboBox"));
    box->SetItems(Texts({"Bell", "Shelf"}));
    box->SetAccessibilityName("Shape");
    using UI::Native::AccessibleResult;
    using UI::Native::AccessibleVariant;
    UI::Native::AccessibilityServer* server =
        UI::Native::AccessibilityServerRootImpl::FromRoot(box->GetFrame()->GetAccessibilityRoot())->FindServerByWindow(box);
    ASSERT_NE(server, nullptr);
    UI::Native::AccessibleText text;
    EXPECT_EQ(server->get_accName(AccessibleVariant::Id(0), text), AccessibleResult::Ok);
    EXPECT_EQ(*text, String("Shape"));
    EXPECT_EQ(server->get_accValue(AccessibleVariant::Id(0), text), AccessibleResult::Ok);
    EXPECT_EQ(*text, String("None"));
    AccessibleVariant role;
    EXPECT_EQ(server->get_accRole(AccessibleVariant::Id(0), role), AccessibleResult::Ok);
    EXPECT_TRUE(role.IsId(UI::Native::RoleComboBox));
    EXPECT_EQ(server->accDoDefaultAction(AccessibleVariant::Id(0)), AccessibleResult::MemberNotFound);
    delete box;
}

// The closed box and its open list with an image, a divider and a disabled row, at scale 1 and 2,
// against images kept beside the tests (scripts/regen-glass-goldens).
TEST_F(VuziziComboTest, ClosedBoxAndListMatchTheirGoldenAtScaleOneAndTwo)
{
    auto real = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f});
    if (!real->IsRealised())
        GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
    canvas->SetFont(0, real);
    canvas->SetFont(4, real);
    Vuzizi::ComboBox* box = MakeBox(Texts({"Bell", "Low Shelf", "A very long high shelf name", "Notch"}));
    box->SetGeometry(4, 4, 120, 20);
    box->SetValue<int>("Arrow X Padding", 8);
    box->SetItemImage(1, String(kArrow));
    box->SetItemDivider(1, true);
    box->SetItemEnabled(3, false);
    box->SetSelection(1u);
    for (const float scale : {1.0f, 2.0f}) {
        const std::string suffix = scale == 1.0f ? "@1x.png" : "@2x.png";
        XqTest::CompareWithGolden("vuzizi-combo-box" + suffix,
                                  *WidgetTest::DrawInto(root, {128, 28}, scale, 0xFF303030u), 24);
        box->OpenPopup({0, 0}, false);
        ASSERT_TRUE(Open(box));
        List(box).SetHighlightedItem(2u);
        XqTest::CompareWithGolden("vuzizi-combo-list" + suffix, *DrawList(box, scale), 24);
        List(box).Dismiss();
        platform->DispatchPostedMessages();
    }
}

} // namespace

} // namespace VuziziComboBoxTests
