#pragma once

#include "glass/core/Accessibility.h"
#include "glass/core/Event.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"
#include "glass/style/TextForms.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Draggable nodes over whatever the owner draws behind them. The node view owns no node data:
// its delegate answers how many nodes there are, where each sits and which view shows it, and
// hears of selections, layouts, creations and deletions. Input on the empty area selects with a
// rubber band, creates a node with a double click or Ctrl+Enter and deletes the selection with
// Delete or Backspace. Children, in order: the background view, the nodes in index order, the
// selection overlay, the foreground view. UI thread only.
namespace Glass {

class Node;
class NodeViewDelegate;
class SelectionOverlay;

class NodeView : public View,
                 public MouseListener,
                 public KeyboardListener,
                 public ViewHierarchyListener,
                 public IsAccessible,
                 public CanDisable,
                 public HasToolTip {
public:
    NodeView(MVTag tag, const Rect& frame);
    ~NodeView() override;

    // Reloads the nodes at once and on every NodesChanged of a live delegate.
    void SetDelegate(std::weak_ptr<NodeViewDelegate> delegate);
    std::shared_ptr<NodeViewDelegate> GetDelegate() const;
    // A NodesChanged heard inside one of the view's own calls to the delegate reloads once, when
    // that call returns.
    virtual void ReloadNodes();

    // Coordinates in view pixels; a missing one comes from the delegate's default position. The
    // new node is centred there and becomes the only selected node; the result is its index.
    std::optional<int> AddNode(std::optional<float> x, std::optional<float> y);
    // Empty outside 0 .. count - 1.
    std::shared_ptr<Node> GetNode(int index) const;
    // The children less the auxiliary views.
    std::vector<std::shared_ptr<View>> GetNodes() const;
    // The node count when the node is not here.
    int IndexOfNode(const Node& node) const;
    bool IsPointOnNode(Point point) const;
    std::vector<int> GetSelectedNodeIndices() const;

    void SelectNode(Node& node);
    void DeselectNode(Node& node);
    // Deselects the others, selects the node and gives it the keyboard focus.
    void SelectOnlyNode(Node& node);
    void DeselectAllNodes();

    void SetBackgroundView(std::shared_ptr<View> view);
    void SetForegroundView(std::shared_ptr<View> view);
    std::shared_ptr<SelectionOverlay> GetSelectionOverlay() const;
    // One inset for every side, or left, top, right, bottom.
    void SetNodeAreaInset(const Private::Float4Dim& inset);
    Rect GetNodeArea() const;
    // Turning it off deselects every node.
    void SetMultipleSelectionEnabled(bool enabled);
    bool IsMultipleSelectionEnabled() const;
    void SetMouseInteractionEnabled(bool enabled);
    bool IsMouseInteractionEnabled() const;

    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseMoved(Event& event) override;
    std::int32_t KeyDown(Event& event) override;
    std::int32_t KeyUp(Event& event) override;

    bool IsAccessibilityIgnored() override { return true; }
    std::string GetAccessibilityName() override { return {}; }

protected:
    void layoutChildren() override;

private:
    struct Impl;
    friend struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Glass
