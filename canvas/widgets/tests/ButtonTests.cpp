/*
 * Calls a button's mouse, key and click handlers directly in a headless scene, with no real input
 * behind them. The tests look at what a handler returned, what state the button is left in and
 * what was logged. LoggingButton turns signals and commands into strings in one shared vector, so
 * their order can be checked as well as their number. Mouse modes and keys are covered by tables,
 * and a fresh scene per case keeps latched state and old entries out of the next one.
 */
#include "canvas/widgets/Button.h"

#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "controller/Properties/StyleSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ButtonTests {

namespace {

using UI::Button;
using UI::Point;
using XqCore::Private::String;

// A 20 x 10 button that logs its signals and the commands it invokes.
class LoggingButton : public Button {
public:
    // The slots write to the caller's vector, so the log must exist before the button does. They
    // are connected after the Button constructor has run, behind any slot connected there.
    LoggingButton(UI::Frame* frame, std::vector<std::string>& log)
        : Button(frame, nullptr, String("button")), m_log(log)
    {
        SetGeometry(0, 0, 20, 10);
        const Trackable& self = *this;
        Clicked.Connect(self, [this] { m_log.push_back("clicked"); });
        DoubleClicked.Connect(self, [this] { m_log.push_back("double"); });
        SecondaryClicked.Connect(self, [this] { m_log.push_back("secondary"); });
        AltClicked.Connect(self, [this] { m_log.push_back("alt"); });
        LeftButtonDown.Connect(self, [this] { m_log.push_back("down"); });
        LeftButtonUp.Connect(self, [this] { m_log.push_back("up"); });
    }
    void Draw(UI::DrawContext&) override {}
    // Records the command rather than running it. The suffix appears only when the sender is this
    // very button, so "command Bypass from me" checks the sender along with the name.
    bool ExecuteCommand(const String& command, UI::Window* sender) override
    {
        m_log.push_back("command " + command.StdString() + (sender == this ? " from me" : ""));
        return true;
    }
    using Button::ExecuteCommand;

private:
    std::vector<std::string>& m_log;
};

// Members are initialised in the order they are declared, so log has to stay above button, whose
// constructor binds a reference to it.
struct ButtonScene : WidgetTest::HeadlessScene {
    std::vector<std::string> log;
    LoggingButton* button = new LoggingButton(&frame, log);
    bool Captured() const { return frame.GetCaptureWindow() == button; }
};

constexpr Point kInside{5, 5};
constexpr Point kOutside{30, 5};

// One step of a mouse script: l = left press, u = left release, m = move, r/R = right press/release.
struct Step {
    char what;
    Point at;
};

// Passes on the handler's own result, so a script can tell which events the button claims; a
// letter without a case yields false.
bool RunStep(Button& b, const Step& s)
{
    switch (s.what) {
    case 'l':
        return b.OnLeftMouseDown(s.at, 1);
    case 'u':
        return b.OnLeftMouseUp(s.at, 0);
    case 'm':
        return b.OnMouseMove(s.at, 1);
    case 'r':
        return b.OnRightMouseDown(s.at, 4);
    case 'R':
        return b.OnRightMouseUp(s.at, 0);
    }
    return false;
}

} // namespace

TEST(Button, MouseScriptsPerMode)
{
    struct Case {
        const char* name;
        Button::Mode mode;
        std::vector<Step> steps;
        std::vector<bool> handled;
        bool pressedAfter;
        std::vector<std::string> log;
    };
    // In sticky mode the first press and release latch the button and log one click; a second
    // press is still claimed, but its release returns false and logs nothing. Toggling on press
    // acts at once: press one latches, the release is not claimed, press two unlatches, so two
    // clicks are logged. Toggling on release latches even when the release is outside, but then
    // logs no click. Mode 7 matches no mode, so neither event is claimed.
    const std::vector<Case> cases = {
        {"click", Button::MODE_DEFAULT, {{'l', kInside}, {'u', kInside}}, {true, true}, false, {"clicked"}},
        {"cancel by leaving",
         Button::MODE_DEFAULT,
         {{'l', kInside}, {'m', kOutside}, {'u', kOutside}},
         {true, true, true},
         false,
         {}},
        {"press outside", Button::MODE_DEFAULT, {{'l', kOutside}, {'u', kOutside}}, {false, false}, false, {}},
        {"sticky latches", Button::MODE_STICKY, {{'l', kInside}, {'u', kInside}}, {true, true}, true, {"clicked"}},
        {"sticky ignores a second press",
         Button::MODE_STICKY,
         {{'l', kInside}, {'u', kInside}, {'l', kInside}, {'u', kInside}},
         {true, true, true, false},
         true,
         {"clicked"}},
        {"sticky drag off and back",
         Button::MODE_STICKY,
         {{'l', kInside}, {'m', kOutside}, {'m', kInside}, {'u', kInside}},
         {true, true, true, true},
         true,
         {"clicked"}},
        {"emit on press", Button::MODE_EMITONMOUSEPRESS, {{'l', kInside}, {'u', kInside}}, {true, false}, false,
         {"clicked"}},
        {"toggle on press",
         Button::MODE_TOGGLEONMOUSEPRESS,
         {{'l', kInside}, {'u', kInside}, {'l', kInside}},
         {true, false, true},
         false,
         {"clicked", "clicked"}},
        {"toggle on release inside", Button::MODE_TOGGLEONMOUSERELEASE, {{'l', kInside}, {'u', kInside}},
         {true, true}, true, {"clicked"}},
        {"toggle on release outside",
         Button::MODE_TOGGLEONMOUSERELEASE,
         {{'l', kInside}, {'m', kOutside}, {'u', kOutside}},
         {true, true, true},
         true,
         {}},
        {"mode out of range", Button::Mode(7), {{'l', kInside}, {'u', kInside}}, {false, false}, false, {}},
    };
    for (const Case& c : cases) {
        ButtonScene s;
        s.button->SetMode(c.mode);
        std::vector<bool> handled;
        for (const Step& step : c.steps)
            handled.push_back(RunStep(*s.button, step));
        EXPECT_EQ(handled, c.handled) << c.name;
        EXPECT_EQ(s.button->IsPressed(), c.pressedAfter) << c.name;
        EXPECT_EQ(s.log, c.log) << c.name;
        // This holds for the toggle on press case too, whose script ends on a press, so that mode
        // must not keep the capture while it waits for a release.
        EXPECT_FALSE(s.Captured()) << c.name;
    }
}

TEST(Button, ADragShowsTheButtonUpOffItAndDownOverItUnlessTheSettingIsOff)
{
    ButtonScene s;
    s.button->OnLeftMouseDown(kInside, 1);
    s.button->OnMouseMove(kOutside, 1);
    EXPECT_FALSE(s.button->IsPressed());
    s.button->OnMouseMove(kInside, 1);
    EXPECT_TRUE(s.button->IsPressed());
    // Switched off in mid-drag, the setting counts from the next move: the move is still claimed,
    // but the button stays down although the pointer has left it.
    s.button->SetValue<bool>(String("Unpress automatically when mouse moves off button"), false);
    EXPECT_TRUE(s.button->OnMouseMove(kOutside, 1));
    EXPECT_TRUE(s.button->IsPressed());
    s.button->OnLeftMouseUp(kOutside, 0);
    // The button was still down at the release, so the click must depend on where the release
    // lands and not on IsPressed.
    EXPECT_TRUE(s.log.empty());
    EXPECT_FALSE(s.button->OnMouseMove(kInside, 0));
}

TEST(Button, AltPressEmitsOnlyAltClickedInEveryModeAfterTakingFocus)
{
    for (int mode = 0; mode <= 4; ++mode) {
        ButtonScene s;
        s.button->SetMode(Button::Mode(mode));
        // Switched on so that a stray "down" would show in the log; Alt has to suppress it along
        // with the normal click.
        s.button->SetEmitsPressAndRelease(true);
        s.HoldAlt(true);
        EXPECT_TRUE(s.button->OnLeftMouseDown(kInside, 1 | 0x40)) << mode;
        EXPECT_EQ(s.log, (std::vector<std::string>{"alt"})) << mode;
        EXPECT_FALSE(s.button->IsPressed()) << mode;
        EXPECT_FALSE(s.Captured()) << mode;
        EXPECT_EQ(s.frame.GetFocusWindow(), s.button) << mode;
    }
}

TEST(Button, PressAndReleaseSignalsComeBeforeTheClick)
{
    ButtonScene s;
    s.button->SetEmitsPressAndRelease(true);
    s.button->OnLeftMouseDown(kInside, 1);
    s.button->OnLeftMouseUp(kInside, 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"down", "up", "clicked"}));
}

TEST(Button, RightClicksNeedTheSettingAndReleaseALatchedButton)
{
    ButtonScene s;
    s.button->SetMode(Button::MODE_STICKY);
    EXPECT_FALSE(s.button->OnRightMouseDown(kInside, 4));
    s.button->SetRightButtonEnabled(true);
    s.button->OnLeftMouseDown(kInside, 1);
    s.button->OnLeftMouseUp(kInside, 0);
    // Stops here if the button did not latch, since the later check that a right click releases it
    // would then prove nothing.
    ASSERT_TRUE(s.button->IsPressed());
    EXPECT_TRUE(s.button->OnRightMouseDown(kInside, 4));
    EXPECT_TRUE(s.button->IsRightPressed());
    EXPECT_TRUE(s.button->OnRightMouseUp(kInside, 0));
    EXPECT_FALSE(s.button->IsPressed());
    EXPECT_FALSE(s.button->IsRightPressed());
    EXPECT_EQ(s.log, (std::vector<std::string>{"clicked", "secondary"}));
    s.button->OnRightMouseDown(kInside, 4);
    s.button->OnRightMouseUp(kOutside, 0);
    EXPECT_EQ(s.log.size(), 2u);
}

TEST(Button, DoubleClicksAreSecondPressesUnlessTheButtonHandlesThem)
{
    ButtonScene s;
    s.button->SetMode(Button::MODE_EMITONMOUSEPRESS);
    s.button->OnLeftMouseDown(kInside, 1);
    s.button->OnLeftMouseDoubleClick(kInside, 1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"clicked", "clicked"}));
    s.log.clear();
    // The same event now logs only "double", even in a mode that clicks on press. It still acts as
    // a press, leaving the button down with the capture held.
    s.button->SetHandlesDoubleClick(true);
    EXPECT_TRUE(s.button->OnLeftMouseDoubleClick(kInside, 1));
    EXPECT_TRUE(s.button->IsPressed());
    EXPECT_TRUE(s.Captured());
    EXPECT_EQ(s.log, (std::vector<std::string>{"double"}));
}

TEST(Button, KeysActivateByMode)
{
    struct Case {
        Button::Mode mode;
        int key;
        int modifiers;
        bool executeOnEnter;
        bool handled;
        std::vector<std::string> log;
        bool pressed;
        bool highlighted;
    };
    // Key 4096 activates in the five named modes, while 13 needs executeOnEnter, a flag that does
    // not extend to 32. Modifier 0x10 gives a secondary click in the default and emit-on-press
    // rows, but the toggle-on-press row still logs "clicked" and latches. The highlight follows
    // handled, not pressed: a default button is highlighted without staying down.
    const Case cases[] = {
        {Button::MODE_DEFAULT, 4096, 0, false, true, {"clicked"}, false, true},
        {Button::MODE_DEFAULT, 13, 0, false, false, {}, false, false},
        {Button::MODE_DEFAULT, 13, 0, true, true, {"clicked"}, false, true},
        {Button::MODE_DEFAULT, 4096, 0x10, false, true, {"secondary"}, false, true},
        {Button::MODE_EMITONMOUSEPRESS, 4096, 0x10, false, true, {"secondary"}, false, true},
        {Button::MODE_STICKY, 4096, 0, false, true, {"clicked"}, true, true},
        {Button::MODE_TOGGLEONMOUSEPRESS, 4096, 0x10, false, true, {"clicked"}, true, true},
        {Button::MODE_TOGGLEONMOUSERELEASE, 4096, 0, false, true, {"clicked"}, true, true},
        {Button::MODE_DEFAULT, 32, 0, true, false, {}, false, false},
        {Button::Mode(9), 4096, 0, false, false, {}, false, false},
    };
    for (const Case& c : cases) {
        ButtonScene s;
        s.button->SetMode(c.mode);
        s.button->SetExecuteOnEnter(c.executeOnEnter);
        EXPECT_EQ(s.button->OnKeyDown(c.key, c.modifiers, false), c.handled) << c.mode << " " << c.key;
        EXPECT_EQ(s.log, c.log) << c.mode << " " << c.key;
        EXPECT_EQ(s.button->IsPressed(), c.pressed) << c.mode << " " << c.key;
        EXPECT_EQ(s.button->IsKeyHighlighted(), c.highlighted) << c.mode << " " << c.key;
        EXPECT_EQ(s.button->OnKeyUp(c.key, 0), c.handled) << c.mode << " " << c.key;
        EXPECT_FALSE(s.button->IsKeyHighlighted());
    }
}

TEST(Button, RepeatedKeysActivateAgainExceptOnALatchedButton)
{
    ButtonScene s;
    s.button->OnKeyDown(4096, 0, false);
    s.button->OnKeyDown(4096, 0, true);
    EXPECT_EQ(s.log.size(), 2u);
    s.log.clear();
    // No key release comes between the two halves. The next press latches the sticky button and
    // logs one click; the repeat finds it latched and adds none.
    s.button->SetMode(Button::MODE_STICKY);
    s.button->OnKeyDown(4096, 0, false);
    s.button->OnKeyDown(4096, 0, true);
    EXPECT_EQ(s.log.size(), 1u);
    // Any key's release ends the activation.
    EXPECT_TRUE(s.button->OnKeyUp(65, 0));
    EXPECT_FALSE(s.button->OnKeyUp(65, 0));
}

TEST(Button, DisablingDropsTheHighlightAndDimsTheSubtree)
{
    ButtonScene s;
    auto* child = new CanvasTest::TestWindow(&s.frame, s.button, "child");
    s.button->OnKeyDown(4096, 0, false);
    // The key is still down here, so disabling must clear the highlight itself instead of waiting
    // for OnKeyUp.
    s.button->SetEnabled(false);
    EXPECT_FALSE(s.button->IsKeyHighlighted());
    EXPECT_EQ(s.button->GetSubtreeAlpha(), 135);
    EXPECT_EQ(s.button->GetEffectiveAlpha(), 135);
    // The dimming counts once for the whole subtree. Applied again at the child, it would give
    // about 135 * 135 / 255 = 71.
    EXPECT_EQ(child->GetEffectiveAlpha(), 135);
    s.button->SetEnabled(true);
    EXPECT_EQ(s.button->GetEffectiveAlpha(), 255);
    EXPECT_EQ(child->GetEffectiveAlpha(), 255);
}

TEST(Button, TheHitRectangleIsTheWholeWindowUntilOneIsSet)
{
    ButtonScene s;
    EXPECT_TRUE(s.button->HitTest({0, 0}));
    EXPECT_TRUE(s.button->HitTest({19, 9}));
    EXPECT_FALSE(s.button->HitTest({20, 10}));
    EXPECT_FALSE(s.button->HitTest({19, 10}));
    // The order is left, right, top, bottom, and the far edges count as inside: this covers 2 to 4
    // both ways, so (4, 4) hits.
    s.button->SetHitRect({2, 4, 2, 4});
    EXPECT_FALSE(s.button->HitTest({0, 0}));
    EXPECT_TRUE(s.button->HitTest({4, 4}));
}

TEST(Button, ClickRunsPressAndReleaseAtTheCentre)
{
    ButtonScene s;
    s.button->Click();
    EXPECT_EQ(s.log, (std::vector<std::string>{"clicked"}));
    EXPECT_FALSE(s.button->IsPressed());
    s.button->SetMode(Button::MODE_EMITONMOUSEPRESS);
    s.button->Click();
    EXPECT_EQ(s.log.size(), 2u);
}

TEST(Button, TheCommandRunsBeforeLaterSlotsOnEveryClickWhenOneIsNamed)
{
    std::vector<std::string> log;
    WidgetTest::HeadlessScene s;
    auto* button = new LoggingButton(&s.frame, log);
    button->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"clicked"}));
    log.clear();
    // Set after LoggingButton has connected its slots, yet the command is logged ahead of
    // "clicked", so its place does not depend on when it is named.
    button->SetValue<String>(String("CommandID"), String("Bypass"));
    button->OnKeyDown(4096, 0, false);
    EXPECT_EQ(log, (std::vector<std::string>{"command Bypass from me", "clicked"}));
}

TEST(Button, AStyleSheetTurnsOnReturnActivation)
{
    std::vector<std::string> log;
    WidgetTest::HeadlessScene s;
    // The rule is tied to a class the button lacks at first, so key 13 is ignored. AddClass alone
    // must then apply it to the live button, as nothing calls SetExecuteOnEnter.
    s.canvas.GetStyleSheet()->AddProperty(String("Dialog"), String("Execute on Enter/Return Keypress"),
                                          String("Bool"), String("true"));
    auto* button = new LoggingButton(&s.frame, log);
    EXPECT_FALSE(button->OnKeyDown(13, 0, false));
    button->AddClass(String("Dialog"));
    EXPECT_TRUE(button->OnKeyDown(13, 0, false));
    EXPECT_EQ(log, (std::vector<std::string>{"clicked"}));
}

} // namespace ButtonTests
