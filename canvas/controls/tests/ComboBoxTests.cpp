#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ComboBoxPopup.h"
#include "canvas/controls/SimpleComboBox.h"
#include "canvas/controls/tests/PopupOwnerFixture.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/native/AccessibilityServer.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/ScrollBar.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ComboBoxTests {

namespace {

using UI::ComboBox;
using UI::ComboBoxPopup;
using UI::Point;
using UI::Rect;
using XqCore::Private::checked_value;
using XqCore::Private::String;
using Headless = UI::Native::PlatformSupportFactoryHeadless;

// A prefix and a number; snprintf keeps g++ 12's overlap warning about string concatenation away.
std::string Numbered(const char* prefix, unsigned n)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%u", prefix, n);
    return buffer;
}

using ControlsTest::Texts;

// The combo box under test sits at (50, 40) of the owner's frame, so its screen origin is
// (150, 140) and its list opens at (150, 161).
class ComboBoxTest : public ControlsTest::PopupOwnerTest {
protected:
    ComboBox* MakeBox(Controller::EnumParam* param, std::vector<String> texts = {})
    {
        auto* box = new ComboBox(frame(), root, String("Band"), String(), param);
        box->SetPosition(50, 40);
        if (!texts.empty())
            box->SetItems(texts);
        Log(box);
        return box;
    }
    void Log(ComboBox* box)
    {
        box->itemChosen.Connect(*root, [this] { log.push_back("chosen"); });
        box->itemChosenIndex.Connect(*root, [this](unsigned i) { log.push_back(Numbered("index ", i)); });
        box->itemChosenDone.Connect(*root, [this] { log.push_back("done"); });
        box->UndoDescriptionSignal().Connect(*root, [this](const String& t) { log.push_back("undo " + t.StdString()); });
    }

    UI::Native::HostWindow& PopupHost(ComboBox* box) { return *box->popupHostWindow; }
    bool Shown(ComboBox* box) { return box->popup->IsShown.GetValue(); }
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    std::vector<std::string> log;
};

const std::vector<std::string> kChose0{"chosen", "index 0", "done"};

// Values 2 to 5 are items 0 to 3: the value shows without a choice being reported, a choice
// writes value = index + 2, and Alt-click goes back to the default 3 once.
TEST_F(ComboBoxTest, FollowsAndWritesItsEnumerationParameter)
{
    Controller::EnumParamMemory param(4, {2, 5}, Texts({"Low", "Mid", "High", "Air"}));
    param.SetDefaultValue(3);
    ComboBox* box = MakeBox(&param);
    EXPECT_EQ(box->items, Texts({"Low", "Mid", "High", "Air"}));
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
    param.SetValue(5);
    EXPECT_EQ(box->selection, checked_value<unsigned>(3u));
    EXPECT_TRUE(TakeLog().empty());

    box->SetValue<String>("UndoPrefix", String("Band"));
    box->ChooseItem(0);
    EXPECT_EQ(param.GetValue(), 2u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"chosen", "index 0", "done", "undo Band: Low"}));

    platform->SetKeys({.alt = true});
    Click(*owner, {160, 150});
    EXPECT_EQ(param.GetValue(), 3u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"chosen", "index 1", "done", "undo Band: Mid"}));
    Click(*owner, {160, 150});
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(Shown(box));

    // The closed box shows the current item's text, vertically centred, at the text margin.
    font->drawn.clear();
    root->RepaintNow();
    ASSERT_FALSE(font->drawn.empty());
    EXPECT_EQ(font->drawn.back().text, "Mid");
    EXPECT_EQ(font->drawn.back().at, (Point{50 + 4, 40 + (20 - 12) / 2}));

    // Another parameter brings its items and its own default for the reset.
    Controller::EnumParamMemory other(2, {0, 2}, Texts({"A", "B", "C"}));
    other.SetDefaultValue(0);
    box->SetController(&other);
    EXPECT_EQ(box->items, Texts({"A", "B", "C"}));
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
    Click(*owner, {160, 150});
    EXPECT_EQ(other.GetValue(), 0u);
    EXPECT_EQ(param.GetValue(), 3u);
}

// By key path through the frame, at construction or, as layouts do, by the property later.
TEST_F(ComboBoxTest, KeyPathsBindThroughTheFrame)
{
    Controller::EnumParamMemory mode(1, {0, 2}, Texts({"Mono", "Stereo", "Mid/Side"}));
    (*frame())[String("mode")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&mode));
    auto* box = new ComboBox(frame(), root, String("Mode"), String(), String("mode"));
    EXPECT_TRUE(box->bound);
    EXPECT_EQ(box->items, Texts({"Mono", "Stereo", "Mid/Side"}));
    EXPECT_EQ(box->selection, checked_value<unsigned>(1u));

    auto* made = new UI::SimpleComboBox(frame(), root, String("Made"), String(), ComboBox::PopupFromCanvas);
    EXPECT_FALSE(made->bound);
    made->SetValue<String>("Controller Key Path", String("mode"));
    EXPECT_TRUE(made->bound);
    EXPECT_EQ(made->GetController(), &mode);
    EXPECT_EQ(made->items, box->items);
    made->ChooseItem(2);
    EXPECT_EQ(mode.GetValue(), 2u);
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
}

// The closed box steps through its items with the arrow keys, wrapping at both ends.
TEST_F(ComboBoxTest, ArrowKeysStepAndWrap)
{
    struct Case {
        std::vector<String> items;
        checked_value<unsigned> start;
        int key;
        bool handled;
        checked_value<unsigned> end;
        std::vector<std::string> emitted;
    };
    const auto abc = Texts({"a", "b", "c"});
    const std::vector<Case> cases{
        {abc, 0u, 38, true, 2u, {"chosen", "index 2", "done"}},
        {abc, 2u, 40, true, 0u, kChose0},
        {abc, 1u, 39, true, 2u, {"chosen", "index 2", "done"}},
        {abc, 1u, 37, true, 0u, kChose0},
        {abc, {}, 40, true, 0u, kChose0},
        {abc, {}, 38, true, 0u, kChose0},
        {Texts({"only"}), 0u, 40, true, 0u, {}},
        {{}, {}, 40, true, {}, {}},
        {abc, 1u, 65, false, 1u, {}},
    };
    ComboBox* box = MakeBox(nullptr);
    frame()->SetFocusWindow(box, 1);
    for (const Case& c : cases) {
        box->SetItems(c.items);
        box->SetSelection(c.start);
        TakeLog();
        EXPECT_EQ(Key(frame(), c.key), c.handled) << c.key;
        EXPECT_EQ(box->selection, c.end) << c.key;
        EXPECT_EQ(TakeLog(), c.emitted) << c.key;
        EXPECT_FALSE(Shown(box));
    }
}

TEST_F(ComboBoxTest, SelectItemContainingIgnoresAsciiCase)
{
    ComboBox* box = MakeBox(nullptr, Texts({"", "Vocal Boost", "Vocals", "Bass"}));
    struct Case {
        const char* search;
        bool found;
        checked_value<unsigned> selection;
    };
    for (const Case& c : {Case{"VOCAL", true, 1u}, Case{"als", true, 2u}, Case{"", true, 1u}, Case{"kick", false, 1u}}) {
        EXPECT_EQ(box->SelectItemContaining(String(c.search)), c.found) << c.search;
        EXPECT_EQ(box->selection, c.selection) << c.search;
    }
}

// Opening places the list below the box, flips it above at the bottom of the work area, and a
// fixed position overrides both; a long list scrolls in a view 150 high.
TEST_F(ComboBoxTest, PopupIsPlacedBelowOrAbove)
{
    ComboBox* box = MakeBox(nullptr, Texts({"a", "b", "c", "d"}));
    frame()->SetFocusWindow(box, 1);
    EXPECT_TRUE(Key(frame(), 38) && Key(frame(), 4096));
    // Keys went to the box (Up chose item 0) and then the list opened over it.
    ASSERT_TRUE(Shown(box));
    EXPECT_EQ(PopupHost(box).GetWindowRect(), (Rect{150, 249, 161, 240}));
    EXPECT_EQ(box->popup->GetRect(), (Rect{0, 99, 0, 79}));
    EXPECT_EQ(box->popup->GetHighlightedItem(), checked_value<unsigned>(0u));
    EXPECT_EQ(frame()->GetFocusWindow(), box);
    EXPECT_EQ(PopupHost(box).GetFrame()->GetFocusWindow(), box->popup);
    EXPECT_TRUE(PopupHost(box).IsActive());
    EXPECT_EQ(PopupHost(box).GetTitle(), String("Band Popup"));

    // Escape closes it; the close takes effect when the host handles its posted message.
    EXPECT_TRUE(Key(PopupHost(box).GetFrame(), 27));
    EXPECT_FALSE(Shown(box));
    EXPECT_NE(PopupHost(box).GetHandle(), nullptr);
    platform->DispatchPostedMessages();
    EXPECT_EQ(PopupHost(box).GetHandle(), nullptr);

    // Bottom of the work area at 419: the list's bottom (240 + 200) would leave it.
    box->SetPosition(50, 240);
    platform->SetMonitors({{0, 0, 1024, 420}});
    EXPECT_EQ(box->ComputePopupScreenRect(), (Rect{150, 249, 261, 340}));
    box->popupPosition = Point{600, 10};
    EXPECT_EQ(box->ComputePopupScreenRect(), (Rect{600, 699, 10, 89}));
    box->popupPosition = {};

    std::vector<String> many;
    for (int i = 0; i < 20; ++i)
        many.emplace_back(Numbered("Item number ", static_cast<unsigned>(i)));
    box->SetItems(many);
    box->SetPosition(50, 40);
    platform->SetMonitors({{0, 0, 1024, 768}});
    box->OpenPopup({0, 0}, false);
    UI::ScrollBar* bar = box->popupScrollView->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(box->popupScrollView->Height(), 150);
    EXPECT_EQ(box->popup->Height(), 400);
    // Already at the first opening the width has room for the bar beside the widest text.
    EXPECT_EQ(box->popup->Width(), 14 * 7 + bar->Width() + 3 * 4);
}

// A press opens the list and holds the pointer; released after less than 3 pixels into the list
// it stays open for a click, after 3 or more it chooses the row under the pointer.
TEST_F(ComboBoxTest, PressDragReleaseChooses)
{
    struct Case {
        int moveToY; // screen; the box's bottom row is 159, the list's top border row 161
        bool open;
        std::vector<std::string> emitted;
    };
    for (const Case& c : {Case{161, true, {}}, Case{162, false, kChose0}, Case{185, false, {"chosen", "index 1", "done"}}}) {
        ComboBox* box = MakeBox(nullptr, Texts({"a", "b", "c"}));
        Mouse(UI::LeftMouseDown, *owner, {160, 159}, UI::LeftButtonModifier);
        ASSERT_TRUE(Shown(box));
        EXPECT_EQ(frame()->GetCaptureWindow(), box);
        EXPECT_TRUE(box->pressed.GetValue());
        Mouse(UI::MouseMove, *owner, {160, c.moveToY}, UI::LeftButtonModifier);
        Mouse(UI::LeftMouseUp, *owner, {160, c.moveToY});
        EXPECT_EQ(frame()->GetCaptureWindow(), nullptr);
        EXPECT_FALSE(box->pressed.GetValue());
        EXPECT_EQ(Shown(box), c.open) << c.moveToY;
        EXPECT_EQ(TakeLog(), c.emitted) << c.moveToY;
        if (c.open) {
            // The second click, on row 2, chooses it.
            Click(PopupHost(box), {170, 161 + 45});
            EXPECT_FALSE(Shown(box));
            EXPECT_EQ(TakeLog(), (std::vector<std::string>{"chosen", "index 2", "done"}));
        }
        platform->DispatchPostedMessages();
        delete box;
    }
}

// Hovering highlights only after the pointer has left the opening point by 3 pixels; the wheel
// scrolls a long list under the pointer, and the click chooses what is under it then.
TEST_F(ComboBoxTest, HoverAndWheelBeforeTheClick)
{
    std::vector<String> many;
    for (int i = 0; i < 20; ++i)
        many.emplace_back(Numbered("i", static_cast<unsigned>(i)));
    ComboBox* box = MakeBox(nullptr, many);
    box->SetSelection(5u);
    Click(*owner, {160, 150});
    ASSERT_TRUE(Shown(box));
    UI::Native::HostWindow& host = PopupHost(box);
    // Still within 3 pixels of the press: the highlight stays on the selection.
    platform->SetCursorPosition(Point{161, 151});
    host.GetFrame()->HandleMouseMessage(UI::MouseMove, {11, 2}, 0, 0.0f, 0.0f);
    EXPECT_EQ(box->popup->GetHighlightedItem(), checked_value<unsigned>(5u));
    Mouse(UI::MouseMove, host, {170, 161 + 25});
    EXPECT_EQ(box->popup->GetHighlightedItem(), checked_value<unsigned>(1u));

    host.GetFrame()->HandleMouseMessage(UI::MouseWheel, {20, 25}, 0, 0.0f, -120.0f);
    const int scrolled = box->popupScrollView->GetScrollPosition().y;
    ASSERT_GT(scrolled, 0);
    Click(host, {170, 161 + 25});
    const unsigned expected = static_cast<unsigned>((25 + scrolled) / 20);
    EXPECT_EQ(box->selection, checked_value<unsigned>(expected));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"chosen", Numbered("index ", expected), "done"}));
}

// The list's keys: arrows move the highlight round the list without choosing, Return chooses it,
// Return without a highlight and Escape only close.
TEST_F(ComboBoxTest, PopupKeys)
{
    ComboBox* box = MakeBox(nullptr, Texts({"a", "b", "c"}));
    UI::Frame* list = PopupHost(box).GetFrame();
    frame()->SetFocusWindow(box, 1);
    int highlights = 0;
    box->popup->KeyboardHighlightChanged.Connect(*root, [&] { ++highlights; });

    EXPECT_TRUE(Key(frame(), 4096));
    EXPECT_FALSE(box->popup->GetHighlightedItem().valid);
    EXPECT_TRUE(Key(list, 38));
    EXPECT_EQ(box->popup->GetHighlightedItem(), checked_value<unsigned>(0u));
    EXPECT_TRUE(Key(list, 38));
    EXPECT_EQ(box->popup->GetHighlightedItem(), checked_value<unsigned>(2u));
    EXPECT_TRUE(Key(list, 40));
    EXPECT_EQ(box->popup->GetHighlightedItem(), checked_value<unsigned>(0u));
    EXPECT_EQ(highlights, 3);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(Key(list, 13));
    EXPECT_FALSE(Shown(box));
    EXPECT_EQ(TakeLog(), kChose0);
    EXPECT_EQ(frame()->GetFocusWindow(), box);
    platform->DispatchPostedMessages();

    box->SetSelection({});
    EXPECT_TRUE(Key(frame(), 4096));
    EXPECT_TRUE(Key(list, 4096));
    EXPECT_FALSE(Shown(box));
    EXPECT_TRUE(TakeLog().empty());

    // Opened again from the keyboard before the posted close has run: the list keeps its window.
    EXPECT_TRUE(Key(frame(), 4096));
    ASSERT_TRUE(Shown(box));
    platform->DispatchPostedMessages();
    EXPECT_NE(PopupHost(box).GetHandle(), nullptr);
    EXPECT_TRUE(PopupHost(box).IsActive());
    EXPECT_FALSE(box->popup->IsClosePending());
    EXPECT_TRUE(Key(list, 27));
    platform->DispatchPostedMessages();
    EXPECT_EQ(PopupHost(box).GetHandle(), nullptr);
}

// A click elsewhere takes the activation from the list and closes it; the click on the box that
// did so does not open it again, but once the host window has gone a click opens it.
TEST_F(ComboBoxTest, ClickOutsideDismissesAndTheBoxReopens)
{
    ComboBox* box = MakeBox(nullptr, Texts({"a", "b", "c"}));
    Click(*owner, {160, 150});
    ASSERT_TRUE(Shown(box));
    owner->SetFocus();
    EXPECT_FALSE(Shown(box));
    EXPECT_TRUE(box->popup->IsClosePending());
    Click(*owner, {160, 150});
    EXPECT_FALSE(Shown(box));
    platform->DispatchPostedMessages();
    EXPECT_FALSE(box->popup->IsClosePending());
    Click(*owner, {160, 150});
    EXPECT_TRUE(Shown(box));
    // A click on the box while the list is open closes it.
    Click(*owner, {160, 150});
    EXPECT_FALSE(Shown(box));
    EXPECT_TRUE(TakeLog().empty());
}

// With "Select On Hover" the selection follows the pointer; a dismissal puts back the selection
// the list opened with, Escape keeps the hovered one.
TEST_F(ComboBoxTest, SelectOnHoverRestoresOnDismissal)
{
    ComboBox* box = MakeBox(nullptr, Texts({"a", "b", "c"}));
    box->SetValue<bool>("Select On Hover", true);
    box->SetSelection(0u);
    for (bool dismiss : {true, false}) {
        Click(*owner, {160, 150});
        ASSERT_TRUE(Shown(box));
        Mouse(UI::MouseMove, PopupHost(box), {170, 161 + 45});
        EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"chosen", "index 2", "done"}));
        if (dismiss) {
            owner->SetFocus();
            EXPECT_EQ(box->selection, checked_value<unsigned>(0u));
            EXPECT_EQ(TakeLog(), kChose0);
        } else {
            EXPECT_TRUE(Key(PopupHost(box).GetFrame(), 27));
            EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
            EXPECT_TRUE(TakeLog().empty());
        }
        platform->DispatchPostedMessages();
        box->SetSelection(0u);
    }
}

TEST_F(ComboBoxTest, PopupRowsAndPreferredSizes)
{
    ComboBox* box = MakeBox(nullptr);
    ComboBoxPopup* list = box->popup;
    EXPECT_EQ(list->GetPreferredSize(), (UI::Size{-1, -1}));
    EXPECT_EQ(box->GetPreferredWidth(), 0);
    box->SetItems(Texts({"a", "bb", "A long item name"}));
    EXPECT_EQ(box->GetPreferredWidth(), 16 * 7 + 8);
    EXPECT_EQ(list->GetPreferredSize(), (UI::Size{16 * 7 + 8, 60}));
    box->itemColors = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    EXPECT_EQ(list->GetPreferredSize(), (UI::Size{16 * 7 + 8 + 20, 60}));

    struct Hit {
        int y;
        checked_value<unsigned> item;
    };
    for (const Hit& h : {Hit{-5, {}}, Hit{0, {}}, Hit{1, 0u}, Hit{19, 0u}, Hit{20, 1u}, Hit{59, 2u}, Hit{60, {}}})
        EXPECT_EQ(list->GetItemAtPoint({3, h.y}), h.item) << h.y;
    box->SetGeometry(50, 40, 100, 0);
    EXPECT_FALSE(list->GetItemAtPoint({3, 10}).valid);
}

// The highlight bar is drawn 100 more opaque than the list, at most opaque: over black, a list at
// alpha 100 shows its 0x22 background at 100/255 and the 0x88 bar at 200/255 over that.
TEST_F(ComboBoxTest, HighlightIsMoreOpaqueThanTheList)
{
    ComboBox* box = MakeBox(nullptr, Texts({"a", "b"}));
    box->OpenPopup({0, 0}, false);
    box->popup->SetHighlightedItem(1u);
    for (unsigned alpha : {255u, 100u}) {
        box->popup->SetAlpha(alpha);
        ASSERT_EQ(box->popup->GetEffectiveAlpha(), alpha);
        auto dc = WidgetTest::DrawInto(box->popup, {box->popup->Width(), box->popup->Height()});
        const auto& pixels = *dc->GetBuffer();
        const auto green = [&](int x, int y) { return static_cast<int>((pixels.bits[y * pixels.stride + x] >> 8) & 0xFF); };
        const double a = alpha / 255.0, bar = std::min(alpha + 100, 255u) / 255.0;
        const double ground = 0x22 * a;
        EXPECT_NEAR(green(60, 10), ground, 1.0) << alpha;
        EXPECT_NEAR(green(60, 30), 0x88 * bar + ground * (1.0 - bar), 1.0) << alpha;
    }
}

// The label is a sibling three pixels to the left, centred on the box, showing the box's tool tip;
// when the box goes first the label stops pointing at it.
TEST_F(ComboBoxTest, LabelSitsLeftOfTheBox)
{
    auto* box = new ComboBox(frame(), root, String("Band"), String("Mode"), nullptr);
    box->SetGeometry(120, 40, 100, 21);
    UI::Text* label = box->label;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), root);
    EXPECT_EQ(label->GetName(), String("Band Label Text"));
    EXPECT_EQ(label->GetRect().right, 120 - 3 - 1);
    EXPECT_EQ(label->GetRect().top, 40 + (21 - label->Height() + 1) / 2);
    EXPECT_EQ(label->GetToolTipSource(), box);
    box->SetValue<String>("Label Text", String("Longer mode"));
    EXPECT_EQ(label->GetText(), String("Longer mode"));
    EXPECT_EQ(label->GetRect().right, 116);
    box->SetValue<unsigned>("Label Color", 0xFF00FF00u);
    EXPECT_EQ(label->GetColor(), 0xFF00FF00u);
    box->Hide();
    EXPECT_FALSE(label->IsVisible());
    delete box;
    EXPECT_EQ(label->GetToolTipSource(), nullptr);
    delete label;

    // The parent deletes the label (made last) first; the box must not touch it afterwards.
    auto* parent = new CanvasTest::TestWindow(frame(), root, "parent");
    new ComboBox(frame(), parent, String("Other"), String("Gain"), nullptr);
    delete parent;
}

// Layouts make "SimpleComboBox" with its list from the canvas; an owner that builds the list
// itself attaches it, and until then the box does not open.
TEST_F(ComboBoxTest, SimpleComboBoxFromTheFactoryAndOwnerBuiltPopups)
{
    UI::Window* made = canvas->GetWindowFactory().CreateWindow(String("SimpleComboBox"), frame(), root, String("Made"));
    auto* simple = dynamic_cast<UI::SimpleComboBox*>(made);
    ASSERT_NE(simple, nullptr);
    EXPECT_NE(simple->popup, nullptr);
    EXPECT_FALSE(simple->bound);
    EXPECT_EQ(simple->label, nullptr);
    delete simple;

    auto* box = new UI::SimpleComboBox(frame(), root, String("Own"), String("Pick"), ComboBox::PopupFromOwner);
    box->SetPosition(50, 40);
    box->SetItems(Texts({"x", "y"}));
    EXPECT_EQ(box->popup, nullptr);
    Click(*owner, {160, 150});
    EXPECT_FALSE(box->popupHostWindow->GetHandle());
    box->SetPopup(new UI::SimpleComboBoxPopup(box->popupHostWindow.get(), box));
    Log(box);
    Click(*owner, {160, 150});
    ASSERT_TRUE(Shown(box));
    Click(PopupHost(box), {170, 161 + 25});
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"chosen", "index 1", "done"}));
}

// Accessibility clients read the box's items and selection and set it by text; the open list
// answers its highlight and chooses on the default action as Return does.
TEST_F(ComboBoxTest, AccessibilityReadsAndChooses)
{
    UI::Canvas accessible{String("Test"), 1, 0, String(""), String("UI/Layout"), true, {}};
    accessible.SetFont(0, font);
    auto host = UI::Native::PlatformSupport::CreateHostWindow(&accessible, String("Host"), nullptr, nullptr);
    UI::Native::HostWindowStyle style;
    style.borderless = true;
    host->Create(nullptr, nullptr, String("Host"), {100, 299, 100, 249}, true, style, false);
    auto* box = new ComboBox(host->GetFrame(), nullptr, String("Mode ComboBox"), String(), nullptr);
    box->SetPosition(10, 10);
    box->SetItems(Texts({"Low", "Mid", "High"}));
    box->SetSelection(1u);
    Log(box);
    using UI::Native::AccessibleResult;
    using UI::Native::AccessibleVariant;
    auto serverOf = [](UI::Window* w) {
        return UI::Native::AccessibilityServerRootImpl::FromRoot(w->GetFrame()->GetAccessibilityRoot())
            ->FindServerByWindow(w);
    };
    UI::Native::AccessibilityServer* server = serverOf(box);
    ASSERT_NE(server, nullptr);
    UI::Native::AccessibleText value;
    EXPECT_EQ(server->get_accValue(AccessibleVariant::Id(0), value), AccessibleResult::Ok);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, String("Mid"));
    EXPECT_EQ(server->put_accValue(AccessibleVariant::Id(0), String("High")), AccessibleResult::Ok);
    EXPECT_EQ(box->selection, checked_value<unsigned>(2u));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"chosen", "index 2", "done"}));
    EXPECT_NE(server->put_accValue(AccessibleVariant::Id(0), String("Air")), AccessibleResult::Ok);

    box->OpenPopup({0, 0}, false);
    ASSERT_TRUE(Shown(box));
    UI::Native::AccessibilityServer* list = serverOf(box->popup);
    ASSERT_NE(list, nullptr);
    std::int32_t count = 0;
    EXPECT_EQ(list->get_accChildCount(count), AccessibleResult::Ok);
    EXPECT_EQ(count, 3);
    UI::Native::AccessibleLocation at;
    EXPECT_EQ(list->accLocation(at, AccessibleVariant::Id(2)), AccessibleResult::Ok);
    EXPECT_EQ(at.top - 100, 10 + 21 + 20 + 1);
    EXPECT_EQ(list->accDoDefaultAction(AccessibleVariant::Id(1)), AccessibleResult::Ok);
    EXPECT_FALSE(Shown(box));
    EXPECT_EQ(box->selection, checked_value<unsigned>(0u));
    EXPECT_EQ(TakeLog(), kChose0);
    delete box;
}

// Drawn with a real face against images kept beside the tests (scripts/regen-canvas-goldens).
class ComboBoxLook : public ComboBoxTest {
protected:
    void SetUp() override
    {
        ComboBoxTest::SetUp();
        auto real = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f});
        if (!real->IsRealised())
            GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
        canvas->SetFont(0, real);
    }
};

TEST_F(ComboBoxLook, ClosedBoxAndOpenListMatchTheGoldenImages)
{
    auto* box = new ComboBox(frame(), root, String("Band"), String("Band"), nullptr);
    box->SetGeometry(44, 4, 100, 20);
    box->SetItems(Texts({"Low shelf", "Bell", "A very long high shelf name", "Notch"}));
    box->SetSelection(1u);
    XqTest::CompareWithGolden("combo-box.png", *WidgetTest::DrawInto(root, {150, 28}, 1.0f, 0xFF303030u), 24);

    box->itemColors = {0xFFE04040u, 0xFF40E040u, 0xFF4040E0u, 0xFFE0E040u};
    box->SetValue<checked_value<unsigned>>("Max Popup String Width", 80u);
    box->OpenPopup({0, 0}, false);
    ASSERT_TRUE(Shown(box));
    box->popup->SetHighlightedItem(2u);
    const UI::Size size{box->popup->Width(), box->popup->Height()};
    XqTest::CompareWithGolden("combo-popup.png", *WidgetTest::DrawInto(box->popup, size, 1.0f, 0xFF000000u), 24);
}

} // namespace

} // namespace ComboBoxTests
