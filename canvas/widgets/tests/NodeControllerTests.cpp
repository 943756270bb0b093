/*
 * Checks how a node controller keeps a set of numbered nodes in step with parameters, converting
 * between a parameter's range and a node's range in both directions. A parameter change moves its
 * node, and a node change is clamped, written to the parameter and reported once through
 * NodeChanged. Further tests cover nodes without a parameter, indices past the end, and gestures
 * and resets that go to all the bound parameters together.
 */
#include "canvas/widgets/NodeController.h"

#include "canvas/widgets/tests/GestureParam.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace NodeControllerTests {

namespace {

using UI::NodeController;

struct Bound {
    // Declared before the nodes, so the parameter is destroyed after the controller that is bound
    // to it.
    Controller::FloatParamMemory param;
    NodeController nodes{2};
    std::vector<std::pair<unsigned, float>> changed;

    Bound(value_range<float> paramRange, value_range<float> nodeRange, std::int32_t mode = NodeController::Linear,
          bool inverted = false)
        : param(paramRange.min, paramRange)
    {
        nodes.SetScaleMode(1, mode);
        nodes.SetInverted(1, inverted);
        nodes.SetControllerAndRange(1, &param, nodeRange);
        // Connected last, so that reports caused by the set-up above are not recorded.
        nodes.NodeChanged.Connect(nodes, [this](unsigned i, float v) { changed.emplace_back(i, v); });
    }
};

} // namespace

TEST(NodeController, MapsParameterValuesToNodeValuesAndBack)
{
    struct Case {
        const char* what;
        value_range<float> paramRange, nodeRange;
        std::int32_t mode;
        bool inverted;
        float param;     // set on the parameter
        float node;      // the node value it gives
        float typedNode; // then set on the node
        float result;    // the parameter value that gives
    };
    // Logarithmic over (-1, 1) runs on (0.2, 2.2): the middle node is their geometric mean.
    const float logMiddle = std::sqrt(0.2f * 2.2f) - 1.2f;
    const Case cases[] = {
        {"linear", {-12, 12}, {0, 199}, 0, false, 0.0f, 99.5f, 50.0f, 50.0f / 199.0f * 24.0f - 12.0f},
        {"linear, node above its range", {-12, 12}, {0, 199}, 0, false, 12.0f, 199.0f, 250.0f, 12.0f},
        {"inverted middle", {-12, 12}, {0, 199}, 0, true, 0.0f, 99.5f, 0.0f, 12.0f},
        {"inverted minimum", {-12, 12}, {0, 199}, 0, true, -12.0f, 199.0f, 199.0f, -12.0f},
        {"logarithmic", {20, 20000}, {0, 100}, 1, false, 632.456f, 50.0f, 100.0f, 20000.0f},
        {"logarithmic through zero", {-1, 1}, {0, 100}, 1, false, -1.0f, 0.0f, 50.0f, logMiddle},
        {"equal node ends", {-12, 12}, {5, 5}, 0, false, 7.0f, 5.0f, 5.0f, -12.0f},
        {"unknown scale mode", {-12, 12}, {0, 199}, 7, false, 3.0f, 0.0f, 120.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bound b(c.paramRange, c.nodeRange, c.mode, c.inverted);
        b.param.SetValue(c.param);
        EXPECT_NEAR(b.nodes.GetValue(1), c.node, 1e-3f);
        // Drops the report made by the parameter change, leaving just those of the node change.
        b.changed.clear();
        b.nodes.SetValue(1, c.typedNode, false);
        // The tolerance grows with the range: 0.012 for a maximum of 12, and 20 for a maximum of
        // 20000.
        EXPECT_NEAR(b.param.GetValue(), c.result, 1e-3f * std::fabs(c.paramRange.max));
        // The parameter's change does not come back into the node: one report, the clamped value.
        ASSERT_EQ(b.changed.size(), 1u);
        EXPECT_EQ(b.changed[0].first, 1u);
        EXPECT_FLOAT_EQ(b.changed[0].second, b.nodes.GetValue(1));
    }
}

TEST(NodeController, UnboundNodesClampToTheirRangeAndBadIndicesChangeNothing)
{
    NodeController nodes(2);
    std::vector<std::pair<unsigned, float>> changed;
    nodes.NodeChanged.Connect(nodes, [&](unsigned i, float v) { changed.emplace_back(i, v); });
    // The construction range (1, 0) lets nothing but its ends through.
    nodes.SetValue(0, 0.5f, false);
    EXPECT_FLOAT_EQ(nodes.GetValue(0), 1.0f);
    // The lower end is 1 and the upper end 0. The 0.5 was below the lower end and became 1, while
    // 3 is above the upper end and becomes 0.
    nodes.SetValue(0, 3.0f, false);
    EXPECT_FLOAT_EQ(nodes.GetValue(0), 0.0f);

    Controller::FloatParamMemory p(0.25f, {0.0f, 1.0f});
    changed.clear();
    // The controller has two nodes, so indices 2 and 7 are out of range. Setters ignore them, and
    // getters answer null, 0 and false.
    nodes.SetValue(2, 5.0f, false);
    nodes.SetController(2, &p);
    nodes.SetControllerAndRange(7, &p, {0, 10});
    nodes.SetInverted(2, true);
    nodes.SetRange(2, {0, 10});
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(nodes.GetController(2), nullptr);
    EXPECT_FLOAT_EQ(nodes.GetValue(2), 0.0f);
    EXPECT_FALSE(nodes.IsInverted(2));
    // Shows that the refused bindings left no connection from the parameter to the controller.
    p.SetValue(0.5f);
    EXPECT_TRUE(changed.empty());
}

TEST(NodeController, GesturesAndResetsReachEveryBoundParameter)
{
    // Declared first because the parameters keep writing to it for as long as they live.
    std::vector<std::string> log;
    WidgetTest::GestureParam x("x", 0.5f, {0.0f, 1.0f}, log), y("y", 0.5f, {0.0f, 1.0f}, log);
    x.SetDefaultValue(0.0f);
    y.SetDefaultValue(1.0f);
    NodeController nodes(2);
    nodes.SetControllerAndRange(0, &x, {0, 100});
    nodes.SetControllerAndRange(1, &y, {0, 100});
    log.clear();
    nodes.BeginGestures();
    nodes.SetValue(0, 10.0f, false);
    nodes.EndGestures();
    // Both parameters get the begin and the end in node order although one node moved, and
    // SetValue adds no gesture of its own.
    EXPECT_EQ(log, (std::vector<std::string>{"x begin", "y begin", "x end", "y end"}));
    nodes.ResetToDefaults();
    EXPECT_FLOAT_EQ(nodes.GetValue(0), 0.0f);
    // The default 1 is the top of y's range, which is node value 100.
    EXPECT_FLOAT_EQ(nodes.GetValue(1), 100.0f);

    // Unbinding ends the follow-up: the node keeps its value.
    nodes.SetController(1, nullptr);
    y.SetValue(0.5f);
    EXPECT_FLOAT_EQ(nodes.GetValue(1), 100.0f);
}

} // namespace NodeControllerTests
