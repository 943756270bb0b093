/*
 * Checks frames, repainting and flexbox layout of Glass views, in part against the canvas windows
 * behind them. A frame is kept in floats, while the canvas gets whole pixels that cover it; moving
 * a view repaints, resizing it also asks for layout. Layout runs from a root by LayoutIfNeeded or
 * in the frame's own pass, and leaves with an intrinsic size are measured on the way. Requests
 * gather until then, so tests clear dirty rects and counters before the step they look at.
 */
#include "glass/core/Flex.h"
#include "glass/core/IntrinsicSize.h"
#include "platform/flexlayout/FlexLayout.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace GlassTest;
using Glass::View;
using ViewPtr = std::shared_ptr<View>;

struct CanvasBox {
    int x, y, width, height;
    friend bool operator==(const CanvasBox&, const CanvasBox&) = default;
};

CanvasBox BoxOf(const View& view)
{
    const UI::Rect r = view.GetBackingView()->GetRect();
    return {r.left, r.top, r.Width(), r.Height()};
}

// A negative size is turned round: x 20 with width -10 becomes x 10 with width 10. The canvas box
// runs from the floor of one edge to the ceiling of the other, so 0.5 to 10.5 takes 11 pixels and
// -1.5 to -0.5 takes 2, from -2 to 0.
TEST(ViewGeometry, FramesAreNormalisedAndCoveredByWholeCanvasPixels)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Rect set;
        Rect stored;
        CanvasBox canvas;
    } cases[] = {
        {R(20, 0, -10, 5), R(10, 0, 10, 5), {10, 0, 10, 5}},
        {R(0, 8, 4, -8), R(0, 0, 4, 8), {0, 0, 4, 8}},
        {R(0.5f, 0, 10, 1), R(0.5f, 0, 10, 1), {0, 0, 11, 1}},
        {R(1.25f, 2.75f, 3.5f, 0.5f), R(1.25f, 2.75f, 3.5f, 0.5f), {1, 2, 4, 2}},
        {R(-1.5f, -0.5f, 1, 1), R(-1.5f, -0.5f, 1, 1), {-2, -1, 2, 2}},
    };
    for (const Case& c : cases) {
        auto view = View::Make<View>(R(100, 100, 1, 1));
        view->SetFrame(c.set);
        EXPECT_EQ(view->GetFrame(), c.stored) << c.set.origin.x << " " << c.set.size.width;
        EXPECT_EQ(view->GetBounds(), Rect(0, 0, c.stored.size.width, c.stored.size.height));
        EXPECT_EQ(BoxOf(*view), c.canvas) << c.set.origin.x << " " << c.set.size.width;
    }
    // Not finite: stored as given, the canvas gets what fits.
    auto view = View::Make<View>(R(0, 0, 1, 1));
    view->SetFrame(R(2, 3, kNaN, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(std::isnan(view->GetFrame().size.width));
    EXPECT_EQ(BoxOf(*view).x, 2);
}

// Brings a scene to rest: layout has run and the dirty rects are cleared, so whatever a test finds
// afterwards comes from its own calls. The scene must stay ahead of root, which is initialised
// from it, since members are built in order of declaration. The root's flex is off, which keeps
// the child at the frame a test gives it.
struct SceneTree {
    Scene scene;
    ViewPtr root = scene.window->GetRootView();
    ViewPtr child = View::Make<View>(R(10, 20, 10, 10));

    SceneTree()
    {
        root->GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
        root->SetFlexEnabled(false);
        root->AddChild(child);
        scene.frame.LayoutGlassViewsIfNeeded();
        scene.frame.ClearDirtyRects();
    }
    std::vector<UI::Rect> Dirty() const { return scene.frame.GetDirtyRects(); }
};

TEST(ViewGeometry, AnUnchangedFrameRequestsNothingAndAMoveOnlyRepaints)
{
    SceneTree t;
    ASSERT_FALSE(t.scene.frame.NeedsGlassLayout());
    ASSERT_FALSE(t.child->NeedsLayout());
    t.child->SetFrame(R(10, 20, 10, 10));
    t.child->ModifyFrame([](Rect&) {});
    EXPECT_TRUE(t.Dirty().empty());
    EXPECT_FALSE(t.scene.frame.NeedsGlassLayout());
    EXPECT_FALSE(t.child->NeedsLayout());

    t.child->SetFrame(R(500, 600, 10, 10));
    EXPECT_FALSE(t.child->NeedsLayout());
    // Old and new place are repainted separately. A rect holds left, right, top, bottom with the
    // last pixel included, so 10 pixels from 500 end at 509.
    EXPECT_EQ(t.Dirty(), (std::vector<UI::Rect>{{10, 19, 20, 29}, {500, 509, 600, 609}}));
    EXPECT_EQ(BoxOf(*t.child), (CanvasBox{500, 600, 10, 10}));

    t.child->SetFrame(R(500, 600, 11, 10));
    EXPECT_TRUE(t.child->NeedsLayout());
    EXPECT_TRUE(t.scene.frame.NeedsGlassLayout());
}

// The rect is in the view's own coordinates, is widened to whole pixels and then clipped: 2.5 to
// 5.5 touches pixels 2 to 5, which are 12 to 15 in the frame.
TEST(ViewGeometry, SetNeedsDisplayInvalidatesTheCoveringPixelsClippedToTheView)
{
    struct Case {
        std::optional<Rect> rect;
        std::vector<UI::Rect> dirty; // frame coordinates; the view is at (10, 20), 10 by 10
    } cases[] = {
        {R(2.5f, 0, 3, 1), {{12, 15, 20, 20}}},
        {R(-5, -5, 100, 100), {{10, 19, 20, 29}}},
        {R(0, 0, 0.5f, 0.5f), {{10, 10, 20, 20}}},
        {std::nullopt, {{10, 19, 20, 29}}},
    };
    for (const Case& c : cases) {
        SceneTree t;
        t.child->SetNeedsDisplay(c.rect);
        EXPECT_EQ(t.Dirty(), c.dirty);
    }
    // Nothing for a hidden view or one under a hidden parent.
    SceneTree t;
    t.child->SetVisible(false);
    // Cleared after the visibility change, so a repaint caused by hiding is not taken for one from
    // SetNeedsDisplay.
    t.scene.frame.ClearDirtyRects();
    t.child->SetNeedsDisplay(R(0, 0, 5, 5));
    t.child->SetNeedsDisplay();
    EXPECT_TRUE(t.Dirty().empty());
    t.child->SetVisible(true);
    t.root->SetVisible(false);
    t.scene.frame.ClearDirtyRects();
    t.child->SetNeedsDisplay(R(0, 0, 5, 5));
    EXPECT_TRUE(t.Dirty().empty());
}

TEST(ViewLayout, AFlexRootIsLaidOutAgainstItsOwnBounds)
{
    auto root = View::Make<View>(R(7, 9, 300, 200));
    auto fixed = View::Make<View>(R(0, 0, 1, 1));
    auto grows = View::Make<View>(R(0, 0, 1, 1));
    fixed->GetFlex().SetWidth(50);
    grows->GetFlex().SetFlexGrow(1);
    grows->GetFlex().SetMargin(Glass::FlexEdge::Left, 10);
    root->AddChild(fixed);
    root->AddChild(grows);
    root->LayoutIfNeeded();
    // The row is 300 wide: 50 for the first child, a margin of 10, and the 240 left over goes to
    // the one that grows. Height is stretched to 200, and the root's own origin plays no part.
    EXPECT_EQ(fixed->GetFrame(), R(0, 0, 50, 200));
    EXPECT_EQ(grows->GetFrame(), R(60, 0, 240, 200));
    EXPECT_FALSE(root->NeedsLayout());

    // With flex off the children keep their frames and their nodes leave the parent's node.
    root->SetFlexEnabled(false);
    EXPECT_EQ(root->GetNode().GetChildCount(), 0u);
    fixed->GetFlex().SetWidth(80);
    root->SetNeedsLayout();
    root->LayoutIfNeeded();
    EXPECT_EQ(fixed->GetFrame(), R(0, 0, 50, 200));
    // Sorting while flex is off keeps the node without children.
    root->SortChildren([](const ViewPtr& a, const ViewPtr& b) {
        return a->GetFrame().size.width > b->GetFrame().size.width;
    });
    EXPECT_EQ(root->GetChildren(), (std::vector<ViewPtr>{grows, fixed}));
    EXPECT_EQ(root->GetNode().GetChildCount(), 0u);
    root->SortChildren([&](const ViewPtr& a, const ViewPtr&) { return a == fixed; });
    root->SetFlexEnabled(false);
    root->SetFlexEnabled(true);
    // Repeated switches must not add nodes twice, so the count is 2 and not 4. The node order is
    // taken from the child list as it was sorted while flex was off.
    root->SetFlexEnabled(true);
    ASSERT_EQ(root->GetNode().GetChildCount(), 2u);
    EXPECT_EQ(root->GetNode().GetChild(0), &fixed->GetNode());
    EXPECT_EQ(root->GetNode().GetChild(1), &grows->GetNode());
    root->LayoutIfNeeded();
    EXPECT_EQ(fixed->GetFrame(), R(0, 0, 80, 200));
}

// A leaf whose measure calls are counted.
class Measured : public View, public Glass::HasParameterizedIntrinsicSize<Measured> {
public:
    Measured(MVTag tag, const Rect& frame) : View(tag, frame) {}
    // Ignores the offered sizes and modes, so a changed result can only come from size. The
    // counter tells whether layout asked this leaf at all.
    Glass::Geometry::SizeType<float> GetIntrinsicSize(float, Glass::MeasureMode, float, Glass::MeasureMode)
    {
        ++measures;
        return size;
    }
    void SetSize(Glass::Geometry::SizeType<float> s)
    {
        size = s;
        // Without this the layout would not learn of the new size and would have no reason to
        // measure again.
        MarkIntrinsicSizeDirty();
    }
    Glass::Geometry::SizeType<float> size{20, 10};
    int measures = 0;
};

TEST(ViewLayout, ALeafChangeLaysOutOnlyItsPathInTheFramesPass)
{
    Scene scene;
    const ViewPtr root = scene.window->GetRootView();
    std::vector<ViewPtr> containers;
    std::vector<std::vector<std::shared_ptr<Measured>>> leaves(2);
    for (int c = 0; c < 2; ++c) {
        containers.push_back(View::Make<View>(R(0, 0, 0, 0)));
        containers[c]->GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
        containers[c]->GetFlex().SetAlignItems(Glass::FlexAlignment::FlexStart);
        root->AddChild(containers[c]);
        for (int i = 0; i < 3; ++i) {
            leaves[c].push_back(View::Make<Measured>(R(0, 0, 0, 0)));
            containers[c]->AddChild(leaves[c].back());
        }
    }
    ASSERT_TRUE(scene.frame.NeedsGlassLayout());
    scene.frame.LayoutGlassViewsIfNeeded();
    EXPECT_EQ(leaves[1][2]->GetFrame(), R(0, 20, 20, 10));
    for (auto& list : leaves)
        for (auto& leaf : list) {
            EXPECT_GT(leaf->measures, 0);
            leaf->measures = 0;
        }
    scene.frame.LayoutGlassViewsIfNeeded();
    for (auto& list : leaves)
        for (auto& leaf : list)
            EXPECT_EQ(leaf->measures, 0);

    leaves[0][1]->SetSize({30, 15});
    EXPECT_TRUE(containers[0]->NeedsLayout());
    EXPECT_FALSE(leaves[0][1]->NeedsLayout());
    ASSERT_TRUE(scene.frame.NeedsGlassLayout());
    const Rect otherFrame = leaves[1][0]->GetFrame();
    scene.frame.LayoutGlassViewsIfNeeded();
    EXPECT_GT(leaves[0][1]->measures, 0);
    for (auto& leaf : leaves[1])
        EXPECT_EQ(leaf->measures, 0);
    // The middle leaf is now 15 high, so the third starts at 25. The first container is now 30
    // wide, which puts the second at x 30 although its leaves were not measured again; their
    // frames are relative to it and stay as they were.
    EXPECT_EQ(leaves[0][1]->GetFrame(), R(0, 10, 30, 15));
    EXPECT_EQ(leaves[0][2]->GetFrame(), R(0, 25, 20, 10));
    EXPECT_EQ(leaves[1][0]->GetFrame(), otherFrame);
    EXPECT_EQ(containers[1]->GetFrame().origin.x, 30);
}

class Fixed : public View, public Glass::HasIntrinsicSize<Fixed> {
public:
    Fixed(MVTag tag, const Rect& frame) : View(tag, frame), HasIntrinsicSize({48, 12}) {}
};

// The measure function is on the node only once the leaf has a parent. A measured node may have no
// children, which is why both refusals below are also checked for leaving lists, parents and nodes
// as they were.
TEST(ViewLayout, IntrinsicSizeHooksAttachWhenAddedAndKeepLeavesLeaves)
{
    auto leaf = View::Make<Fixed>(R(0, 0, 0, 0));
    // Without a parent only the size changes.
    leaf->SetIntrinsicSize({10, 10});
    EXPECT_FALSE(leaf->IsAttached());
    EXPECT_FALSE(leaf->GetNode().HasMeasureFunction());

    auto parent = View::Make<View>(R(0, 0, 200, 100));
    parent->GetFlex().SetAlignItems(Glass::FlexAlignment::FlexStart);
    parent->AddChild(leaf);
    EXPECT_TRUE(leaf->IsAttached());
    parent->LayoutIfNeeded();
    EXPECT_EQ(leaf->GetFrame(), R(0, 0, 10, 10));
    // The stored size is reported whatever the layout offers; setting it again dirties the node.
    leaf->GetFlex().SetFlexShrink(0);
    leaf->SetIntrinsicSize({300, 10});
    EXPECT_TRUE(leaf->GetNode().IsDirty());
    EXPECT_TRUE(parent->NeedsLayout());
    parent->LayoutIfNeeded();
    EXPECT_EQ(leaf->GetFrame(), R(0, 0, 300, 10));

    // A measured leaf takes no children, and nothing changes when it is refused.
    auto other = View::Make<View>(R(0, 0, 5, 5));
    EXPECT_THROW(leaf->AddChild(other), std::logic_error);
    EXPECT_TRUE(other->GetParent().expired());
    EXPECT_TRUE(leaf->GetChildren().empty());
    // A view with children cannot become a measured leaf: refused before anything changes.
    auto withChildren = View::Make<Fixed>(R(0, 0, 0, 0));
    withChildren->AddChild(View::Make<View>(R(0, 0, 5, 5)));
    EXPECT_THROW(parent->AddChild(withChildren), std::logic_error);
    EXPECT_TRUE(withChildren->GetParent().expired());
    EXPECT_EQ(parent->GetChildren(), (std::vector<ViewPtr>{leaf}));
    EXPECT_EQ(parent->GetNode().GetChildCount(), 1u);
}

} // namespace
