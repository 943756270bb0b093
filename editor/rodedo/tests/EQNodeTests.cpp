/*
 * Tests the EQ node view from its geometry to its pixels. Node size and arrow images decide its
 * rectangles and the smallest Q offset, numpy checks the Q scale, and binding to a band carries
 * parameter changes into the node and its node view. The last test joins these: parameters feed an
 * EQController, its bands are bound to nodes, and the view tree is drawn and compared with golden
 * images. Tests that need the arrow images call LoadArchive before they make a node.
 */
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Window.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/ParamMemory.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "glass/controls/Label.h"
#include "glass/plot/NodeView.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace NodeTest {

using Rodedo::EQNode;

// The arrow images come from the embedded archive.
void LoadArchive()
{
    // A function-local static is initialised once per process, so any test may call this in any
    // order. The comma operator yields true whatever the load returns; the image check in the
    // geometry test shows that the images arrived.
    static const bool loaded = (Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed"), true);
    (void)loaded;
}

// Geometry as the node size, its arrow images (26 x 20) and its Q offset put it.
TEST(EQNode, GeometryFollowsTheNodeSizeAndTheImages)
{
    LoadArchive();
    auto node = Glass::View::Make<EQNode>(Glass::View::Rect(5, 6, 100, 100));
    ASSERT_TRUE(node->GetArrowImage(EQNode::kUp));
    using R = Glass::View::Rect;
    struct Case {
        float size;
        R frame, visible, hit, up, upHit, downHit;
        float minOffset;
    };
    // At size 20 the body is 23 wide and centred on 61 in the 122 wide frame: 49.5 + 11.5. The hit
    // rectangle adds 4 on each side, 23 + 8 = 31; the up arrow's adds 2 at left, right and top.
    // Down the frame, 22 + 23 + 22 = 67; at size 12 the body is 15 and the height 59.
    const Case cases[] = {
        {20.0f, R(5, 6, 122, 67), R(49.5f, 22, 23, 23), R(45.5f, 18, 31, 31), R(48, 2, 26, 20), R(46, 0, 30, 22),
         R(46, 45, 30, 22), 17.75f},
        {12.0f, R(5, 6, 122, 59), R(53.5f, 22, 15, 15), R(49.5f, 18, 23, 23), R(48, 2, 26, 20), R(46, 0, 30, 22),
         R(46, 37, 30, 22), 13.75f},
    };
    for (const Case& c : cases) {
        // One node takes both sizes in turn, so the second case also proves that nothing is left
        // over from the first.
        node->SetNodeSize(c.size);
        EXPECT_EQ(node->GetFrame(), c.frame) << c.size;
        EXPECT_EQ(node->GetVisibleNodeRect(), c.visible) << c.size;
        EXPECT_EQ(node->GetHitRect(), c.hit) << c.size;
        EXPECT_EQ(node->GetUpArrowRect(), c.up) << c.size;
        EXPECT_EQ(node->GetUpArrowHitRect(), c.upHit) << c.size;
        EXPECT_EQ(node->GetDownArrowHitRect(), c.downHit) << c.size;
        // Half the body plus 6.25: 11.5 + 6.25 = 17.75, then 7.5 + 6.25 = 13.75.
        EXPECT_EQ(node->GetMetrics().minQOffset, c.minOffset) << c.size;
    }
    // The arrow offsets move the arrows away from the body and grow the frame.
    (void)Glass::SetProperty<Rodedo::EQNodeProperties::UpArrowOffsetFromVisibleNodeEdge>(*node, 4.0f);
    // The node still has size 12 here, so the height goes from 59 to 67, twice the offset of 4.
    EXPECT_EQ(node->GetFrame().size.height, 67.0f);

    EXPECT_EQ(node->GetAccessibilityName(), "Band 1 EQ Node");
    // Without an index the name already says band 1, so the tooltip is what tells an unset index
    // from index 0.
    EXPECT_NE(node->GetToolTip().find("for this filter."), std::string::npos);
    node->SetBandIndex(0);
    EXPECT_EQ(node->GetLabel()->GetText(), "1");
    EXPECT_EQ(node->GetAccessibilityName(), "Band 1 EQ Node");
    EXPECT_NE(node->GetToolTip().find("for band 1."), std::string::npos);
}

// Both ways against numpy over the range and at its ends; equal ends give the smallest offset.
TEST(EQNode, QAndTheHandleOffsetFollowTheExponentialScale)
{
    auto node = Glass::View::Make<EQNode>(Glass::View::Rect(0, 0, 20, 20));
    const value_range<float> range{0.1f, 10.0f};
    std::vector<float> qs, offsets;
    for (int i = 0; i <= 20; ++i) {
        qs.push_back(0.1f + 9.9f * static_cast<float>(i) / 20.0f);
        // Both lists have 21 evenly spaced points with both ends included; 17.75 is the smallest
        // offset of a size 20 node.
        offsets.push_back(17.75f + (50.0f - 17.75f) * static_cast<float>(i) / 20.0f);
    }
    // T is 0 at the lowest Q and 1 at the highest, and the offset runs the other way. Halfway out,
    // at 33.875, Q is 0.1 + 9.9 * (e^5 - 1) / (e^10 - 1), about 0.166, so most of the travel is
    // spent on low Q values.
    const XqTest::PythonResult oracle = XqTest::RunPython(R"PY(
import sys, numpy as np
qs, ds = (np.array([float(v) for v in line.split()]) for line in sys.stdin.read().splitlines())
lo, hi, dmin, dmax, b = 0.1, 10.0, 17.75, 50.0, 10.0
T = np.log(1 + (qs - lo) / (hi - lo) * (np.exp(b) - 1)) / b
print(' '.join(repr(v) for v in dmin + (1 - T) * (dmax - dmin)))
t = (ds - dmin) / (dmax - dmin)
print(' '.join(repr(v) for v in lo + (np.exp(b * (1 - t)) - 1) / (np.exp(b) - 1) * (hi - lo)))
)PY", {}, fmt::format("{}\n{}\n", fmt::join(qs, " "), fmt::join(offsets, " ")));
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    const std::vector<std::string> lines = XqTest::OutputLines(oracle.out);
    ASSERT_EQ(lines.size(), 2u);
    std::istringstream wantOffsets(lines[0]), wantQs(lines[1]);
    for (std::size_t i = 0; i < qs.size(); ++i) {
        double d = 0.0, q = 0.0;
        wantOffsets >> d;
        wantQs >> q;
        EXPECT_NEAR(node->QToOffset(qs[i], range), d, 1e-3) << qs[i];
        // The tolerance grows with Q because on an exponential scale a small error in the offset
        // becomes a larger one at high Q.
        EXPECT_NEAR(node->OffsetToQ(offsets[i], range), q, 1e-4 + 1e-4 * q) << offsets[i];
    }
    EXPECT_FLOAT_EQ(node->QToOffset(10.0f, range), 17.75f);
    EXPECT_FLOAT_EQ(node->QToOffset(0.1f, range), 50.0f);
    // The formula divides by the width of the range, so a range of zero width needs its own answer
    // in both directions.
    EXPECT_EQ(node->QToOffset(2.0f, {2.0f, 2.0f}), 17.75f);
    EXPECT_EQ(node->OffsetToQ(30.0f, {2.0f, 2.0f}), 2.0f);
}

// An unbound node draws as a disabled band; binding follows the band's Enable, and its frequency
// and gain make the owning node view lay out again.
TEST(EQNode, BindingFollowsTheBand)
{
    // The options hold plain pointers to these parameters, so they are declared before the
    // controller and the node and destroyed after them.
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
    // Still false after binding, so the true that follows can only come from the parameter's
    // change.
    EXPECT_FALSE(node->IsBandEnabled());
    enable.SetValue(true);
    EXPECT_TRUE(node->IsBandEnabled());
    // Clears any layout already pending; otherwise the check after the frequency change would
    // prove nothing.
    view->LayoutIfNeeded();
    frequency.SetValue(200.0f);
    EXPECT_TRUE(view->NeedsLayout());
    // Unbound: the band's changes no longer reach the node.
    node->SetBandController(nullptr);
    enable.SetValue(false);
    // Unbinding keeps the last state the node heard, which was true.
    EXPECT_TRUE(node->IsBandEnabled());
}

// Five nodes on a dark strip: disabled and static; enabled, dynamic, downward; selected with Q
// handles, upward, in its selected text colour; disabled and dynamic, upward; enabled and
// selected without arrows drawn.
TEST(EQNode, NodesMatchTheirGoldenAtScaleOneAndTwo)
{
    LoadArchive();
    Controller::BoolParamMemory on{true}, off{false}, dynamic{false};
    Controller::EnumParamMemory down{0, value_range<unsigned int>{0, 1}, std::vector<XqCore::Private::String>{}};
    Controller::EnumParamMemory up{1, value_range<unsigned int>{0, 1}, std::vector<XqCore::Private::String>{}};
    Controller::FloatParamMemory q{1.0f, {0.1f, 10.0f}};
    std::vector<Rodedo::EQBandControllerOptions> bands(5);
    const bool enabled[] = {false, true, true, false, true};
    Controller::EnumParamMemory* modes[] = {nullptr, &down, &up, &up, &up};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        bands[i].enable = enabled[i] ? &on : &off;
        bands[i].q = &q;
        // The parameter named dynamic is passed as isStatic, so its false makes a band dynamic.
        // Band 0 gets none and is the static node.
        bands[i].isStatic = i == 0 ? nullptr : &dynamic;
        bands[i].dynamicsMode = modes[i];
    }
    Rodedo::EQController eq(bands);
    // Five frames of 122 make 610, and 67 is the frame height of a size 20 node, so the nodes fill
    // the strip without overlapping.
    auto root = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 610, 67));
    root->SetFlexEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto node = Glass::View::Make<EQNode>(Glass::View::Rect(122.0f * static_cast<float>(i), 0, 20, 20));
        node->ShowLabel(true);
        (void)Glass::SetProperty<Rodedo::EQNodeProperties::LabelFont>(
            *node, Glass::Typeface(Glass::FontName{"Liberation Sans"}, 10.0f));
        (void)Glass::SetProperty<Rodedo::EQNodeProperties::SelectedTextColor>(
            *node, Glass::Color{0.1f, 0.1f, 0.1f, 1.0f});
        node->SetBandIndex(i);
        node->SetBandController(eq.GetBand(i));
        if (i == 2 || i == 4)
            node->SetSelected(true);
        if (i == 4)
            (void)Glass::SetProperty<Rodedo::EQNodeProperties::DrawDynamicArrows>(*node, false);
        root->AddChild(node);
        node->LayoutIfNeeded();
    }
    // Both scales draw the same tree at the same logical size, so only the resolution differs
    // between the two images.
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("nodes")};
        target.Resize({610, 67}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "eq-nodes@1x.png" : "eq-nodes@2x.png", target, 2);
    }
}

} // namespace NodeTest
