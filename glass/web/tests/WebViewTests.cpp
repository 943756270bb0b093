/*
 * Checks how a web view handles its control, the page's callbacks and focus, with a fake runtime
 * that records instead of showing anything. Each scene has a canvas with a token that can refuse
 * entry. Adding a view to the shown window starts a creation, which stays pending until the scene
 * completes it and hands out the control. The tests then play the page through that control, by
 * posting messages, loading documents, ending scripts or asking to move focus, and compare its
 * logs with what the view passed on.
 */
#include "canvas/core/CanFocus.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "controller/CanvasUICodeToken.h"
#include "glass/core/UIControl.h"
#include "glass/core/Window.h"
#include "glass/web/WebView.h"
#include "platform/webview/FakeWebRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace WebViewTests {

namespace {

using Glass::View;
using Glass::WebView;
using XqPlatform::WebView::FakeWebController;
using XqPlatform::WebView::FakeWebRuntime;
using XqPlatform::WebView::FocusReason;
using XqPlatform::WebView::PixelRect;
using Rect = View::Rect;

constexpr std::string_view kPage = "resource://embedded";

// Counts entries and can turn callers away; locks nothing.
struct TestToken : UI::CanvasUICodeToken {
    TestToken() : CanvasUICodeToken([] { return LockHolder(); }, [] { return LockHolder(); }) {}
    // Read at each entry, so a test can refuse a single callback and let the next one in.
    bool IsEntryRefused() override { return refuse; }
    bool refuse = false;
};

// A focusable leaf beside the web view.
class FocusableView : public View, public Glass::CanFocus {
public:
    using View::View;
};

// A shown window on a canvas with the test token. Views are made outside it, and tests add them to
// the root themselves.
struct WebScene {
    std::shared_ptr<FakeWebRuntime> runtime = std::make_shared<FakeWebRuntime>();
    std::shared_ptr<TestToken> token = std::make_shared<TestToken>();
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<Glass::Window> window;
    std::shared_ptr<View> root;

    WebScene()
    {
        // Set before the window is made, so the token is in place for whatever the window hosts.
        canvas->SetUICodeToken(token);
        window =
            std::make_shared<Glass::Window>(Rect(0, 0, 800, 600), canvas, nullptr, Glass::Window::Options{});
        window->Show();
        root = window->GetRootView();
    }
    // Lets the window go ahead of the root view, which is declared later and would otherwise be
    // released first.
    ~WebScene() { window.reset(); }

    std::shared_ptr<WebView> MakeWebView(const Rect& frame = Rect(0, 0, 200, 100))
    {
        return View::Make<WebView>(frame, WebView::Settings{{}, runtime});
    }
    XqPlatform::WebView::WindowHandle NativeWindow() const
    {
        // The host handle is a pointer and the runtime's an integer type; going through uintptr_t
        // keeps all its bits.
        return static_cast<XqPlatform::WebView::WindowHandle>(
            reinterpret_cast<std::uintptr_t>(window->GetFrame()->GetHostWindowHandle()));
    }
    // The control of the first creation, completed.
    std::shared_ptr<FakeWebController> Create()
    {
        // EXPECT, because ASSERT cannot be used in a function that returns a value. Callers get
        // null when no creation was started and have to check for it.
        EXPECT_EQ(runtime->creations.size(), 1u);
        return runtime->creations.empty() ? nullptr : runtime->Complete(0);
    }
};

TEST(WebView, ScriptsOutsideAWindowFailBeforeReturningAndCreateNothing)
{
    WebScene scene;
    const auto view = scene.MakeWebView();
    std::vector<WebView::JavaScriptResult> results;
    view->RunJavaScript("1", [&](WebView::JavaScriptResult r) { results.push_back(r); });
    // Compared with no loop run in between, so the callback has to come from within the call.
    EXPECT_EQ(results, std::vector<WebView::JavaScriptResult>{WebView::JavaScriptResult::Failure});
    EXPECT_TRUE(scene.runtime->creations.empty());
}

// Of four messages, the one sent while the view is away and the one sent while the token refuses
// are dropped, not kept for later. The same holds for the second load, so one load is counted.
TEST(WebView, PageCallbacksArriveOnlyInAWindowAndUnderTheCanvasToken)
{
    WebScene scene;
    const auto view = scene.MakeWebView();
    std::vector<std::string> messages;
    std::vector<int> depths;
    view->SetMessageHandler([&](std::string_view text) {
        messages.emplace_back(text);
        depths.push_back(scene.token->GetDepth());
    });
    int loads = 0;
    view->SetDocumentLoadedHandler([&] { ++loads; });

    scene.root->AddChild(view);
    ASSERT_EQ(scene.runtime->creations.size(), 1u);
    EXPECT_EQ(scene.runtime->creations[0].parent, scene.NativeWindow());
    EXPECT_NE(scene.NativeWindow(), 0u);
    const auto control = scene.Create();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->visibleLog.back(), true);

    control->PostString(std::string(kPage), "one");
    control->LoadDocument();
    view->RemoveFromParent();
    EXPECT_EQ(control->visibleLog.back(), false);
    control->PostString(std::string(kPage), "while away");
    control->LoadDocument();
    // Back in the window the first control is shown again; the messages that follow go through the
    // same one.
    scene.root->AddChild(view);
    EXPECT_EQ(control->visibleLog.back(), true);
    control->PostString(std::string(kPage), "two");
    scene.token->refuse = true;
    control->PostString(std::string(kPage), "refused");
    scene.token->refuse = false;

    EXPECT_EQ(messages, (std::vector<std::string>{"one", "two"}));
    // The token is held exactly once inside each handler, and the zero depth below shows that each
    // entry was left again.
    EXPECT_EQ(depths, (std::vector<int>{1, 1}));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(scene.token->GetDepth(), 0);
}

TEST(WebView, ScriptOutcomesNeedTheTokenCapturedAtTheRun)
{
    WebScene scene;
    const auto view = scene.MakeWebView();
    scene.root->AddChild(view);
    const auto control = scene.Create();
    ASSERT_TRUE(control);
    std::vector<WebView::JavaScriptResult> results;
    const auto record = [&](WebView::JavaScriptResult r) { results.push_back(r); };
    view->RunJavaScript("a", record);
    view->RunJavaScript("b", record);
    ASSERT_EQ(control->scripts.size(), 2u);
    EXPECT_EQ(control->scripts[0].text, "a");
    control->CompleteScript(0, true);
    scene.token->refuse = true;
    // The second script ends while the token refuses, so its callback is not called at all, not
    // even with Failure.
    control->CompleteScript(1, false);
    EXPECT_EQ(results, std::vector<WebView::JavaScriptResult>{WebView::JavaScriptResult::Success});
}

TEST(WebView, HidingAnAncestorHidesTheControlAndShowingItShowsItInTheSameWindow)
{
    WebScene scene;
    const auto parent = View::Make<View>(Rect(0, 0, 400, 400));
    const auto view = scene.MakeWebView();
    parent->AddChild(view);
    scene.root->AddChild(parent);
    const auto control = scene.Create();
    ASSERT_TRUE(control);
    // Drops the entry made when the control was first shown, leaving one hide and one show to
    // compare.
    control->visibleLog.clear();

    parent->SetVisible(false);
    parent->SetVisible(true);
    EXPECT_EQ(control->visibleLog, (std::vector<bool>{false, true}));
    EXPECT_EQ(control->parent, scene.NativeWindow());
    // Hiding keeps the control: showing the ancestor again starts no second creation.
    EXPECT_EQ(scene.runtime->creations.size(), 1u);
}

TEST(WebView, BoundsFollowAncestorMovesRelativeToTheRootAtTheNextLayout)
{
    WebScene scene;
    const auto outer = View::Make<View>(Rect(10, 20, 500, 500));
    const auto inner = View::Make<View>(Rect(5, 6, 300, 300));
    const auto view = scene.MakeWebView(Rect(1, 2, 120, 80));
    // Frames as set, without a flex pass moving them.
    for (const auto& v : {scene.root, outer, inner})
        v->SetFlexEnabled(false);
    inner->AddChild(view);
    outer->AddChild(inner);
    scene.root->AddChild(outer);
    const auto control = scene.Create();
    ASSERT_TRUE(control);
    // The bounds are brought up to date by the layout pass, so each check runs one first.
    scene.window->GetFrame()->LayoutGlassViewsIfNeeded();
    ASSERT_FALSE(control->boundsLog.empty());
    // Left, top, right and bottom, with offsets summed up to the root: 10 + 5 + 1 = 16 and 20 + 6
    // + 2 = 28, then 16 + 120 = 136 and 28 + 80 = 108.
    EXPECT_EQ(control->boundsLog.back(), (PixelRect{16, 28, 136, 108}));

    outer->SetFrame(Rect(50, 60, 500, 500));
    // The view's own frame has not changed; the move of its grandparent alone must mark it for
    // layout, or the control would stay behind.
    EXPECT_TRUE(view->NeedsLayout());
    scene.window->GetFrame()->LayoutGlassViewsIfNeeded();
    EXPECT_EQ(control->boundsLog.back(), (PixelRect{56, 68, 176, 148}));
}

TEST(WebView, FocusGoesIntoThePageAndLeavesItToTheNeighbouringWindows)
{
    WebScene scene;
    const auto before = View::Make<FocusableView>(Rect(0, 0, 10, 10));
    const auto view = scene.MakeWebView(Rect(0, 20, 10, 10));
    const auto after = View::Make<FocusableView>(Rect(0, 40, 10, 10));
    // Added in this order and placed from top to bottom, so the web view has one focusable
    // neighbour on each side.
    scene.root->AddChild(before);
    scene.root->AddChild(view);
    scene.root->AddChild(after);
    const auto control = scene.Create();
    ASSERT_TRUE(control);
    UI::Frame& frame = *scene.window->GetFrame();

    // Direction 0 enters the page as Next and direction 1 as Previous. The result is the pointer
    // alternative holding null: the control has been given the focus and no other target is named.
    EXPECT_EQ(view->FocusTargetForDirection(0), (std::variant<Glass::CanFocus*, int>(nullptr)));
    view->FocusTargetForDirection(1);
    EXPECT_EQ(control->focusLog, (std::vector<FocusReason>{FocusReason::Next, FocusReason::Previous}));

    EXPECT_EQ(control->RequestFocusOut(FocusReason::Next), true);
    EXPECT_EQ(frame.GetFocusWindow(), after->GetBackingView());
    // Counted from the web view and not from the focused view: focus is on the later neighbour by
    // now, yet Previous goes to the earlier one.
    EXPECT_EQ(control->RequestFocusOut(FocusReason::Previous), true);
    EXPECT_EQ(frame.GetFocusWindow(), before->GetBackingView());

    scene.token->refuse = true;
    // With the token refused, and likewise outside a window, the page is told that focus was not
    // taken over.
    EXPECT_EQ(control->RequestFocusOut(FocusReason::Next), false);
    scene.token->refuse = false;
    view->RemoveFromParent();
    EXPECT_EQ(control->RequestFocusOut(FocusReason::Next), false);
}

} // namespace

} // namespace WebViewTests
