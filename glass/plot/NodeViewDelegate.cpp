/*
 * Gives a delegate's optional callbacks neutral defaults: additions and deletions are refused,
 * moves are allowed at the proposed position, any press needs a hit, and the notifications do
 * nothing.
 */
#include "glass/plot/NodeViewDelegate.h"

#include "glass/plot/Node.h"

namespace Glass {

NodeViewDelegate::~NodeViewDelegate() = default;

NodeViewDelegate::Rect NodeViewDelegate::GetNodeSelectionFrame(NodeView&, Node& node)
{
    return node.GetFrame();
}

std::optional<unsigned> NodeViewDelegate::InsertNode(NodeView&, Point)
{
    return std::nullopt;
}

bool NodeViewDelegate::DeleteNode(NodeView&, Node&)
{
    return false;
}

bool NodeViewDelegate::WillBeginMovingNode(NodeView&, Node&)
{
    return true;
}

NodeViewDelegate::Point NodeViewDelegate::ConstrainNodePosition(NodeView&, Node&, Point position)
{
    return position;
}

// Empty bodies rather than pure virtuals, so a subclass overrides just the notifications it uses
// and need not call the base.
void NodeViewDelegate::NodeDidMove(NodeView&, Node&) {}
void NodeViewDelegate::DidEndMovingNode(NodeView&, Node&) {}
void NodeViewDelegate::WillSelectNode(NodeView&, unsigned) {}
void NodeViewDelegate::DidSelectNode(NodeView&, unsigned) {}
void NodeViewDelegate::WillDeselectNode(NodeView&, unsigned) {}
void NodeViewDelegate::DidDeselectNode(NodeView&, unsigned) {}
void NodeViewDelegate::WillLayoutNodes(NodeView&) {}
void NodeViewDelegate::DidLayoutNodes(NodeView&) {}

bool NodeViewDelegate::RequiresNodeHit(NodeView&)
{
    return true;
}

} // namespace Glass
