/*
 * Checks how a Glass window shows modals: each content view goes into an overlay, and the overlays
 * stack on one layer that exists only while a modal is up. Presenting returns a token with a weak
 * reference to the overlay, and dismissal goes through that token, the top of the stack, Escape or
 * a click outside the content. The tests run on a headless frame and send events either straight
 * to an overlay or through the frame. Where an overlay is examined after its dismissal, the test
 * locks the token beforehand to keep it alive.
 */
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "glass/core/ModalOverlay.h"
#include "glass/core/Window.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

namespace {

using namespace GlassTest;

struct Modals {
    Scene scene;
    // Both references point into `scene`, which therefore has to be declared before them.
    Glass::Window& window = *scene.window;
    UI::Frame& frame = scene.frame;

    std::shared_ptr<Glass::View> Content(float x = 100, float y = 100)
    {
        auto content = Glass::View::Make<Glass::View>(R(x, y, 200, 100));
        // Absolute position and fixed size make layout keep the content at its frame. By default
        // it spans x 100 to 300 and y 100 to 200, the edges the release tests rely on.
        content->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
        content->GetFlex().SetPosition(Glass::FlexEdge::Left, x);
        content->GetFlex().SetPosition(Glass::FlexEdge::Top, y);
        content->GetFlex().SetWidth(200);
        content->GetFlex().SetHeight(100);
        return content;
    }
    // The root view's backing window while no modal is up, otherwise the layer's.
    UI::Window* ContentWindow() const { return frame.GetRootWindow(); }
    UI::Window* RootWindow() { return window.GetRootView()->GetBackingView(); }
    UI::Window* Layer() const
    {
        // Null while no modal is up, so callers check it before use.
        return window.GetModalLayer() ? window.GetModalLayer()->GetBackingView() : nullptr;
    }
};

int Key(Glass::View& overlay, bool down, int key)
{
    Glass::CompositeEvent<Glass::KeyboardEvent> event(Glass::KeyboardEvent{key});
    // The overlay must listen to keys: a plain modal does not, and the cast would throw. The
    // result is 1 when the key was taken and 0 when it passes on.
    auto& listener = dynamic_cast<Glass::KeyboardListener&>(overlay);
    return down ? listener.KeyDown(event) : listener.KeyUp(event);
}

void Release(Glass::View& overlay, float x, float y)
{
    // Sends a release with no press before it; the overlay decides by the position of the release
    // alone.
    Glass::CompositeEvent<Glass::MouseEvent> event(Glass::MouseEvent{{x, y}, 0, 0, 0});
    dynamic_cast<Glass::MouseListener&>(overlay).MouseUp(event);
}

TEST(Modals, OverlaysStackOverTheRootViewOnALayerAtLevelOneHundred)
{
    Modals m;
    auto a = m.Content();
    auto b = m.Content();
    int dismissedA = 0;
    const Glass::ModalToken tokenA = m.window.PresentModal(a, Glass::Color(0, 0, 0, 0.5f));
    const Glass::ModalToken tokenB = m.window.PresentModal(b, std::nullopt);
    // These strong references keep both overlays alive past their dismissal, so their parents and
    // frames can still be read.
    auto overlayA = tokenA.overlay.lock();
    auto overlayB = tokenB.overlay.lock();
    ASSERT_TRUE(overlayA && overlayB);
    dynamic_cast<Glass::Private::ModalOverlay&>(*overlayA).Dismissed.Connect(
        m.scene.window->GetRootView()->GetBackingView()->GetToken(), [&dismissedA] { ++dismissedA; });

    // The layer is the frame's content window, drawn above the root view, at level 100.
    ASSERT_NE(m.Layer(), nullptr);
    EXPECT_EQ(m.ContentWindow(), m.Layer());
    auto* layer = dynamic_cast<UI::OverlayWindow*>(m.Layer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetLayerZOrder(), 100.0f);
    const auto& top = m.frame.GetTopLevelWindows();
    // The list runs from bottom to top: the root view first, the layer over it.
    EXPECT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], m.RootWindow());
    EXPECT_EQ(top[1], m.Layer());
    EXPECT_EQ(m.window.GetModalLayer()->GetWindow().lock(), m.scene.window);

    // The overlays cover the window, the content keeps its place inside them.
    m.frame.LayoutGlassViewsIfNeeded();
    EXPECT_EQ(overlayA->GetFrame(), R(0, 0, 1000, 1000));
    EXPECT_EQ(a->GetFrame(), R(100, 100, 200, 100));
    EXPECT_EQ(a->GetParent().lock(), overlayA);

    // Only a backdrop sets the background.
    auto& paneA = dynamic_cast<Glass::Pane&>(*overlayA);
    auto& paneB = dynamic_cast<Glass::Pane&>(*overlayB);
    // Fatal, because the value is dereferenced on the next line.
    ASSERT_TRUE(paneA.GetPropertyValue<Glass::PaneProperties::BackgroundColor>());
    EXPECT_EQ(std::get<Glass::Color>(*paneA.GetPropertyValue<Glass::PaneProperties::BackgroundColor>()),
              Glass::Color(0, 0, 0, 0.5f));
    EXPECT_FALSE(paneB.GetPropertyValue<Glass::PaneProperties::BackgroundColor>());

    // A by its token: B stays, and so does the layer; a copy of the token names the same overlay.
    const Glass::ModalToken copyA = tokenA;
    m.window.DismissModal(copyA);
    EXPECT_EQ(dismissedA, 1);
    EXPECT_TRUE(a->GetParent().expired());
    EXPECT_TRUE(overlayA->GetParent().expired());
    EXPECT_EQ(m.window.GetTopModal(), overlayB);
    EXPECT_EQ(m.ContentWindow(), m.Layer());
    // overlayA is still alive through the local reference, so the token has not expired. The
    // window itself must see that the overlay is gone and not signal a second time.
    m.window.DismissModal(tokenA);
    EXPECT_EQ(dismissedA, 1);

    // The last one gives the frame back to the root view.
    m.window.DismissModal(tokenB);
    EXPECT_EQ(m.window.GetModalLayer(), nullptr);
    EXPECT_EQ(m.ContentWindow(), m.RootWindow());
    EXPECT_EQ(m.frame.GetTopLevelWindows().size(), 1u);
    // A resize now touches the root alone.
    m.frame.SetFrameRect({0, 599, 0, 399});
    EXPECT_EQ(m.window.GetRootView()->GetFrame(), R(0, 0, 600, 400));
    EXPECT_EQ(overlayB->GetFrame(), R(0, 0, 1000, 1000));
}

TEST(Modals, ResizingDropsDeadEntriesAndSizesTheRest)
{
    Modals m;
    const Glass::ModalToken a = m.window.PresentModal(m.Content(), std::nullopt);
    const Glass::ModalToken b = m.window.PresentModal(m.Content(), std::nullopt);
    // B's overlay goes elsewhere.
    b.overlay.lock()->RemoveFromParent();
    // The lock above was only a temporary, so leaving the parent destroyed the overlay. The window
    // was not told through DismissModal.
    ASSERT_TRUE(b.overlay.expired());
    m.frame.SetFrameRect({0, 499, 0, 299});
    EXPECT_EQ(a.overlay.lock()->GetFrame(), R(0, 0, 500, 300));
    EXPECT_EQ(m.window.GetModalLayer()->GetFrame(), R(0, 0, 500, 300));
    // B was presented last, yet its dead entry does not count as the top.
    EXPECT_EQ(m.window.GetTopModal(), a.overlay.lock());
    // Escape on A takes B's entry off and dismisses A.
    m.window.DismissTopModal();
    // A single call is enough to empty the stack and remove the layer, though two modals were
    // presented.
    EXPECT_EQ(m.window.GetModalLayer(), nullptr);
}

TEST(Modals, EscapableOverlaysCloseOnEscapeReleaseAndOutsideClicks)
{
    Modals m;
    const Glass::ModalToken token = m.window.PresentEscapableModal(m.Content(), std::nullopt);
    auto overlay = token.overlay.lock();
    // Presses are taken; only the release dismisses. Other keys pass on.
    EXPECT_EQ(Key(*overlay, true, 27), 1);
    EXPECT_EQ(Key(*overlay, false, 65), 0);
    EXPECT_EQ(Key(*overlay, true, 65), 0);
    EXPECT_EQ(m.window.GetTopModal(), overlay);
    // A release on the content keeps it (edges included); outside it dismisses.
    m.frame.LayoutGlassViewsIfNeeded();
    Release(*overlay, 150, 150);
    // (300, 200) is the content's bottom right corner and still counts as inside; x = 301 is the
    // first position outside.
    Release(*overlay, 300, 200);
    EXPECT_EQ(m.window.GetTopModal(), overlay);
    Release(*overlay, 301, 150);
    EXPECT_EQ(m.window.GetTopModal(), nullptr);

    const Glass::ModalToken again = m.window.PresentEscapableModal(m.Content(), std::nullopt);
    auto second = again.overlay.lock();
    // The release dismisses even though this overlay never saw the key go down.
    EXPECT_EQ(Key(*second, false, 27), 1);
    EXPECT_EQ(m.window.GetModalLayer(), nullptr);
    // Without a window it does nothing, and still takes Escape.
    EXPECT_EQ(Key(*second, false, 27), 1);
}

TEST(Modals, AnEscapableOverlayDoesNotCloseTheNonEscapableOneAboveIt)
{
    Modals m;
    const Glass::ModalToken below = m.window.PresentEscapableModal(m.Content(), std::nullopt);
    const Glass::ModalToken consent = m.window.PresentModal(m.Content(), std::nullopt);
    auto escapable = below.overlay.lock();
    // Escape is reported as taken although nothing closes, because this overlay is not the top
    // one.
    EXPECT_EQ(Key(*escapable, false, 27), 1);
    // (5, 5) lies outside the content, so the release would dismiss the overlay if it were on top.
    Release(*escapable, 5, 5);
    ASSERT_FALSE(consent.overlay.expired());
    EXPECT_EQ(m.window.GetTopModal(), consent.overlay.lock());
    EXPECT_FALSE(escapable->GetParent().expired());
    // Once the consent goes, the escapable one is on top and closes.
    m.window.DismissModal(consent);
    EXPECT_EQ(Key(*escapable, false, 27), 1);
    EXPECT_EQ(m.window.GetTopModal(), nullptr);
}

TEST(Modals, TheOverlayKeepsPressesFromTheViewsBelowAndTakesTheFocus)
{
    Modals m;
    struct Counting : Glass::View, Glass::MouseListener {
        using View::View;
        void MouseDown(Glass::Event&) override { ++presses; }
        int presses = 0;
    };
    auto below = Glass::View::Make<Counting>(R(0, 0, 1000, 1000));
    // With flex off, the child keeps the 1000 by 1000 frame it was made with and lies under the
    // click at (10, 10).
    m.window.GetRootView()->SetFlexEnabled(false);
    m.window.GetRootView()->AddChild(below);
    m.frame.LayoutGlassViewsIfNeeded();
    EXPECT_TRUE(m.frame.HandleMouseMessage(UI::LeftMouseDown, {10, 10}, 0, 0, 0));
    m.frame.HandleMouseMessage(UI::LeftMouseUp, {10, 10}, 0, 0, 0);
    EXPECT_EQ(below->presses, 1);

    const Glass::ModalToken token = m.window.PresentEscapableModal(m.Content(), std::nullopt);
    m.frame.LayoutGlassViewsIfNeeded();
    EXPECT_EQ(m.frame.GetFocusWindow(), token.overlay.lock()->GetBackingView());
    // The frame reports the press as handled while the count below stays at 1: the overlay took
    // it.
    EXPECT_TRUE(m.frame.HandleMouseMessage(UI::LeftMouseDown, {10, 10}, 0, 0, 0));
    EXPECT_EQ(below->presses, 1);
    // Escape through the frame: the key goes to the focused overlay.
    EXPECT_TRUE(m.frame.handleKeyboardMessage(UI::KeyDown, 27, "", 0, false));
    // The overlay must outlive the key-down, since only the key-up that follows dismisses it.
    EXPECT_FALSE(token.overlay.expired());
    EXPECT_TRUE(m.frame.handleKeyboardMessage(UI::KeyUp, 27, "", 0, false));
    EXPECT_TRUE(token.overlay.expired());
}

TEST(Modals, NativeWindowModalsWithoutACompositorShowInTheWindow)
{
    Modals m;
    const Glass::ModalToken plain = m.window.PresentModalInNativeWindow(m.Content(), std::nullopt);
    const Glass::ModalToken escapable =
        m.window.PresentEscapableModalInNativeWindow(m.Content(), std::nullopt);
    // Both kinds land on the window's own layer, as ordinary modals do.
    EXPECT_EQ(m.ContentWindow(), m.Layer());
    // Only the escapable kind listens to keys.
    EXPECT_EQ(dynamic_cast<Glass::KeyboardListener*>(plain.overlay.lock().get()), nullptr);
    // The temporary from lock() lives to the end of this statement, so the overlay survives its
    // own dismissal inside KeyUp and has expired by the next line.
    EXPECT_EQ(Key(*escapable.overlay.lock(), false, 27), 1);
    EXPECT_TRUE(escapable.overlay.expired());
    m.window.DismissModal(plain);
    EXPECT_EQ(m.ContentWindow(), m.RootWindow());
}

TEST(Modals, DestroyingTheWindowDismissesEveryOverlayTopFirst)
{
    // Both are declared outside the block: the handlers write to `order` while the window is being
    // destroyed, and `keep` holds the overlays for the check afterwards.
    std::vector<int> order;
    std::shared_ptr<Glass::View> keep[2];
    {
        Modals m;
        for (int i = 0; i < 2; ++i) {
            const Glass::ModalToken token = m.window.PresentModal(m.Content(), std::nullopt);
            keep[i] = token.overlay.lock();
            // Tied to the overlay's own backing window, which `keep` holds alive, so the
            // connection lasts while the window goes.
            dynamic_cast<Glass::Private::ModalOverlay&>(*keep[i]).Dismissed.Connect(
                keep[i]->GetBackingView()->GetToken(), [&order, i] { order.push_back(i); });
        }
    }
    // The overlay presented second, i = 1, is dismissed first.
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    // Dismissal also takes the content out of its overlay.
    EXPECT_TRUE(keep[0]->GetChildren().empty());
}

} // namespace
