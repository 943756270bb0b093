/*
 * Checks check boxes from the input that changes them to the pixels they draw. A click, key or
 * label press goes through the box to a boolean parameter, and the box answers with signals that
 * BoxScene logs in order. The label is a separate window beside the box, so several tests check
 * that enabling, visibility, colour and lifetime carry over to it. Tests that read pixels paint
 * into a DrawScene, where white on black makes a colour channel equal to the opacity drawn.
 */
#include "canvas/widgets/CheckBox.h"

#include "canvas/widgets/SimpleCheckBox.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/DrawScene.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CheckBoxTests {

namespace {

using UI::CheckBox;
using XqCore::Private::String;

struct BoxScene : WidgetTest::HeadlessScene {
    Controller::BoolParamMemory bypass{false};
    CanvasTest::TestWindow* panel = new CanvasTest::TestWindow(&frame, nullptr, "panel");
    CheckBox* box = new CheckBox(&frame, panel, String("Bypass"), String("Bypass"), &bypass);
    std::vector<std::string> log;

    BoxScene()
    {
        // The connections name the panel as their Trackable, not the box, because two of the tests
        // delete the box while the scene lives on.
        const Trackable& self = *panel;
        box->UserChanged.Connect(self, [this] { log.push_back("user"); });
        box->ValueSet.Connect(self, [this] { log.push_back("set"); });
        box->UndoDescriptionSignal().Connect(self, [this](const String& t) { log.push_back(t.StdString()); });
    }
    UI::Text* Label() const { return box->GetLabelWindow(); }
};

// A label of a fixed size, so that the geometry does not depend on the font.
void FixLabelSize(CheckBox& box, int width, int height)
{
    box.GetLabelWindow()->DisableAutoSize();
    box.GetLabelWindow()->SetFixedSize(width, height);
}

} // namespace

TEST(CheckBox, ItsLabelIsASiblingItOwnsAndPaintsBelowIt)
{
    BoxScene s;
    UI::Text* label = s.Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetName().StdString(), "CheckBox Bypass Label Text");
    EXPECT_EQ(label->GetParent(), s.panel);
    // The panel must not delete the label, because the box does: deleting the box alone takes both
    // children out of the panel at the end of this test.
    EXPECT_FALSE(label->GetDeleteWithParent());
    EXPECT_TRUE(label->IsEnabled());
    EXPECT_EQ(label->GetText().StdString(), "Bypass");
    const auto& children = s.panel->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], label);
    EXPECT_EQ(children[1], s.box);
    s.box->SetLabel(String("Off"));
    EXPECT_EQ(label->GetText().StdString(), "Off");
    s.box->Hide();
    EXPECT_FALSE(label->IsVisible());
    s.box->Show();
    EXPECT_TRUE(label->IsVisible());
    delete s.box;
    EXPECT_EQ(s.panel->GetChildren().size(), 0u);
}

TEST(CheckBox, ClicksToggleAndNameTheChangeForUndo)
{
    BoxScene s;
    s.box->Click();
    EXPECT_TRUE(s.bypass.GetValue());
    EXPECT_EQ(s.log, (std::vector<std::string>{"set", "user"}));
    s.log.clear();
    // Without a prefix the first click logged no undo text. With one, each change adds a third
    // entry naming the new state: the key turns the value off, the click turns it on again.
    s.box->SetValue<String>(String("UndoPrefix"), String("Limiter"));
    s.box->OnKeyDown(4096, 0, false);
    EXPECT_FALSE(s.bypass.GetValue());
    s.box->Click();
    EXPECT_EQ(s.log, (std::vector<std::string>{"set", "user", "Limiter: Off", "set", "user", "Limiter: On"}));
}

TEST(CheckBox, AltClickResetsAndReportsOnlyARealChange)
{
    BoxScene s;
    s.HoldAlt(true);
    s.box->Click();
    EXPECT_TRUE(s.log.empty());
    // Writing to the parameter directly logs nothing, which is why the three entries expected
    // below come from the Alt click alone. The first Alt click found the value already at its
    // reset state and stayed silent.
    s.bypass.SetValue(true);
    s.box->SetValue<String>(String("UndoPrefix"), String("Bypass"));
    s.box->Click();
    EXPECT_FALSE(s.bypass.GetValue());
    EXPECT_EQ(s.log, (std::vector<std::string>{"set", "user", "Bypass: Off"}));
    // On the label too.
    s.bypass.SetValue(true);
    s.log.clear();
    // The press itself carries no Alt flag, so the label has to pick it up from the held state set
    // by HoldAlt.
    s.Label()->OnLeftMouseDown({1, 1}, 1);
    EXPECT_FALSE(s.bypass.GetValue());
    EXPECT_EQ(s.log.size(), 3u);
}

TEST(CheckBox, LabelPressesToggleAndTakeFocusUnlessTheBoxIsDisabled)
{
    BoxScene s;
    s.Label()->OnLeftMouseDown({1, 1}, 1);
    EXPECT_TRUE(s.bypass.GetValue());
    EXPECT_EQ(s.frame.GetFocusWindow(), s.box);
    // A double click on the label counts as a second press and toggles back, so fast clicking
    // loses no change.
    s.Label()->OnLeftMouseDoubleClick({1, 1}, 1);
    EXPECT_FALSE(s.bypass.GetValue());
    s.box->SetEnabled(false);
    s.Label()->OnLeftMouseDown({1, 1}, 1);
    EXPECT_FALSE(s.bypass.GetValue());
    EXPECT_FALSE(s.Label()->IsEnabled());
}

TEST(CheckBox, LayoutSizesTheBoxAroundItsLabel)
{
    struct Case {
        int placement;
        const char* label;
        UI::Rect box;
        UI::Rect expectedBox;
        UI::Point labelAt;
    };
    // The label is fixed at 40 x 10 and the gap is 4. In placement 0 the width becomes 12 + 4 + 40
    // = 56, so the right edge is 10 + 56 - 1 = 65 and the label starts at 10 + 12 + 4 = 26. An
    // empty label leaves just the 12 pixel square. In placement 1 the box grows upwards from 50 to
    // 26 and keeps its width of 20, so the wider label sticks out on both sides.
    const Case cases[] = {
        {0, "Bypass", {10, 109, 20, 31}, {10, 65, 20, 31}, {26, 22}},
        {0, "", {10, 109, 20, 31}, {10, 21, 20, 31}, {26, 22}},
        {1, "Bypass", {10, 29, 50, 59}, {10, 29, 26, 59}, {1, 26}},
    };
    for (const Case& c : cases) {
        WidgetTest::HeadlessScene s;
        auto* box = new CheckBox(&s.frame, nullptr, String("b"), String(c.label), nullptr,
                                 CheckBox::Options{false, c.placement});
        FixLabelSize(*box, 40, 10);
        box->SetGeometry(c.box.left, c.box.top, c.box.Width(), c.box.Height());
        box->SetHorizontalGap(4);
        EXPECT_EQ(box->GetRect(), c.expectedBox) << c.placement << c.label;
        EXPECT_EQ(box->GetLabelWindow()->GetRect().left, c.labelAt.x) << c.placement << c.label;
        EXPECT_EQ(box->GetLabelWindow()->GetRect().top, c.labelAt.y) << c.placement << c.label;
        EXPECT_TRUE(box->IsFixedWidth());
        EXPECT_TRUE(box->IsFixedHeight());
    }
}

TEST(CheckBox, APulsingLabelAlternatesWithTheWindowColourWhileOn)
{
    BoxScene s;
    s.box->SetColor(0xFF808080u);
    UI::PulseOverlayTimer timer(s.frame.GetWindowAnimator(), String("pulse"));
    s.box->SetOnColor(0xFF00FF00u);
    s.box->SetPulseTimer(&timer);
    EXPECT_FALSE(s.box->IsPulseRegistered());
    EXPECT_EQ(s.Label()->GetColor(), 0xFF808080u);
    // A timer alone does not register the box; it must also be on. Switching it off later
    // unregisters it, and the timer stops with nothing left to pulse.
    s.bypass.SetValue(true);
    EXPECT_TRUE(s.box->IsPulseRegistered());
    s.box->OnPulse(UI::PulseOverlayTimer::FadingOut, 100);
    EXPECT_EQ(s.Label()->GetColor(), 0xFF00FF00u);
    s.box->OnPulse(UI::PulseOverlayTimer::FadingIn, 200);
    EXPECT_EQ(s.Label()->GetColor(), 0xFF808080u);
    s.box->OnPulse(UI::PulseOverlayTimer::Dark, 20);
    EXPECT_EQ(s.Label()->GetColor(), 0xFF00FF00u);
    s.bypass.SetValue(false);
    EXPECT_FALSE(s.box->IsPulseRegistered());
    EXPECT_EQ(timer.GetPhase(), UI::PulseOverlayTimer::Stopped);
    EXPECT_EQ(s.Label()->GetColor(), 0xFF808080u);
}

TEST(CheckBox, PulseTimerAndCheckBoxLetGoOfEachOtherWhicheverGoesFirst)
{
    BoxScene s;
    s.box->SetOnColor(0xFF00FF00u);
    s.bypass.SetValue(true);
    {
        UI::PulseOverlayTimer timer(s.frame.GetWindowAnimator(), String("pulse"));
        s.box->SetPulseTimer(&timer);
        EXPECT_TRUE(s.box->IsPulseRegistered());
    }
    EXPECT_FALSE(s.box->IsPulseRegistered());
    // Toggling after the timer is gone would reach a dead object if the box had kept its pointer.
    // Without a timer the label simply holds the on colour.
    s.bypass.SetValue(false);
    s.bypass.SetValue(true);
    EXPECT_EQ(s.Label()->GetColor(), 0xFF00FF00u);

    UI::PulseOverlayTimer timer(s.frame.GetWindowAnimator(), String("pulse"));
    // The value is already on, so setting the timer must register the box at once, without waiting
    // for a change.
    s.box->SetPulseTimer(&timer);
    EXPECT_NE(timer.GetPhase(), UI::PulseOverlayTimer::Stopped);
    delete s.box;
    EXPECT_EQ(timer.GetPhase(), UI::PulseOverlayTimer::Stopped);
}

TEST(CheckBox, ADisabledBoxIsDrawnFaintAndTheMarkFollowsTheParameter)
{
    WidgetTest::DrawScene s(20, 12);
    Controller::BoolParamMemory on(true);
    auto* box = new CheckBox(&s.frame, nullptr, String("b"), String(), &on);
    box->SetColor(0xFFFFFFFFu);
    box->SetGeometry(0, 0, 12, 12);
    box->SetHorizontalGap(4);
    s.Paint(*box);
    EXPECT_EQ(s.Pixel(0, 5), 0xFFFFFFFFu);
    EXPECT_EQ(s.Pixel(1, 5), 0xFF000000u);
    EXPECT_EQ(s.Pixel(5, 5), 0xFFFFFFFFu);
    on.SetValue(false);
    // No explicit Paint here: the parameter change must have marked the box dirty by itself, or
    // the old mark would remain.
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.Pixel(5, 5), 0xFF000000u);
    box->SetEnabled(false);
    s.Paint(*box);
    EXPECT_NEAR(static_cast<int>(s.Pixel(0, 5) & 0xFF), 68, 1);
}

TEST(SimpleCheckBox, DrawsItsSquareMoreOpaqueWhileDisabled)
{
    struct Case {
        bool enabled;
        bool checked;
        int outline;
        int mark;
    };
    // Own alpha 150: outline at 150 and the mark at 250 while enabled; 230 and 255 while disabled.
    const Case cases[] = {{true, true, 150, 250}, {false, true, 230, 255}, {true, false, 150, 0},
                          {false, false, 230, 0}};
    for (const Case& c : cases) {
        WidgetTest::DrawScene s(12, 12);
        auto* box = new UI::SimpleCheckBox(&s.frame, nullptr, String("b"), String());
        box->SetGeometry(0, 0, 12, 12);
        box->SetColor(0xFFFFFFFFu);
        box->SetAlpha(150);
        box->GetController()->SetValue(c.checked);
        box->SetEnabled(c.enabled);
        s.Paint(*box);
        // Both outline edges and two opposite inner corners are sampled, so the mark must reach
        // right up to the outline, unlike the CheckBox mark, which leaves a black gap at x = 1.
        EXPECT_NEAR(static_cast<int>(s.Pixel(0, 5) & 0xFF), c.outline, 1) << c.enabled << c.checked;
        EXPECT_NEAR(static_cast<int>(s.Pixel(11, 5) & 0xFF), c.outline, 1) << c.enabled << c.checked;
        EXPECT_NEAR(static_cast<int>(s.Pixel(1, 1) & 0xFF), c.mark, 1) << c.enabled << c.checked;
        EXPECT_NEAR(static_cast<int>(s.Pixel(10, 10) & 0xFF), c.mark, 1) << c.enabled << c.checked;
    }
}

TEST(SimpleCheckBox, LeavesKeysAloneAndShowsNoFocusRectangle)
{
    WidgetTest::HeadlessScene s;
    auto* box = new UI::SimpleCheckBox(&s.frame, nullptr, String("b"), String("Solo"));
    // This is the key that toggles a CheckBox. Here it must pass through unclaimed, while Click
    // still changes the value.
    EXPECT_FALSE(box->OnKeyDown(4096, 0, false));
    EXPECT_FALSE(box->OnKeyUp(4096, 0));
    EXPECT_FALSE(box->GetValue());
    EXPECT_TRUE(box->GetFocusRect().IsEmpty());
    box->Click();
    EXPECT_TRUE(box->GetValue());
}

} // namespace CheckBoxTests
