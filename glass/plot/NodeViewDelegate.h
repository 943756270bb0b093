#pragma once

#include "controller/Signal.h"
#include "glass/style/Geometry.h"

#include <memory>
#include <optional>

// What a node view and its nodes ask of their owner, and what they report to it. Positions are
// normalised over the node view's node area: (0, 0) its top-left corner, (1, 1) its bottom-right.
// Indices are those of the node view's node list. The node view holds its delegate weakly; the
// owner keeps it. UI thread only.
namespace Glass {

class Node;
class NodeView;

class NodeViewDelegate {
public:
    using Point = Geometry::PointType<float>;
    using Rect = Geometry::RectType<float>;

    virtual ~NodeViewDelegate();

    // Emitted when the set of nodes changes; the node view reloads them.
    Signal<> NodesChanged;

    virtual unsigned GetNumberOfNodes(NodeView& view) = 0;
    // A node wired to the view and this delegate, with the item's selection state.
    virtual std::shared_ptr<Node> GetNode(NodeView& view, unsigned index) = 0;
    virtual Point GetNodePosition(NodeView& view, unsigned index) = 0;
    // Where a node added without coordinates goes.
    virtual Point GetDefaultNodePosition(NodeView& view) = 0;
    // In the node view's coordinates; the default is the node's frame.
    virtual Rect GetNodeSelectionFrame(NodeView& view, Node& node);
    // The index of the new node; empty (the default) when the item cannot be added.
    virtual std::optional<unsigned> InsertNode(NodeView& view, Point position);
    // Whether the item went; the default refuses.
    virtual bool DeleteNode(NodeView& view, Node& node);
    // False keeps the node where it is during the gesture; the default lets it move.
    virtual bool WillBeginMovingNode(NodeView& view, Node& node);
    // The position actually used for a proposed one (already within 0..1); the default keeps it.
    virtual Point ConstrainNodePosition(NodeView& view, Node& node, Point position);
    virtual void NodeDidMove(NodeView& view, Node& node);
    // Also for a node that was not allowed to move.
    virtual void DidEndMovingNode(NodeView& view, Node& node);
    virtual void WillSelectNode(NodeView& view, unsigned index);
    virtual void DidSelectNode(NodeView& view, unsigned index);
    virtual void WillDeselectNode(NodeView& view, unsigned index);
    virtual void DidDeselectNode(NodeView& view, unsigned index);
    virtual void WillLayoutNodes(NodeView& view);
    virtual void DidLayoutNodes(NodeView& view);
    // False lets a press on an empty spot grab the only node; the default asks for a hit.
    virtual bool RequiresNodeHit(NodeView& view);
};

} // namespace Glass
