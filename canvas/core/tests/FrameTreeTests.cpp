/*
 * Checks the frame as the keeper of its window tree: attaching to a host, the order of top-level
 * windows, resizing, removal, destruction, layout files, dialogs and commands. Tests put windows
 * on a frame with a fake host, change the tree, then read back the frame's state and what the host
 * recorded. A frame refers to a window from several places, such as focus, capture, tab order and
 * animations, and these have to change together when the window leaves or dies. Windows made with
 * new are deleted by the frame unless a test deletes them itself.
 */
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/FocusIndicatorOverlay.h"
#include "canvas/core/tests/FakeLayoutLoader.h"
#include "canvas/core/tests/WindowFixture.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::Window;
using String = XqCore::Private::String;

// Members are destroyed in reverse order, so the frame, declared last, goes while the canvas it
// points to and its host still exist.
struct IndicatorScene {
    UI::Canvas canvas;
    FakeHost host;
    int made = 0;
    Frame frame{&canvas};

    IndicatorScene()
    {
        // Has to be registered before AttachFrame, because attaching is what calls it. The counter
        // would reveal a second indicator.
        canvas.GetControlCreators().SetFocusIndicatorCreator(
            [this](Frame* f, Window*) -> UI::FocusIndicatorOverlay* {
                ++made;
                return new TestFocusIndicator(f);
            });
        AttachFrame(frame, host);
    }
};

std::vector<String> Names(const Frame& frame)
{
    std::vector<String> names;
    // A null entry is listed as "-", so it shows up as a mismatch instead of crashing the test.
    for (Window* w : frame.GetTopLevelWindows())
        names.push_back(w ? w->GetName() : String("-"));
    return names;
}

TEST(FrameTree, AttachingMakesTheHiddenIndicatorOnceAndStartsOver)
{
    IndicatorScene s;
    EXPECT_EQ(s.made, 1);
    Window* indicator = s.frame.GetFocusIndicatorWindow();
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->IsVisible());
    EXPECT_EQ(s.frame.GetTopLevelWindows(), std::vector<Window*>{indicator});

    // The same handle and back buffer again change nothing.
    const int requests = s.host.updateRequests;
    s.frame.AttachToHost(s.host.handle, nullptr);
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());
    EXPECT_EQ(s.host.updateRequests, requests);

    // Detaching and attaching again starts over with the whole frame dirty, keeps the indicator,
    // and reads whether the pointer is over the host.
    s.frame.RegisterOverlayWindow(indicator);
    // The host says from here on that the pointer is over it. The false while detached is thus the
    // frame's own reset, and the true afterwards shows that attaching asked the host again.
    s.host.pointerOver = true;
    s.frame.AttachToHost(nullptr, nullptr);
    EXPECT_FALSE(s.frame.IsAttached());
    EXPECT_FALSE(s.frame.IsPointerInsideHost());
    s.frame.AttachToHost(s.host.handle, nullptr);
    EXPECT_TRUE(s.frame.IsPointerInsideHost());
    EXPECT_EQ(s.made, 1);
    EXPECT_EQ(s.frame.GetDirtyRects(), (std::vector<Rect>{{0, 999, 0, 999}}));
    EXPECT_EQ(s.host.updateRequests, requests + 1);
    EXPECT_FALSE(s.frame.IsOverlayLayerDirty(indicator));
}

TEST(FrameTree, IndicatorStaysLastThroughAddsAndMoves)
{
    IndicatorScene s;
    auto* a = new TestWindow(&s.frame, nullptr, "a");
    auto* b = new TestWindow(&s.frame, nullptr, "b");
    auto* c = new TestWindow(&s.frame, nullptr, "c");
    // The indicator was made by attaching, before the other three, and is still listed last. The
    // end of the list is the top of the stack.
    EXPECT_EQ(Names(s.frame), (std::vector<String>{"a", "b", "c", "FocusIndicator"}));

    struct Move {
        const char* what;
        Window* window;
        Window* other;
        bool above;
        std::vector<String> expected;
    };
    // Belongs to no frame, so it stands for a window the list does not contain.
    TestWindow outsider(nullptr, nullptr, "outsider");
    // Each row starts from the order the row before it left. A window outside the list works like
    // null: above it means the top, below it the bottom. For "a below the indicator" the list is
    // b, a, c, indicator; taking a out and putting it back just before the indicator gives b, c,
    // a, indicator.
    const std::vector<Move> moves = {
        {"above a", c, a, true, {"a", "c", "b", "FocusIndicator"}},
        {"to the top", a, nullptr, true, {"c", "b", "a", "FocusIndicator"}},
        {"above a window not in the list", c, &outsider, true, {"b", "a", "c", "FocusIndicator"}},
        {"below b", c, b, false, {"c", "b", "a", "FocusIndicator"}},
        {"to the bottom", a, nullptr, false, {"a", "c", "b", "FocusIndicator"}},
        {"below a window not in the list", b, &outsider, false, {"b", "a", "c", "FocusIndicator"}},
        // Moving below never moves the indicator back to the end.
        {"a below the indicator", a, s.frame.GetFocusIndicatorWindow(), false, {"b", "c", "a", "FocusIndicator"}},
        {"the indicator to the bottom",
         s.frame.GetFocusIndicatorWindow(),
         nullptr,
         false,
         {"FocusIndicator", "b", "c", "a"}},
    };
    for (const Move& m : moves) {
        if (m.above)
            s.frame.MoveTopLevelWindowAbove(m.window, m.other);
        else
            s.frame.MoveTopLevelWindowBelow(m.window, m.other);
        EXPECT_EQ(Names(s.frame), m.expected) << m.what;
    }
    // Adding a window moves the indicator to the end again, here from the bottom, where the last
    // row had put it.
    new TestWindow(&s.frame, nullptr, "d");
    EXPECT_EQ(Names(s.frame), (std::vector<String>{"b", "c", "a", "d", "FocusIndicator"}));
    EXPECT_EQ(s.frame.FindTopLevelWindow("c"), c);
    EXPECT_EQ(s.frame.FindTopLevelWindow("none"), nullptr);
    EXPECT_EQ(s.frame.IndexOfTopLevelWindow(a), 2u);
    EXPECT_FALSE(s.frame.IndexOfTopLevelWindow(&outsider));
    EXPECT_EQ(s.frame.GetTopLevelWindow(4), s.frame.GetFocusIndicatorWindow());
    // Five windows have the indices 0 to 4; one past the end gives null.
    EXPECT_EQ(s.frame.GetTopLevelWindow(5), nullptr);
}

TEST(FrameTree, FrameRectRootWindowAndSizeSignal)
{
    Scene s;
    int sizeChanges = 0;
    s.frame.SizeChangedSignal().Connect(s.frame, [&] { ++sizeChanges; });
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    auto* other = new TestWindow(&s.frame, nullptr, "other");
    s.frame.SetRootWindow(root);
    EXPECT_EQ(root->GetRect(), (Rect{0, 999, 0, 999}));
    // The first root stays: naming another while one is set changes nothing.
    s.frame.SetRootWindow(other);
    EXPECT_EQ(s.frame.GetRootWindow(), root);

    s.frame.ClearDirtyRects();
    s.frame.SetFrameRect({0, 199, 0, 99});
    // Repeating the same rect must not signal again, so the count stays at 1.
    s.frame.SetFrameRect({0, 199, 0, 99});
    EXPECT_EQ(sizeChanges, 1);
    EXPECT_EQ(root->GetRect(), (Rect{0, 199, 0, 99}));
    EXPECT_EQ(s.frame.GetDirtyRects(), (std::vector<Rect>{{0, 199, 0, 99}}));

    // The right edge 5 is left of the left edge 10, so the frame falls back to {0, 0, 0, 0}. With
    // inclusive edges that is 0 - 0 + 1 = 1 pixel each way. The fallback still counts as a size
    // change, the second one.
    s.frame.SetFrameRect({10, 5, 0, 99});
    EXPECT_EQ(s.frame.GetFrameRect(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(s.frame.GetSize(), (UI::Size{1, 1}));
    EXPECT_EQ(sizeChanges, 2);
}

// Removal clears every reference the frame keeps to the window or its descendants.
TEST(FrameTree, RemovedWindowsLeaveNoReferences)
{
    Scene s;
    auto* outer = new TestWindow(&s.frame, nullptr, "outer");
    outer->SetGeometry(0, 0, 100, 100);
    auto* inner = new TestWindow(&s.frame, outer, "inner");
    inner->SetGeometry(10, 10, 20, 20);
    inner->SetTrackMouseMoves(true);
    auto* keep = new TestWindow(&s.frame, nullptr, "keep");
    s.frame.SetTabOrder({inner, keep});
    s.frame.SetFocusWindow(inner, 1);
    s.frame.SetMouseCapture(inner);
    // Hover needs the pointer inside the host, a window that tracks moves and a move over it.
    // Without this call the set would stay empty and the check after the delete would prove
    // nothing.
    s.frame.MouseEnteredHost();
    s.frame.HandleMouseMessage(UI::MouseMove, {15, 15}, 0, 0, 0);
    ASSERT_EQ(s.frame.GetHoveredWindows(), std::set<Window*>{inner});
    // The drop types are set on outer while focus, capture, hover and the animation belong to
    // inner, so the single delete below covers both the window itself and a descendant.
    outer->SetAcceptedDropTypes({"Files"});
    ASSERT_EQ(s.host.dropTypes, std::set<String>{"Files"});
    s.frame.GetWindowAnimator().AnimateAlpha({}, inner, 0, 255, 100);

    delete outer;
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
    EXPECT_TRUE(s.frame.GetHoveredWindows().empty());
    EXPECT_EQ(s.frame.GetTabOrder(), std::vector<Window*>{keep});
    EXPECT_TRUE(s.frame.GetWindowAnimator().GetAnimations().empty());
    EXPECT_TRUE(s.host.dropTypes.empty());
    EXPECT_EQ(s.frame.GetTopLevelWindows(), std::vector<Window*>{keep});
}

// Moving a window inside its frame keeps what the frame knows of it; moving it to another frame
// drops all of that.
TEST(FrameTree, MovesInsideTheFrameKeepFocusAndAnimations)
{
    Scene s;
    auto* box = new TestWindow(&s.frame, nullptr, "box");
    auto* w = new TestWindow(&s.frame, nullptr, "w");
    s.frame.SetTabOrder({w});
    s.frame.SetFocusWindow(w, 1);
    s.frame.GetWindowAnimator().AnimateAlpha({}, w, 0, 255, 100);
    // Becoming a child takes w off the top-level list, which must not be treated as leaving the
    // frame.
    w->SetParent(box);
    EXPECT_EQ(s.frame.GetTopLevelWindows(), std::vector<Window*>{box});
    EXPECT_EQ(s.frame.GetFocusWindow(), w);
    EXPECT_EQ(s.frame.GetTabOrder(), std::vector<Window*>{w});
    EXPECT_EQ(s.frame.GetWindowAnimator().GetAnimations().size(), 1u);
    // Back at the top level, w is appended after box.
    w->SetParent(nullptr);
    EXPECT_EQ(s.frame.GetTopLevelWindows(), (std::vector<Window*>{box, w}));
    EXPECT_EQ(s.frame.GetFocusWindow(), w);

    // Declared before the second frame, so the host outlives the frame attached to it.
    FakeHost otherHost;
    Frame other(&s.canvas);
    AttachFrame(other, otherHost);
    w->MoveToFrame(&other);
    EXPECT_EQ(s.frame.GetFocusWindow(), nullptr);
    EXPECT_TRUE(s.frame.GetTabOrder().empty());
    EXPECT_TRUE(s.frame.GetWindowAnimator().GetAnimations().empty());
    EXPECT_EQ(s.frame.GetTopLevelWindows(), std::vector<Window*>{box});
    EXPECT_EQ(other.GetTopLevelWindows(), std::vector<Window*>{w});
    delete w;
}

// A top-level window whose destruction deletes a later one: the walk neither skips a window nor
// deletes one twice (the sanitizer build catches the latter).
TEST(FrameTree, DestroyingTheFrameDeletesItsWindowsOnce)
{
    UI::Canvas canvas;
    FakeHost host;
    std::vector<std::string> destroyed;
    // Held by pointer so that the test can destroy the frame midway and then look at the canvas
    // and the window that is left.
    auto frame = std::make_unique<Frame>(&canvas);
    AttachFrame(*frame, host);
    canvas.SetKeyboardFallbackFrame(frame.get());
    canvas.SetActiveFrame(frame.get());
    auto* a = new TestWindow(frame.get(), nullptr, "a");
    auto* b = new TestWindow(frame.get(), nullptr, "b");
    auto* c = new TestWindow(frame.get(), nullptr, "c");
    auto* kept = new TestWindow(frame.get(), nullptr, "kept");
    // Opts out of deletion with the frame, so it is still valid after the reset and the test has
    // to delete it.
    kept->SetDeleteWithParent(false);
    new TestWindow(frame.get(), kept, "child");
    Trackable tracker;
    for (TestWindow* w : {a, b, c})
        w->DestroyedSignal().Connect(tracker,
                                     [&destroyed, w] { destroyed.push_back(w->GetName().StdString()); });
    // Connected after the logging handlers, so "a" is logged before c dies. Deleting a then
    // removes c from under the walk, which goes on to b: a, c, b. A walk over a list copied
    // beforehand would reach the dead c.
    a->DestroyedSignal().Connect(*b, [c] { delete c; });
    ASSERT_EQ(canvas.GetFrameCount(), 1u);
    EXPECT_EQ(canvas.GetFrame(0), frame.get());

    frame.reset();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "c", "b"}));
    // The canvas knew the frame from its list, as keyboard fallback and as active frame. If one of
    // the three were not cleared, it would point to freed memory.
    EXPECT_EQ(canvas.GetFrameCount(), 0u);
    EXPECT_EQ(canvas.GetKeyboardFallbackFrame(), nullptr);
    EXPECT_EQ(canvas.GetActiveFrame(), nullptr);
    EXPECT_EQ(kept->GetFrame(), nullptr);
    // The child is not in the top-level list, so its frame pointer has to be cleared by going down
    // from kept.
    EXPECT_EQ(kept->GetChildren().at(0)->GetFrame(), nullptr);
    delete kept;
}

TEST(FrameTree, LayoutFilesComeFromTheOverridesFirstAndAreSavedOnlyThere)
{
    Scene s;
    CanvasTest::FakeLayoutLoader io;
    s.canvas.SetLayoutFolder("UI/Layout");
    // One instance serves the whole process, so the folders are cleared first and again at the
    // end, or they would carry over into other tests. The checks between are EXPECTs, which go on
    // after a failure, so the final reset is still reached.
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    resources.SetOverrideFolder(String());
    resources.SetSecondaryOverrideFolder(String());

    // Without a layout key there is no file to name, so the loader is not even asked.
    EXPECT_FALSE(s.frame.LoadLayout());
    EXPECT_FALSE(s.frame.SaveLayout());
    EXPECT_TRUE(io.calls.empty());

    s.frame.SetLayoutKey("Main");
    EXPECT_FALSE(s.frame.LoadLayout());
    EXPECT_FALSE(s.frame.SaveLayout());
    // The path joins layout folder, key and ".layout". Without override folders loading still
    // tries the general resource, but saving has no place to write and makes no call.
    EXPECT_EQ(io.calls, std::vector<std::string>{"general |UI/Layout/Main.layout"});

    XqTest::TempFolder first, second;
    std::filesystem::create_directories(second.Join("UI/Layout"));
    std::ofstream(second.Join("UI/Layout/Main.layout")) << "layout";
    resources.SetOverrideFolder(String(first.Path()));
    resources.SetSecondaryOverrideFolder(String(second.Path()));
    io.calls.clear();
    EXPECT_TRUE(s.frame.LoadLayout());
    // The file exists only in the secondary folder and was loaded from there. Saving goes to the
    // primary folder all the same, not back to where the file came from.
    EXPECT_TRUE(s.frame.SaveLayout());
    EXPECT_EQ(io.calls, (std::vector<std::string>{"file " + second.Join("UI/Layout/Main.layout"),
                                                  "save " + first.Path() + "/|UI/Layout/Main.layout -----"}));

    // A key that would leave the folders is refused.
    s.frame.SetLayoutKey("../../etc/x");
    io.calls.clear();
    // Both folders are still set and worked for "Main", so these refusals are due to the key and
    // come before any call to the loader.
    EXPECT_FALSE(s.frame.LoadLayout());
    EXPECT_FALSE(s.frame.SaveLayout());
    EXPECT_TRUE(io.calls.empty());
    resources.SetOverrideFolder(String());
    resources.SetSecondaryOverrideFolder(String());
}

TEST(FrameTree, CurrentDialogAndCommands)
{
    Scene s;
    auto* w1 = new TestWindow(&s.frame, nullptr, "one");
    auto* w2 = new TestWindow(&s.frame, nullptr, "two");
    TestDialog d1(w1), d2(w2);
    int closed = 0;
    s.frame.DialogClosedSignal().Connect(s.frame, [&] { ++closed; });
    s.frame.SetCurrentDialog(&d1);
    s.frame.SetCurrentDialog(&d1);
    // Setting d1 a second time dismissed nothing; replacing it with d2 dismisses it once.
    s.frame.SetCurrentDialog(&d2);
    EXPECT_EQ(d1.dismissals, 1);
    EXPECT_EQ(d2.dismissals, 0);
    EXPECT_EQ(s.frame.GetVisibleDialog(), &d2);
    // A hidden window makes its dialog invisible, but d2 stays the current dialog, as the signal
    // on closing it below shows.
    w2->Hide();
    EXPECT_EQ(s.frame.GetVisibleDialog(), nullptr);
    // Only closing the current dialog counts. d1 has been replaced and null names no dialog, so
    // neither call signals.
    s.frame.DialogClosed(&d1);
    s.frame.DialogClosed(nullptr);
    EXPECT_EQ(closed, 0);
    s.frame.DialogClosed(&d2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(s.frame.GetCurrentDialog(), nullptr);

    std::string seen;
    Window* sender = nullptr;
    EXPECT_FALSE(s.frame.ExecuteCommand("Launch Options Dialog", w1));
    // The handler is connected with w2, while the sender it sees is w1, the window given to
    // ExecuteCommand. Its return value true is what makes the command count as executed; before it
    // was connected, the same call gave false.
    s.canvas.GetCommandManager()->connectCommand("Launch Options Dialog", w2,
                                                 [&](const Command::CommandInvocation& invocation) {
                                                     seen = invocation.GetName().StdString();
                                                     sender = invocation.GetSender();
                                                     return true;
                                                 });
    EXPECT_TRUE(s.frame.ExecuteCommand("Launch Options Dialog", w1));
    EXPECT_EQ(seen, "Launch Options Dialog");
    EXPECT_EQ(sender, w1);
}

} // namespace
