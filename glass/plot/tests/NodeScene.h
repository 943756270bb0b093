/*
 * Puts a node view in a headless window and backs it with a delegate that is both data source and
 * recorder. Mouse and Key send input to the window's frame. The view and its nodes then call the
 * delegate, which logs most of those calls and keeps positions and selection flags in its item
 * list. Reloads rebuild the nodes from that list, so it has to stay current. Tests compare the
 * log, the list and the node frames with what they expect.
 */
#pragma once

#include "canvas/core/Frame.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/Node.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/NodeViewDelegate.h"
#include "glass/plot/SelectionOverlay.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NodeTest {

using Point = Glass::Geometry::PointType<float>;
using Rect = Glass::View::Rect;
using Log = std::vector<std::string>;

// Float arithmetic through normalised positions leaves a few ulps.
inline void ExpectAt(Point got, Point want)
{
    // Near 400 a float ulp is about 0.00003, so this tolerance allows some thirty of them.
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}

// A node that knows which item it shows: a blue disc, yellow while selected.
class ItemNode : public Glass::Node {
public:
    ItemNode(MVTag tag, const Rect& frame, int item) : Node(tag, frame), item(item) {}
    void Draw(const Rect& bounds, Glass::DrawContext& context) override
    {
        context.antiAlias = true;
        context.fillColor =
            IsSelected() ? Glass::Color{1.0f, 0.85f, 0.2f, 1.0f} : Glass::Color{0.3f, 0.5f, 1.0f, 1.0f};
        context.FillEllipse(bounds);
    }
    // An id, not an index: once items 1 and 3 of 0 to 3 are deleted, index 1 shows item 2.
    const int item;
};

// Items with positions and selection flags; every call it hears is logged, and the hooks let a
// test change what it answers.
class RecordingDelegate : public Glass::NodeViewDelegate {
public:
    struct Item {
        int id;
        // A fraction of the node area: {0.25, 0.5} in an area of 400 by 300 at the origin puts the
        // node's centre at (100, 150).
        Point position;
        bool selected = false;
    };

    std::vector<Item> items;
    Log log;
    Point defaultPosition{0.5f, 0.5f};
    bool accepts = true;
    bool requiresHit = true;
    // Starts well above the ids MakeDelegate hands out from 0, so inserted items stand out in the
    // log.
    int nextId = 100;
    float nodeSize = 20.0f;
    std::function<bool(int item)> mayMove = [](int) { return true; };
    // Run inside InsertNode and DeleteNode after the item list changed.
    std::function<void()> afterChange;
    // Counts requests for the number of nodes; tests zero it just before the step they measure.
    int reloads = 0;

    unsigned GetNumberOfNodes(Glass::NodeView&) override
    {
        ++reloads;
        return static_cast<unsigned>(items.size());
    }
    std::shared_ptr<Glass::Node> GetNode(Glass::NodeView& view, unsigned index) override
    {
        // Only the size matters here, as layout places the node later from GetNodePosition.
        auto node = Glass::View::Make<ItemNode>(Rect(0, 0, nodeSize, nodeSize), items.at(index).id);
        node->SetNodeView(std::static_pointer_cast<Glass::NodeView>(view.shared_from_this()));
        node->SetDelegate(self);
        // A reload makes new nodes, so the selection survives only through the item's flag.
        node->SetSelected(items[index].selected);
        return node;
    }
    Point GetNodePosition(Glass::NodeView&, unsigned index) override { return items.at(index).position; }
    Point GetDefaultNodePosition(Glass::NodeView&) override { return defaultPosition; }
    std::optional<unsigned> InsertNode(Glass::NodeView&, Point p) override
    {
        // Logged before the answer is chosen, so refused insertions show up too.
        log.push_back(fmt::format("Insert {},{}", p.x, p.y));
        if (!accepts)
            return std::nullopt;
        items.push_back({nextId++, p});
        if (afterChange)
            afterChange();
        return static_cast<unsigned>(items.size() - 1);
    }
    bool DeleteNode(Glass::NodeView&, Glass::Node& node) override
    {
        // The cast relies on the view holding only nodes made by GetNode.
        const int id = static_cast<ItemNode&>(node).item;
        log.push_back(fmt::format("Delete {}", id));
        std::erase_if(items, [id](const Item& i) { return i.id == id; });
        if (afterChange)
            afterChange();
        return true;
    }
    bool WillBeginMovingNode(Glass::NodeView&, Glass::Node& node) override
    {
        const int id = static_cast<ItemNode&>(node).item;
        log.push_back(fmt::format("WillBeginMoving {}", id));
        return mayMove(id);
    }
    void NodeDidMove(Glass::NodeView& view, Glass::Node& node) override
    {
        const Rect f = node.GetFrame();
        const Rect a = view.GetNodeArea();
        // Turns the frame's centre back into a fraction of the area. In an area of 400 by 300 at
        // the origin, a 20 by 20 frame at (390, 170) gives (400 / 400, 180 / 300) = (1, 0.6).
        // Moves are not logged, so a drag's log does not depend on its number of steps.
        Find(node).position = {(f.origin.x + f.size.width / 2 - a.origin.x) / a.size.width,
                               (f.origin.y + f.size.height / 2 - a.origin.y) / a.size.height};
    }
    void DidEndMovingNode(Glass::NodeView&, Glass::Node& node) override
    {
        log.push_back(fmt::format("DidEndMoving {}", static_cast<ItemNode&>(node).item));
    }
    void WillSelectNode(Glass::NodeView&, unsigned i) override
    {
        log.push_back(fmt::format("WillSelect {}", i));
    }
    void DidSelectNode(Glass::NodeView&, unsigned i) override
    {
        log.push_back(fmt::format("DidSelect {}", i));
        // An index past the end is logged but changes no item.
        if (i < items.size())
            items[i].selected = true;
    }
    void WillDeselectNode(Glass::NodeView&, unsigned i) override
    {
        log.push_back(fmt::format("WillDeselect {}", i));
    }
    void DidDeselectNode(Glass::NodeView&, unsigned i) override
    {
        log.push_back(fmt::format("DidDeselect {}", i));
        if (i < items.size())
            items[i].selected = false;
    }
    void WillLayoutNodes(Glass::NodeView&) override { log.push_back("WillLayout"); }
    void DidLayoutNodes(Glass::NodeView&) override { log.push_back("DidLayout"); }
    bool RequiresNodeHit(Glass::NodeView&) override { return requiresHit; }

    // The reference lasts only until the item list next changes; a node whose item is gone throws.
    Item& Find(Glass::Node& node)
    {
        const int id = static_cast<ItemNode&>(node).item;
        for (Item& i : items)
            if (i.id == id)
                return i;
        throw std::logic_error("no such item");
    }
    // Empties the log as well, so each call returns only what was heard since the last one.
    Log Take() { return std::exchange(log, {}); }

    // Weak, because a shared pointer to itself would keep the delegate alive after a test resets
    // the scene's pointer.
    std::weak_ptr<RecordingDelegate> self;
};

inline std::shared_ptr<RecordingDelegate> MakeDelegate(std::vector<Point> positions)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    // Must be set before the view loads nodes, since GetNode hands it to each of them.
    delegate->self = delegate;
    for (std::size_t i = 0; i < positions.size(); ++i)
        delegate->items.push_back({static_cast<int>(i), positions[i]});
    return delegate;
}

// A 400 by 300 node view at (50, 40) of a headless window, its nodes laid out. Window (frame)
// coordinates are the view's plus (50, 40).
struct NodeScene {
    static constexpr int kLeft = 50, kTop = 40;

    GlassTest::Scene scene;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<Glass::NodeView> view = Glass::View::Make<Glass::NodeView>(Rect(kLeft, kTop, 400, 300));
    // Refers into scene, which must therefore be declared, and so constructed, first.
    UI::Frame& frame = scene.frame;

    explicit NodeScene(std::vector<Point> positions) : delegate(MakeDelegate(std::move(positions)))
    {
        // Mouse adds a fixed offset, so the view has to stay at the rectangle it was made with.
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(view);
        view->SetDelegate(delegate);
        view->LayoutIfNeeded();
        // Drops what setup logged, so a test's first Take starts with its own actions.
        delegate->Take();
    }
    // The keys belong to the platform support, not the scene; a test that leaves early with Shift
    // held would otherwise pass it on to the next.
    ~NodeScene() { SetKeys({}); }

    static void SetKeys(const UI::Native::PlatformSupportFactoryHeadless::Keys& keys)
    {
        if (auto* headless =
                dynamic_cast<UI::Native::PlatformSupportFactoryHeadless*>(UI::Native::GetPlatformSupport()))
            headless->SetKeys(keys);
    }
    // Passes a whole new key set, so Shift(true) followed by Control(true) leaves only Control
    // held; use SetKeys for both.
    static void Shift(bool on) { SetKeys({.shift = on}); }
    static void Control(bool on) { SetKeys({.control = on}); }

    // In view coordinates.
    bool Mouse(UI::MouseMessage message, float x, float y)
    {
        // Everything but a release reports the left button as held, even a move with no press
        // before it.
        const unsigned held = message == UI::LeftMouseUp ? 0u : UI::LeftButtonModifier;
        // Fractions are cut off: (200.7, 150) in the view becomes (250, 190) in the window.
        return frame.HandleMouseMessage(message, {kLeft + static_cast<int>(x), kTop + static_cast<int>(y)},
                                        held, 0.0f, 0.0f);
    }
    bool Key(unsigned code, bool down = true)
    {
        return frame.handleKeyboardMessage(down ? UI::KeyDown : UI::KeyUp, code, "", 0, false);
    }
    // Null when the view has no such node. A pointer kept across a reload may refer to a node the
    // view has replaced.
    std::shared_ptr<ItemNode> NodeAt(int index) const
    {
        return std::dynamic_pointer_cast<ItemNode>(view->GetNode(index));
    }
    // The index must be valid. The result is in view coordinates, as Mouse takes them.
    Point Centre(int index) const
    {
        const Rect f = view->GetNode(index)->GetFrame();
        return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }
    std::vector<int> Selected() const { return view->GetSelectedNodeIndices(); }
};

} // namespace NodeTest
