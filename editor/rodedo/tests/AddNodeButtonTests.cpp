/*
 * Drives the add-node button with mouse, key and accessibility calls and checks the band
 * parameters that result. Fixture wires parameters, controller, delegate, node view, curve and
 * button together, and its helpers send events straight to the button. A test then counts the
 * visible bands to see whether one was added, and converts between pixels and parameter values
 * through the fixture's own scales. The last test goes through the frame instead, so that focus
 * and key routing take part too.
 */
#include "canvas/core/Frame.h"
#include "controller/ParamMemory.h"
#include "editor/rodedo/AddNodeButton.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "editor/rodedo/EQNodeViewDelegate.h"
#include "glass/core/BackingView.h"
#include "glass/core/Event.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/NodeView.h"

#include "EQTestScales.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace AddButtonTest {

using Point = Glass::View::Point;
using Mouse = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;
using Key = Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent>;

// One band's parameters. The controller gets their addresses, so a test reads the outcome here
// without asking any view.
struct BandParams {
    Controller::FloatParamMemory frequency{1000.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{0.0f, {-30.0f, 15.0f}};
    Controller::BoolParamMemory enable{false};
    Controller::BoolParamMemory visible{false};
};

// Three bands (`used` of them shown) on a 400 x 300 node view at (20, 10), a flat composite curve
// along y = 150 and the button over the node view: its child, or its sibling laid on top of it.
struct Fixture {
    explicit Fixture(int used = 1, bool sibling = false)
    {
        std::vector<Rodedo::EQBandControllerOptions> options(3);
        for (int i = 0; i < 3; ++i) {
            BandParams& p = params[static_cast<std::size_t>(i)];
            p.visible.SetValue(i < used);
            p.enable.SetValue(i < used);
            // Band 0 at 40 Hz keeps its node far left of the spots from x = 200 on where the tests
            // expect the circle to show.
            p.frequency.SetValue(i == 0 ? 40.0f : 1000.0f);
            options[static_cast<std::size_t>(i)] = {};
            options[static_cast<std::size_t>(i)].frequency = &p.frequency;
            options[static_cast<std::size_t>(i)].gain = &p.gain;
            options[static_cast<std::size_t>(i)].enable = &p.enable;
            options[static_cast<std::size_t>(i)].visible = &p.visible;
        }
        eq = std::make_shared<Rodedo::EQController>(std::move(options));
        delegate = std::make_shared<Rodedo::EQNodeViewDelegate>(eq, Rodedo::DisplayOptions{});
        delegate->InitScales(mag, freq);
        auto root = scene.window->GetRootView();
        root->SetFlexEnabled(false);
        root->AddChild(view);
        view->SetDelegate(delegate);
        view->AddChild(curve);
        if (sibling) {
            // As a sibling the button needs the view's frame in root coordinates, (20, 10, 400,
            // 300); as a child its own frame at (0, 0) already covers the view. Either way its
            // origin in the window is (20, 10), which At relies on.
            button->SetFrame(view->GetFrame());
            root->AddChild(button);
        } else {
            view->AddChild(button);
        }
        curve->SetPoints({{0.0f, 150.0f}, {400.0f, 150.0f}});
        button->SetNodeView(view);
        button->SetNodeViewDelegate(delegate);
        button->SetCurveView(curve);
        // Laid out at once, because the tests go straight on to read node frames and send events.
        view->LayoutIfNeeded();
    }
    // Events carry window coordinates; these take the button's.
    static Glass::MouseEvent At(Point p, std::uint32_t buttons, int clicks = 0)
    {
        // The button's (200, 150) becomes (220, 160) in the window. `buttons` holds what is down
        // during the event: 1 for a press or drag, 0 for hovering and for the release.
        return Glass::MouseEvent{{p.x + 20.0f, p.y + 10.0f}, buttons, 0, clicks};
    }
    void Move(Point p, std::uint32_t buttons = 0)
    {
        Mouse e(At(p, buttons), Glass::ModifierEvent{});
        button->MouseMoved(e);
    }
    bool Press(Point p)
    {
        Mouse e(At(p, 1, 1), Glass::ModifierEvent{});
        button->MouseDown(e);
        // True when the button took the press, false when it left the event to others.
        return !e.ignored;
    }
    void Release(Point p)
    {
        Mouse e(At(p, 0), Glass::ModifierEvent{});
        button->MouseUp(e);
    }
    int Shown() const
    {
        // Adding a node makes a hidden band visible, so a rise of this count by one means exactly
        // one node was added.
        int n = 0;
        for (const BandParams& p : params)
            n += p.visible.GetValue() ? 1 : 0;
        return n;
    }

    GlassTest::Scene scene;
    std::array<BandParams, 3> params;
    std::shared_ptr<Rodedo::EQController> eq;
    std::shared_ptr<UI::FreqScale> freq = EQTest::MakeFrequencyScale(400);
    std::shared_ptr<UI::MagScale> mag = EQTest::MakeMagnitudeScale(300, {-30.0f, 30.0f});
    std::shared_ptr<Rodedo::EQNodeViewDelegate> delegate;
    std::shared_ptr<Glass::NodeView> view = Glass::View::Make<Glass::NodeView>(Glass::View::Rect(20, 10, 400, 300));
    std::shared_ptr<Glass::CurveView> curve = Glass::View::Make<Glass::CurveView>(Glass::View::Rect(0, 0, 400, 300));
    std::shared_ptr<Rodedo::AddNodeButton> button =
        Glass::View::Make<Rodedo::AddNodeButton>(Glass::View::Rect(0, 0, 400, 300));
};

// Covers when the circle shows: near the curve, off the nodes, with the pointer inside and a band
// still free.
TEST(AddNodeButton, TheCircleSitsOnTheCurveWithinTenUnits)
{
    Fixture f;
    EXPECT_FALSE(f.Press({200.0f, 150.0f})) << "hidden: the press goes on to the node view";
    // The pointer is exactly 10 units below the curve, which still counts; the centre snaps up to
    // y = 150. At 160.01 the distance is 10.01 and the circle goes.
    f.Move({200.0f, 160.0f});
    ASSERT_TRUE(f.button->IsShown());
    EXPECT_EQ(f.button->GetCentre(), (Point{200.0f, 150.0f}));
    f.Move({250.0f, 160.01f});
    EXPECT_FALSE(f.button->IsShown());
    // Over an existing node (band 0, at 40 Hz on 0 dB) nothing shows, even on the curve.
    const Glass::View::Rect node = f.view->GetNode(0)->GetFrame();
    // The node's frame is in the node view's coordinates, which are also the button's here, so its
    // middle can be passed on as it is.
    f.Move({node.X() + node.Width() / 2.0f, node.Y() + node.Height() / 2.0f});
    EXPECT_FALSE(f.button->IsShown());
    // Leaving hides it.
    f.Move({300.0f, 151.0f});
    ASSERT_TRUE(f.button->IsShown());
    Mouse exit(Fixture::At({500.0f, 151.0f}, 0), Glass::ModifierEvent{});
    f.button->MouseExited(exit);
    EXPECT_FALSE(f.button->IsShown());

    // A full equalizer shows nothing, but the keyboard and accessibility still ask the node view.
    Fixture full(3);
    full.Move({200.0f, 150.0f});
    EXPECT_FALSE(full.button->IsShown());
    EXPECT_EQ(full.button->GetAccessibilityRole(), 2u);
    EXPECT_EQ(full.button->GetAccessibilityName(), "Add Node");
    // All three bands are in use, so the action finds none to add and the count stays 3.
    full.button->PerformAccessibilityAction();
    EXPECT_EQ(full.Shown(), 3);
}

TEST(AddNodeButton, AClickAddsWhereTheButtonIsReleased)
{
    Fixture f;
    // The hover has to come first: a press is taken only while the circle shows.
    f.Move({200.0f, 152.0f});
    ASSERT_TRUE(f.Press({203.0f, 152.0f}));
    EXPECT_TRUE(f.button->IsPressed());
    // From the press at (203, 152) this is 3 across and 2 up, about 3.6 units, so it is still a
    // click.
    f.Move({206.0f, 150.0f}, 1);
    EXPECT_EQ(f.Shown(), 1) << "a move of less than 5 units is no drag";
    f.Release({207.0f, 153.0f});
    EXPECT_FALSE(f.button->IsPressed());
    ASSERT_EQ(f.Shown(), 2);
    // The node lands at the release point (207, 153), not at the press, and its gain comes from
    // the pointer's y = 153, not from the curve at 150.
    EXPECT_NEAR(f.params[1].frequency.GetValue(), f.freq->PixelToHz(0, 207.0, false), 0.5);
    EXPECT_NEAR(f.params[1].gain.GetValue(), f.mag->PixelToDb(153.0, false), 1e-3);
}

TEST(AddNodeButton, ADragOfMoreThanFiveUnitsAddsOnceAndHandsTheDragToTheNode)
{
    Fixture f;
    f.Move({200.0f, 150.0f});
    ASSERT_TRUE(f.Press({200.0f, 150.0f}));
    // The limit itself is no drag yet. The next move, 5 across and 0.5 down, is about 5.02 units
    // from the press and crosses it.
    f.Move({205.0f, 150.0f}, 1);
    EXPECT_EQ(f.Shown(), 1) << "exactly 5 units";
    f.Move({205.0f, 150.5f}, 1);
    ASSERT_EQ(f.Shown(), 2);
    EXPECT_FALSE(f.button->IsShown());
    const std::shared_ptr<Rodedo::EQNode> node = f.delegate->GetBandNode(1);
    // The new node is selected and the circle hidden while the mouse button is still down, so the
    // same gesture goes on as a node drag.
    EXPECT_TRUE(node->IsSelected());
    const float start = f.params[1].frequency.GetValue();
    // Later moves go to the node with the same offset: it follows the pointer's travel.
    f.Move({245.0f, 120.5f}, 1);
    f.Release({245.0f, 120.5f});
    // The release ends the drag and must not add a second node as a click would.
    EXPECT_EQ(f.Shown(), 2);
    const double x0 = f.freq->HzToPixel(0, start).first;
    // Compared in pixels, where the expected travel is simply 245 - 205 = 40. Vertically the node
    // was placed at 150.5 and moved up 30, hence 120.5 below.
    EXPECT_NEAR(f.freq->HzToPixel(0, f.params[1].frequency.GetValue()).first, x0 + 40.0, 0.05);
    EXPECT_NEAR(f.params[1].gain.GetValue(), f.mag->PixelToDb(120.5, false), 0.05);
    // The drag is over: a press while hidden goes on again.
    EXPECT_FALSE(f.Press({245.0f, 120.5f}));
}

TEST(AddNodeButton, ReturnAndKeypadEnterAddInTheMiddle)
{
    // Each code gets a fresh fixture, so the count starts at 1 both times. No hover is needed: the
    // keyboard adds while the circle is hidden.
    for (const std::int32_t code : {13, 4096}) {
        Fixture f;
        Key down(Glass::KeyboardEvent{code}, Glass::ModifierEvent{});
        // The key going down is handled but adds nothing; the node comes with the key going up.
        EXPECT_EQ(f.button->KeyDown(down), 1);
        EXPECT_EQ(f.Shown(), 1);
        EXPECT_EQ(f.button->KeyUp(down), 1);
        ASSERT_EQ(f.Shown(), 2);
        EXPECT_NEAR(f.params[1].frequency.GetValue(), f.freq->PixelToHz(0, 200.0, false), 0.5);
        // The middle of the 400 x 300 view is (200, 150), and y = 150 is 0 dB on the scale from
        // -30 to 30.
        EXPECT_EQ(f.params[1].gain.GetValue(), 0.0f);
    }
    Fixture f;
    Key other(Glass::KeyboardEvent{32}, Glass::ModifierEvent{});
    // A key with another code is left unhandled, so it can go on to others.
    EXPECT_EQ(f.button->KeyUp(other), 0);
}

// Through the frame, as the keyboard reaches them: the focused node moves with the arrows and draws
// its ring around its body, and Tab goes on from the node to the button, inside the node view or
// laid over it.
TEST(AddNodeButton, KeyboardFocusMovesTheNodeAndReachesTheButton)
{
    for (const bool sibling : {false, true}) {
        SCOPED_TRACE(sibling ? "button over the node view" : "button inside the node view");
        Fixture f(1, sibling);
        UI::Frame& frame = f.scene.frame;
        const auto key = [&](unsigned code) {
            // Both messages are sent before the results are joined; a direct `||` would drop the
            // key-up whenever the key-down was handled, and Return adds on key-up.
            const bool down = frame.handleKeyboardMessage(UI::KeyDown, code, "", 0, false);
            const bool up = frame.handleKeyboardMessage(UI::KeyUp, code, "", 0, false);
            return down || up;
        };
        const std::shared_ptr<Rodedo::EQNode> node = f.delegate->GetBandNode(0);
        // Selecting the node also gives its window the keyboard focus, which the arrow keys below
        // depend on.
        f.view->SelectOnlyNode(*node);
        ASSERT_EQ(frame.GetFocusWindow(), node->GetBackingView());

        const Glass::View::Rect hit = node->GetHitRect();
        const Point origin = node->GetOriginInWindow();
        // The hit rectangle is relative to the node, so the node's origin in the window is added
        // before it is compared with the focus rectangle.
        EXPECT_EQ(frame.GetFocusWindow()->GetFocusRect(),
                  Vuzizi::CoveringRect(
                      Glass::View::Rect(hit.X() + origin.x, hit.Y() + origin.y, hit.Width(), hit.Height())));

        // Both read the parameters anew at each call, so the checks below prove that a key changed
        // the parameter and not just the node's frame.
        const auto x = [&] { return f.freq->HzToPixel(0, f.params[0].frequency.GetValue()).first; };
        const auto y = [&] { return f.mag->DbToPixel(f.params[0].gain.GetValue(), false); };
        const double x0 = x(), y0 = y();
        EXPECT_TRUE(key(39));
        EXPECT_NEAR(x(), x0 + Glass::Node::kNudgeStep, 0.05);
        EXPECT_TRUE(key(38));
        // Pixel y grows downwards, so moving up lowers it by one step. Key 37 then undoes the step
        // of key 39, which brings x back to x0.
        EXPECT_NEAR(y(), y0 - Glass::Node::kNudgeStep, 0.05);
        EXPECT_TRUE(key(37));
        EXPECT_NEAR(x(), x0, 0.05);

        UI::Window* const target = f.button->GetBackingView();
        // Tab is pressed at most 8 times, so a focus order that misses the button fails the
        // assertion below instead of looping forever.
        for (int i = 0; i < 8 && frame.GetFocusWindow() != target; ++i)
            frame.handleKeyboardMessage(UI::KeyDown, 9, "", 0, false);
        ASSERT_EQ(frame.GetFocusWindow(), target);
        // Return reaches the button through the focus and adds the second node in both placements.
        EXPECT_TRUE(key(13));
        EXPECT_EQ(f.Shown(), 2);
    }
}

} // namespace AddButtonTest

