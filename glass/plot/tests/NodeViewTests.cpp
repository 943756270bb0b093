#include "tools/testsupport/Python.h"

#include "NodeScene.h"
#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using namespace NodeTest;

TEST(NodeView, KeepsItsNodesBetweenTheAuxiliaryViewsAndPlacesThemInTheNodeArea)
{
    NodeScene s({{0, 0}, {1, 1}, {0.5f, 0.25f}});
    auto background = Glass::View::Make<Glass::View>(Rect(0, 0, 1, 1));
    auto foreground = Glass::View::Make<Glass::View>(Rect(0, 0, 1, 1));
    s.view->SetBackgroundView(background);
    s.view->SetForegroundView(foreground);
    s.view->ReloadNodes();
    const auto children = s.view->GetChildren();
    ASSERT_EQ(children.size(), 6u);
    EXPECT_EQ(children[0], background);
    EXPECT_EQ(children[1], s.view->GetNode(0));
    EXPECT_EQ(children[4], s.view->GetSelectionOverlay());
    EXPECT_EQ(children[5], foreground);
    EXPECT_EQ(s.view->GetNodes().size(), 3u);
    for (const int outside : {-1, 3})
        EXPECT_EQ(s.view->GetNode(outside), nullptr);
    auto stranger = Glass::View::Make<ItemNode>(Rect(0, 0, 5, 5), 9);
    EXPECT_EQ(s.view->IndexOfNode(*stranger), 3);
    EXPECT_EQ(s.view->IndexOfNode(*s.NodeAt(2)), 2);

    // Left, top, right, bottom insets; nodes are centred on their positions in what remains.
    s.view->SetNodeAreaInset(Glass::Private::Float4Dim(std::array<float, 4>{10, 20, 30, 40}));
    s.view->LayoutIfNeeded();
    EXPECT_EQ(s.view->GetNodeArea(), Rect(10, 20, 360, 240));
    EXPECT_EQ(s.delegate->Take(), (Log{"WillLayout", "DidLayout"}));
    EXPECT_EQ(s.NodeAt(0)->GetFrame(), Rect(0, 10, 20, 20));
    EXPECT_EQ(s.NodeAt(1)->GetFrame(), Rect(360, 250, 20, 20));
    EXPECT_EQ(s.NodeAt(2)->GetFrame(), Rect(180, 70, 20, 20));
    // The auxiliary views cover the node view itself, although it is not at the window's origin.
    EXPECT_EQ(s.view->GetSelectionOverlay()->GetFrame(), Rect(0, 0, 400, 300));
    EXPECT_EQ(background->GetFrame(), Rect(0, 0, 400, 300));
    EXPECT_EQ(foreground->GetFrame(), Rect(0, 0, 400, 300));

    // Without a delegate the nodes go and nothing is asked.
    s.view->SetDelegate({});
    s.view->ReloadNodes();
    EXPECT_TRUE(s.view->GetNodes().empty());
    EXPECT_EQ(s.view->AddNode(1, 1), std::nullopt);
    Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent> del(Glass::KeyboardEvent{46}, {});
    EXPECT_EQ(s.view->KeyDown(del), 1);
}

// The nodes whose selection frames overlap a band with an area above 0, by shapely.
std::vector<std::vector<int>> OracleSelections(const std::vector<Rect>& nodes, const std::vector<Rect>& bands)
{
    std::ostringstream in;
    in.precision(9);
    for (const Rect& r : nodes)
        in << r.origin.x << ' ' << r.origin.y << ' ' << r.size.width << ' ' << r.size.height << ' ';
    in << '\n';
    for (const Rect& r : bands)
        in << r.origin.x << ' ' << r.origin.y << ' ' << r.size.width << ' ' << r.size.height << '\n';
    const XqTest::PythonResult result = XqTest::RunPython(
        "import sys\n"
        "from shapely.geometry import box\n"
        "lines = sys.stdin.read().splitlines()\n"
        "n = [float(v) for v in lines[0].split()]\n"
        "nodes = [box(n[i], n[i+1], n[i] + n[i+2], n[i+1] + n[i+3]) for i in range(0, len(n), 4)]\n"
        "for line in lines[1:]:\n"
        "    x, y, w, h = map(float, line.split())\n"
        "    band = box(min(x, x + w), min(y, y + h), max(x, x + w), max(y, y + h))\n"
        "    print(' '.join(str(i) for i, b in enumerate(nodes) if b.intersection(band).area > 0) + ' ;')\n",
        {}, in.str());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::vector<int>> out;
    std::istringstream lines(result.out);
    std::string token;
    out.emplace_back();
    while (lines >> token) {
        if (token == ";")
            out.emplace_back();
        else
            out.back().push_back(std::stoi(token));
    }
    out.pop_back();
    return out;
}

TEST(NodeView, ARubberBandSelectsTheNodesItOverlaps)
{
    // Nodes of 20 by 20 centred at 50 px steps.
    NodeScene s({{0.125f, 0.2f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.8f}, {0.875f, 0.3f}});
    std::vector<Rect> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(s.NodeAt(i)->GetFrame());
    // Whole-pixel bands, since the pointer has whole pixels: some touch a node only along an edge.
    std::mt19937 random(122);
    std::uniform_int_distribution<int> x(0, 399), y(0, 299);
    std::vector<std::pair<Point, Point>> drags;
    while (drags.size() < 60) {
        const Point from{static_cast<float>(x(random)), static_cast<float>(y(random))};
        const Point to{static_cast<float>(x(random)), static_cast<float>(y(random))};
        // A press on a node goes to the node.
        if (!s.view->IsPointOnNode(from))
            drags.push_back({from, to});
    }
    // Edges: bands that end on the left edge of node 2 (x 190) and on its right edge (x 210).
    drags.push_back({{100, 100}, {190, 200}});
    drags.push_back({{260, 200}, {210, 100}});
    drags.push_back({{260, 200}, {209, 100}});
    std::vector<Rect> bands;
    for (const auto& [from, to] : drags)
        bands.emplace_back(from.x, from.y, to.x - from.x, to.y - from.y);
    const std::vector<std::vector<int>> expected = OracleSelections(frames, bands);
    ASSERT_EQ(expected.size(), drags.size());
    EXPECT_EQ(expected[drags.size() - 3], std::vector<int>{1});
    EXPECT_EQ(expected[drags.size() - 2], std::vector<int>{});
    EXPECT_EQ(expected[drags.size() - 1], std::vector<int>{2});

    for (std::size_t i = 0; i < drags.size(); ++i) {
        const auto [from, to] = drags[i];
        SCOPED_TRACE(fmt::format("band {},{} to {},{}", from.x, from.y, to.x, to.y));
        ASSERT_TRUE(s.Mouse(UI::LeftMouseDown, from.x, from.y));
        s.delegate->Take();
        s.Mouse(UI::MouseMove, to.x, to.y);
        EXPECT_EQ(s.Selected(), expected[i]);
        // One notification pair per node, selected or not.
        Log pairs;
        for (int n = 0; n < 5; ++n) {
            const bool in = std::find(expected[i].begin(), expected[i].end(), n) != expected[i].end();
            pairs.push_back(fmt::format("{} {}", in ? "WillSelect" : "WillDeselect", n));
            pairs.push_back(fmt::format("{} {}", in ? "DidSelect" : "DidDeselect", n));
        }
        EXPECT_EQ(s.delegate->Take(), pairs);
        EXPECT_EQ(s.view->GetSelectionOverlay()->GetSelectionRect(), bands[i]);
        s.Mouse(UI::LeftMouseUp, to.x, to.y);
        EXPECT_EQ(s.view->GetSelectionOverlay()->GetSelectionRect(), std::nullopt);
    }
}

TEST(NodeView, WithoutMultipleSelectionAPressStartsNoBandAndOneNodeStaysSelected)
{
    NodeScene s({{0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}});
    s.view->SelectNode(*s.NodeAt(0));
    s.view->SelectNode(*s.NodeAt(2));
    s.view->SetMultipleSelectionEnabled(true);
    EXPECT_EQ(s.Selected(), (std::vector<int>{0, 2}));
    s.delegate->Take();
    s.view->SetMultipleSelectionEnabled(false);
    EXPECT_TRUE(s.Selected().empty());
    EXPECT_EQ(s.delegate->Take(),
              (Log{"WillDeselect 0", "DidDeselect 0", "WillDeselect 2", "DidDeselect 2"}));
    s.Mouse(UI::LeftMouseDown, 0, 0);
    s.Mouse(UI::MouseMove, 399, 299);
    EXPECT_TRUE(s.Selected().empty());
    EXPECT_EQ(s.view->GetSelectionOverlay()->GetSelectionRect(), std::nullopt);
    s.Mouse(UI::LeftMouseUp, 399, 299);
    // Selecting a node deselects the other inside the selection's notifications.
    s.view->SelectNode(*s.NodeAt(0));
    s.delegate->Take();
    s.view->SelectNode(*s.NodeAt(1));
    EXPECT_EQ(s.Selected(), std::vector<int>{1});
    EXPECT_EQ(s.delegate->Take(), (Log{"WillSelect 1", "WillDeselect 0", "DidDeselect 0", "DidSelect 1"}));
}

TEST(NodeView, ADoubleClickCreatesANodeThatFollowsThePointerUntilTheRelease)
{
    NodeScene s({{0.25f, 0.5f}});
    s.view->SelectNode(*s.NodeAt(0));
    ASSERT_TRUE(s.Mouse(UI::LeftMouseDown, 300, 100));
    s.Mouse(UI::LeftMouseUp, 300, 100);
    ASSERT_TRUE(s.Mouse(UI::LeftMouseDoubleClick, 300, 100));
    ASSERT_EQ(s.view->GetNodes().size(), 2u);
    EXPECT_EQ(s.Selected(), std::vector<int>{1});
    ExpectAt(s.Centre(1), {300, 100});
    EXPECT_TRUE(s.NodeAt(1)->HasFocus());
    s.Mouse(UI::MouseMove, 320, 150);
    ExpectAt(s.Centre(1), {320, 150});
    s.Mouse(UI::LeftMouseUp, 320, 150);
    s.Mouse(UI::MouseMove, 10, 10);
    ExpectAt(s.Centre(1), {320, 150});
    const Log log = s.delegate->Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "Insert 0.75,0.33333334"), log.end());
    EXPECT_EQ(log.back(), "DidEndMoving 100");

    // A delegate that refuses leaves the double click to others, and nothing is added.
    s.delegate->accepts = false;
    s.Mouse(UI::LeftMouseDown, 100, 250);
    s.Mouse(UI::LeftMouseUp, 100, 250);
    EXPECT_FALSE(s.Mouse(UI::LeftMouseDoubleClick, 100, 250));
    EXPECT_EQ(s.view->GetNodes().size(), 2u);
}

TEST(NodeView, APressNeedNotHitTheOnlyNodeWhenTheDelegateSaysSo)
{
    NodeScene s({{0.5f, 0.5f}});
    s.delegate->requiresHit = false;
    // On its edge: nothing moves.
    ASSERT_TRUE(s.Mouse(UI::LeftMouseDown, 210, 160));
    s.Mouse(UI::MouseMove, 230, 170);
    s.Mouse(UI::LeftMouseUp, 230, 170);
    ExpectAt(s.Centre(0), {200, 150});
    // Beside it: the node takes the press at its centre and jumps to the pointer, then follows.
    ASSERT_TRUE(s.Mouse(UI::LeftMouseDown, 100, 60));
    ExpectAt(s.Centre(0), {100, 60});
    EXPECT_EQ(s.Selected(), std::vector<int>{0});
    s.Mouse(UI::MouseMove, 110, 70);
    ExpectAt(s.Centre(0), {110, 70});
    s.Mouse(UI::LeftMouseUp, 110, 70);
    EXPECT_EQ(s.delegate->Take().back(), "DidEndMoving 0");
}

TEST(NodeView, EnterWithControlAddsAndDeleteRemovesTheSelection)
{
    NodeScene s({{0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}});
    s.delegate->afterChange = [d = s.delegate.get()] { d->NodesChanged.Emit(); };
    s.view->SelectNode(*s.NodeAt(0));
    s.view->SelectNode(*s.NodeAt(2));
    s.NodeAt(0)->RequestFocus();
    s.delegate->Take();
    // Enter alone goes to nobody; its key-up neither.
    EXPECT_FALSE(s.Key(13));
    EXPECT_FALSE(s.Key(13, false));
    // Delete reaches the node view from the focused node and removes both selected nodes.
    EXPECT_TRUE(s.Key(46));
    EXPECT_EQ(s.delegate->Take(), (Log{"Delete 0", "Delete 2"}));
    ASSERT_EQ(s.view->GetNodes().size(), 1u);
    // The focused node went; key-ups are consumed once per handled key-down.
    auto key = [](std::int32_t code, std::uint32_t modifiers = 0) {
        return Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent>(
            Glass::KeyboardEvent{code}, Glass::ModifierEvent{modifiers});
    };
    auto event = key(46);
    EXPECT_EQ(s.view->KeyUp(event), 1);
    EXPECT_EQ(s.view->KeyUp(event), 0);
    // Backspace with nothing selected deletes nothing but is handled.
    event = key(8);
    EXPECT_EQ(s.view->KeyDown(event), 1);
    EXPECT_EQ(s.view->KeyUp(event), 1);
    EXPECT_EQ(s.delegate->Take(), Log{});

    // Ctrl+Enter, from the remaining node's focus, adds a node at the default position.
    s.delegate->defaultPosition = {0.25f, 0.75f};
    s.NodeAt(0)->RequestFocus();
    NodeScene::Control(true);
    EXPECT_TRUE(s.Key(13));
    NodeScene::Control(false);
    event = key(13);
    EXPECT_EQ(s.view->KeyUp(event), 1);
    EXPECT_EQ(s.delegate->Take().front(), "Insert 0.25,0.75");
    // A Windows key does as well.
    event = key(13, Glass::KeyModifierBit(Glass::KeyModifier::COMMAND));
    EXPECT_EQ(s.view->KeyDown(event), 1);
    EXPECT_EQ(s.delegate->Take().front(), "Insert 0.25,0.75");
    ASSERT_EQ(s.view->GetNodes().size(), 3u);
    s.view->LayoutIfNeeded();
    ExpectAt(s.Centre(1), {100, 225});
}

TEST(NodeView, ChangesAnnouncedInsideItsOwnCallsReloadOnceWhenTheyReturn)
{
    NodeScene s({{0.2f, 0.5f}, {0.4f, 0.5f}, {0.6f, 0.5f}, {0.8f, 0.5f}});
    s.delegate->afterChange = [d = s.delegate.get()] { d->NodesChanged.Emit(); };
    s.view->SelectNode(*s.NodeAt(1));
    s.view->SelectNode(*s.NodeAt(3));
    s.NodeAt(1)->RequestFocus();
    s.delegate->Take();
    s.delegate->reloads = 0;
    EXPECT_TRUE(s.Key(46));
    EXPECT_EQ(s.delegate->Take(), (Log{"Delete 1", "Delete 3"}));
    EXPECT_EQ(s.delegate->reloads, 1);
    ASSERT_EQ(s.view->GetNodes().size(), 2u);
    EXPECT_EQ(s.NodeAt(0)->item, 0);
    EXPECT_EQ(s.NodeAt(1)->item, 2);

    s.delegate->reloads = 0;
    const std::optional<int> added = s.view->AddNode(100, 150);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(s.delegate->reloads, 1);
    ASSERT_EQ(s.view->GetNodes().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.NodeAt(i)->item, s.delegate->items[static_cast<std::size_t>(i)].id);

    // A double click whose node is replaced by the reload grabs the replacement.
    s.Mouse(UI::LeftMouseDown, 300, 40);
    s.Mouse(UI::LeftMouseUp, 300, 40);
    s.Mouse(UI::LeftMouseDoubleClick, 300, 40);
    s.view->LayoutIfNeeded();
    ASSERT_EQ(s.view->GetNodes().size(), 4u);
    s.Mouse(UI::MouseMove, 310, 60);
    ExpectAt(s.Centre(3), {310, 60});
    s.Mouse(UI::LeftMouseUp, 310, 60);
}

} // namespace
