/*
 * Plays mouse, wheel and key gestures on the node of a single EQ band and checks which parameters
 * they write. Events go straight to the node's handlers, the node changes the band's parameters,
 * and its button state and handles follow them back. Because that path skips hit testing, the
 * tests ask HitTest separately where a region must take or refuse a press. A gesture that spans
 * press and release keeps state in the node between the two, so the tests send them as a pair,
 * with the moves in between.
 */
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/ParamMemory.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "editor/rodedo/EQNodeViewDelegate.h"
#include "glass/core/Event.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/NodeView.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include "EQTestScales.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NodeGestureTest {

using Rodedo::EQNode;
using Rodedo::EQNodeButtonState;
using Point = Glass::View::Point;
using XqCore::Private::String;
using Mouse = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;
using Key = Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent>;
using Wheel = Glass::CompositeEvent<Glass::ScrollEvent, Glass::ModifierEvent>;

constexpr std::uint32_t kOption = Glass::KeyModifierBit(Glass::KeyModifier::OPTION);
constexpr std::uint32_t kShift = Glass::KeyModifierBit(Glass::KeyModifier::SHIFT);
constexpr std::uint32_t kControl = Glass::KeyModifierBit(Glass::KeyModifier::CONTROL);

// One dynamic band, enabled, in downward compression, on a node view; band solo off.
struct Fixture {
    Fixture()
    {
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        // The starting values become the defaults, so a reset brings back 1000 Hz, -6 dB, a Q of 1
        // and a threshold of -20.
        for (Controller::FloatParamMemory* p : {&frequency, &gain, &q, &threshold})
            p->SetDefaultValue(p->GetValue());
        // The default differs from the starting value of false, so a reset visibly turns the band
        // static.
        isStatic.SetDefaultValue(true);
        Rodedo::EQBandControllerOptions o;
        o.frequency = &frequency;
        o.gain = &gain;
        o.q = &q;
        o.enable = &enable;
        o.isStatic = &isStatic;
        o.dynamicsMode = &mode;
        o.threshold = &threshold;
        eq = std::make_shared<Rodedo::EQController>(std::vector<Rodedo::EQBandControllerOptions>{o});
        delegate = std::make_shared<Rodedo::EQNodeViewDelegate>(eq, Rodedo::DisplayOptions{});
        delegate->InitScales(mag, freq);
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(view);
        view->SetDelegate(delegate);
        // The layout is brought up to date before a test reads rectangles from the node or turns
        // them into window positions.
        view->LayoutIfNeeded();
        node = delegate->GetBandNode(0);
        node->SetBandSoloParameters({&solo, &soloBand});
    }
    // Window coordinates of a point of the node.
    Point At(Point inNode) const
    {
        // The node's rectangles are in its own coordinates, while events carry window coordinates.
        // The origin is read at each call, so a point stays with the node after a parameter change
        // has moved it.
        const Point o = node->GetOriginInWindow();
        return {o.x + inNode.x, o.y + inNode.y};
    }
    static Point Centre(const Glass::View::Rect& r) { return {r.X() + r.Width() / 2, r.Y() + r.Height() / 2}; }
    // Calls the handler without asking HitTest, so a press on a hidden region reaches the node,
    // which must ignore it by itself.
    void Press(Point inNode, std::uint32_t modifiers = 0, int clicks = 1)
    {
        Mouse e(Glass::MouseEvent{At(inNode), 1, 0, clicks}, Glass::ModifierEvent{modifiers});
        node->MouseDown(e);
    }
    void Move(Point inNode)
    {
        Mouse e(Glass::MouseEvent{At(inNode), 1, 0, 0}, Glass::ModifierEvent{0});
        node->MouseMoved(e);
    }
    void Release(Point inNode)
    {
        Mouse e(Glass::MouseEvent{At(inNode), 0, 0, 0}, Glass::ModifierEvent{0});
        node->MouseUp(e);
    }
    std::int32_t KeyDown(std::int32_t code, std::uint32_t modifiers)
    {
        Key e(Glass::KeyboardEvent{code}, Glass::ModifierEvent{modifiers});
        return node->KeyDown(e);
    }
    void Scroll(float dy, std::uint32_t modifiers)
    {
        Wheel e(Glass::ScrollEvent{0.0f, dy}, Glass::ModifierEvent{modifiers});
        node->ScrollWheel(e);
    }

    GlassTest::Scene scene;
    Controller::FloatParamMemory frequency{1000.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{-6.0f, {-30.0f, 15.0f}};
    Controller::FloatParamMemory q{1.0f, {0.1f, 10.0f}};
    Controller::FloatParamMemory threshold{-20.0f, {-60.0f, 0.0f}};
    Controller::BoolParamMemory enable{true};
    Controller::BoolParamMemory isStatic{false};
    Controller::EnumParamMemory mode{0, value_range<unsigned int>{0, 3}, std::vector<String>{}};
    Controller::BoolParamMemory solo{false};
    Controller::EnumParamMemory soloBand{0, value_range<unsigned int>{0, 7}, std::vector<String>{}};
    std::shared_ptr<Rodedo::EQController> eq;
    std::shared_ptr<UI::FreqScale> freq = EQTest::MakeFrequencyScale(400);
    std::shared_ptr<UI::MagScale> mag = EQTest::MakeMagnitudeScale(300, {-30.0f, 30.0f});
    std::shared_ptr<Rodedo::EQNodeViewDelegate> delegate;
    std::shared_ptr<Glass::NodeView> view = Glass::View::Make<Glass::NodeView>(Glass::View::Rect(0, 0, 400, 300));
    std::shared_ptr<EQNode> node;
};

TEST(EQNodeGestures, AQHandleDragClampsAndNeitherSelectsNorMovesTheNode)
{
    Fixture f;
    // Mode 0 shows as Down and mode 1 as Up; the tests below rely on this pairing.
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::Down);
    ASSERT_TRUE(f.node->AreQHandlesShown());
    // Unselected, the handles take no press.
    const Point handle = Fixture::Centre(f.node->GetRightQHandleRect());
    EXPECT_FALSE(f.node->HitTest(handle));
    f.view->SelectOnlyNode(*f.node);
    ASSERT_TRUE(f.node->HitTest(handle));
    const Glass::View::Rect frame = f.node->GetFrame();
    f.Press(handle);
    EXPECT_TRUE(f.node->IsQDragActive());
    // The 200 to the right run into the offset's upper limit of 50, where Q is 0.1. The vertical
    // 30 must have no effect, which the frame comparison below confirms.
    f.Move({handle.x + 200.0f, handle.y + 30.0f});
    EXPECT_FLOAT_EQ(f.q.GetValue(), 0.1f) << "the largest offset is the smallest Q";
    EXPECT_FLOAT_EQ(f.node->GetQOffset(), 50.0f);
    // Far to the left the offset stops at its lower limit of 17.75, where Q is 10. Offset and Q
    // thus run in opposite directions.
    f.Move({handle.x - 300.0f, handle.y});
    EXPECT_FLOAT_EQ(f.q.GetValue(), 10.0f);
    EXPECT_FLOAT_EQ(f.node->GetQOffset(), 17.75f);
    f.Release({handle.x - 300.0f, handle.y});
    EXPECT_FALSE(f.node->IsQDragActive());
    EXPECT_EQ(f.node->GetFrame(), frame);
    EXPECT_EQ(f.frequency.GetValue(), 1000.0f);

    // The left handle runs the other way.
    f.q.SetValue(1.0f);
    const float start = f.node->GetQOffset();
    const Point left = Fixture::Centre(f.node->GetLeftQHandleRect());
    f.Press(left);
    // Away from the node widens on either side, so 5 to the left adds 5 to the offset, one unit
    // for each unit dragged.
    f.Move({left.x - 5.0f, left.y});
    EXPECT_NEAR(f.node->GetQOffset(), start + 5.0f, 1e-3);
    f.Release({left.x - 5.0f, left.y});
}

TEST(EQNodeGestures, WheelAndOptionArrowsChangeQ)
{
    struct Case {
        float delta;
        std::uint32_t modifiers;
        float step;
    };
    // One wheel unit moves the offset by 0.005, and -2 units by -0.01. SHIFT makes the step ten
    // times larger and CONTROL ten times smaller, so both together cancel out to 0.005 again.
    const Case cases[] = {{1.0f, 0, 0.005f},          {-2.0f, 0, -0.01f},           {1.0f, kShift, 0.05f},
                          {1.0f, kControl, 0.0005f}, {1.0f, kShift | kControl, 0.005f}};
    for (const Case& c : cases) {
        Fixture f;
        // Over an unselected node as well.
        const float before = f.node->GetQOffset();
        f.Scroll(c.delta, c.modifiers);
        // The tolerance is less than half the smallest step of 0.0005, so a wheel event that did
        // nothing would still fail.
        EXPECT_NEAR(f.node->GetQOffset(), before + c.step, 2e-4) << c.delta << " " << c.modifiers;
    }
    Fixture f;
    f.q.SetValue(10.0f);
    // One unit past the smallest offset: the band clamps the Q, so it stays at its maximum.
    EXPECT_EQ(f.KeyDown(37, kOption), 1);
    EXPECT_EQ(f.q.GetValue(), 10.0f);
    const float before = f.node->GetQOffset();
    EXPECT_EQ(f.KeyDown(39, kOption), 1);
    // The clamped step before leaves no debt: one unit the other way shows at once, 17.75 to
    // 18.75.
    EXPECT_NEAR(f.node->GetQOffset(), before + 1.0f, 1e-3);
}

TEST(EQNodeGestures, ArrowsSetTheDynamicsModeAndTheStateFollows)
{
    Fixture f;
    const Point up = Fixture::Centre(f.node->GetUpArrowRect());
    // The arrows take a press on an unselected node, unlike the Q handles.
    ASSERT_TRUE(f.node->HitTest(up));
    f.Press(up);
    EXPECT_EQ(f.mode.GetValue(), 1u);
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::Up);
    f.enable.SetValue(false);
    // Disabling keeps the direction and changes just its look; the key below can still switch the
    // mode while the band is disabled.
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::UpDisabled);
    // OPTION with Down or Page Down chooses the other arrow.
    EXPECT_EQ(f.KeyDown(34, kOption), 1);
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::DownDisabled);
    // A mode of neither direction leaves the state.
    f.mode.SetValue(2);
    // Mode 2 has no arrow of its own, so the last direction shown stays.
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::DownDisabled);

    // Static: no arrows, no presses on their areas, no tool tips there.
    f.isStatic.SetValue(true);
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::Hidden);
    EXPECT_FALSE(f.node->HitTest(up));
    EXPECT_FALSE(f.node->GetToolTipAreas()[0]->IsVisible());
    EXPECT_FALSE(f.node->GetToolTipAreas()[1]->IsVisible());
    // Written while the arrows are hidden. If the press on the Down area were taken, the mode
    // would fall to 0.
    f.mode.SetValue(1);
    f.Press(Fixture::Centre(f.node->GetDownArrowRect()));
    EXPECT_EQ(f.mode.GetValue(), 1u);
    f.isStatic.SetValue(false);
    f.enable.SetValue(true);
    // The last state shown before hiding was DownDisabled, so this proves that the state is worked
    // out afresh from mode 1 and the enabled flag.
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::Up);
    EXPECT_TRUE(f.node->GetToolTipAreas()[0]->IsVisible());
}

TEST(EQNodeGestures, OptionSolosTheBandUntilTheRelease)
{
    Fixture f;
    f.node->SetBandIndex(0);
    // Starts on another band, so that the press has to write the node's own index of 0.
    f.soloBand.SetValue(5);
    const Point body = Fixture::Centre(f.node->GetVisibleNodeRect());
    f.Press(body, kOption);
    EXPECT_TRUE(f.solo.GetValue());
    EXPECT_EQ(f.soloBand.GetValue(), 0u);
    EXPECT_TRUE(f.node->IsSelected());
    f.Release(body);
    EXPECT_FALSE(f.solo.GetValue());

    // Already on: left on, also after the release.
    f.solo.SetValue(true);
    f.Press(body, kOption);
    f.Release(body);
    // The press did not switch solo on here, so the release must not switch it off. The node has
    // to remember which of the two cases it is in.
    EXPECT_TRUE(f.solo.GetValue());

    // The other action resets the band instead.
    f.solo.SetValue(false);
    // With this action the same click leaves solo alone and returns the gain from 3 to its default
    // of -6.
    f.node->SetOptionClickAction(Rodedo::EQNodeOptionClickAction::SetToDefault);
    f.gain.SetValue(3.0f);
    f.Press(body, kOption);
    f.Release(body);
    EXPECT_FALSE(f.solo.GetValue());
    EXPECT_EQ(f.gain.GetValue(), -6.0f);
}

TEST(EQNodeGestures, ADoubleClickResetsOnlyWhenReleasedWhereItPressed)
{
    Fixture f;
    const Point body = Fixture::Centre(f.node->GetVisibleNodeRect());
    f.gain.SetValue(4.0f);
    f.q.SetValue(3.0f);
    f.mode.SetValue(1);
    f.Press(body, 0, 2);
    // One unit away from the press is enough to cancel the reset, so the gain stays at 4.
    f.Release({body.x + 1.0f, body.y});
    EXPECT_EQ(f.gain.GetValue(), 4.0f);
    f.Press(body, 0, 2);
    f.Release(body);
    EXPECT_EQ(f.gain.GetValue(), -6.0f);
    EXPECT_EQ(f.q.GetValue(), 1.0f);
    // The static switch goes to its default of true, although the fixture started it at false.
    EXPECT_TRUE(f.isStatic.GetValue());
    EXPECT_EQ(f.mode.GetValue(), 0u);
    EXPECT_EQ(f.frequency.GetValue(), 1000.0f);

    // Without OPTION the arrow keys go to the base node, which moves it.
    f.view->SelectOnlyNode(*f.node);
    EXPECT_EQ(f.KeyDown(39, 0), 1);
    EXPECT_GT(f.frequency.GetValue(), 1000.0f);
}

// A node bound to another band leaves the first one alone, and a band without Q has no handles.
TEST(EQNodeGestures, RebindingReplacesTheHandlers)
{
    Fixture f;
    // Empty options: no Q, no gain and no static switch, so the node has to cope with every
    // parameter missing.
    Rodedo::EQController plain({Rodedo::EQBandControllerOptions{}});
    f.node->SetBandController(plain.GetBand(0));
    EXPECT_FALSE(f.node->AreQHandlesShown());
    // A band without a static switch counts as static: no arrows.
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::Hidden);
    f.Scroll(10.0f, 0);
    EXPECT_EQ(f.KeyDown(37, kOption), 1) << "the base node's nudge";
    // Neither the wheel nor the OPTION key found a Q on the new band, and the first band's Q must
    // not have been written instead.
    EXPECT_EQ(f.q.GetValue(), 1.0f);
    // Both directions are written so that the switch really changes twice. A handler left over
    // from the first band would bring the Down arrow back on the second write.
    f.isStatic.SetValue(true);
    f.isStatic.SetValue(false);
    EXPECT_EQ(f.node->GetButtonState(), EQNodeButtonState::Hidden) << "no longer follows the first band";
}

// Where the window manager takes Alt+drag, the "EQ Option Modifier" setting chooses another
// modifier for the OPTION gestures, and plain Alt then means nothing more than any other key.
TEST(EQNodeGestures, TheOptionGesturesFollowTheModifierSetting)
{
    XqTest::IsolatedRegistryRoots();
    const XqCore::Private::ConfigFileImpl settings(String("SOFTWARE/Korvane"));
    constexpr std::uint32_t kSuper = Glass::KeyModifierBit(Glass::KeyModifier::COMMAND);
    struct Case {
        const char* setting;
        std::uint32_t held;
        bool acts;
    };
    // A setting replaces OPTION instead of adding to it, so with "Super" the plain OPTION bit does
    // nothing. A combination needs all its modifiers: with "Ctrl+Alt", OPTION alone does not act.
    const Case cases[] = {
        {nullptr, kOption, true},       {nullptr, kSuper, false},
        {"Super", kSuper, true},        {"Super", kOption, false},
        {"Ctrl+Alt", kOption | kControl, true}, {"Ctrl+Alt", kOption, false},
    };
    for (const Case& c : cases) {
        if (c.setting)
            ASSERT_TRUE(settings.SetString(String("EQ Option Modifier"), String(c.setting)));
        else
            (void)settings.DeleteValue(String("EQ Option Modifier"));
        // Built after the setting is written, so the value is in place whenever the node comes to
        // read it.
        Fixture f;
        const Point body = Fixture::Centre(f.node->GetVisibleNodeRect());
        f.Press(body, c.held);
        EXPECT_EQ(f.solo.GetValue(), c.acts) << (c.setting ? c.setting : "unset") << " " << c.held;
        // Ends the solo, if one was started, before the keys are tried.
        f.Release(body);
        // The Q keys likewise.
        const float before = f.node->GetQOffset();
        // With a modifier that does not match, the key may do something else, but the Q offset
        // must stay exactly as it was. When it matches, any change counts, whatever its size.
        f.KeyDown(39, c.held);
        EXPECT_EQ(f.node->GetQOffset() != before, c.acts) << (c.setting ? c.setting : "unset") << " " << c.held;
    }
    (void)settings.DeleteValue(String("EQ Option Modifier"));
}

} // namespace NodeGestureTest
