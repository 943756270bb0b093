#include "canvas/core/Window.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/ParamMemory.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "glass/controls/Label.h"
#include "glass/plot/NodeView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace NodeTest {

using Rodedo::EQNode;

TEST(EQNode, MetricsAndGeometryFollowTheNodeSize)
{
    auto node = Glass::View::Make<EQNode>(Glass::View::Rect(5, 6, 100, 100));
    // Without arrow images the arrow boxes are s by s: for s = 20 the same height as with them.
    EXPECT_EQ(node->GetFrame(), Glass::View::Rect(5, 6, 122, 67));
    EXPECT_EQ(node->GetVisibleNodeRect(), Glass::View::Rect(49.5f, 22.0f, 23, 23));
    EXPECT_EQ(node->GetHitRect(), Glass::View::Rect(45.5f, 18.0f, 31, 31));
    EXPECT_TRUE(node->HitTest({46.0f, 48.5f}));
    EXPECT_FALSE(node->HitTest({45.0f, 33.0f}));
    node->SetNodeSize(12.0f);
    EXPECT_EQ(node->GetMetrics().visibleSize, 15.0f);
    EXPECT_EQ(node->GetMetrics().minQOffset, 13.75f);
    EXPECT_EQ(node->GetFrame().size.width, 122.0f);

    EXPECT_EQ(node->GetAccessibilityName(), "Band 1 EQ Node");
    EXPECT_NE(node->GetToolTip().find("for this filter."), std::string::npos);
    node->SetBandIndex(4);
    EXPECT_EQ(node->GetLabel()->GetText(), "5");
    EXPECT_EQ(node->GetAccessibilityName(), "Band 5 EQ Node");
    EXPECT_NE(node->GetToolTip().find("for band 5."), std::string::npos);
}

// An unbound node draws as a disabled band; binding follows the band's Enable, and its frequency
// and gain make the owning node view lay out again.
TEST(EQNode, BindingFollowsTheBand)
{
    Controller::BoolParamMemory enable{false};
    Controller::FloatParamMemory frequency{1000.0f, {20.0f, 20000.0f}};
    Rodedo::EQBandControllerOptions options;
    options.enable = &enable;
    options.frequency = &frequency;
    Rodedo::EQController eq({options});
    auto node = Glass::View::Make<EQNode>(Glass::View::Rect(0, 0, 20, 20));
    auto view = Glass::View::Make<Glass::NodeView>(Glass::View::Rect(0, 0, 400, 300));
    node->SetNodeView(view);
    EXPECT_FALSE(node->IsBandEnabled());
    node->SetBandController(eq.GetBand(0));
    EXPECT_FALSE(node->IsBandEnabled());
    enable.SetValue(true);
    EXPECT_TRUE(node->IsBandEnabled());
    view->LayoutIfNeeded();
    frequency.SetValue(200.0f);
    EXPECT_TRUE(view->NeedsLayout());
    // Unbound: the band's changes no longer reach the node.
    node->SetBandController(nullptr);
    enable.SetValue(false);
    EXPECT_TRUE(node->IsBandEnabled());
}

// Disabled, enabled, and enabled and selected, each with its number label.
TEST(EQNode, BodiesMatchTheirGoldenAtScaleOneAndTwo)
{
    Controller::BoolParamMemory on{true}, off{false};
    std::vector<Rodedo::EQBandControllerOptions> bands(3);
    bands[0].enable = &off;
    bands[1].enable = &on;
    bands[2].enable = &on;
    Rodedo::EQController eq(bands);
    auto root = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 366, 67));
    root->SetFlexEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto node = Glass::View::Make<EQNode>(Glass::View::Rect(122.0f * static_cast<float>(i), 0, 20, 20));
        node->ShowLabel(true);
        (void)Glass::SetProperty<Rodedo::EQNodeProperties::LabelFont>(
            *node, Glass::Typeface(Glass::FontName{"Liberation Sans"}, 10.0f));
        node->SetBandIndex(i);
        node->SetBandController(eq.GetBand(i));
        if (i == 2)
            node->SetSelected(true);
        root->AddChild(node);
        node->LayoutIfNeeded();
    }
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("nodes")};
        target.Resize({366, 67}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "eq-nodes@1x.png" : "eq-nodes@2x.png", target, 2);
    }
}

} // namespace NodeTest
