/*
 * Checks when an overlay window gets a layer of its own in the frame and what becomes of that
 * layer when the mode or the frame changes. Mode and renderer decide together: Layered has a layer
 * either way, Inline has none, and LayeredWhenAvailable needs the renderer. The Overlay class
 * counts registrations and layer draws, and the tests set those counts against the frame's own
 * view of the layer.
 */
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::OverlayWindow;
using XqCore::Private::String;

class Overlay : public OverlayWindow {
public:
    // Rect edges are listed left, right, top, bottom and are inclusive, so the default 10 to 19
    // makes a window 10 by 10.
    Overlay(UI::Frame* frame, UI::Window* parent, LayerRenderMode mode, Rect rect = {10, 19, 10, 19})
        : OverlayWindow(frame, parent, String("overlay"), mode)
    {
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    void DrawLayer(UI::DrawContext& dc) override
    {
        ++layerDraws;
        OverlayWindow::DrawLayer(dc);
    }
    // Counts registrations made after construction; a virtual call from the base constructor would
    // not reach this override.
    void OnOverlayRegistered() override { ++registrations; }
    int layerDraws = 0;
    int registrations = 0;
};

// Two frames, the second with an animation renderer.
struct Scenes {
    Scene plain;
    Scene rendered;
    // Set before an overlay is built or moved here, because LayeredWhenAvailable depends on the
    // renderer at that moment.
    Scenes() { rendered.host.renderer = true; }
};

} // namespace

TEST(OverlayWindow, LayersByModeAndRenderer)
{
    struct Case {
        OverlayWindow::LayerRenderMode mode;
        bool renderer;
        bool layer;
        // DrawLayer calls from one paint of the window tree and its layers; a layer's first update
        // also draws it once into a context without pixels, to learn whether it draws only children.
        int inlineDraws;
    };
    const Case cases[] = {
        {OverlayWindow::Layered, false, true, 2},
        {OverlayWindow::Layered, true, true, 2},
        {OverlayWindow::Inline, false, false, 1},
        {OverlayWindow::Inline, true, false, 1},
        {OverlayWindow::LayeredWhenAvailable, false, false, 1},
        {OverlayWindow::LayeredWhenAvailable, true, true, 2},
    };
    for (const Case& c : cases) {
        UI::OffscreenMemoryDrawContext dc{"frame"};
        dc.Resize({40, 40}, 1.0f);
        Scene s;
        s.host.renderer = c.renderer;
        AttachFrame(s.frame, s.host, &dc, {0, 39, 0, 39});
        s.frame.EnablePainting();
        auto* root = new TestWindow(&s.frame, nullptr, "root", {0, 39, 0, 39}, 0xFF000000u);
        auto* o = new Overlay(&s.frame, root, c.mode);
        auto* inside = new TestWindow(&s.frame, o, "inside", {1, 2, 1, 2}, 0xFFFF0000u);
        const std::string name = std::to_string(c.mode) + (c.renderer ? " with renderer" : " without");
        EXPECT_EQ(s.frame.HasOverlayLayer(o), c.layer) << name;
        EXPECT_EQ(o->HasLayer(), c.layer) << name;
        EXPECT_EQ(o->registrations, 0) << name << ": construction registers quietly";

        root->RepaintNow();
        // The count starts at zero, so 2 is the trial draw without pixels plus the real one, and 1
        // is the inline paint alone.
        EXPECT_EQ(o->layerDraws, c.inlineDraws) << name;
        EXPECT_FALSE(s.frame.IsOverlayLayerDirty(o)) << name;

        // A child's invalidation marks the layer of its owning overlay.
        EXPECT_EQ(inside->GetOwningOverlay(), c.layer ? o : nullptr) << name;
        inside->Invalidate();
        EXPECT_EQ(s.frame.IsOverlayLayerDirty(o), c.layer) << name;
    }
}

TEST(OverlayWindow, ModeChangesRegisterAgainWithTheStoredZOrder)
{
    Scene s;
    auto* o = new Overlay(&s.frame, nullptr, OverlayWindow::Inline);
    // An extreme value shows that the order is kept exactly while no layer exists and is handed
    // over on registration.
    o->SetLayerZOrder(std::numeric_limits<float>::max());
    EXPECT_EQ(s.frame.GetOverlayWindowZOrder(o), std::nullopt) << "no layer yet: only stored";

    o->SetLayerRenderMode(OverlayWindow::Layered);
    EXPECT_TRUE(s.frame.HasOverlayLayer(o));
    EXPECT_EQ(o->registrations, 1);
    EXPECT_EQ(s.frame.GetOverlayWindowZOrder(o), std::numeric_limits<float>::max());
    o->SetLayerRenderMode(OverlayWindow::Layered);
    EXPECT_EQ(o->registrations, 1) << "the same mode changes nothing";

    o->SetLayerRenderMode(OverlayWindow::Inline);
    EXPECT_FALSE(s.frame.HasOverlayLayer(o));
    o->SetLayerRenderMode(OverlayWindow::LayeredWhenAvailable);
    EXPECT_FALSE(s.frame.HasOverlayLayer(o)) << "no renderer";
    o->SetLayerRenderMode(OverlayWindow::Layered);
    // One registration for each switch that created a layer; LayeredWhenAvailable without a
    // renderer added none in between.
    EXPECT_EQ(o->registrations, 2);
    o->SetLayerZOrder(2.5f);
    EXPECT_EQ(s.frame.GetOverlayWindowZOrder(o), 2.5f);
}

TEST(OverlayWindow, MovingToAnotherFrameMovesTheLayer)
{
    Scenes s;
    auto* o = new Overlay(&s.plain.frame, nullptr, OverlayWindow::LayeredWhenAvailable);
    o->SetLayerZOrder(7.0f);
    EXPECT_FALSE(s.plain.frame.HasOverlayLayer(o));
    o->MoveToFrame(&s.rendered.frame);
    EXPECT_TRUE(s.rendered.frame.HasOverlayLayer(o));
    EXPECT_EQ(s.rendered.frame.GetOverlayWindowZOrder(o), 7.0f);
    // The overlay had no layer before the move, so gaining one counts as its first registration,
    // and the stored 7.0 comes along.
    EXPECT_EQ(o->registrations, 1);

    // A Layered overlay gets a layer in the new frame even without a renderer, and the old frame
    // must drop its entry.
    auto* layered = new Overlay(&s.rendered.frame, nullptr, OverlayWindow::Layered);
    layered->MoveToFrame(&s.plain.frame);
    EXPECT_FALSE(s.rendered.frame.HasOverlayLayer(layered));
    EXPECT_TRUE(s.plain.frame.HasOverlayLayer(layered));
    o->MoveToFrame(&s.plain.frame);
    EXPECT_FALSE(s.rendered.frame.HasOverlayLayer(o));
    EXPECT_FALSE(s.plain.frame.HasOverlayLayer(o)) << "no renderer there: painted inline";
    EXPECT_FALSE(o->HasLayer());
}

TEST(OverlayWindow, EffectiveVisibilityFollowsAncestors)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    auto* middle = new TestWindow(&s.frame, root, "middle");
    auto* o = new Overlay(&s.frame, middle, OverlayWindow::Layered);
    std::vector<bool> seen;
    o->EffectiveVisibilitySignal().Connect(*o, [&](bool v) { seen.push_back(v); });
    // The signal reports changes of the combined state. Hiding root gives false; hiding middle
    // changes nothing; showing root leaves middle hidden, so again nothing; showing middle gives
    // true. Four calls, two reports.
    root->Hide();
    middle->Hide();
    root->Show();
    middle->Show();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(o->IsEffectivelyVisible());
}

TEST(OverlayWindow, DrawsIntoItsLayerFromItsOwnCorner)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root", {5, 44, 5, 44}, 0xFF000000u);
    auto* o = new Overlay(&s.frame, root, OverlayWindow::Layered, {10, 19, 20, 27});
    new TestWindow(&s.frame, o, "ink", {2, 3, 1, 1}, 0xFF00FF00u);
    // A nonzero offset going in shows that DrawIntoLayer draws from the overlay's corner
    // regardless and puts the offset back afterwards.
    s.frame.SetPaintOffset({3, 4});
    UI::OffscreenMemoryDrawContext layer{"layer"};
    layer.Resize({10, 8}, 1.0f);
    // White to begin with, so pixels that come out as 0 were cleared by the call and not merely
    // left untouched.
    layer.FillRect({0, 9, 0, 7}, UI::DrawContext::DrawMode::Fill, 0xFFFFFFFFu, 255);
    o->DrawIntoLayer(layer);
    EXPECT_EQ(s.frame.GetPaintOffset(), (Point{3, 4}));
    EXPECT_EQ(o->layerDraws, 1);
    const auto bits = layer.GetBuffer();
    std::vector<std::pair<int, int>> green;
    for (int y = 0; y < bits->size.height; ++y)
        for (int x = 0; x < bits->size.width; ++x) {
            const std::uint32_t p = bits->bits[y * bits->stride + x];
            if (p == 0xFF00FF00u)
                green.emplace_back(x, y);
            else
                EXPECT_EQ(p, 0u) << x << "," << y << ": cleared to transparent";
        }
    // The overlay sits at (10, 20) in a root at (5, 5), yet neither shows here: the child's edges
    // 2 to 3 and 1 to 1 land at x = 2 and 3, y = 1.
    EXPECT_EQ(green, (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}}));
}
