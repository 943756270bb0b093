#include "canvas/x11/HostWindowX11.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/NodeView.h"

#include "EQDisplayOnX11.h"
#include "EQDisplayScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace EqualizerViewOnX11Test {

using EQDisplayTest::Rect;
using XqCore::Private::String;

std::string WindowOriginText(const Glass::View& view)
{
    const Glass::View::Point p = EQDisplayTest::WindowOrigin(view);
    return std::to_string(p.x) + "," + std::to_string(p.y) + " size " + std::to_string(view.GetFrame().Width());
}

// The display over the built-in equalizer in a real host window at scale 1 or 2: a drag of a
// band's node with the pointer moves the band up and to the right and announces it once; a
// screenshot of the window is kept for review.
using EqualizerViewOnX11Threaded = EQDisplayTest::ScaledGlassOnX11;

TEST_P(EqualizerViewOnX11Threaded, ANodeDraggedWithThePointerMovesItsBandAndIsAnnounced)
{
    Rodedo::EQController& bands = *instance.controller->GetFirstEQController();
    auto view = MakeDisplay(640, 300);
    // The band is announced only while a heads-up display shows it.
    view->CreateHUDs([] { return Glass::View::Make<EQDisplayTest::RecordingHUD>(Rect(0, 0, 100, 100), nullptr); });
    view->SetupSpectrum({});
    view->SetController(instance.controller);
    std::vector<std::string> heard;
    Trackable token;
    (void)view->Announcement.Connect(token, [&](const String& text) { heard.push_back(text.StdString()); });
    ASSERT_TRUE(ShowAndSettle(*view));
    ASSERT_EQ(view->GetControls(0).nodeView->GetNodes().size(), 3u);

    EQControls& set = view->GetControls(0);
    const auto node = std::dynamic_pointer_cast<Rodedo::EQNode>(set.nodeView->GetNode(1));
    ASSERT_TRUE(node);
    const auto [x, y] = PixelCentre(*node, node->GetVisibleNodeRect());
    const std::string id = std::to_string(host->GetWindowId());
    const auto at = [&id](int px, int py) {
        return "mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(py);
    };
    const float hz = bands.GetBand(1)->GetFrequency(), db = bands.GetBand(1)->GetGain();
    if (!server->Xdotool(at(x - 3 * scale, y)))
        GTEST_SKIP() << "xdotool is not available";
    // Each step waits for the window to have seen the one before.
    ASSERT_TRUE(server->Xdotool(at(x, y)));
    ASSERT_TRUE(DispatchUntil([&] { return view->IsPointerInside(); }));
    ASSERT_TRUE(server->Xdotool("mousedown 1"));
    ASSERT_TRUE(DispatchUntil([&] { return set.nodeView->GetSelectedNodeIndices() == std::vector<int>{1}; }))
        << "pressed at " << x << "," << y << "; node at " << WindowOriginText(*node);
    ASSERT_TRUE(server->Xdotool(at(x + 20 * scale, y - 10 * scale)));
    ASSERT_TRUE(DispatchUntil([&] { return bands.GetBand(1)->GetFrequency() > hz; }));
    ASSERT_TRUE(server->Xdotool(at(x + 60 * scale, y - 30 * scale)));
    ASSERT_TRUE(DispatchUntil([&] { return bands.GetBand(1)->GetFrequency() > hz * 1.2f; }));
    ASSERT_TRUE(server->Xdotool("mouseup 1"));
    ASSERT_TRUE(DispatchUntil([&] { return !heard.empty(); }));
    EXPECT_GT(bands.GetBand(1)->GetFrequency(), hz * 1.2f);
    EXPECT_GT(bands.GetBand(1)->GetGain(), db + 1.0f);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find(" Band 2 "), std::string::npos) << heard[0];
    GlassOnX11::SaveForReview(Screenshot(host->GetWindowId(), width, height), width, height, scale,
                              "eq-display-drag");
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(Scales, EqualizerViewOnX11Threaded, testing::Values(1, 2));

} // namespace EqualizerViewOnX11Test
