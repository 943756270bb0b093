/*
 * Checks that a ruler and a grid ask for a repaint when something they show changes, and stay
 * quiet for a controller they have let go. Both sit in one scene. A test settles it, which lays
 * out the views and clears the dirty rectangles, then makes one change and looks for new dirty
 * rectangles. Settling again before the next check matters, because old rectangles would hide
 * whether the new change had any effect.
 */
#include "canvas/core/Frame.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"

#include <gtest/gtest.h>

#include <memory>

namespace PlotRedrawTest {
namespace {

using namespace Glass;
using GlassTest::R;
using VisibleInterval = value_range<float>;

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> MakeController()
{
    return std::make_shared<Glass::Controller::LogicalFloatIntervalController>(
        std::make_unique<::Controller::ParamMemoryStorage<VisibleInterval>>(VisibleInterval{0, 1}));
}

std::unique_ptr<::Controller::FloatParam> MakeParam()
{
    return std::make_unique<::Controller::FloatParam>(
        std::make_unique<::Controller::ParamMemoryStorage<float>>(1.0f));
}

struct PlotScene {
    GlassTest::Scene scene;
    std::shared_ptr<RulerView> ruler;
    std::shared_ptr<Grid> grid;

    PlotScene()
    {
        RegisterPlotPropertyTypes();
        ruler = View::Make<RulerView>(R(0, 0, 50, 200));
        grid = View::Make<Grid>(R(100, 0, 300, 200));
        auto root = scene.window->GetRootView();
        root->SetFlexEnabled(false);
        root->AddChild(ruler);
        root->AddChild(grid);
        ruler->SetFrame(R(0, 0, 50, 200));
        grid->SetFrame(R(100, 0, 300, 200));
        Settle();
    }
    // Layout goes first, since it may itself mark areas dirty; clearing afterwards leaves an empty
    // list to start from.
    void Settle()
    {
        scene.frame.LayoutGlassViewsIfNeeded();
        scene.frame.ClearDirtyRects();
    }
    // Tells only that some view asked for a repaint, not which one, so a test changes one view at
    // a time.
    bool Dirty() const { return !scene.frame.GetDirtyRects().empty(); }
};

TEST(PlotRedraw, RulerRedrawsForItsCurrentControllerOnly)
{
    PlotScene s;
    auto first = MakeController();
    auto second = MakeController();
    s.ruler->SetVisibleIntervalController(first);
    s.Settle();
    first->SetValue({0.1f, 0.5f});
    EXPECT_TRUE(s.Dirty());

    s.ruler->SetVisibleIntervalController(second);
    s.Settle();
    // The replaced controller is still alive and takes a new value, so a listener left on it would
    // show up here.
    first->SetValue({0.2f, 0.5f});
    EXPECT_FALSE(s.Dirty());
    second->SetValue({0.2f, 0.5f});
    EXPECT_TRUE(s.Dirty());

    s.Settle();
    SetProperty<RulerViewProperties::Precision>(*s.ruler, 0);
    EXPECT_TRUE(s.Dirty());
}

TEST(PlotRedraw, GridRedrawsForItsCurrentZoomAndLaysOutForPlacement)
{
    PlotScene s;
    auto first = MakeParam();
    auto second = MakeParam();
    SetProperty<GridProperties::YZoomController>(*s.grid, first.get());
    s.Settle();
    first->SetValue(2.0f);
    EXPECT_TRUE(s.Dirty());

    SetProperty<GridProperties::YZoomController>(*s.grid, second.get());
    s.Settle();
    first->SetValue(3.0f);
    EXPECT_FALSE(s.Dirty());
    second->SetValue(3.0f);
    EXPECT_TRUE(s.Dirty());

    s.Settle();
    SetProperty<GridProperties::BackgroundColor>(*s.grid, Color{0, 0, 0, 1});
    EXPECT_TRUE(s.Dirty());
    // A colour changes only the painting, while new axis values must also mark the layout as
    // outdated.
    EXPECT_FALSE(s.grid->NeedsLayout());
    SetProperty<GridProperties::XAxisValues>(*s.grid, {1.0f});
    EXPECT_TRUE(s.grid->NeedsLayout());
}

} // namespace
} // namespace PlotRedrawTest
