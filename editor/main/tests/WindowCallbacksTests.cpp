/*
 * Checks the callback that dismisses the error overlay, by recording the hosted window's
 * visibility signals while it is called repeatedly, after a new show, and after the overlay's
 * destruction.
 */
#include "editor/main/WindowCallbacks.h"
#include "glass/core/HostingView.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ErrorDismiss, HidesTheOverlayOnceAndDoesNothingAfterItHasGone)
{
    GlassTest::Scene scene;
    std::shared_ptr<Vuzizi::View<UI::Window>> overlay = Vuzizi::MakeView<UI::Window>(&scene.canvas);
    scene.window->GetRootView()->AddChild(overlay);
    UI::Window& window = overlay->GetHostedWindow();
    window.Show();
    std::vector<bool> changes;
    Trackable tracker;
    window.VisibilityChangedSignal().Connect(tracker, [&](bool visible) { changes.push_back(visible); });

    const std::function<void()> dismiss = UI::MakeErrorDismissFunction(overlay);
    dismiss();
    dismiss();
    EXPECT_FALSE(window.IsVisible());
    // Two calls, one signal: the second finds the window already hidden.
    EXPECT_EQ(changes, std::vector<bool>{false});
    // Shown again for the next message, it hides again.
    window.Show();
    dismiss();
    EXPECT_EQ(changes, (std::vector<bool>{false, true, false}));

    overlay->RemoveFromParent();
    overlay.reset();
    // Both references held here are gone, so this call passes if it simply returns.
    dismiss();
}

} // namespace
