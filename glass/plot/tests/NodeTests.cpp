#include "tools/testsupport/Python.h"

#include "NodeScene.h"
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace NodeTest;

// Three nodes, all selected, with node 1 pressed at its centre (300, 150 in the view).
struct ThreeSelected : NodeScene {
    ThreeSelected() : NodeScene({{0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}})
    {
        for (int i = 0; i < 3; ++i)
            view->SelectNode(*NodeAt(i));
        delegate->Take();
    }
};

TEST(Node, APressOnASelectedNodeKeepsTheSelectionOnlyWhenThePointerMoves)
{
    {
        ThreeSelected s;
        ASSERT_TRUE(s.Mouse(UI::LeftMouseDown, 200, 150));
        EXPECT_EQ(s.Selected(), (std::vector<int>{0, 1, 2}));
        s.Mouse(UI::LeftMouseUp, 200, 150);
        EXPECT_EQ(s.Selected(), std::vector<int>{1});
        EXPECT_TRUE(s.NodeAt(1)->HasFocus());
        EXPECT_EQ(s.delegate->Take(),
                  (Log{"WillBeginMoving 0", "WillBeginMoving 1", "WillBeginMoving 2", "DidEndMoving 0",
                       "DidEndMoving 1", "DidEndMoving 2", "WillDeselect 0", "DidDeselect 0",
                       "WillDeselect 2", "DidDeselect 2", "WillSelect 1", "DidSelect 1"}));
    }
    {
        // A drag moves all three by the pointer's movement; the one that reaches the edge stops
        // there, and all stay selected.
        ThreeSelected s;
        s.Mouse(UI::LeftMouseDown, 200, 150);
        s.Mouse(UI::MouseMove, 230, 100);
        ExpectAt(s.Centre(0), {130, 100});
        ExpectAt(s.Centre(1), {230, 100});
        ExpectAt(s.Centre(2), {330, 100});
        s.Mouse(UI::MouseMove, 320, 180);
        ExpectAt(s.Centre(0), {220, 180});
        ExpectAt(s.Centre(2), {400, 180});
        EXPECT_EQ(s.delegate->items[2].position, (Point{1.0f, 0.6f}));
        s.Mouse(UI::LeftMouseUp, 320, 180);
        EXPECT_EQ(s.Selected(), (std::vector<int>{0, 1, 2}));
    }
    {
        // Ctrl on a selected node takes it out of the selection and starts no drag.
        ThreeSelected s;
        NodeScene::Control(true);
        s.Mouse(UI::LeftMouseDown, 200, 150);
        NodeScene::Control(false);
        s.Mouse(UI::MouseMove, 250, 150);
        s.Mouse(UI::LeftMouseUp, 250, 150);
        EXPECT_EQ(s.Selected(), (std::vector<int>{0, 2}));
        ExpectAt(s.Centre(0), {100, 150});
        EXPECT_EQ(s.delegate->Take(), (Log{"WillDeselect 1", "DidDeselect 1"}));
    }
    {
        // Shift adds an unselected node to the selection.
        NodeScene s({{0.25f, 0.5f}, {0.5f, 0.5f}});
        s.Mouse(UI::LeftMouseDown, 100, 150);
        s.Mouse(UI::LeftMouseUp, 100, 150);
        NodeScene::Shift(true);
        s.Mouse(UI::LeftMouseDown, 200, 150);
        s.Mouse(UI::LeftMouseUp, 200, 150);
        NodeScene::Shift(false);
        EXPECT_EQ(s.Selected(), (std::vector<int>{0, 1}));
    }
}

TEST(Node, ShiftHoldsTheDragToTheAxisThatLatchesBeyondFivePixels)
{
    NodeScene s({{0.5f, 0.5f}});
    NodeScene::Shift(true);
    s.Mouse(UI::LeftMouseDown, 200, 150);
    const struct {
        Point pointer;
        Point centre;
    } steps[] = {
        {{204, 153}, {204, 150}}, // horizontal, nothing latched yet
        {{207, 159}, {200, 159}}, // vertical, and |dy| > 5 latches it
        {{230, 159}, {200, 159}}, // still vertical though dx now wins
    };
    for (const auto& step : steps) {
        s.Mouse(UI::MouseMove, step.pointer.x, step.pointer.y);
        ExpectAt(s.Centre(0), step.centre);
    }
    // Without Shift both axes move; with it again, the latched one still holds.
    NodeScene::Shift(false);
    s.Mouse(UI::MouseMove, 230, 170);
    ExpectAt(s.Centre(0), {230, 170});
    NodeScene::Shift(true);
    s.Mouse(UI::MouseMove, 260, 172);
    ExpectAt(s.Centre(0), {200, 172});
    s.Mouse(UI::LeftMouseUp, 260, 172);
    // The next gesture starts unlatched, and a vertical 4 latches nothing: dx 20 then wins.
    s.Mouse(UI::LeftMouseDown, 200, 172);
    s.Mouse(UI::MouseMove, 201, 176);
    ExpectAt(s.Centre(0), {200, 176});
    s.Mouse(UI::MouseMove, 220, 176);
    ExpectAt(s.Centre(0), {220, 172});
    s.Mouse(UI::LeftMouseUp, 220, 176);
}

TEST(Node, ANodeThatMayNotMoveStaysButHearsTheEndOfTheGesture)
{
    ThreeSelected s;
    s.delegate->mayMove = [](int item) { return item != 2; };
    s.Mouse(UI::LeftMouseDown, 200, 150);
    s.Mouse(UI::MouseMove, 210, 160);
    s.Mouse(UI::LeftMouseUp, 210, 160);
    ExpectAt(s.Centre(0), {110, 160});
    ExpectAt(s.Centre(2), {300, 150});
    const Log log = s.delegate->Take();
    EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{"DidEndMoving 0", "DidEndMoving 1", "DidEndMoving 2"}));
}

TEST(Node, ArrowAndPageKeysNudgeTheSelectionByTheirSteps)
{
    // The steps are the single-precision values numpy makes of the decimal ones; the Shift step is
    // the one next above 56.69.
    const XqTest::PythonResult steps =
        XqTest::RunPython("import numpy as np\n"
                          "for v in (np.float32(11.338), np.float32(1.1338), np.nextafter(np.float32(56.69), "
                          "np.float32(100))):\n"
                          "    print(np.asarray(v, np.float32).view(np.uint32))\n");
    ASSERT_EQ(steps.exitCode, 0) << steps.err;
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return std::to_string(u);
    };
    EXPECT_EQ(steps.out, bits(Glass::Node::kNudgeStep) + "\n" + bits(Glass::Node::kFineNudgeStep) + "\n" +
                             bits(Glass::Node::kCoarseNudgeStep) + "\n");

    const struct {
        unsigned key;
        UI::Native::PlatformSupportFactoryHeadless::Keys keys;
        float dx, dy;
    } cases[] = {
        {37, {}, -11.338f, 0},
        {39, {.control = true}, 1.1338f, 0},
        {39, {.leftSuper = true}, 1.1338f, 0},
        {38, {.shift = true}, 0, -56.690002f},
        {33, {.control = true, .shift = true}, 0, -56.690002f},
        {40, {}, 0, 11.338f},
        {34, {.control = true}, 0, 1.1338f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        NodeScene s({{0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}});
        s.view->SelectNode(*s.NodeAt(0));
        s.view->SelectNode(*s.NodeAt(1));
        s.NodeAt(1)->RequestFocus();
        NodeScene::SetKeys(c.keys);
        EXPECT_TRUE(s.Key(c.key));
        NodeScene::SetKeys({});
        ExpectAt(s.Centre(0), {100 + c.dx, 150 + c.dy});
        ExpectAt(s.Centre(1), {200 + c.dx, 150 + c.dy});
        ExpectAt(s.Centre(2), {300, 150});
    }
    // Handled with nothing selected; other keys are not.
    NodeScene s({{0.5f, 0.5f}});
    s.NodeAt(0)->RequestFocus();
    EXPECT_TRUE(s.Key(39));
    EXPECT_FALSE(s.Key(65));
    ExpectAt(s.Centre(0), {200, 150});
}

TEST(Node, KeypadEnterTogglesTheSelection)
{
    NodeScene s({{0.25f, 0.5f}, {0.5f, 0.5f}});
    s.view->SelectNode(*s.NodeAt(0));
    s.NodeAt(1)->RequestFocus();
    const struct {
        bool shift;
        std::vector<int> selected;
    } steps[] = {
        {false, {1}}, // made the only selected node
        {false, {}},  // then removed, leaving nothing
        {true, {1}},  // Shift adds
        {true, {}},   // and removes
    };
    for (const auto& step : steps) {
        NodeScene::Shift(step.shift);
        EXPECT_TRUE(s.Key(4096));
        EXPECT_EQ(s.Selected(), step.selected);
    }
    NodeScene::Shift(false);
    s.view->SelectNode(*s.NodeAt(0));
    NodeScene::Shift(true);
    EXPECT_TRUE(s.Key(4096));
    EXPECT_EQ(s.Selected(), (std::vector<int>{0, 1}));
    NodeScene::Shift(false);
    // The main Enter key is not the node's.
    Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent> enter(Glass::KeyboardEvent{13}, {});
    EXPECT_EQ(s.NodeAt(1)->KeyDown(enter), 0);
}

std::optional<bool> Checked(Glass::Node& node)
{
    const std::optional<UI::AccessibilityValue> value = node.GetAccessibilityValue();
    if (!value || !std::holds_alternative<bool>(*value))
        return std::nullopt;
    return std::get<bool>(*value);
}

TEST(Node, AnswersAccessibilityAsACheckButton)
{
    NodeScene s({{0.25f, 0.5f}, {0.5f, 0.5f}});
    s.view->SelectNode(*s.NodeAt(0));
    Glass::Node& node = *s.NodeAt(1);
    EXPECT_EQ(node.GetAccessibilityRole(), 3u);
    EXPECT_EQ(node.GetAccessibilityName(), "Node");
    EXPECT_FALSE(node.IsAccessibilityIgnored());
    EXPECT_EQ(Checked(node), false);
    node.PerformAccessibilityAction();
    EXPECT_EQ(s.Selected(), std::vector<int>{1});
    EXPECT_EQ(Checked(node), true);
    node.PerformAccessibilityAction();
    EXPECT_TRUE(s.Selected().empty());
    EXPECT_TRUE(s.view->IsAccessibilityIgnored());
}

TEST(Node, IgnoresInputOnceItsDelegateHasGone)
{
    NodeScene s({{0.5f, 0.5f}});
    std::shared_ptr<ItemNode> node = s.NodeAt(0);
    node->RequestFocus();
    s.delegate.reset();
    EXPECT_FALSE(s.Key(39));
    EXPECT_FALSE(s.Key(4096));
    // The press falls through to the node view, which has no delegate either.
    EXPECT_FALSE(s.Mouse(UI::LeftMouseDown, 200, 150));
    s.Mouse(UI::MouseMove, 250, 150);
    s.Mouse(UI::LeftMouseUp, 250, 150);
    ExpectAt(s.Centre(0), {200, 150});
    EXPECT_FALSE(node->IsSelected());
}

} // namespace
