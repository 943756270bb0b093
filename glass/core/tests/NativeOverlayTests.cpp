/*
 * Checks that a modal shown in its own native window behaves like part of the editor window it was
 * opened from. Each test installs a headless platform support that reports a compositing manager,
 * builds a scene, and presents the same absolutely placed content through the scene's window. The
 * tests then drive the popup's frame directly with mouse and key messages and read the outcome
 * from the token's weak overlay pointer, the focus and the content's backing view. The platform
 * support is shared global state, so Popups has to be constructed before the scene and destroyed
 * after it.
 */
#include "canvas/core/Frame.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "glass/core/Window.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

namespace {

using namespace GlassTest;

// The headless services with a compositing manager running.
class Composited : public UI::Native::PlatformSupportFactoryHeadless {
public:
    bool HasCompositingManager() override { return true; }
};

// Installs Composited for the lifetime of a test. The swap exchanges pointers, so between
// constructor and destructor previous holds the support that was installed before, and after the
// second swap it holds the Composited object, which is the one to delete.
struct Popups {
    UI::Native::PlatformSupportFactoryImpl* previous;
    Popups()
    {
        previous = new Composited;
        UI::Native::SwapPlatformSupport(previous);
    }
    ~Popups()
    {
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
};

// The flex position, not the rectangle given at creation, decides where layout puts the content:
// left 100, top 60, 200 x 100.
std::shared_ptr<Glass::View> Content()
{
    auto content = Glass::View::Make<Glass::View>(R(0, 0, 200, 100));
    content->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    content->GetFlex().SetPosition(Glass::FlexEdge::Left, 100);
    content->GetFlex().SetPosition(Glass::FlexEdge::Top, 60);
    content->GetFlex().SetWidth(200);
    content->GetFlex().SetHeight(100);
    return content;
}

UI::Native::HostWindow& PopupOf(UI::Frame& popup)
{
    return dynamic_cast<UI::Native::HostWindow&>(*popup.GetHostWindow());
}

// UI::Rect is {left, right, top, bottom} with inclusive ends, hence the - 1: origin 100,50 and
// size 400 x 300 give {100, 499, 50, 349}. A frame without a screen origin is measured from a
// default Point.
UI::Rect ClientOnScreen(UI::Frame& frame)
{
    const UI::Point o = frame.GetScreenOrigin().value_or(UI::Point{});
    const UI::Size s = frame.GetSize();
    return {o.x, o.x + s.width - 1, o.y, o.y + s.height - 1};
}

TEST(NativeOverlays, APopupCoversTheEditorTakesTheFocusAndGivesItBack)
{
    Popups popups;
    Scene scene(R(100, 50, 400, 300));
    UI::Native::HostWindow& editor = *scene.window->GetHostWindow();
    // The editor must start with the focus, or the check at the end that it gets it back would
    // prove nothing.
    ASSERT_TRUE(editor.HasFocus());
    auto content = Content();
    const Glass::ModalToken token =
        scene.window->PresentEscapableModalInNativeWindow(content, Glass::Color(0, 0, 0, 0.5f));

    // The content and the backdrop pane live in the popup's frame; the overlay stays on the layer.
    UI::Frame* popup = content->GetBackingView()->GetFrame();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup, &scene.frame);
    UI::Window* backdrop = popup->GetRootWindow();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(content->GetBackingView()->GetParent(), backdrop);
    EXPECT_EQ(token.overlay.lock()->GetBackingView()->GetFrame(), &scene.frame);
    UI::Native::HostWindow& host = PopupOf(*popup);
    EXPECT_TRUE(host.GetStyle().borderless);
    EXPECT_TRUE(host.GetStyle().layered);
    EXPECT_TRUE(host.IsVisible());
    EXPECT_EQ(ClientOnScreen(*popup), ClientOnScreen(scene.frame));
    scene.frame.LayoutGlassViewsIfNeeded();
    popup->LayoutGlassViewsIfNeeded();
    // Inclusive ends again: 100 + 200 - 1 = 299 and 60 + 100 - 1 = 159.
    EXPECT_EQ(content->GetBackingView()->GetRect(), (UI::Rect{100, 299, 60, 159}));
    EXPECT_EQ(backdrop->GetRect(), (UI::Rect{0, 399, 0, 299}));

    // The editor's focus went to the popup and its backdrop pane.
    EXPECT_TRUE(host.HasFocus());
    EXPECT_FALSE(editor.HasFocus());
    EXPECT_EQ(popup->GetFocusWindow(), backdrop);

    // The popup follows the editor's moves and size, the backdrop the popup's.
    scene.window->SetContentRect(R(140, 70, 500, 320));
    EXPECT_EQ(ClientOnScreen(*popup), ClientOnScreen(scene.frame));
    EXPECT_EQ(popup->GetSize(), (UI::Size{500, 320}));
    popup->LayoutGlassViewsIfNeeded();
    EXPECT_EQ(backdrop->GetRect(), (UI::Rect{0, 499, 0, 319}));

    // A release on the content keeps the modal; Escape in the popup dismisses it.
    EXPECT_TRUE(popup->HandleMouseMessage(UI::LeftMouseDown, {150, 100}, 0, 0, 0));
    popup->HandleMouseMessage(UI::LeftMouseUp, {150, 100}, 0, 0, 0);
    EXPECT_FALSE(token.overlay.expired());
    EXPECT_TRUE(popup->handleKeyboardMessage(UI::KeyDown, 27, "", 0, false));
    EXPECT_TRUE(popup->handleKeyboardMessage(UI::KeyUp, 27, "", 0, false));
    EXPECT_TRUE(token.overlay.expired());
    EXPECT_TRUE(editor.HasFocus());
    // The test still owns the content through its shared pointer; dismissal only takes it out of
    // the popup's frame and away from its parent.
    EXPECT_EQ(content->GetBackingView()->GetFrame(), nullptr);
    EXPECT_TRUE(content->GetParent().expired());
    EXPECT_EQ(scene.frame.GetRootWindow(), scene.window->GetRootView()->GetBackingView());
}

TEST(NativeOverlays, APlainPopupIgnoresEscapeAndAReleaseOutsideDismissesAnEscapableOne)
{
    Popups popups;
    Scene scene(R(0, 0, 400, 300));
    auto content = Content();
    const Glass::ModalToken plain = scene.window->PresentModalInNativeWindow(content, std::nullopt);
    UI::Frame* popup = content->GetBackingView()->GetFrame();
    ASSERT_NE(popup, &scene.frame);
    // No backdrop: the backdrop pane paints nothing.
    EXPECT_FALSE(popup->handleKeyboardMessage(UI::KeyUp, 27, "", 0, false));
    EXPECT_FALSE(plain.overlay.expired());
    scene.window->DismissModal(plain);
    EXPECT_EQ(content->GetBackingView()->GetFrame(), nullptr);

    auto other = Content();
    const Glass::ModalToken escapable =
        scene.window->PresentEscapableModalInNativeWindow(other, std::nullopt);
    UI::Frame* second = other->GetBackingView()->GetFrame();
    // Layout moves the content from its initial 0,0 to 100,60. The point 10,10 used below is
    // inside the initial rectangle and only outside the content after this call.
    second->LayoutGlassViewsIfNeeded();
    EXPECT_TRUE(second->HandleMouseMessage(UI::LeftMouseDown, {10, 10}, 0, 0, 0));
    second->HandleMouseMessage(UI::LeftMouseUp, {10, 10}, 0, 0, 0);
    EXPECT_TRUE(escapable.overlay.expired());
}

} // namespace
