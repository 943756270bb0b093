#include "canvas/x11/HostWindowX11.h"
#include "controller/ContextBase.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EqualizerHUD.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eq/HUDScrubText.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "glass/controls/Button.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/NodeView.h"

#include "EQDisplayOnX11.h"
#include "EQDisplayScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace EqualizerHUDOnX11Test {

using EQDisplayTest::Rect;

// The EQ display with its real heads-up displays over the built-in equalizer in a host window at
// scale 1 or 2, driven with the pointer and the keyboard: a click on a node shows the band's
// display beside it, its expand tab opens the dynamics column, its "Dynamic" toggle switches the
// band's dynamic mode, and a frequency typed into its field reaches the band. A screenshot of the
// window is kept for review.
using EqualizerHUDOnX11Threaded = EQDisplayTest::ScaledGlassOnX11;

TEST_P(EqualizerHUDOnX11Threaded, ANodesDisplayIsDrivenWithThePointerAndKeys)
{
    Rodedo::EQController& bands = *instance.controller->GetFirstEQController();
    auto view = MakeDisplay(700, 320);
    std::vector<std::shared_ptr<UI::EqualizerHUD>> huds;
    view->CreateHUDs([&] {
        auto hud = Glass::View::Make<UI::EqualizerHUD>(Rect(0, 0, 100, 100));
        hud->SetEqualizerSource([this] {
            Context::ConnectionInfo info;
            info.mode = 2;
            info.controller = instance.controller;
            return info;
        });
        huds.push_back(hud);
        return hud;
    });
    Context::ContextBase context{nullptr};
    view->SetHUDContext(context, *window->GetFrame());
    view->SetupSpectrum({});
    view->SetController(instance.controller);
    ASSERT_TRUE(ShowAndSettle(*view));
    ASSERT_EQ(huds.size(), 2u);
    UI::EqualizerHUD& hud = *huds[0];
    ASSERT_NE(hud.GetParts().meters, nullptr);

    const std::string id = std::to_string(host->GetWindowId());
    const auto clickAt = [&](std::pair<int, int> p) {
        return server->Xdotool("mousemove --window " + id + " " + std::to_string(p.first) + " " +
                               std::to_string(p.second) + " click 1");
    };

    // A click on band 2's node shows its display beside it, inside the EQ display.
    const auto node = std::dynamic_pointer_cast<Rodedo::EQNode>(view->GetControls(0).nodeView->GetNode(1));
    ASSERT_TRUE(node);
    const auto nodeAt = PixelCentre(*node, node->GetVisibleNodeRect());
    if (!clickAt(nodeAt))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil(
        [&] { return hud.GetBand() == bands.GetBand(1) && hud.IsVisible() && !view->NeedsLayout(); }));
    ASSERT_TRUE(
        DispatchUntil([&] { return !std::isnan(hud.GetFrame().X()) && hud.GetFrame().Width() == 233.0f; }));
    const Glass::View::Point at = EQDisplayTest::WindowOrigin(hud);
    EXPECT_GE(at.x, 0.0f);
    EXPECT_LE(at.x + 233.0f, 700.0f);
    EXPECT_GE(at.y, 0.0f);
    EXPECT_LE(at.y + 100.0f, 320.0f);
    const Glass::View::Point nodeOrigin = EQDisplayTest::WindowOrigin(*node);
    const Rect nodeRect = node->GetVisibleNodeRect();
    const bool overlaps = nodeOrigin.x + (nodeRect.X() + nodeRect.Width()) > at.x + 10 &&
                          nodeOrigin.x + nodeRect.X() < at.x + 223 &&
                          nodeOrigin.y + (nodeRect.Y() + nodeRect.Height()) > at.y + 8 &&
                          nodeOrigin.y + nodeRect.Y() < at.y + 88;
    EXPECT_FALSE(overlaps) << "the display covers its node";

    // The expand tab opens the dynamics column; the pointer over the display keeps it opaque.
    const UI::EqualizerHUD::Parts parts = hud.GetParts();
    ASSERT_TRUE(clickAt(PixelCentre(*parts.expandTab, parts.expandTab->GetBounds())));
    ASSERT_TRUE(DispatchUntil([&] { return hud.IsExpanded() && hud.GetFrame().Width() == 343.0f; }));
    EXPECT_EQ(hud.GetBackingView()->GetOwnAlpha(), 255);

    // "Dynamic" switches the band's dynamic mode on.
    ASSERT_TRUE(bands.GetBand(1)->IsStatic());
    ASSERT_TRUE(DispatchUntil(
        [&] { return !view->NeedsLayout() && parts.dynamicToggle->GetFrame().Width() > 0.0f; }));
    ASSERT_TRUE(clickAt(PixelCentre(*parts.dynamicToggle, parts.dynamicToggle->GetBounds())));
    ASSERT_TRUE(DispatchUntil([&] { return !bands.GetBand(1)->IsStatic(); }));
    EXPECT_TRUE(parts.meters->GetThresholdSlider()->IsEnabled());

    // A double click on the frequency opens its editor; 2000 typed there becomes the band's.
    const auto field = PixelCentre(*parts.frequency->GetValue(), parts.frequency->GetValue()->GetBounds());
    ASSERT_TRUE(clickAt(field));
    ASSERT_TRUE(ClickAndType(host->GetWindowId(), field.first, field.second,
                             {"key ctrl+a", "type 2000", "key Return"}));
    ASSERT_TRUE(DispatchUntil([&] { return std::abs(bands.GetBand(1)->GetFrequency() - 2000.0f) < 1.0f; }))
        << bands.GetBand(1)->GetFrequency();
    ASSERT_TRUE(DispatchUntil(
        [&] { return parts.frequency->GetValue()->GetText().find("2000") != std::string::npos; }));

    GlassOnX11::SaveForReview(Screenshot(host->GetWindowId(), width, height), width, height, scale, "eq-hud");
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(Scales, EqualizerHUDOnX11Threaded, testing::Values(1, 2));

} // namespace EqualizerHUDOnX11Test
