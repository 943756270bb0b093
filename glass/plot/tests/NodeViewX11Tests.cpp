#include "canvas/x11/HostWindowX11.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassOnX11.h"

#include "NodeScene.h"
#include <gtest/gtest.h>

namespace {

using namespace NodeTest;

// At 96 DPI: the server's monitor keeps 96 DPI whatever the server is started with, so scale 2 is
// drawn off screen.
class NodeViewOnX11 : public GlassTest::GlassOnX11 {
protected:
    // Drains what the server has sent, so that a screenshot sees the last paint.
    void Settle()
    {
        for (int i = 0; i < 10; ++i)
            platform->WaitAndDispatch(20);
    }
    static std::string At(float x, float y)
    {
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    }
};

TEST_F(NodeViewOnX11, ABandDraggedAroundTwoNodesSelectsThemAndADoubleClickAddsOneThatFollows)
{
    const Glass::Color dark{0.1f, 0.12f, 0.16f, 1.0f};
    window =
        std::make_shared<Glass::Window>(Rect(40, 30, 300, 200), canvas, nullptr, Glass::Window::Options{});
    auto root = Glass::View::Make<Glass::Pane>(Rect(0, 0, 300, 200));
    root->SetFlexEnabled(false);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*root, Glass::ColorOrGradient(dark));
    // Off the window's origin, so the band must line up with the view, not the window.
    auto view = Glass::View::Make<Glass::NodeView>(Rect(20, 20, 260, 160));
    root->AddChild(view);
    std::shared_ptr<RecordingDelegate> delegate = MakeDelegate({{0.3f, 0.4f}, {0.5f, 0.6f}, {0.8f, 0.3f}});
    view->SetDelegate(delegate);
    window->SetRootView(root);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    ASSERT_EQ(host->GetScaleFactor(), 1.0f);
    const std::string id = std::to_string(host->GetWindowId());
    const int w = 300, h = 200;
    // Node 1 is centred at (150, 116) in the window and covers 140..160 by 106..126.
    ASSERT_TRUE(DispatchUntil([&] {
        const std::vector<std::uint32_t> shot = Screenshot(host->GetWindowId(), w, h);
        return !shot.empty() && shot[static_cast<std::size_t>(116 * w + 150)] != shot[0];
    }));

    // Pressed at (70, 60), dragged to (175, 140): nodes 0 and 1 are inside, node 2 (218..238 by
    // 58..78) is not.
    if (!server->Xdotool("mousemove --window " + id + " " + At(70, 60) + " mousedown 1 mousemove --window " +
                         id + " " + At(120, 90) + " mousemove --window " + id + " " + At(175, 140)))
        GTEST_SKIP() << "xdotool is not available";
    const Rect band(50, 40, 105, 80);
    ASSERT_TRUE(DispatchUntil([&] { return view->GetSelectionOverlay()->GetSelectionRect() == band; }));
    EXPECT_EQ(view->GetSelectedNodeIndices(), (std::vector<int>{0, 1}));
    Settle();
    const std::vector<std::uint32_t> shot = Screenshot(host->GetWindowId(), w, h);
    SaveForReview(shot, w, h, 1, "node-view-band");
    ASSERT_FALSE(shot.empty());
    auto pixel = [&](int x, int y) { return shot[static_cast<std::size_t>(y * w + x)]; };
    // Inside the band: the background under white at a tenth; outside it the background itself.
    auto channel = [](float c, float over) {
        return static_cast<int>((c + (1.0f - c) * over) * 255.0f + 0.5f);
    };
    const std::uint32_t inside = pixel(80, 130);
    EXPECT_NEAR(static_cast<int>((inside >> 16) & 255), channel(dark.red, 0.1f), 2);
    EXPECT_NEAR(static_cast<int>((inside >> 8) & 255), channel(dark.green, 0.1f), 2);
    EXPECT_NEAR(static_cast<int>(inside & 255), channel(dark.blue, 0.1f), 2);
    const std::uint32_t outside = pixel(60, 150);
    EXPECT_NEAR(static_cast<int>((outside >> 16) & 255), channel(dark.red, 0.0f), 1);
    // The outline is opaque white along the band's left edge (x 70) and bottom edge (y 140).
    EXPECT_EQ(pixel(70 - 1, 100), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(100, 140 - 1), 0xFFFFFFFFu);

    // The same window drawn off screen at scale 2, the band over the same nodes.
    {
        UI::BaseMemoryDrawContext twice{XqCore::Private::String("twice")};
        twice.Resize({300, 200}, 2.0f);
        UI::DrawWindow(twice, root->GetBackingView());
        SaveForReview(*twice.GetBuffer(), "node-view-band", 2);
        const UI::Native::DIBSection& b = *twice.GetBuffer();
        EXPECT_EQ(b.bits[200 * b.stride + 139] | 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_EQ(b.bits[200 * b.stride + 140] | 0xFF000000u, 0xFFFFFFFFu);
        EXPECT_EQ(b.bits[260 * b.stride + 160] | 0xFF000000u, inside);
    }

    ASSERT_TRUE(server->Xdotool("mouseup 1"));
    ASSERT_TRUE(DispatchUntil([&] { return !view->GetSelectionOverlay()->GetSelectionRect(); }));
    EXPECT_EQ(view->GetSelectedNodeIndices(), (std::vector<int>{0, 1}));

    // A double click on the empty area at (240, 150), held and dragged to (200, 160).
    ASSERT_TRUE(server->Xdotool("mousemove --window " + id + " " + At(240, 150) + " click 1 mousedown 1"));
    ASSERT_TRUE(DispatchUntil([&] { return view->GetNodes().size() == 4; }));
    EXPECT_EQ(view->GetSelectedNodeIndices(), std::vector<int>{3});
    ExpectAt({view->GetNode(3)->GetFrame().origin.x + 10, view->GetNode(3)->GetFrame().origin.y + 10},
             {220, 130});
    ASSERT_TRUE(server->Xdotool("mousemove --window " + id + " " + At(200, 160) + " mouseup 1"));
    ASSERT_TRUE(DispatchUntil([&] { return delegate->log.back() == "DidEndMoving 100"; }));
    ExpectAt({view->GetNode(3)->GetFrame().origin.x + 10, view->GetNode(3)->GetFrame().origin.y + 10},
             {180, 140});
    Settle();
    SaveForReview(Screenshot(host->GetWindowId(), w, h), w, h, 1, "node-view-added");
}

} // namespace
