/*
 * Checks the flex layout engine against boxes worked out by hand, and checks the bookkeeping of
 * its nodes. The CSS tests describe trees as JSON, have FlexTest build them, lay out the root and
 * compare the resulting boxes exactly. The node tests wire up stack nodes directly and look at
 * stored styles, ownership, dirty flags and exceptions. Layout results are only read after
 * CalculateLayout on the root, which also clears the dirty flags, so many tests lay out once just
 * to get a clean start before the change they examine.
 */
#include "FlexTrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace XqPlatform::FlexLayout;
using FlexTest::TextLeaf;

// Compared with exact float equality, which works because the expected values are whole points and
// the engine rounds its results to whole points.
struct Box {
    float left, top, width, height;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument lookup, so a failed comparison prints as (0, 20, 60x20) rather
// than as raw bytes.
std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.left << ", " << b.top << ", " << b.width << "x" << b.height << ")";
}

Box BoxOf(const Node& n)
{
    return {n.GetLayoutLeft(), n.GetLayoutTop(), n.GetLayoutWidth(), n.GetLayoutHeight()};
}

// Boxes worked out by hand from the CSS rules, for what 1.9.3 cannot check: gaps, space-evenly
// lines and absolute boxes against a padded parent's padding box.
struct CssCase {
    const char* name;
    nlohmann::json root;
    // Expected boxes of the root's direct children in insertion order; the root's own box is not
    // compared.
    std::vector<Box> children;
};

TEST(FlexLayoutCss, HandWorkedBoxes)
{
    using nlohmann::json;
    // Makes n equal children of w by h points. In a [value, unit] pair, unit 1 is points and 2 is
    // percent.
    auto boxes = [](int n, int w, int h) {
        json children = json::array();
        for (int i = 0; i < n; ++i)
            children.push_back({{"width", {w, 1}}, {"height", {h, 1}}});
        return children;
    };
    // Position type 2 is absolute. Keys in extra are merged over it, so each case names only its
    // insets and sizes.
    auto absolute = [](json extra) {
        json c = {{"positionType", 2}};
        c.update(extra);
        return c;
    };
    // Edge 8 is the all-edges shorthand, so the content box runs from 10 to 90, 80 points each
    // way. There is no border, so the padding box is the full 100 by 100. The absolute cases tell
    // the two boxes apart by these numbers.
    const json padded = {{"width", {100, 1}}, {"height", {100, 1}}, {"padding", {{8, 10, 1}}}};
    auto paddedWith = [&](json child, json more = json::object()) {
        // Works on a copy, so that the shared padded style stays the same for the next case.
        json r = padded;
        r.update(more);
        // json::array is spelled out because a brace list around a single json value can be taken
        // as that value instead of a list of one.
        r["children"] = json::array({child});
        return r;
    };
    // Two of the sums: space-evenly lines leave 100 - 40 = 60 free, shared over three spaces of
    // 20, so the lines start at 20 and 60. With a row gap of 10 only 50 is free, 16.67 a space, so
    // the lines start at 16.67 and 16.67 + 20 + 10 + 16.67 = 63.33, rounded to 17 and 63. The 10 %
    // gap is taken from a content box of 200 - 2 * 50 = 100, so the second item starts at 50 + 20
    // + 10 = 80.
    const std::vector<CssCase> cases = {
        {"column gap between the items of a row",
         {{"flexDirection", 2}, {"width", {100, 1}}, {"height", {50, 1}}, {"gap", {{0, 10, 1}}},
          {"children", boxes(3, 20, 20)}},
         {{0, 0, 20, 20}, {30, 0, 20, 20}, {60, 0, 20, 20}}},
        {"gap is taken before growing",
         {{"flexDirection", 2}, {"width", {100, 1}}, {"height", {50, 1}}, {"gap", {{0, 10, 1}}},
          {"children", {{{"grow", 1}, {"height", {10, 1}}}, {{"grow", 1}, {"height", {10, 1}}}}}},
         {{0, 0, 45, 10}, {55, 0, 45, 10}}},
        {"gaps wrap items and separate lines",
         {{"flexDirection", 2}, {"wrap", 1}, {"width", {100, 1}}, {"gap", {{0, 10, 1}, {1, 5, 1}}},
          {"children", boxes(3, 45, 20)}},
         {{0, 0, 45, 20}, {55, 0, 45, 20}, {0, 25, 45, 20}}},
        {"the all gutter serves a column; a percent gap is of the content box",
         {{"width", {200, 1}}, {"height", {200, 1}}, {"padding", {{8, 50, 1}}}, {"gap", {{2, 10, 2}}},
          {"children", boxes(2, 20, 20)}},
         {{50, 50, 20, 20}, {50, 80, 20, 20}}},
        {"space-evenly lines",
         {{"flexDirection", 2}, {"wrap", 1}, {"alignContent", 8}, {"width", {100, 1}}, {"height", {100, 1}},
          {"children", boxes(2, 60, 20)}},
         {{0, 20, 60, 20}, {0, 60, 60, 20}}},
        {"space-evenly lines with a row gap",
         {{"flexDirection", 2}, {"wrap", 1}, {"alignContent", 8}, {"width", {100, 1}}, {"height", {100, 1}},
          {"gap", {{1, 10, 1}}}, {"children", boxes(2, 60, 20)}},
         {{0, 17, 60, 20}, {0, 63, 60, 20}}},
        {"space-evenly items",
         {{"flexDirection", 2}, {"justify", 5}, {"width", {100, 1}}, {"height", {10, 1}},
          {"children", boxes(2, 20, 10)}},
         {{20, 0, 20, 10}, {60, 0, 20, 10}}},
        {"absolute insets are against the padding box", paddedWith(absolute({{"position", {{0, 0, 1}, {1, 0, 1}}},
                                                                               {"width", {10, 1}},
                                                                               {"height", {10, 1}}})),
         {{0, 0, 10, 10}}},
        {"trailing insets too", paddedWith(absolute({{"position", {{2, 0, 1}, {3, 5, 1}}}, {"width", {10, 1}},
                                                     {"height", {10, 1}}})),
         {{90, 85, 10, 10}}},
        {"percent sizes of an absolute box are of the padding box",
         paddedWith(absolute({{"width", {50, 2}}, {"height", {25, 2}}, {"position", {{0, 10, 2}, {1, 0, 1}}}})),
         {{10, 0, 50, 25}}},
        {"both insets stretch an absolute box across the padding box",
         paddedWith(absolute({{"position", {{0, 0, 1}, {2, 0, 1}, {1, 0, 1}, {3, 0, 1}}}})), {{0, 0, 100, 100}}},
        {"without insets an absolute box takes its static place in the content box",
         paddedWith(absolute({{"width", {20, 1}}, {"height", {20, 1}}})), {{10, 10, 20, 20}}},
        {"centred static place",
         paddedWith(absolute({{"width", {20, 1}}, {"height", {20, 1}}}), {{"justify", 1}, {"alignItems", 2}}),
         {{40, 40, 20, 20}}},
        {"space-evenly centres a static absolute box",
         paddedWith(absolute({{"width", {20, 1}}, {"height", {20, 1}}}), {{"justify", 5}, {"alignItems", 3}}),
         {{70, 40, 20, 20}}},
        {"a relative box moves by its insets and keeps its place in the flow",
         {{"width", {100, 1}}, {"height", {100, 1}}, {"padding", {{8, 10, 1}}},
          {"children",
           {{{"height", {20, 1}}, {"position", {{0, 5, 1}, {3, 3, 1}}}}, {{"height", {20, 1}}}}}},
         {{15, 7, 80, 20}, {10, 30, 80, 20}}},
        {"a relative box keeps its insets in a multi-line container",
         {{"flexDirection", 2}, {"wrap", 1}, {"width", {100, 1}}, {"height", {100, 1}}, {"alignContent", 1},
          {"children",
           {{{"width", {60, 1}}, {"height", {20, 1}}},
            {{"width", {60, 1}}, {"height", {20, 1}}, {"position", {{1, 5, 1}, {2, 4, 1}}}}}}},
         {{0, 0, 60, 20}, {-4, 25, 60, 20}}},
    };
    for (const CssCase& c : cases) {
        auto tree = FlexTest::Build(c.root);
        // NAN means no available size is given, so the root is sized by its own style and content.
        tree->root()->CalculateLayout(NAN, NAN, Direction::LTR);
        // Must be an ASSERT: the loop below indexes both lists, and a differing count would read
        // past the end of one.
        ASSERT_EQ(tree->root()->GetChildCount(), c.children.size()) << c.name;
        for (std::size_t i = 0; i < c.children.size(); ++i)
            EXPECT_EQ(BoxOf(*tree->root()->GetChild(i)), c.children[i]) << c.name << ", child " << i;
    }
}

TEST(FlexLayoutCss, FreezingAndDefiniteSizes)
{
    for (const FlexTest::WorkedTree& c : FlexTest::FreezingAndDefinitenessTrees()) {
        auto tree = FlexTest::Build(c.root);
        tree->root()->CalculateLayout(NAN, NAN, Direction::LTR);
        // Unlike the cases above, these lists hold every node in pre-order, the root first, so a
        // wrong container size shows up as well as a wrong item.
        std::vector<std::array<float, 4>> boxes;
        FlexTest::Boxes(tree->root(), boxes);
        EXPECT_EQ(boxes, c.boxes) << c.name;
    }
}

// Both items of the inner column freeze in the first pass (one at its percent maximum, the other
// where its basis was taken as 0) with space left over: nothing is left to share it by.
TEST(FlexLayoutCss, EveryGrowingItemFrozenLeavesNoBoxUndefined)
{
    // The 21 % maximum applies to the item with grow 2; the measured item has padding of 4 on all
    // edges and no basis of its own.
    auto tree = FlexTest::Build({{"children",
                                  {{{"children",
                                     {{{"grow", 2}, {"maxHeight", {21, 2}}},
                                      {{"grow", 1}, {"shrink", 1}, {"measure", {118, 13}}, {"padding", {{8, 4, 1}}}}}}}}}});
    tree->root()->CalculateLayout(213, 444, Direction::LTR);
    std::vector<std::array<float, 4>> boxes;
    FlexTest::Boxes(tree->root(), boxes);
    // NaN and infinity fail isfinite. The bound of 444, the larger of the two available sizes,
    // also catches finite but absurd results.
    for (const auto& box : boxes)
        for (float v : box)
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 444) << v;
}

TEST(FlexLayoutNode, NonFiniteLengthsStoreAsUnsetAndUnchangedValuesDoNotDirty)
{
    Node root, child;
    root.InsertChild(&child, 0);
    // Leaves both nodes clean, so that a dirty flag seen later comes from a setter called after
    // this point.
    root.CalculateLayout(100, 100, Direction::Inherit);
    ASSERT_FALSE(root.IsDirty());
    ASSERT_FALSE(child.IsDirty());

    child.SetWidth(NAN);
    EXPECT_EQ(child.GetWidth().unit, Unit::Undefined);
    child.SetFlexBasis(INFINITY);
    EXPECT_EQ(child.GetFlexBasis().unit, Unit::Undefined);
    // The basis starts as Auto, so storing it as Undefined was a real change. Laying out again
    // gives the loop below a clean state.
    root.CalculateLayout(100, 100, Direction::Inherit);
    // Margin and gap were not set before, so they have to count as unset already for the child to
    // stay clean here.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        child.SetWidth(bad);
        child.SetMarginPercent(Edge::Top, bad);
        child.SetGap(Gutter::Row, bad);
        EXPECT_EQ(child.GetWidth().unit, Unit::Undefined);
        EXPECT_EQ(child.GetMargin(Edge::Top).unit, Unit::Undefined);
        EXPECT_EQ(child.GetGap(Gutter::Row).unit, Unit::Undefined);
    }
    EXPECT_FALSE(child.IsDirty()) << "unset again is no change";

    child.SetWidth(30);
    EXPECT_TRUE(child.IsDirty());
    EXPECT_TRUE(root.IsDirty()) << "a change dirties the ancestors";
    root.CalculateLayout(100, 100, Direction::Inherit);
    child.SetWidth(30);
    // NAN is the unset state of grow, which was not set here, so this is no change even though the
    // getter reports an unset grow as 0.
    child.SetFlexGrow(NAN);
    child.SetAlignSelf(Align::Auto);
    EXPECT_FALSE(child.IsDirty()) << "the same values again change nothing";
    child.SetWidth(NAN);
    EXPECT_EQ(child.GetWidth().unit, Unit::Undefined);
    EXPECT_TRUE(child.IsDirty());

    // A ratio of 0 would mean a division by zero, so it is stored as unset, which reads back as
    // NaN.
    child.SetAspectRatio(0);
    EXPECT_TRUE(std::isnan(child.GetAspectRatio()));
}

TEST(FlexLayoutNode, InitialStyleAndGetters)
{
    // Nothing is set on this node, so the getters show the defaults. Some differ from CSS, where
    // shrink starts at 1 and the direction is row.
    Node n;
    EXPECT_EQ(n.GetFlexDirection(), FlexDirection::Column);
    EXPECT_EQ(n.GetAlignContent(), Align::FlexStart);
    EXPECT_EQ(n.GetAlignItems(), Align::Stretch);
    EXPECT_EQ(n.GetPositionType(), PositionType::Relative);
    EXPECT_EQ(n.GetFlexGrow(), 0.0f);
    EXPECT_EQ(n.GetFlexShrink(), 0.0f) << "no web defaults";
    EXPECT_TRUE(std::isnan(n.GetFlex()));
    EXPECT_EQ(n.GetFlexBasis().unit, Unit::Auto);
    // Percentages are kept as given, 50 and not 0.5, with the unit beside them.
    n.SetMaxWidthPercent(50);
    EXPECT_EQ(n.GetMaxWidth().unit, Unit::Percent);
    EXPECT_EQ(n.GetMaxWidth().value, 50.0f);
    n.SetWidthAuto();
    EXPECT_EQ(n.GetWidth().unit, Unit::Auto);
    // The JSON trees carry enums as plain integers that are cast on building, so renumbering an
    // enumerator would silently change what those trees mean.
    EXPECT_EQ(static_cast<int>(PositionType::Absolute), 2);
    EXPECT_EQ(static_cast<int>(Align::SpaceEvenly), 8);
    EXPECT_EQ(static_cast<int>(Gutter::All), 2);
}

// Ignores its constraints. The misuse test needs only some function that is not null, as no node
// carrying it is laid out.
Size FixedTen(Node*, float, MeasureMode, float, MeasureMode) { return {10, 10}; }

TEST(FlexLayoutNode, MisuseThrowsBeforeAnythingChanges)
{
    Node parent, child, other;
    parent.InsertChild(&child, 0);
    parent.CalculateLayout(50, 50, Direction::LTR);
    // A try block rather than EXPECT_THROW, because the message text is compared as well.
    try {
        parent.SetMeasureFunction(&FixedTen);
        ADD_FAILURE() << "a measure function on a node with children";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Cannot set measure function: Nodes with measure functions cannot have children.");
    }
    // The throw has to come before any state is touched: no function is stored and the clean
    // layout stays valid.
    EXPECT_FALSE(parent.HasMeasureFunction());
    EXPECT_FALSE(parent.IsDirty());

    other.SetMeasureFunction(&FixedTen);
    Node orphan;
    EXPECT_THROW(other.InsertChild(&orphan, 0), std::logic_error);
    // Neither half of the link may be made, so both the child list and the owner pointer are
    // checked.
    EXPECT_EQ(other.GetChildCount(), 0u);
    EXPECT_EQ(orphan.GetOwner(), nullptr);

    // The parent already owns this child, so accepting the call would make each the other's
    // ancestor.
    EXPECT_THROW(child.InsertChild(&parent, 0), std::logic_error) << "a cycle";
    EXPECT_EQ(parent.GetOwner(), nullptr);
    EXPECT_THROW(parent.MarkDirty(), std::logic_error) << "only measured leaves mark themselves";
    EXPECT_FALSE(parent.IsDirty());
    // Passing null removes the function, which lifts the ban on children.
    other.SetMeasureFunction(nullptr);
    EXPECT_NO_THROW(other.InsertChild(&orphan, 0));
}

TEST(FlexLayoutNode, InsertOutOfRangeAppends)
{
    Node parent, a, b, c;
    parent.InsertChild(&a, 0);
    parent.InsertChild(&b, -1);
    EXPECT_EQ(parent.GetChild(1), &b) << "a negative index appends";
    parent.InsertChild(&c, 7);
    EXPECT_EQ(parent.GetChild(2), &c) << "an index past the end appends";
    // The list is a, b, c, so 3 equals the count with a still in it. Once a is taken out only two
    // remain, and a goes after them, giving b, c, a.
    parent.InsertChild(&a, 3);
    ASSERT_EQ(parent.GetChildCount(), 3u) << "the count while the child is in the list: it moves to the end";
    EXPECT_EQ(parent.GetChild(0), &b);
    EXPECT_EQ(parent.GetChild(1), &c);
    EXPECT_EQ(parent.GetChild(2), &a);

    Node elsewhere;
    elsewhere.InsertChild(&b, 0);
    EXPECT_EQ(parent.GetChildCount(), 2u) << "taken out of its old owner";
    EXPECT_EQ(b.GetOwner(), &elsewhere);
    {
        // The inner scope ends the node's life while it is still in the parent's list, so its
        // destructor has to take it out.
        Node temporary;
        parent.InsertChild(&temporary, 0);
    }
    EXPECT_EQ(parent.GetChildCount(), 2u) << "a destroyed child leaves its owner";

    Node survivor;
    {
        Node owner;
        owner.InsertChild(&survivor, 0);
    }
    EXPECT_EQ(survivor.GetOwner(), nullptr) << "a destroyed owner leaves its children as roots";
    // A changed style dirties the owners above it, so a stale owner pointer would be followed here
    // into a destroyed node.
    survivor.SetWidth(5);
    survivor.CalculateLayout(NAN, NAN, Direction::LTR);
    EXPECT_EQ(survivor.GetLayoutWidth(), 5);
}

// Three rows of four measured leaves: a change of one leaf lays out only the path to it.
TEST(FlexLayoutLaziness, LeafChangeMeasuresOnlyThatLeaf)
{
    Node root;
    // A row's leaves take 44 + 54 + 64 + 74 = 236 points with their margins. With the third text
    // at 90 it is 266, still under 300, so the change does not alter the wrapping.
    root.SetWidth(300);
    Node rows[3];
    Node leaves[3][4];
    TextLeaf texts[3][4];
    for (int r = 0; r < 3; ++r) {
        rows[r].SetFlexDirection(FlexDirection::Row);
        rows[r].SetFlexWrap(Wrap::Wrap);
        root.InsertChild(&rows[r], r);
        for (int i = 0; i < 4; ++i) {
            texts[r][i] = {40.0 + 10 * i, 12, 0};
            // The context is a raw pointer that MeasureText reads its text from and counts its
            // calls through.
            leaves[r][i].SetContext(&texts[r][i]);
            leaves[r][i].SetMeasureFunction(&FlexTest::MeasureText);
            leaves[r][i].SetMargin(Edge::All, 2);
            rows[r].InsertChild(&leaves[r][i], i);
        }
    }
    root.CalculateLayout(NAN, NAN, Direction::LTR);
    // Reading the total also resets each counter, so a call covers only what was measured since
    // the one before.
    auto total = [&] {
        int calls = 0;
        for (auto& row : texts)
            for (auto& t : row)
                calls += t.calls, t.calls = 0;
        return calls;
    };
    EXPECT_GT(total(), 0);
    // The flags stay set until the caller clears them. Without this, the checks at the end would
    // still see those of the first pass.
    auto clearNewLayout = [&] {
        root.SetHasNewLayout(false);
        for (int r = 0; r < 3; ++r) {
            rows[r].SetHasNewLayout(false);
            for (auto& leaf : leaves[r])
                leaf.SetHasNewLayout(false);
        }
    };
    clearNewLayout();

    root.CalculateLayout(NAN, NAN, Direction::LTR);
    EXPECT_EQ(total(), 0) << "nothing changed, nothing is measured";

    texts[1][2].textWidth = 90;
    // The text lives outside the node, so the engine can't notice the new width by itself and has
    // to be told.
    leaves[1][2].MarkDirty();
    EXPECT_TRUE(root.IsDirty());
    // Dirt travels up to the ancestors and not across to sibling rows, which is what lets those
    // rows be skipped.
    EXPECT_FALSE(rows[0].IsDirty());
    root.CalculateLayout(NAN, NAN, Direction::LTR);
    // Has to be read before total(), which sets the counter back to 0.
    const int changedLeafCalls = texts[1][2].calls;
    EXPECT_GE(changedLeafCalls, 1);
    EXPECT_EQ(total(), changedLeafCalls) << "only the changed leaf is measured";
    EXPECT_FLOAT_EQ(leaves[1][2].GetLayoutWidth(), 90);
    EXPECT_FALSE(leaves[0][1].GetHasNewLayout()) << "the other rows' leaves are not laid out";
    EXPECT_FALSE(leaves[2][3].GetHasNewLayout());
    // Its style is unchanged, but it moves from 164 to 194 because the leaf before it grew by 30.
    EXPECT_TRUE(leaves[1][3].GetHasNewLayout()) << "the changed leaf's row is laid out";
}

TEST(FlexLayoutRounding, WholePointsAndMeasuredLeavesRoundUp)
{
    Node root, a, b, c, text;
    root.SetFlexDirection(FlexDirection::Row);
    root.SetWidth(100);
    root.SetHeight(20);
    for (Node* n : {&a, &b, &c}) {
        n->SetFlexGrow(1);
        // The current child count as index appends, so the items keep the order a, b, c.
        root.InsertChild(n, static_cast<std::ptrdiff_t>(root.GetChildCount()));
    }
    root.CalculateLayout(NAN, NAN, Direction::LTR);
    EXPECT_EQ(BoxOf(a), (Box{0, 0, 33, 20}));
    // The inner edges lie at 33.33 and 66.67 and round to 33 and 67, giving widths of 33, 34 and
    // 33. Rounding each width alone would give 99.
    EXPECT_EQ(BoxOf(b), (Box{33, 0, 34, 20})) << "edges round, so the widths add up";
    EXPECT_EQ(BoxOf(c), (Box{67, 0, 33, 20}));

    Node column;
    column.SetWidth(100);
    // Rounding to the nearest would give 10 by 7 and cut into the text, so both sizes go up, to 11
    // by 8.
    TextLeaf content{10.2, 7.3, 0};
    text.SetContext(&content);
    text.SetMeasureFunction(&FlexTest::MeasureText);
    // Without this the default stretch would make the leaf 100 wide and hide the rounding of its
    // own width.
    text.SetAlignSelf(Align::FlexStart);
    column.InsertChild(&text, 0);
    column.CalculateLayout(NAN, NAN, Direction::LTR);
    EXPECT_EQ(BoxOf(text), (Box{0, 0, 11, 8})) << "a measured leaf never loses its last partial point";
}

// Returns the distance from the item's top to its baseline, 10 for an item 30 high.
float BaselineAtThird(Node*, float, float height) { return height / 3; }

TEST(FlexLayoutBaseline, ItemsLineUpOnTheirBaselines)
{
    Node root, tall, labelled, plain;
    root.SetFlexDirection(FlexDirection::Row);
    root.SetAlignItems(Align::Baseline);
    root.SetWidth(200);
    root.SetHeight(100);
    tall.SetWidth(10);
    tall.SetHeight(60); // no function: its baseline is its bottom
    labelled.SetWidth(10);
    labelled.SetHeight(30);
    labelled.SetBaselineFunction(&BaselineAtThird);
    plain.SetWidth(10);
    plain.SetHeight(20);
    plain.SetAlignSelf(Align::FlexEnd);
    root.InsertChild(&tall, 0);
    root.InsertChild(&labelled, 1);
    root.InsertChild(&plain, 2);
    root.CalculateLayout(NAN, NAN, Direction::LTR);
    EXPECT_EQ(tall.GetLayoutTop(), 0);
    // The tall item's baseline is the lowest at 60, so this one moves down by 60 - 10 = 50 and its
    // bottom reaches 80.
    EXPECT_EQ(labelled.GetLayoutTop(), 50) << "baseline 10 below its top, on the line's baseline at 60";
    // Flex end is taken against those 80 points: 80 - 20 = 60.
    EXPECT_EQ(plain.GetLayoutTop(), 60) << "the others keep their alignment in the line, which the "
                                           "labelled item makes 80 tall";
}

TEST(FlexLayoutDirection, InheritedDirectionAndLogicalEdges)
{
    Node root, first, second;
    root.SetFlexDirection(FlexDirection::Row);
    root.SetWidth(100);
    root.SetHeight(10);
    first.SetWidth(20);
    first.SetMargin(Edge::Start, 5);
    second.SetWidth(30);
    root.InsertChild(&first, 0);
    root.InsertChild(&second, 1);
    // A root has no owner to inherit from, so Inherit comes out as left to right.
    root.CalculateLayout(NAN, NAN, Direction::Inherit);
    EXPECT_EQ(root.GetLayoutDirection(), Direction::LTR);
    EXPECT_EQ(first.GetLayoutLeft(), 5);
    EXPECT_EQ(second.GetLayoutLeft(), 25);
    // No style changed since the last pass; the new direction alone has to make the engine place
    // the items again.
    root.CalculateLayout(NAN, NAN, Direction::RTL);
    // Counted from the right edge: 100 - 5 - 20 = 75 for the first item, then 75 - 30 = 45 for the
    // second.
    EXPECT_EQ(first.GetLayoutLeft(), 75) << "the start edge is on the right";
    EXPECT_EQ(second.GetLayoutLeft(), 45);
    EXPECT_EQ(first.GetLayoutDirection(), Direction::RTL) << "children inherit it";
}

} // namespace
