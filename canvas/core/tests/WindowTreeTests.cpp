/*
 * Checks the window tree through real frames: how windows join, move and die, and what the frame,
 * its host and its observers learn of it. Tests put frames on the stack and, but for one loose
 * window, create windows with bare new, since the constructor links a window to its parent or
 * frame, which then deletes it unless it is marked otherwise. Pointers to deleted windows may
 * still be compared but must not be followed. Rects read left, right, top, bottom with inclusive
 * edges.
 */
#include "canvas/core/tests/WindowFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;
using XqCore::Private::String;

TEST(WindowTree, ChildIsAppendedAndAnnouncedBeforeItsPropertiesExist)
{
    Scene s;
    std::vector<std::string> log;
    auto* root = new TestWindow(&s.frame, nullptr, "root", &log);
    auto* a = new TestWindow(&s.frame, root, "a");
    auto* b = new TestWindow(&s.frame, root, "b");
    EXPECT_EQ(root->GetChildren(), (std::vector<Window*>{a, b}));
    // The log belongs to root, which hears of a child while that child is still being constructed:
    // it is already in the list but has no properties to look up yet.
    EXPECT_EQ(log, (std::vector<std::string>{"added a without properties", "added b without properties"}));
    EXPECT_EQ(s.frame.GetTopLevelWindows(), (std::vector<Window*>{root}));
    EXPECT_EQ(a->GetColor(), s.frame.GetStandardColor(2));
    EXPECT_EQ(Window::String("Arrow"), s.canvas.GetPropertySerializer()
                                           .SerializeValue("Cursor", a->FindProperty("Cursor")->second.value)
                                           .value);
}

TEST(WindowTree, NamesOfChildren)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    EXPECT_EQ(root->MakeUniqueChildName("Box").StdString(), "Box");
    auto* first = new TestWindow(&s.frame, root, "Box");
    EXPECT_EQ(root->MakeUniqueChildName("Box").StdString(), "Box 1");
    auto* second = new TestWindow(&s.frame, root, "Box");
    new TestWindow(&s.frame, root, "Box 1");
    // Names need not be unique, so the tree took a second Box. Only names in use count for the
    // number: with Box and Box 1 taken, the next free one is Box 2.
    EXPECT_EQ(root->MakeUniqueChildName("Box").StdString(), "Box 2");

    EXPECT_EQ(root->FindChild("Box"), first);
    delete second;
    EXPECT_EQ(root->FindChild("Box"), first);
    delete first;
    EXPECT_EQ(root->FindChild("Box"), nullptr);
    EXPECT_EQ(root->FindChild("Box 1")->GetIndexInParent(), 0u);
}

TEST(WindowTree, DestructionDeletesOwnedChildrenLastFirstAndReleasesTheOthers)
{
    Scene s;
    std::vector<std::string> order;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    auto* parent = new TestWindow(&s.frame, root, "parent");
    for (const char* name : {"one", "kept", "three"}) {
        auto* child = new TestWindow(&s.frame, parent, name);
        // Tied to root, which outlives these children, so the connections still exist when the
        // windows die.
        child->DestroyedSignal().Connect(*root, [&order, name] { order.push_back(name); });
    }
    Window* kept = parent->FindChild("kept");
    kept->SetDeleteWithParent(false);
    // With the parent at (10, 10) this is (13, 14) in the frame. A released window keeps its own
    // position, not its place on screen, hence (3, 4) after the deletion.
    kept->SetPosition(3, 4);
    parent->SetPosition(10, 10);
    s.frame.SetFocusWindow(parent->FindChild("three"), 1);

    delete parent;
    EXPECT_EQ(order, (std::vector<std::string>{"three", "one"}));
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_TRUE(root->GetChildren().empty());
    EXPECT_EQ(s.frame.GetTopLevelWindows(), (std::vector<Window*>{root, kept}));
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->GetFramePosition(), (Point{3, 4}));
    EXPECT_EQ(kept->GetFrame(), &s.frame);
    // The frame deletes only the windows marked for it.
    delete kept;
}

TEST(WindowTree, DeletingWindowsFromTheirOwnSignalsIsClean)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    auto* a = new TestWindow(&s.frame, root, "a");
    auto* b = new TestWindow(&s.frame, root, "b");
    // a's geometry slot deletes a itself and its sibling; the later slot of the same emission must
    // not run on freed windows.
    int later = 0;
    // a goes last because it owns the signal being emitted. This slot is tied to root, the next
    // one to a itself, so a's death has to cancel a slot that is already due.
    a->GeometryChangedSignal().Connect(*root, [a, b] {
        delete b;
        delete a;
    });
    a->GeometryChangedSignal().Connect(*a, [&later] { ++later; });
    a->SetPosition(5, 5);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(root->GetChildren().empty());

    // A window deleted while its parent announces destruction.
    auto* c = new TestWindow(&s.frame, root, "c");
    // root must notice that c left during the announcement, or it would delete c again with its
    // remaining children.
    root->DestroyedSignal().Connect(*root, [c] { delete c; });
    delete root;
    EXPECT_TRUE(s.frame.GetTopLevelWindows().empty());
}

TEST(WindowTree, ReparentingKeepsPropertiesAndSignals)
{
    Scene s;
    auto* left = new TestWindow(&s.frame, nullptr, "left");
    auto* right = new TestWindow(&s.frame, nullptr, "right");
    left->SetGeometry(0, 0, 50, 50);
    right->SetGeometry(100, 0, 50, 50);
    auto* child = new TestWindow(&s.frame, left, "child");
    child->SetGeometry(5, 5, 10, 10);
    child->SetColor(0xFF123456u);
    int parentChanges = 0, moves = 0;
    child->ParentChangedSignal().Connect(*child, [&] { ++parentChanges; });
    child->FramePositionChangedSignal().Connect(*child, [&] { ++moves; });
    // Set before child arrives, so the 200 it reports later was taken over on joining the new
    // parent.
    right->SetSubtreeAlpha(200);

    child->SetParent(right);
    EXPECT_EQ(child->GetParent(), right);
    EXPECT_TRUE(left->GetChildren().empty());
    EXPECT_EQ(child->GetColor(), 0xFF123456u);
    // Its own position stays (5, 5); the new parent's x of 100 makes that 105 in the frame,
    // reported as a single move.
    EXPECT_EQ(child->GetFramePosition(), (Point{105, 5}));
    EXPECT_EQ(child->GetInheritedAlpha(), 200);
    EXPECT_EQ(parentChanges, 1);
    EXPECT_EQ(moves, 1);

    // Refused: itself as parent, a descendant as parent, another frame than the parent's.
    UI::Canvas otherCanvas;
    Frame other(&otherCanvas);
    // Accepting this or the next call would close a cycle in the tree.
    child->SetParent(child);
    right->SetParent(child);
    child->SetParent(left, &other);
    EXPECT_EQ(child->GetParent(), right);
    EXPECT_EQ(right->GetParent(), nullptr);
    EXPECT_EQ(parentChanges, 1);

    // Becoming top-level keeps the alphas.
    child->SetParent(nullptr);
    EXPECT_EQ(child->GetInheritedAlpha(), 200);
    EXPECT_EQ(s.frame.GetTopLevelWindows().back(), child);
}

TEST(WindowTree, MovingIntoAnotherFrameReleasesCaptureAndTellsTheScale)
{
    UI::Canvas canvas;
    FakeHost hostA, hostB;
    hostB.scale = 2.0f;
    Frame a(&canvas), b(&canvas);
    AttachFrame(a, hostA);
    AttachFrame(b, hostB);
    std::vector<std::string> log;
    auto* target = new TestWindow(&b, nullptr, "target");
    auto* moving = new TestWindow(&a, nullptr, "moving", &log);
    auto* inner = new TestWindow(&a, moving, "inner", &log);
    // The capture sits on a descendant, not on the window that moves, so the release has to
    // consider the whole moved subtree.
    a.SetMouseCapture(inner);
    log.clear();

    moving->SetParent(target);
    EXPECT_EQ(a.GetCaptureWindow(), nullptr);
    EXPECT_EQ(hostA.captureReleases, 1);
    EXPECT_TRUE(a.GetTopLevelWindows().empty());
    EXPECT_EQ(inner->GetFrame(), &b);
    // One entry from moving and one from inner: the new scale reaches the whole subtree.
    EXPECT_EQ(log, (std::vector<std::string>{"scale", "scale"}));
}

TEST(WindowTree, EnableDisableControllerFollowsTheParameter)
{
    Scene s;
    Controller::BoolParamMemory param(false);
    s.frame["enabled"] = static_cast<Controller::KVCObject*>(&param);
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    w->Util::PropertyHolder::SetValue<String>("Enable/Disable Controller", String("enabled"));
    // Binding alone applies the parameter's current value, false; the parameter need not change
    // first.
    EXPECT_FALSE(w->IsEnabled());
    param.SetValue(true);
    EXPECT_TRUE(w->IsEnabled());
    w->Util::PropertyHolder::SetValue<bool>("Invert Enable/Disable Controller", true);
    // The parameter is still true; setting the inversion takes effect at once and turns that into
    // disabled.
    EXPECT_FALSE(w->IsEnabled());
    // An empty path leaves the binding; an unknown one binds nothing.
    w->Util::PropertyHolder::SetValue<String>("Enable/Disable Controller", String());
    w->Util::PropertyHolder::SetValue<String>("Enable/Disable Controller", String("missing"));
    param.SetValue(false);
    EXPECT_TRUE(w->IsEnabled());
}

TEST(WindowTree, WheelStepsRoundHalfAwayFromZero)
{
    Scene s;
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    struct Case {
        float dx, dy;
        std::optional<int> steps;
    };
    // Only dy gives steps, with halves going outwards: 1.5 gives 2, -1.5 gives -2, 0.4 gives 0. A
    // purely horizontal turn such as (3, 0) is refused, while (0, 0) is handled with zero steps.
    for (const Case& c : {Case{0, 1.5f, 2}, Case{0, -1.5f, -2}, Case{0, 0.4f, 0}, Case{3, 0, std::nullopt},
                          Case{0, 0, 0}, Case{2, -1, -1}}) {
        w->lastSteps.reset();
        EXPECT_EQ(w->OnMouseWheel({}, c.dx, c.dy, 0), c.steps.has_value()) << c.dx << "," << c.dy;
        EXPECT_EQ(w->lastSteps, c.steps) << c.dx << "," << c.dy;
    }
}

TEST(WindowTree, FocusRectOverrideAndCommands)
{
    Scene s;
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    w->SetGeometry(100, 50, 30, 20);
    // Inclusive edges: 100 + 30 - 1 = 129 and 50 + 20 - 1 = 69.
    EXPECT_EQ(w->GetFocusRect(), (Rect{100, 129, 50, 69}));
    w->Util::PropertyHolder::SetValue("Focus Rect Override",
                                      XqCore::Private::checked_value<Rect>(Rect{2, 9, 3, 7}));
    // The override is relative to the window: 2 to 9 and 3 to 7 are shifted by its position (100,
    // 50).
    EXPECT_EQ(w->GetFocusRect(), (Rect{102, 109, 53, 57}));

    std::string seen;
    Trackable owner;
    s.canvas.GetCommandManager()->connectCommand("Undo", &owner, [&](const Command::CommandInvocation& c) {
        seen = c.GetName().StdString() + (c.GetSender() == w ? " from w" : "");
        return true;
    });
    EXPECT_TRUE(w->ExecuteCommand("Undo", w));
    EXPECT_EQ(seen, "Undo from w");
    // With neither parent nor frame, nothing else deletes this window, and there is no frame
    // through which a command could reach a canvas.
    auto loose = std::make_unique<TestWindow>(nullptr, nullptr, "loose");
    EXPECT_FALSE(loose->ExecuteCommand("Undo", nullptr));
}

} // namespace

namespace {

TEST(WindowTree, FrameServices)
{
    Scene s;
    struct Observer : UI::FrameDesignObserver {
        void WindowCreated(Window* w) override { log.push_back("created " + w->GetName().StdString()); }
        void WindowAttached(Window* w) override { log.push_back("attached " + w->GetName().StdString()); }
        void WindowDetached(Window* w) override { log.push_back("detached " + w->GetName().StdString()); }
        std::vector<std::string> log;
    } observer;
    s.frame.SetDesignObserver(&observer);
    auto* a = new TestWindow(&s.frame, nullptr, "a");
    auto* b = new TestWindow(&s.frame, a, "b");
    a->SetAcceptedDropTypes({"Files"});
    b->SetAcceptedDropTypes({"Presets", "Files"});
    // The host gets the union over the frame's windows. Both want Files, so it stays when b goes
    // and only Presets is dropped.
    EXPECT_EQ(s.host.dropTypes, (std::set<String>{"Files", "Presets"}));
    delete b;
    EXPECT_EQ(s.host.dropTypes, (std::set<String>{"Files"}));
    EXPECT_EQ(observer.log, (std::vector<std::string>{"created a", "created b", "detached b"}));

    // A hook in another frame is refused.
    UI::Canvas otherCanvas;
    Frame other(&otherCanvas);
    auto* hook = new TestWindow(&s.frame, nullptr, "hook");
    auto* foreign = new TestWindow(&other, nullptr, "foreign");
    a->SetEventHook(hook);
    EXPECT_EQ(a->GetEventHook(), hook);
    // A refused hook does not leave the old one in place: the earlier hook is cleared too.
    a->SetEventHook(foreign);
    EXPECT_EQ(a->GetEventHook(), nullptr);
    // observer is declared after the scene and so dies first; the frame must not report its
    // remaining windows to it.
    s.frame.SetDesignObserver(nullptr);

    a->SetControllersProvider(
        [a](Point p) { return p.x > 0 ? std::vector<Object*>{a} : std::vector<Object*>{}; });
    EXPECT_EQ(a->GetControllersAtPoint({1, 0}).size(), 1u);
    EXPECT_TRUE(a->GetControllersAtPoint({0, 0}).empty());
    s.canvas.SetTextTranslator([](const String& t) { return String("[" + t.StdString() + "]"); });
    EXPECT_EQ(a->Localize("Gain").StdString(), "[Gain]");
}

} // namespace
