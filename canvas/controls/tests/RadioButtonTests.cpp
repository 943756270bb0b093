/*
 * Checks radio buttons that share one enum parameter: a button is checked while the parameter's
 * value equals its number, so a click writes the number and the others follow through the
 * parameter's change signal. The Scene owns the parameter and a log in which selection and undo
 * signals are recorded in the order they arrive. Further tests cover modifier clicks, the separate
 * label window, unbound buttons and rebinding. The last one compares drawn and image-based marks
 * with a stored picture.
 */
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/RadioButton.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RadioButtonTests {

namespace {

using UI::RadioButton;
using XqCore::Private::String;

// The names for values 0 to 2; the undo text uses them, so a click on button 1 is described as
// "Mid".
const char* const kModes[] = {"Low", "Mid", "High"};

struct Scene : WidgetTest::HeadlessScene {
    // Starts at 0 with a range of 0 to 2. The destructor deletes root, and the buttons under it,
    // before this member goes, so bound buttons do not outlive their parameter.
    Controller::EnumParamMemory mode{0, {0, 2}, kModes};
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 199, 0, 99}, 0xFF000000u);
    std::vector<std::string> log;

    ~Scene() { delete root; }
    RadioButton* Make(unsigned int number, Controller::EnumParam* param)
    {
        // The name has the number filled in, giving "r0" for button 0, which the label's name
        // later contains.
        auto* b = new RadioButton(&frame, root, String("r%1").Arg(number), param, number);
        b->SetGeometry(0, 20 * static_cast<int>(number), 14, 14);
        // Both connections use the root window as listener, so they hang on its lifetime and not
        // on the scene's.
        const Trackable& self = *root;
        b->userSelected.Connect(self, [this, number] { log.push_back("selected " + std::to_string(number)); });
        b->UndoDescriptionSignal().Connect(self, [this](const String& t) { log.push_back(t.StdString()); });
        return b;
    }
    static void Click(RadioButton* b, int modifiers = 0)
    {
        // Modifiers are passed with the press only; the release has none.
        b->OnLeftMouseDown({2, 2}, modifiers);
        b->OnLeftMouseUp({2, 2}, 0);
    }
};

TEST(RadioButton, ButtonsOnOneParameterAreExclusive)
{
    Scene s;
    RadioButton* first = s.Make(0, &s.mode);
    RadioButton* second = s.Make(1, &s.mode);
    EXPECT_TRUE(first->IsChecked());
    EXPECT_FALSE(second->IsChecked());
    Scene::Click(second);
    EXPECT_EQ(s.mode.GetValue(), 1u);
    EXPECT_FALSE(first->IsChecked());
    EXPECT_TRUE(second->IsChecked());
    // No undo text is logged, as no prefix has been set yet.
    EXPECT_EQ(s.log, (std::vector<std::string>{"selected 1"}));

    // A checked button writes nothing and names nothing.
    second->SetValue<String>("UndoPrefix", String("Mode"));
    std::vector<unsigned> written;
    const Trackable listener;
    s.mode.GetValueChangedSignal().Connect(listener, [&](const unsigned& v) { written.push_back(v); });
    Scene::Click(second);
    EXPECT_TRUE(written.empty());
    // The prefix is now set, yet the log does not grow: a click on a checked button gives neither
    // a selection nor an undo step.
    EXPECT_EQ(s.log.size(), 1u);

    // A change made elsewhere moves the check.
    s.mode.SetValue(0);
    EXPECT_TRUE(first->IsChecked());
    EXPECT_FALSE(second->IsChecked());
}

TEST(RadioButton, NamesAClickedChangeForTheUndoHistory)
{
    struct Case {
        const char* prefix;
        const char* units;
        std::vector<std::string> log;
    };
    // The undo text comes first and the selection second. It is prefix, ": ", value name and
    // units, as in "Mode: Mid dB". An empty prefix suppresses it even when units are given, and
    // null stands for properties left unset.
    const Case cases[] = {
        {"Mode", " dB", {"Mode: Mid dB", "selected 1"}},
        {"Mode", "", {"Mode: Mid", "selected 1"}},
        {"", " dB", {"selected 1"}},
        {nullptr, nullptr, {"selected 1"}},
    };
    for (const Case& c : cases) {
        // A new scene puts the parameter back to 0, so that the click on button 1 is a real change
        // each time.
        Scene s;
        RadioButton* b = s.Make(1, &s.mode);
        if (c.prefix) {
            b->SetValue<String>("UndoPrefix", String(c.prefix));
            b->SetValue<String>("UndoUnits", String(c.units));
        }
        Scene::Click(b);
        EXPECT_EQ(s.log, c.log) << (c.prefix ? c.prefix : "no prefix");
    }
}

TEST(RadioButton, AltAndShiftClicks)
{
    Scene s;
    s.mode.SetDefaultValue(2);
    RadioButton* bound = s.Make(1, &s.mode);
    s.HoldAlt(true);
    Scene::Click(bound);
    // An Alt click writes the parameter's default, 2, and not the button's number, 1. It logs no
    // selection.
    EXPECT_EQ(s.mode.GetValue(), 2u);
    EXPECT_TRUE(s.log.empty());
    RadioButton* unbound = s.Make(3, nullptr);
    // Cleared first so that a click which still took effect would show. Without a parameter there
    // is no default to go to, and the Alt click leaves the button unchecked.
    unbound->SetChecked(false);
    Scene::Click(unbound);
    EXPECT_FALSE(unbound->IsChecked());
    s.HoldAlt(false);

    constexpr int kShift = 0x10;
    bound->SetValue("Ignore Shift Click", true);
    // An ignored press returns false and leaves the value at 2. With the option off, the same
    // modifier makes a normal selection.
    EXPECT_FALSE(bound->OnLeftMouseDown({2, 2}, kShift));
    EXPECT_EQ(s.mode.GetValue(), 2u);
    bound->SetValue("Ignore Shift Click", false);
    Scene::Click(bound, kShift);
    EXPECT_EQ(s.mode.GetValue(), 1u);
}

// The label: beside a square mark as high as the button, centred on it, and the button sized to
// mark, gap and label.
TEST(RadioButton, PlacesItsLabelAndSizesItselfToIt)
{
    Scene s;
    RadioButton* b = s.Make(0, &s.mode);
    UI::Text* label = b->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetName().StdString(), "RadioButton r0 Label Text");
    EXPECT_EQ(label->GetParent(), s.root);
    b->SetGeometry(10, 30, 20, 20);
    label->DisableAutoSize();
    // A fixed 60 x 14 keeps the expected numbers independent of the font.
    label->SetFixedSize(60, 14);
    b->SetValue("Auto-size Ourselves Based On Text", false);
    b->SetButtonText(String("Low cut"));
    // The mark is 20 square like the button and the gap is 4, so the label starts at 34. Its top
    // is the button's top plus 1, plus half the button's height, less half the label's: 30 + 1 +
    // 10 - 7 = 34.
    EXPECT_EQ(label->GetRect().left, 10 + 20 + 4);
    EXPECT_EQ(label->GetRect().top, 30 + 1 + 10 - 7);
    b->SetValue("Auto-size Ourselves Based On Text", true);
    // The width uses the mark at the old height: 20 + 4 + 60 = 84. The height then becomes the
    // label's 14, and the label is placed by the smaller mark, at 10 + 14 + 4 = 28.
    EXPECT_EQ(b->Width(), 84);
    EXPECT_EQ(b->Height(), 14);
    EXPECT_EQ(label->GetRect().left, 10 + 14 + 4);
    EXPECT_EQ(label->GetRect().top, 30 + 1 + 7 - 7);

    b->Hide();
    // The label is a sibling under root, not a child, so visibility and alpha have to be passed on
    // to it by the button.
    EXPECT_FALSE(label->IsVisible());
    b->Show();
    b->SetAlpha(90);
    EXPECT_EQ(label->GetOwnAlpha(), 90);
    b->SetEnabled(false);
    EXPECT_EQ(label->GetSubtreeAlpha(), 135);
}

TEST(RadioButton, AnUnboundButtonViewsItsOwnDefault)
{
    Scene s;
    auto* b = new RadioButton(&s.frame, s.root, String("free"), String());
    EXPECT_FALSE(b->IsBound());
    // An unbound button compares its number with a value of its own, and the two agree at the
    // start. Changing the number to 2 breaks the match, and SetChecked(true) restores it.
    EXPECT_TRUE(b->IsChecked());
    b->SetValue("ButtonNumber", 2u);
    EXPECT_FALSE(b->IsChecked());
    b->SetChecked(true);
    EXPECT_TRUE(b->IsChecked());
    EXPECT_EQ(b->GetTypeName().StdString(), "RadioButton");
}

// Rebinding replaces the one value connection: each change of the parameter reaches the button
// once, and the parameter it left holds no connection of it.
TEST(RadioButton, RebindingKeepsOneValueConnection)
{
    Scene s;
    Controller::EnumParamMemory other{0, {0, 2}, kModes};
    RadioButton* b = s.Make(1, &s.mode);
    int changes = 0;
    const Trackable listener;
    b->valueChanged.Connect(listener, [&] { ++changes; });
    // The button starts on mode and alternates from other; the last pass, i = 9, leaves it on
    // mode.
    for (int i = 0; i < 10; ++i)
        b->SetController(i % 2 ? &s.mode : &other);
    // Counts from the rebinding itself are dropped, so the next one comes from the parameter
    // alone.
    changes = 0;
    s.mode.SetValue(1);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(b->IsChecked());
    EXPECT_EQ(s.mode.GetValueChangedSignal().RecordCount(), 1u);
    other.SetValue(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(other.GetValueChangedSignal().RecordCount(), 0u);
}

// Vector marks checked, unchecked and disabled, and the image look with a checked overlay.
TEST(RadioButton, StatesMatchTheGoldenImage)
{
    Scene s;
    ControlTest::ImageFolder images{"on.png 10 10 ffffffff\noff.png 10 10 606060ff\n"};
    auto* ground = new CanvasTest::TestWindow(&s.frame, nullptr, "ground", {0, 79, 0, 13}, 0xFF284050u);
    Controller::EnumParamMemory choice{1, {0, 3}, std::vector<String>{}};
    // The parameter stands at 1, so the buttons at i = 1, 2 and 4 are checked, the one at 2 also
    // disabled. The last two use images.
    const unsigned int numbers[5] = {0, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        auto* b = new RadioButton(&s.frame, ground, String("r"), &choice, numbers[i]);
        b->SetGeometry(2 + 16 * i, 1, 12, 12);
        if (i == 2)
            b->SetEnabled(false);
        if (i >= 3) {
            b->SetValue<String>("On Bits", String("on.png"));
            b->SetValue<String>("Off Bits", String("off.png"));
            // Set on both image buttons, although only the one at i = 4 is checked.
            b->SetValue("Color Overlay Checked", XqCore::Private::checked_value<unsigned int>(0xFFFF8000u));
            b->SetValue("Bits Offset", UI::Point{1, 1});
        }
    }
    XqTest::CompareWithGolden("radio-buttons.png", *WidgetTest::DrawInto(ground, {80, 14}));
    // The buttons are bound to the local choice, so they must go before it leaves scope.
    delete ground;
}

} // namespace

} // namespace RadioButtonTests
