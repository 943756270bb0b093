/*
 * Tests the two-axis pad: the area its node can travel, keyboard steps, dragging, inversion,
 * reset, undo descriptions, dimming and drawing. The node's position and the two parameters are
 * checked in both directions, since input on the pad sets the parameters and a change to a
 * parameter moves the node. Gestures and undo descriptions go into one shared log, so the tests
 * can check their order as well as their number.
 */
#include "canvas/widgets/XYPad.h"

#include "canvas/widgets/tests/DrawScene.h"
#include "canvas/widgets/tests/GestureParam.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using UI::Point;
using UI::XYPad;
using XqCore::Private::String;

using WidgetTest::GestureParam;

// `log` is declared before the parameters because they take it in their initialisers, and members
// are initialised in the order of their declaration. The pad is made unbound, so a test can move
// the node without parameters or call Bind first.
struct PadScene : WidgetTest::HeadlessScene {
    std::vector<std::string> log;
    GestureParam x{"x", 0.0f, {0.0f, 1.0f}, log};
    GestureParam y{"y", -10.0f, {-10.0f, 10.0f}, log};
    XYPad* pad;

    PadScene()
    {
        frame[String("x")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&x));
        frame[String("y")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&y));
        pad = new XYPad(&frame, nullptr, String("pad"));
        pad->SetGeometry(0, 0, 200, 100);
        pad->UndoDescriptionSignal().Connect(*pad, [this](const String& t) { log.push_back(t.StdString()); });
    }
    // The names are the keys under which the constructor stored the parameters in the frame.
    void Bind()
    {
        pad->SetValue<String>(String("X Controller"), String("x"));
        pad->SetValue<String>(String("Y Controller"), String("y"));
    }
};

} // namespace

TEST(XYPad, TravelAndStepsFollowTheSizeAndRadius)
{
    PadScene s;
    // The radius of 8 is kept free on each side of 200 by 100, which leaves 184 by 84 pixels. The
    // three step sizes divide that by 1, 5 and 15: 184, 36.8 and about 12.27 across, and 84 / 5 =
    // 16.8 down.
    EXPECT_EQ(s.pad->getTravelRect(), (UI::Rect{8, 191, 8, 91}));
    EXPECT_FLOAT_EQ(s.pad->getStepSize(0, 0), 184.0f);
    EXPECT_FLOAT_EQ(s.pad->getStepSize(0, 1), 36.8f);
    EXPECT_NEAR(s.pad->getStepSize(0, 2), 12.2667f, 1e-3);
    EXPECT_FLOAT_EQ(s.pad->getStepSize(1, 1), 16.8f);
    s.pad->SetValue<unsigned>(String("Node Radius"), 20u);
    // Radius 20 leaves 160 pixels across, so five steps are 32 each, and ten steps further down
    // are 16.
    EXPECT_EQ(s.pad->getTravelRect(), (UI::Rect{20, 179, 20, 79}));
    EXPECT_FLOAT_EQ(s.pad->getStepSize(0, 1), 32.0f);
    // A count of 0 would make the step infinite: the step keeps its size.
    s.pad->SetValue<float>(String("Num Steps Across X Axis"), 0.0f);
    EXPECT_FLOAT_EQ(s.pad->getStepSize(0, 1), 32.0f);
    s.pad->SetValue<float>(String("Num Steps Across X Axis"), 10.0f);
    EXPECT_FLOAT_EQ(s.pad->getStepSize(0, 1), 16.0f);
}

TEST(XYPad, ArrowKeysStepTheNodeInThreeSizes)
{
    struct Case {
        int key;
        // Flag 0x08 picks the full-width step and 0x10 the small one; together they cancel out to
        // the plain step. Alt takes 0x10 back out, so 0x10 with alt is plain and 0x18 with alt is
        // full width. Steps are rounded to whole pixels, and the node stops at the edge of its
        // travel, at 8 or 191.
        int modifiers;
        bool alt;
        Point expected;
        bool handled;
    };
    // From the centre (100, 50): plain X steps 37, fine 184 (to the edge), coarse 12; Y plain 17.
    const Case cases[] = {
        {39, 0, false, {137, 50}, true},   {39, 0x08, false, {191, 50}, true},
        {37, 0x10, false, {88, 50}, true}, {37, 0x18, false, {63, 50}, true},
        {37, 0x10, true, {63, 50}, true},  {37, 0x18, true, {8, 50}, true},
        {40, 0, false, {100, 67}, true},   {38, 0, false, {100, 33}, true},
        {36, 0, false, {100, 50}, false},  {41, 0, false, {100, 50}, false},
    };
    for (const Case& c : cases) {
        PadScene s;
        // Alt is not part of the modifier argument; the pad learns of it from the scene's
        // platform.
        s.HoldAlt(c.alt);
        s.pad->moveNodeTo({100, 50});
        ASSERT_EQ(s.pad->getNodePosition(), (Point{100, 50}));
        EXPECT_EQ(s.pad->OnKeyDown(c.key, c.modifiers, true), c.handled) << c.key << " " << c.modifiers;
        EXPECT_EQ(s.pad->getNodePosition(), c.expected) << c.key << " " << c.modifiers << " " << c.alt;
    }
}

TEST(XYPad, DraggingSetsBothParametersInsideOneGestureEach)
{
    PadScene s;
    s.Bind();
    // Both parameters start at their minimum, which puts the node at the top left of its travel.
    EXPECT_EQ(s.pad->getNodePosition(), (Point{8, 8}));
    s.log.clear();
    s.pad->OnLeftMouseDown({100, 50}, 1);
    EXPECT_EQ(s.frame.GetCaptureWindow(), s.pad);
    EXPECT_EQ(s.frame.GetFocusWindow(), s.pad);
    // Travel from 8 to 191 has 183 intervals, so x 100 is 92/183 of the range. Down the pad, 50 is
    // 42/83 of a range of 20 that starts at -10.
    EXPECT_NEAR(s.x.GetValue(), 92.0f / 183.0f, 1e-6);
    EXPECT_NEAR(s.y.GetValue(), -10.0f + 42.0f / 83.0f * 20.0f, 1e-5);
    // With the capture held, points outside the pad are still taken and clamped to the travel
    // area.
    s.pad->OnMouseMove({-50, 500}, 1);
    EXPECT_EQ(s.pad->getNodePosition(), (Point{8, 91}));
    EXPECT_FLOAT_EQ(s.x.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(s.y.GetValue(), 10.0f);
    s.pad->OnMouseMove({191, 91}, 1);
    EXPECT_FLOAT_EQ(s.x.GetValue(), 1.0f);
    s.pad->OnLeftMouseUp({191, 91}, 0);
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
    // Two moves and a press make one gesture for each parameter: begin on the press and end on the
    // release, X before Y each time.
    EXPECT_EQ(s.log, (std::vector<std::string>{"x begin", "y begin", "x end", "y end"}));
    EXPECT_FALSE(s.pad->OnMouseMove({100, 50}, 0));
    const std::vector<Object*> found = s.pad->GetControllersAtPoint({0, 0});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], static_cast<Object*>(&s.x));
    EXPECT_EQ(found[1], static_cast<Object*>(&s.y));
}

TEST(XYPad, InvertedAxesAndChangesFromElsewhereMoveTheNode)
{
    PadScene s;
    s.Bind();
    s.pad->SetValue<bool>(String("Invert X Control"), true);
    // The value is still 0; inverting only changes where that value is shown.
    EXPECT_EQ(s.pad->getNodePosition().x, 191);
    s.pad->OnLeftMouseDown({8, 8}, 1);
    s.pad->OnLeftMouseUp({8, 8}, 0);
    EXPECT_FLOAT_EQ(s.x.GetValue(), 1.0f);
    s.y.SetValue(0.0f);
    // The middle of the range lies at 8 + 41.5 = 49.5, and the fraction is dropped.
    EXPECT_EQ(s.pad->getNodePosition().y, 49);
    s.x.SetValue(0.5f);
    EXPECT_EQ(s.pad->getNodePosition().x, 99);
    s.pad->SetGeometry(0, 0, 100, 100);
    // The parameter keeps 0.5 through the resize, and the node moves to the middle of the new
    // travel from 8 to 91.
    EXPECT_EQ(s.pad->getNodePosition().x, 49);
}

TEST(XYPad, DoubleClickResetsAndEveryEditNamesItselfForUndo)
{
    PadScene s;
    s.Bind();
    s.x.SetDefaultValue(0.5f);
    s.pad->SetValue<String>(String("UndoPrefix"), String("Pad"));
    s.log.clear();
    s.pad->OnLeftMouseDown({40, 60}, 1);
    s.pad->OnLeftMouseUp({40, 60}, 0);
    // The description comes after the gestures have ended and gives the node's position in pixels,
    // not the parameter values.
    EXPECT_EQ(s.log.back(), "Pad: X: 40 Y: 60");
    s.pad->OnLeftMouseDoubleClick({40, 60}, 1);
    EXPECT_FLOAT_EQ(s.x.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(s.y.GetValue(), -10.0f);
    // X goes to the default of 0.5, which is pixel 99, and Y to -10 at the top.
    EXPECT_EQ(s.pad->getNodePosition(), (Point{99, 8}));
    EXPECT_EQ(s.log.back(), "Pad: X: 99 Y: 8");
    s.pad->SetValue<String>(String("UndoPrefix"), String());
    s.log.clear();
    s.pad->OnKeyDown(39, 0, false);
    // Only the parameter's own one-step gesture, no description.
    EXPECT_EQ(s.log, (std::vector<std::string>{"x begin", "x end"}));
}

TEST(XYPad, ADestroyedParameterUnbindsItsAxis)
{
    PadScene s;
    // A log of its own, so that only this parameter's gestures are compared at the end.
    std::vector<std::string> log;
    auto gone = std::make_unique<GestureParam>("gone", 0.0f, value_range<float>{0.0f, 1.0f}, log);
    s.pad->setXController(gone.get());
    s.pad->OnLeftMouseDown({50, 50}, 1);
    // The parameter goes away in the middle of its gesture. The axis must let go of it at once,
    // while the node keeps following the drag, and the release must not try to end a gesture on
    // it.
    gone.reset();
    EXPECT_EQ(s.pad->getNodeController().GetController(0), nullptr);
    EXPECT_TRUE(s.pad->GetControllersAtPoint({0, 0}).empty());
    s.pad->OnMouseMove({70, 50}, 1);
    EXPECT_EQ(s.pad->getNodePosition().x, 70);
    s.pad->OnLeftMouseUp({70, 50}, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"gone begin"}));
}

TEST(XYPad, DisablingDimsByTheDisabledAlpha)
{
    PadScene s;
    s.pad->SetEnabled(false);
    EXPECT_EQ(s.pad->GetSubtreeAlpha(), 135);
    s.pad->SetValue<unsigned>(String("Disabled Alpha"), 256u);
    // The property accepts 256, one more than a byte holds, and the alpha comes out as 0. Enabling
    // the pad restores 255 whatever the property says.
    EXPECT_EQ(s.pad->GetSubtreeAlpha(), 0);
    s.pad->SetEnabled(true);
    EXPECT_EQ(s.pad->GetSubtreeAlpha(), 255);
}

TEST(XYPad, TheNodeIsARingWhenIdleAndADiscWhileDragged)
{
    WidgetTest::DrawScene s(60, 40);
    auto* pad = new XYPad(&s.frame, nullptr, String("pad"));
    pad->SetGeometry(0, 0, 60, 40);
    pad->SetColor(0xFF204060u);
    pad->moveNodeTo({30, 20});
    s.Paint(*pad);
    // Idle, the centre shows the pad's own colour. Eight pixels above it, at the default radius,
    // the ring is bright.
    EXPECT_EQ(s.Pixel(30, 20), 0xFF204060u);
    EXPECT_GT(s.Pixel(30, 12) & 0xFFu, 0xC0u);
    EXPECT_EQ(s.Pixel(2, 2), 0xFF204060u);
    pad->OnLeftMouseDown({30, 20}, 1);
    s.Paint(*pad);
    EXPECT_EQ(s.Pixel(30, 20), 0xFFFFFFFFu);
    pad->SetValue<XqCore::Private::checked_value<std::uint32_t>>(String("Node Color"), 0xFFFF0000u);
    s.Paint(*pad);
    EXPECT_EQ(s.Pixel(30, 20), 0xFFFF0000u);
    pad->OnLeftMouseUp({30, 20}, 0);
}
