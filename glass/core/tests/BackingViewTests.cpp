/*
 * Drives Glass views through the canvas windows behind them and checks what comes back: input
 * dispatch, mouse capture, focus traversal, accessibility, drawing and hosted canvas windows.
 * Mouse input enters either at the frame, which picks the target by hit test, or straight at a
 * backing window's handlers, which skips that choice. Recording views append to a shared log that
 * a test empties between steps, so an expectation covers the calls made since the previous one.
 * Canvas rectangles are written left, right, top, bottom with inclusive far edges, one less than
 * origin plus size.
 */
#include "canvas/core/Frame.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/native/NativeTextEntry.h"
#include "glass/core/Accessibility.h"
#include "glass/core/BackingView.h"
#include "glass/core/Flex.h"
#include "glass/core/HostingView.h"
#include "glass/core/UIControl.h"
#include "glass/draw/DrawContext.h"
#include "tools/testsupport/Python.h"

#include "GlassScene.h"
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace GlassTest;

// Logs every listener call as "<name>:<operation> b<button> c<clicks> @x,y p<pressed>".
class Recorder : public Glass::View,
                 public Glass::MouseListener,
                 public Glass::ScrollListener,
                 public Glass::KeyboardListener,
                 public Glass::CanFocus {
public:
    // The log is held by reference and shared by several recorders, which is how one list shows
    // the order of calls across views. It has to outlive them.
    Recorder(MVTag tag, const Rect& frame, std::string name, std::vector<std::string>& log)
        : View(tag, frame), m_name(std::move(name)), m_log(log)
    {
    }

    // With hits off the view refuses the point before any listener call, so nothing is logged;
    // otherwise the default bounds test decides.
    bool HitTest(const Glass::Geometry::PointType<float>& p) override
    {
        return hits && MouseListener::HitTest(p);
    }
    void MouseDown(Glass::Event& e) override { Note("MouseDown", e); }
    void MouseUp(Glass::Event& e) override { Note("MouseUp", e); }
    void RightMouseDown(Glass::Event& e) override { Note("RightMouseDown", e); }
    void RightMouseUp(Glass::Event& e) override { Note("RightMouseUp", e); }
    void OtherMouseDown(Glass::Event& e) override { Note("OtherMouseDown", e); }
    void OtherMouseUp(Glass::Event& e) override { Note("OtherMouseUp", e); }
    void MouseMoved(Glass::Event& e) override { Note("MouseMoved", e); }
    void MouseEntered(Glass::Event& e) override { Note("MouseEntered", e); }
    void MouseExited(Glass::Event& e) override { Note("MouseExited", e); }
    // Wheel events carry their deltas in a ScrollEvent part, reached by a cast from the base
    // event. Setting ignored hands the event back as not handled.
    void ScrollWheel(Glass::Event& e) override
    {
        const auto* s = dynamic_cast<Glass::ScrollEvent*>(&e);
        m_log.push_back(fmt::format("{}:ScrollWheel {},{}", m_name, s->deltaX, s->deltaY));
        e.ignored = ignore;
    }
    // Keys are answered through the return value, so the ignore flag plays no part here or in
    // KeyUp.
    std::int32_t KeyDown(Glass::Event& e) override
    {
        m_log.push_back(
            fmt::format("{}:KeyDown {}", m_name, dynamic_cast<Glass::KeyboardEvent*>(&e)->keyCode));
        return keyAnswer;
    }
    std::int32_t KeyUp(Glass::Event& e) override
    {
        m_log.push_back(fmt::format("{}:KeyUp {}", m_name, dynamic_cast<Glass::KeyboardEvent*>(&e)->keyCode));
        return keyAnswer;
    }

    bool hits = true;
    bool ignore = false;
    std::int32_t keyAnswer = 1;

private:
    // Logs first and declines afterwards, so a press that is passed on still leaves its entry.
    // That is how a test tells a view that was asked and declined from one that was not asked.
    void Note(const char* what, Glass::Event& e)
    {
        const auto* m = dynamic_cast<Glass::MouseEvent*>(&e);
        m_log.push_back(fmt::format("{}:{} b{} c{} @{},{} p{}", m_name, what, m->button, m->clickCount,
                                    m->location.x, m->location.y, m->pressedButtons));
        e.ignored = ignore;
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

// A root with a recording parent at (100, 50) and a recording child at (10, 20) inside it.
struct Pair {
    // Declaration order matters: the scene exists before the frame reference is bound to it, and
    // the log before the recorders that refer to it. Destruction runs the other way, so the log
    // outlasts these recorder pointers.
    Scene scene;
    std::vector<std::string> log;
    std::shared_ptr<Recorder> parent = Glass::View::Make<Recorder>(R(100, 50, 200, 200), "parent", log);
    std::shared_ptr<Recorder> child = Glass::View::Make<Recorder>(R(10, 20, 30, 40), "child", log);
    UI::Frame& frame = scene.frame;

    // With flex off on the root and the parent, the views keep the frames given to Make. The
    // coordinates in the tests rest on this: the child starts at 100 + 10, 50 + 20, that is (110,
    // 70) in the frame.
    Pair()
    {
        parent->SetFlexEnabled(false);
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(parent);
        parent->AddChild(child);
    }
    // Enters at the frame with frame coordinates, so hit testing and capture choose the receiving
    // window. Returns whether the message was handled.
    bool Mouse(UI::MouseMessage message, int x, int y, unsigned modifiers = 0)
    {
        return frame.HandleMouseMessage(message, {x, y}, modifiers, 0.0f, 0.0f);
    }
    // Empties the log as it returns it, so the next comparison starts from nothing.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    UI::Window* Capture() const { return frame.GetCaptureWindow(); }
};

using Log = std::vector<std::string>;

// Follows a press through its whole life: hit test, listener call, capture, focus, then a release
// that gives the capture back.
TEST(BackingView, PressesAreHitTestedCapturedAndFocused)
{
    Pair p;
    // The child covers frame x 110..139 and y 70..109, edges included.
    EXPECT_TRUE(p.Mouse(UI::LeftMouseDown, 139, 109, UI::LeftButtonModifier));
    // The logged location is in frame coordinates, although the press is at (29, 39) inside the
    // child. The flag passed in gives p1; presses logged without a flag show p0.
    EXPECT_EQ(p.Take(), Log{"child:MouseDown b0 c1 @139,109 p1"});
    EXPECT_EQ(p.Capture(), p.child->GetBackingView());
    EXPECT_TRUE(p.child->HasFocus());
    EXPECT_TRUE(p.Mouse(UI::LeftMouseUp, 200, 300));
    // The point lies outside both recorders, as the parent ends at y 249, so the capture alone
    // brings the release here. Releases report zero clicks.
    EXPECT_EQ(p.Take(), Log{"child:MouseUp b0 c0 @200,300 p0"});
    EXPECT_EQ(p.Capture(), nullptr);

    // A double click is a second press with two clicks, and captures again.
    EXPECT_TRUE(p.Mouse(UI::LeftMouseDown, 120, 80));
    // No release comes between the two presses, so the second arrives while the child already
    // holds the capture.
    EXPECT_TRUE(p.Mouse(UI::LeftMouseDoubleClick, 120, 80));
    EXPECT_EQ(p.Take(), (Log{"child:MouseDown b0 c1 @120,80 p0", "child:MouseDown b0 c2 @120,80 p0"}));
    EXPECT_EQ(p.Capture(), p.child->GetBackingView());
    // Lets the capture go and discards the log entry, so the table below starts clean.
    p.Mouse(UI::LeftMouseUp, 120, 80);
    p.Take();

    // The other buttons, their canvas flags as pressed buttons (bit 1 right, bit 2 middle).
    const struct {
        UI::MouseMessage down, up;
        // The flags go with the press alone, which is why the releases expect p0. A button
        // numbered b sets pressed bit b: middle with left held is 4 + 1, logged as p5.
        unsigned flags;
        Log expected;
    } buttons[] = {
        {UI::RightMouseDown,
         UI::RightMouseUp,
         UI::RightButtonModifier,
         {"child:RightMouseDown b1 c1 @120,80 p2", "child:RightMouseUp b1 c0 @120,80 p0"}},
        {UI::MiddleMouseDown,
         UI::MiddleMouseUp,
         UI::MiddleButtonModifier | UI::LeftButtonModifier,
         {"child:OtherMouseDown b2 c1 @120,80 p5", "child:OtherMouseUp b2 c0 @120,80 p0"}},
        {UI::RightMouseDoubleClick,
         UI::RightMouseUp,
         0,
         {"child:RightMouseDown b1 c2 @120,80 p0", "child:RightMouseUp b1 c0 @120,80 p0"}},
        {UI::MiddleMouseDoubleClick,
         UI::MiddleMouseUp,
         0,
         {"child:OtherMouseDown b2 c2 @120,80 p0", "child:OtherMouseUp b2 c0 @120,80 p0"}},
    };
    for (const auto& b : buttons) {
        // A press and release per row, so the capture taken by one row is given back before the
        // next begins.
        EXPECT_TRUE(p.Mouse(b.down, 120, 80, b.flags));
        EXPECT_TRUE(p.Mouse(b.up, 120, 80));
        EXPECT_EQ(p.Take(), b.expected);
    }
}

// A view can decline in two ways: by failing the hit test, where its listener is not called, or by
// marking the event ignored, where it is called and the press then moves on to the parent.
TEST(BackingView, DeclinedPressesFallThroughWithoutCaptureOrFocus)
{
    for (const bool byHitTest : {true, false}) {
        // A fresh pair for each way, so neither capture nor focus is left over from the previous
        // pass.
        Pair p;
        (byHitTest ? p.child->hits : p.child->ignore) = false;
        // The assignment above can only clear a flag. That turns hits off in the first pass but
        // leaves ignore at false in the second, so the declining flag is raised here.
        if (!byHitTest)
            p.child->ignore = true;
        EXPECT_TRUE(p.Mouse(UI::LeftMouseDown, 120, 80));
        const Log expected =
            byHitTest ? Log{"parent:MouseDown b0 c1 @120,80 p0"}
                      : Log{"child:MouseDown b0 c1 @120,80 p0", "parent:MouseDown b0 c1 @120,80 p0"};
        EXPECT_EQ(p.Take(), expected);
        // Capture and focus go to the view that accepted the press, not to the first one asked.
        EXPECT_EQ(p.Capture(), p.parent->GetBackingView());
        EXPECT_TRUE(p.parent->HasFocus());
        EXPECT_FALSE(p.child->HasFocus());
        // The release goes to the window that captured, never to the child.
        EXPECT_TRUE(p.Mouse(UI::LeftMouseUp, 120, 80));
        EXPECT_EQ(p.Take(), Log{"parent:MouseUp b0 c0 @120,80 p0"});
    }
}

// Calls the child's release handlers directly, first with no capture at all and then with the
// parent holding it. The child must refuse both and leave the parent's capture in place.
TEST(BackingView, ReleasesWithoutTheCaptureAreNotHandled)
{
    Pair p;
    UI::Window* child = p.child->GetBackingView();
    EXPECT_FALSE(child->OnLeftMouseUp({5, 5}, 0));
    p.frame.SetMouseCapture(p.parent->GetBackingView());
    EXPECT_FALSE(child->OnRightMouseUp({5, 5}, 0));
    EXPECT_FALSE(child->OnMiddleMouseUp({5, 5}, 0));
    EXPECT_EQ(p.Take(), Log{});
    EXPECT_EQ(p.Capture(), p.parent->GetBackingView());
}

// These calls go to the child's window itself and use its local coordinates, while the listeners
// are given frame coordinates.
TEST(BackingView, MovesWheelsAndKeys)
{
    Pair p;
    UI::Window* child = p.child->GetBackingView();
    EXPECT_TRUE(child->OnMouseMove({3, 4}, UI::LeftButtonModifier));
    child->HandleMouseEnter({1, 2}, 0);
    child->HandleMouseLeave({-1, 2}, 0);
    // The fractional deltas must reach the listener unscaled, horizontal first.
    EXPECT_TRUE(child->OnMouseWheel({3, 4}, 0.25f, -1.5f, 0));
    // A whole-step wheel carries nothing for Glass views.
    EXPECT_FALSE(child->OnMouseWheelSteps({3, 4}, 1, 0));
    // The child's origin (110, 70) is added to each point: (3, 4) becomes (113, 74), and the leave
    // at (-1, 2) becomes (109, 72), one pixel left of the child. The refused step wheel adds no
    // entry.
    EXPECT_EQ(p.Take(), (Log{"child:MouseMoved b0 c0 @113,74 p1", "child:MouseEntered b0 c0 @111,72 p0",
                             "child:MouseExited b0 c0 @109,72 p0", "child:ScrollWheel 0.25,-1.5"}));
    p.child->ignore = true;
    // An ignored event is returned to the canvas as not handled, for moves and wheels as for
    // presses.
    EXPECT_FALSE(child->OnMouseMove({3, 4}, 0));
    EXPECT_FALSE(child->OnMouseWheel({3, 4}, 1.0f, 0.0f, 0));
    p.Take();

    // Keys reach the focused view through the frame; keypad Enter keeps its own code.
    p.child->RequestFocus();
    // Sent to the frame, which has to find the focused child; the direct key calls further down
    // skip that step.
    EXPECT_TRUE(p.frame.handleKeyboardMessage(UI::KeyDown, UI::Native::kKeypadEnterKey, "", 0, true));
    EXPECT_TRUE(p.frame.handleKeyboardMessage(UI::KeyUp, 27, "", 0, false));
    EXPECT_EQ(p.Take(), (Log{"child:KeyDown 4096", "child:KeyUp 27"}));
    // Only 1 is handled.
    p.child->keyAnswer = 2;
    // The answer 2 is chosen to show that the result is compared with 1, not merely tested for
    // being non-zero.
    EXPECT_FALSE(child->OnKeyDown(65, 0, false));
    EXPECT_FALSE(child->OnKeyUp(65, 0));
}

TEST(BackingView, ViewsWithEventsOffHearNothing)
{
    Pair p;
    p.child->SetEventsEnabled(false);
    UI::Window* child = p.child->GetBackingView();
    // Called on the window directly, so the refusal has to come from the backing view and not from
    // the frame's hit test.
    EXPECT_FALSE(child->OnLeftMouseDown({5, 5}, 0));
    EXPECT_FALSE(child->OnRightMouseDoubleClick({5, 5}, 0));
    EXPECT_FALSE(child->OnMouseMove({5, 5}, 0));
    EXPECT_FALSE(child->OnMouseWheel({5, 5}, 1.0f, 1.0f, 0));
    EXPECT_FALSE(child->OnKeyDown(27, 0, false));
    EXPECT_FALSE(child->OnKeyUp(27, 0));
    // Enter and leave report nothing back, so the log checked further down is what shows they were
    // dropped.
    child->HandleMouseEnter({5, 5}, 0);
    child->HandleMouseLeave({5, 5}, 0);
    // Through the frame the press goes on to the parent.
    EXPECT_TRUE(p.Mouse(UI::LeftMouseDown, 120, 80));
    // The parent's press is the sole entry, which also proves that the eight direct calls above
    // reached no listener.
    EXPECT_EQ(p.Take(), Log{"parent:MouseDown b0 c1 @120,80 p0"});
    // A view that stops taking events while it holds the capture still lets the pointer go.
    p.frame.SetMouseCapture(child);
    p.Take();
    // The release is refused and not logged, yet the capture must still go. Otherwise the window
    // would go on holding the mouse for a view that no longer listens.
    EXPECT_FALSE(child->OnLeftMouseUp({5, 5}, 0));
    EXPECT_EQ(p.Capture(), nullptr);
    EXPECT_EQ(p.Take(), Log{});
}

// The view is destroyed by its own MouseDown, so the dispatch must cope with losing the view and
// its window during the call.
TEST(BackingView, ListenersMayRemoveTheirView)
{
    Pair p;
    struct Remover : Recorder {
        using Recorder::Recorder;
        // Leaves the event unignored, so the press counts as handled even though the view is gone
        // afterwards.
        void MouseDown(Glass::Event&) override { RemoveFromParent(); }
    };
    std::weak_ptr<Glass::View> gone;
    {
        // The scope drops the local pointer and keeps a weak one, so removal from the parent
        // releases the view.
        auto remover = Glass::View::Make<Remover>(R(0, 0, 10, 10), "remover", p.log);
        p.parent->AddChild(remover);
        gone = remover;
    }
    // Frame point (105, 55) is (5, 5) in the parent: inside the remover's 10 by 10 and clear of
    // the child, which starts at (10, 20).
    EXPECT_TRUE(p.Mouse(UI::LeftMouseDown, 105, 55));
    EXPECT_TRUE(gone.expired());
    // A capture left on the removed window would point at a destroyed object.
    EXPECT_EQ(p.Capture(), nullptr);
}

// The mixin alone makes a view a focus stop; nothing is overridden.
class Focusable : public Glass::View, public Glass::CanFocus {
public:
    using View::View;
};

// Traversal goes depth first through the tree and wraps at the end. A reversed flex direction
// reverses the stops among that view's own children and leaves its siblings alone.
TEST(BackingView, FocusTraversalFollowsChildOrderAndReverseDirections)
{
    Scene scene;
    std::shared_ptr<Glass::View> root = scene.window->GetRootView();
    scene.frame.SetRootWindow(root->GetBackingView());
    scene.frame.DisableTabOrderList();
    // root: a, plain (b, c), d; a plain view is skipped, its children are not.
    auto a = Glass::View::Make<Focusable>(R(0, 0, 10, 10));
    auto plain = Glass::View::Make<Glass::View>(R(0, 0, 50, 50));
    auto b = Glass::View::Make<Focusable>(R(0, 0, 10, 10));
    auto c = Glass::View::Make<Focusable>(R(0, 0, 10, 10));
    auto d = Glass::View::Make<Focusable>(R(0, 0, 10, 10));
    root->AddChild(a);
    root->AddChild(plain);
    plain->AddChild(b);
    plain->AddChild(c);
    root->AddChild(d);
    // Moves the focus the given number of times and notes which of the four views has it after
    // each move. A move that lands elsewhere adds nothing, so the list comes out short and the
    // comparison fails.
    const auto order = [&](std::size_t steps, bool backward) {
        std::vector<Glass::View*> seen;
        const std::vector<Glass::View*> all{a.get(), b.get(), c.get(), d.get()};
        for (std::size_t i = 0; i < steps; ++i) {
            backward ? scene.frame.FocusPrevious() : scene.frame.FocusNext();
            for (Glass::View* v : all)
                if (v->HasFocus())
                    seen.push_back(v);
        }
        return seen;
    };
    a->RequestFocus();
    // Three moves reach d and the fourth wraps to a, which leaves the focus where the next run
    // starts.
    EXPECT_EQ(order(4, false), (std::vector<Glass::View*>{b.get(), c.get(), d.get(), a.get()}));
    plain->GetFlex().SetFlexDirection(Glass::FlexDirection::RowReverse);
    // Only b and c change places, since the reversal is set on their parent.
    EXPECT_EQ(order(4, false), (std::vector<Glass::View*>{c.get(), b.get(), d.get(), a.get()}));
    // Starts from a again and goes back through the reversed order: d, then b, then c.
    EXPECT_EQ(order(3, true), (std::vector<Glass::View*>{d.get(), b.get(), c.get()}));

    // A view that cannot take focus has an empty rectangle: with inclusive edges, a far edge of -1
    // means zero width or height.
    EXPECT_EQ(plain->GetBackingView()->GetFocusRect(), (UI::Rect{0, -1, 0, -1}));
    EXPECT_FALSE(Vuzizi::AsFocusable(plain->GetBackingView())->AcceptsFocus());
    EXPECT_TRUE(Vuzizi::AsFocusable(a->GetBackingView())->AcceptsFocus());
}

TEST(BackingView, FocusRectsAreRootCoordinatesRoundedOutward)
{
    Scene scene;
    std::shared_ptr<Glass::View> root = scene.window->GetRootView();
    // Flex stays off here and on the box, so the fractional frames are not replaced by layout.
    root->SetFlexEnabled(false);
    auto box = Glass::View::Make<Glass::View>(R(10.5f, 20.25f, 100, 100));
    box->SetFlexEnabled(false);
    auto control = Glass::View::Make<Focusable>(R(1.25f, 2.5f, 10.5f, 4.0f));
    root->AddChild(box);
    box->AddChild(control);
    // Origin (11.75, 22.75), far edges 22.25 and 26.75.
    EXPECT_EQ(control->GetBackingView()->GetFocusRect(), (UI::Rect{11, 22, 22, 26}));
}

// A focus control that names its neighbours and hands over for one direction.
class Named : public Focusable {
public:
    using Focusable::Focusable;
    // Null here, as by default, leaves the choice to the canvas traversal; a control named here
    // takes precedence.
    CanFocus* NextFocusControl() override { return next; }
    CanFocus* PreviousFocusControl() override { return previous; }
    // Answers with a control for direction 0 and with a number for the others. The plain 0 selects
    // the int alternative of the variant, not a null control.
    std::variant<CanFocus*, int> FocusTargetForDirection(int direction) override
    {
        if (direction == 0)
            return static_cast<CanFocus*>(next);
        return 0;
    }
    bool IsFocusLeaf() override { return true; }
    CanFocus* next = nullptr;
    CanFocus* previous = nullptr;
};

TEST(BackingView, NamedFocusControlsAndTargets)
{
    Scene scene;
    std::shared_ptr<Glass::View> root = scene.window->GetRootView();
    auto first = Glass::View::Make<Named>(R(0, 0, 10, 10));
    auto second = Glass::View::Make<Focusable>(R(0, 0, 10, 10));
    auto inside = Glass::View::Make<Focusable>(R(0, 0, 5, 5));
    root->AddChild(first);
    root->AddChild(second);
    // This view can take focus and would be the stop after its parent. Skipping it is what shows
    // that the traversal respects a leaf.
    first->AddChild(inside);
    auto* canvasFirst = Vuzizi::AsFocusable(first->GetBackingView());
    auto* canvasSecond = Vuzizi::AsFocusable(second->GetBackingView());
    // Without names: the canvas traversal, which does not look inside a leaf.
    EXPECT_EQ(canvasFirst->GetNextFocus(), canvasSecond);
    first->next = second.get();
    first->previous = second.get();
    EXPECT_EQ(canvasFirst->GetPreviousFocus(), canvasSecond);
    // The named Glass control comes back as the focus interface of its backing view, so both sides
    // name the same target.
    EXPECT_EQ(canvasFirst->GetFocusTarget(0), canvasSecond);
    // A direction continues the canvas traversal from the control; 7 counts as 0.
    EXPECT_EQ(canvasFirst->GetFocusTarget(1), canvasSecond);
    EXPECT_EQ(canvasFirst->GetFocusTarget(7), canvasSecond);
    EXPECT_TRUE(canvasFirst->IsFocusLeaf());
    EXPECT_FALSE(canvasSecond->IsFocusLeaf());
    // Without the override there is no target to name, so the answer is null and not a neighbour.
    EXPECT_EQ(canvasSecond->GetFocusTarget(0), nullptr);
}

class Accessible : public Glass::View, public Glass::IsAccessibleBase {
public:
    using View::View;
    bool IsAccessibilityIgnored() override { return false; }
    void PerformAccessibilityAction() override { ++actions; }
    // This raw number must reach the canvas as the push button role.
    std::uint32_t GetAccessibilityRole() override { return 2; }
    std::string GetAccessibilityName() override { return "Gain"; }
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override
    {
        return UI::AccessibilityValue(UI::AccessibleFloatRange{0.5f, 0.0f, 1.0f});
    }
    int actions = 0;
};

// The canvas can ask any backing view for accessibility and tool tip data. Without the mixins it
// gets neutral answers instead of a null interface.
TEST(BackingView, AccessibilityAndToolTipsFallBackWithoutTheMixins)
{
    auto plain = Glass::View::Make<Glass::View>(R(0, 0, 30, 20));
    UI::AccessibilityInterface* none = plain->GetBackingView()->GetAccessibilityInterface();
    ASSERT_NE(none, nullptr);
    // A second request returns the same object, so the pointer may be compared or kept while the
    // view lives.
    EXPECT_EQ(none, plain->GetBackingView()->GetAccessibilityInterface());
    EXPECT_TRUE(none->IsAccessibilityIgnored());
    EXPECT_TRUE(none->GetAccessibleName().IsEmpty());
    EXPECT_FALSE(none->GetAccessibleRole());
    EXPECT_FALSE(none->GetAccessibleValue());
    // There is no listener behind this call; it has to return without effect.
    none->PerformAccessibleAction(0);
    EXPECT_EQ(plain->GetBackingView()->GetToolTipRect(), (UI::Rect{0, 29, 0, 19}));

    struct Tipped : Glass::View, Glass::HasToolTip {
        using View::View;
    };
    auto tipped = Glass::View::Make<Tipped>(R(3, 4, 10.5f, 4.25f));
    // Local coordinates, so the frame's origin (3, 4) does not appear. The size 10.5 by 4.25
    // rounds up to 11 by 5, giving inclusive far edges 10 and 4.
    EXPECT_EQ(tipped->GetBackingView()->GetToolTipRect(), (UI::Rect{0, 10, 0, 4}));

    auto accessible = Glass::View::Make<Accessible>(R(0, 0, 30, 20));
    UI::AccessibilityInterface* a = accessible->GetBackingView()->GetAccessibilityInterface();
    EXPECT_FALSE(a->IsAccessibilityIgnored());
    EXPECT_EQ(a->GetAccessibleName(), XqCore::Private::String("Gain"));
    EXPECT_EQ(a->GetAccessibleRole(), UI::AccessibilityRole::PushButton);
    EXPECT_EQ(std::get<UI::AccessibleFloatRange>(*a->GetAccessibleValue()).value, 0.5f);
    // One canvas action must reach the view exactly once.
    a->PerformAccessibleAction(0);
    EXPECT_EQ(accessible->actions, 1);
}

// Fills its bounds with opaque white.
class White : public Glass::View {
public:
    using View::View;
    void Draw(const Rect& rect, Glass::DrawContext& dc) override
    {
        dc.fillColor = Glass::Color(1, 1, 1, 1);
        dc.FillRect(rect);
    }
};

TEST(BackingView, DrawsItsViewAtTheWindowsEffectiveAlphaUnderItsChildren)
{
    auto parent = Glass::View::Make<White>(R(0, 0, 8, 8));
    // Keeps the child on the right half, columns 4 to 7, so both halves can be sampled separately.
    parent->SetFlexEnabled(false);
    auto child = Glass::View::Make<White>(R(4, 0, 4, 8));
    parent->AddChild(child);
    UI::BaseMemoryDrawContext target{XqCore::Private::String("alpha")};
    target.Resize({8, 8}, 1.0f);
    parent->GetBackingView()->SetAlpha(128);
    child->GetBackingView()->SetAlpha(255);
    UI::DrawWindow(target, parent->GetBackingView());
    const UI::Native::DIBSection& b = *target.GetBuffer();
    // Premultiplied: 255 * 128 / 255 = 128 in every channel. The window's own alpha is not its
    // children's, which paint over it.
    EXPECT_EQ(parent->GetBackingView()->GetEffectiveAlpha(), 128);
    EXPECT_EQ(b.bits[0], 0x80808080u);
    // A pixel is at x + y * stride, so this is (3, 7), the last column before the child. Stride
    // may exceed the width, hence no fixed 8.
    EXPECT_EQ(b.bits[3 + 7 * b.stride], 0x80808080u);
    EXPECT_EQ(b.bits[4], 0xFFFFFFFFu);
    EXPECT_EQ(b.bits[7 + 7 * b.stride], 0xFFFFFFFFu);
}

// A hosted canvas window: the view's properties are the window's and focus changes are mirrored.
TEST(HostedView, AdoptsItsWindowAndMirrorsFocus)
{
    Scene scene;
    auto unnamed = Vuzizi::MakeView<UI::Window>(&scene.canvas);
    EXPECT_EQ(unnamed->GetHostedWindow().GetName(), XqCore::Private::String(unnamed->GetUUIDString()));
    EXPECT_TRUE(unnamed->GetIdentifier().empty());
    // The view owns its window, so a parent window must not delete it as well.
    EXPECT_FALSE(unnamed->GetHostedWindow().GetDeleteWithParent());
    // The window reports no frame until its view joins a window's tree.
    EXPECT_EQ(unnamed->GetBackingView()->GetFrame(), nullptr);

    auto named = Vuzizi::MakeView<UI::OverlayWindow>(&scene.canvas, "Bypass Overlay");
    EXPECT_EQ(named->GetHostedWindow().GetName(), XqCore::Private::String("Bypass Overlay"));
    EXPECT_EQ(named->GetIdentifier(), "Bypass Overlay");
    EXPECT_EQ(named->GetHostedWindow().GetLayerRenderMode(), UI::OverlayWindow::Layered);
    // The holder is the hosted window itself, not a copy, so the color set through it is read back
    // from the window.
    EXPECT_EQ(named->GetPropertyHolder(), static_cast<Util::PropertyHolder*>(&named->GetHostedWindow()));
    EXPECT_TRUE(named->GetPropertyHolder()->SetValue<unsigned>("Color", 0xFF102030u));
    EXPECT_EQ(named->GetHostedWindow().GetColor(), 0xFF102030u);

    auto watcher = Glass::View::Make<Glass::View>(R(0, 0, 10, 10));
    struct Listening : Glass::View, Glass::FocusListener {
        using View::View;
        void DescendantGainedFocus(Glass::View*) override { ++gained; }
        void DescendantLostFocus(Glass::View*) override { ++lost; }
        int gained = 0, lost = 0;
    };
    auto ancestor = Glass::View::Make<Listening>(R(0, 0, 100, 100));
    scene.window->GetRootView()->AddChild(ancestor);
    ancestor->AddChild(unnamed);
    ancestor->AddChild(watcher);
    unnamed->RequestFocus();
    // The focus change happens in the hosted canvas window, yet the Glass ancestor must hear of it
    // as it would for an ordinary view.
    EXPECT_EQ(ancestor->gained, 1);
    watcher->RequestFocus();
    EXPECT_EQ(ancestor->lost, 1);
    // The view's frame reaches the window.
    unnamed->SetFrame(R(2, 3, 40, 50));
    // Origin (2, 3) and size 40 by 50 give the inclusive far edges 2 + 40 - 1 = 41 and 3 + 50 - 1
    // = 52.
    EXPECT_EQ(unnamed->GetHostedWindow().GetRect(), (UI::Rect{2, 41, 3, 52}));
}

// The uuid text a hosted window is named with is Python's text of the same 16 bytes, upper case;
// a view no shared pointer holds refuses Init; a new design interface deletes the old one.
TEST(HostedView, UuidNamesInitAndDesignInterfaces)
{
    Scene scene;
    auto view = Vuzizi::MakeView<UI::Window>(&scene.canvas);
    std::string hex;
    // Two digits a byte, in stored order with leading zeros, make the 32 digits that Python
    // parses.
    for (const std::uint8_t byte : view->GetUUID())
        hex += fmt::format("{:02x}", byte);
    // The digits travel as an argument, and the empty end keeps a newline out of the output, so
    // the two texts can be compared as they are.
    const auto python = XqTest::RunPython("import sys, uuid\nprint(str(uuid.UUID(hex=sys.argv[1])).upper(), end='')", {hex});
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(view->GetHostedWindow().GetName().StdString(), python.out);

    // Placed on the stack below, so no shared pointer owns it and Init cannot obtain one.
    struct Loose : Vuzizi::View<UI::Window> {
        explicit Loose(UI::Window* window) : Vuzizi::View<UI::Window>(MVTag{}, window, R(0, 0, 10, 10)) {}
    };
    Loose loose(new Vuzizi::PlainWindow(scene.canvas.GetDetachedFrame(), nullptr, {}));
    EXPECT_THROW(loose.Init(), std::bad_weak_ptr);

    // Static because the local class cannot use the function's automatic variables.
    static int destroyed = 0;
    struct Counted : Vuzizi::internal::ViewDesignInterface {
        using Vuzizi::internal::ViewDesignInterface::ViewDesignInterface;
        ~Counted() override { ++destroyed; }
    };
    UI::Window& window = view->GetHostedWindow();
    // The first interface is deleted when the second replaces it, which makes one. Destroying the
    // view takes its window and the second interface with it, which makes two.
    window.ReplaceDesignInterface(std::make_unique<Counted>(&window, view.get()));
    window.ReplaceDesignInterface(std::make_unique<Counted>(&window, view.get()));
    EXPECT_EQ(destroyed, 1);
    // The window reference above is dangling from here on.
    view.reset();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
