#pragma once

#include "glass/core/Accessibility.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One draggable, selectable marker inside a node view. It draws nothing; it selects on a press,
// drags the whole selection, nudges it with the arrow and page keys and toggles with keypad
// Enter, reporting moves to the node view's delegate. A node whose node view or delegate has gone
// ignores input. UI thread only.
namespace Glass {

class NodeView;
class NodeViewDelegate;

class Node : public View,
             public UIControl,
             public MouseListener,
             public KeyboardListener,
             public ScrollListener,
             public IsAccessible {
public:
    // Nudge steps in view pixels: plain, with Ctrl or a Windows key, with Shift (which wins).
    static constexpr float kNudgeStep = 11.338f;
    static constexpr float kFineNudgeStep = 1.1338f;
    static constexpr float kCoarseNudgeStep = 56.690002f;

    Node(MVTag tag, const Rect& frame);
    ~Node() override;

    void SetNodeView(std::weak_ptr<NodeView> view) { m_nodeView = std::move(view); }
    std::shared_ptr<NodeView> GetNodeView() const { return m_nodeView.lock(); }
    void SetDelegate(std::weak_ptr<NodeViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // With multiple selection off, selecting first deselects the view's other nodes. Redraws; tells
    // the delegate nothing (the node view's selection operations do).
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    // For the node view's deselect-all, which clears the flag without the rules above.
    void ClearSelectedFlag();

    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseMoved(Event& event) override;
    std::int32_t KeyDown(Event& event) override;

    bool IsAccessibilityIgnored() override { return false; }
    void PerformAccessibilityAction() override;
    std::uint32_t GetAccessibilityRole() override { return 3; }
    std::string GetAccessibilityName() override { return "Node"; }
    // The selected flag.
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override;

private:
    struct DragRecord {
        int index;
        // Empty for a node the delegate did not let move.
        std::optional<Point> start;
    };

    // Held for one handler: a selection call may reload the node view and drop this node.
    struct Owners {
        std::shared_ptr<NodeView> view;
        std::shared_ptr<NodeViewDelegate> delegate;
        std::shared_ptr<View> self;
    };
    // Empty when the node view or the delegate has gone; a mouse event is then declined.
    std::optional<Owners> lockOwners(Event* declined);

    // Moves `target` to the normalised position, clamped to 0..1 and then constrained by the
    // delegate.
    void moveNode(NodeView& view, NodeViewDelegate& delegate, Node& target, Point position);

    std::weak_ptr<NodeView> m_nodeView;
    std::weak_ptr<NodeViewDelegate> m_delegate;
    std::optional<Point> m_pressLocation;
    std::vector<DragRecord> m_dragRecords;
    bool m_selected = false;
    bool m_keepSelection = false;
    // 0 none, 1 horizontal, 2 vertical.
    std::int32_t m_axisLock = 0;
};

} // namespace Glass
