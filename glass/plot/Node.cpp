/*
 * Turns presses, drags and keys on a node into selection changes and moves of the selected nodes.
 * A press settles the selection and records start positions, later moves are worked out from those
 * records, and the release reports the end and clears them. Drags and key nudges meet in moveNode,
 * which clamps the position, lets the delegate adjust it and then sets the frame. The handlers
 * change the selection through the node view, so its delegate hears of it.
 */
#include "glass/plot/Node.h"

#include "glass/plot/NodeView.h"
#include "glass/plot/NodeViewDelegate.h"

#include <cmath>
#include <utility>

namespace Glass {

namespace {

constexpr std::int32_t kKeypadEnter = 4096;
constexpr std::int32_t kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// An event without a modifier part, such as the press NodeView::MouseDown builds for a lone node,
// reads as no modifiers held.
std::uint32_t ModifiersOf(Event& event)
{
    const auto* part = dynamic_cast<const ModifierEvent*>(&event);
    return part ? part->modifiers : 0;
}

bool Held(std::uint32_t modifiers, KeyModifier modifier)
{
    return (modifiers & KeyModifierBit(modifier)) != 0;
}

const MouseEvent* LeftButton(Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    return mouse && mouse->button == 0 ? mouse : nullptr;
}

// Not above 0 (NaN included) is 0, 1 or more is 1.
float Clamp01(float value)
{
    // NaN fails every comparison, so the negated test catches it; `value <= 0.0f` would let it
    // through.
    if (!(value > 0.0f))
        return 0.0f;
    return value >= 1.0f ? 1.0f : value;
}

// Gives the centre of the frame, shifted by dx and dy pixels, as a fraction of the area. A frame
// at x 90, 20 wide, in an area at x 50, 200 wide, gives (90 + 10 - 50) / 200 = 0.25; moveNode runs
// the same sum backwards.
Geometry::PointType<float> Normalised(const View::Rect& frame, const View::Rect& area, float dx = 0.0f,
                                      float dy = 0.0f)
{
    return {(frame.origin.x + frame.size.width / 2.0f + dx - area.origin.x) / area.size.width,
            (frame.origin.y + frame.size.height / 2.0f + dy - area.origin.y) / area.size.height};
}

} // namespace

Node::Node(MVTag tag, const Rect& frame) : View(tag, frame) {}

Node::~Node() = default;

void Node::SetSelected(bool selected)
{
    if (selected == m_selected)
        return;
    if (selected)
        if (const std::shared_ptr<NodeView> view = m_nodeView.lock();
            view && !view->IsMultipleSelectionEnabled())
            for (const int index : view->GetSelectedNodeIndices())
                if (const std::shared_ptr<Node> other = view->GetNode(index); other && other.get() != this)
                    view->DeselectNode(*other);
    // Set after the loop, so the delegate hears of the other deselections while this node still
    // reads as unselected.
    m_selected = selected;
    SetNeedsDisplay();
}

void Node::ClearSelectedFlag()
{
    m_selected = false;
}

// The strong references last as long as the caller keeps the result, so a handler must hold it
// until it returns. KeyDown passes null because it declines by returning 0.
std::optional<Node::Owners> Node::lockOwners(Event* declined)
{
    Owners owners{m_nodeView.lock(), m_delegate.lock(), shared_from_this()};
    if (owners.view && owners.delegate)
        return owners;
    if (declined)
        declined->ignored = true;
    return std::nullopt;
}

void Node::MouseDown(Event& event)
{
    const MouseEvent* mouse = LeftButton(event);
    if (!mouse)
        return;
    const std::optional<Owners> owners = lockOwners(&event);
    if (!owners)
        return;
    NodeView& view = *owners->view;
    NodeViewDelegate& delegate = *owners->delegate;
    const std::uint32_t modifiers = ModifiersOf(event);
    const bool shift = Held(modifiers, KeyModifier::SHIFT);
    const bool toggle = Held(modifiers, KeyModifier::COMMAND) || Held(modifiers, KeyModifier::CONTROL);
    const bool wasSelected = m_selected;
    // False for a press without Shift on a node already selected: the release then narrows the
    // selection to this node unless a drag came first. With A, B and C selected, clicking B leaves
    // B alone, while dragging B keeps all three.
    m_keepSelection = !wasSelected || shift;
    if (!wasSelected) {
        if (shift || toggle)
            view.SelectNode(*this);
        else
            view.SelectOnlyNode(*this);
    } else if (toggle) {
        // Returning before the press location is set leaves no drag for later moves or the release
        // to act on.
        view.DeselectNode(*this);
        return;
    }
    // Delegate callbacks run inside the selection calls above and may have deselected this node
    // again; no drag starts then.
    if (!m_selected)
        return;
    m_dragRecords.clear();
    const Rect area = view.GetNodeArea();
    for (const int index : view.GetSelectedNodeIndices()) {
        const std::shared_ptr<Node> node = view.GetNode(index);
        if (!node)
            continue;
        const Point start = Normalised(node->GetFrame(), area);
        const bool mayMove = delegate.WillBeginMovingNode(view, *node);
        // A refused node still gets a record: MouseMoved skips it for want of a start, but MouseUp
        // reports its end like the others.
        m_dragRecords.push_back({index, mayMove ? std::optional<Point>(start) : std::nullopt});
    }
    m_pressLocation = mouse->location;
    m_axisLock = 0;
}

void Node::MouseMoved(Event& event)
{
    const MouseEvent* mouse = LeftButton(event);
    if (!m_pressLocation || !mouse)
        return;
    const std::optional<Owners> owners = lockOwners(&event);
    if (!owners)
        return;
    NodeView& view = *owners->view;
    NodeViewDelegate& delegate = *owners->delegate;
    // Measured from the press, not the last event, so clamping loses nothing: in an area 200 wide,
    // a start of 0.9 dragged by 40 gives 1.1, held at 1, and coming back to 10 gives 0.95.
    float dx = mouse->location.x - m_pressLocation->x;
    float dy = mouse->location.y - m_pressLocation->y;
    if (!m_keepSelection) {
        if (dx * dx + dy * dy <= 0.0f)
            return;
        m_keepSelection = true;
    }
    if (Held(ModifiersOf(event), KeyModifier::SHIFT)) {
        // Until the larger offset passes 5 pixels the axis is chosen afresh on each event, ties
        // going to vertical: (3, 4) moves vertically without locking, (8, 4) locks horizontal. The
        // lock then lasts until the next press or release, but applies only while Shift is held.
        if (m_axisLock == 0) {
            if (std::abs(dx) <= std::abs(dy)) {
                if (std::abs(dy) > 5.0f)
                    m_axisLock = 2;
                dx = 0.0f;
            } else {
                if (std::abs(dx) > 5.0f)
                    m_axisLock = 1;
                dy = 0.0f;
            }
        } else if (m_axisLock == 1) {
            dy = 0.0f;
        } else {
            dx = 0.0f;
        }
    }
    // A copy, because moveNode calls the delegate, and a callback that led to MouseDown or MouseUp
    // would change m_dragRecords during the loop.
    const std::vector<DragRecord> records = m_dragRecords;
    for (const DragRecord& record : records) {
        if (!record.start)
            continue;
        const std::shared_ptr<Node> node = view.GetNode(record.index);
        if (!node)
            continue;
        const Rect area = view.GetNodeArea();
        moveNode(view, delegate, *node,
                 {record.start->x + dx / area.size.width, record.start->y + dy / area.size.height});
    }
}

void Node::MouseUp(Event& event)
{
    const MouseEvent* mouse = LeftButton(event);
    if (!m_pressLocation || !mouse)
        return;
    // Drag state is cleared before the owners are checked, so the gesture ends even when they have
    // gone.
    const std::vector<DragRecord> records = std::exchange(m_dragRecords, {});
    m_pressLocation.reset();
    m_axisLock = 0;
    const std::optional<Owners> owners = lockOwners(&event);
    if (!owners)
        return;
    NodeView& view = *owners->view;
    NodeViewDelegate& delegate = *owners->delegate;
    for (const DragRecord& record : records)
        if (const std::shared_ptr<Node> node = view.GetNode(record.index))
            delegate.DidEndMovingNode(view, *node);
    if (!m_keepSelection)
        view.SelectOnlyNode(*this);
    RequestFocus();
}

std::int32_t Node::KeyDown(Event& event)
{
    const auto* key = dynamic_cast<const KeyboardEvent*>(&event);
    if (!key)
        return 0;
    const std::optional<Owners> owners = lockOwners(nullptr);
    if (!owners)
        return 0;
    NodeView& view = *owners->view;
    NodeViewDelegate& delegate = *owners->delegate;
    const std::uint32_t modifiers = ModifiersOf(event);
    const bool shift = Held(modifiers, KeyModifier::SHIFT);
    if (key->keyCode == kKeypadEnter) {
        if (shift) {
            if (m_selected)
                view.DeselectNode(*this);
            else
                view.SelectNode(*this);
        } else if (m_selected) {
            // Drops the other nodes first, so deselecting this one leaves nothing selected.
            view.SelectOnlyNode(*this);
            view.DeselectNode(*this);
        } else {
            view.SelectOnlyNode(*this);
        }
        return 1;
    }
    float dx = 0.0f, dy = 0.0f;
    const float step = shift ? kCoarseNudgeStep
                       : Held(modifiers, KeyModifier::COMMAND) || Held(modifiers, KeyModifier::CONTROL)
                           ? kFineNudgeStep
                           : kNudgeStep;
    switch (key->keyCode) {
    case kUp:
    case kPageUp:
        dy = -step;
        break;
    case kDown:
    case kPageDown:
        dy = step;
        break;
    case kLeft:
        dx = -step;
        break;
    case kRight:
        dx = step;
        break;
    default:
        return 0;
    }
    // Starts from the current frames, so repeated presses add up. WillBeginMovingNode is not asked
    // here; ConstrainNodePosition is the delegate's say in a nudge.
    for (const int index : view.GetSelectedNodeIndices())
        if (const std::shared_ptr<Node> node = view.GetNode(index))
            moveNode(view, delegate, *node, Normalised(node->GetFrame(), view.GetNodeArea(), dx, dy));
    return 1;
}

std::optional<UI::AccessibilityValue> Node::GetAccessibilityValue()
{
    return std::optional<UI::AccessibilityValue>(std::in_place, std::in_place_index<0>, m_selected);
}

void Node::PerformAccessibilityAction()
{
    const std::shared_ptr<NodeView> view = m_nodeView.lock();
    if (!view)
        return;
    const std::shared_ptr<View> self = shared_from_this();
    if (m_selected)
        view->DeselectNode(*this);
    else
        view->SelectOnlyNode(*this);
}

void Node::moveNode(NodeView& view, NodeViewDelegate& delegate, Node& target, Point position)
{
    // The delegate is handed a point within 0..1, and what it returns is used without further
    // clamping.
    const Point clamped{Clamp01(position.x), Clamp01(position.y)};
    const Point used = delegate.ConstrainNodePosition(view, target, clamped);
    target.ModifyFrame([&](Rect& frame) {
        const Rect area = view.GetNodeArea();
        frame.origin.x = area.origin.x + area.size.width * used.x - frame.size.width / 2.0f;
        frame.origin.y = area.origin.y + area.size.height * used.y - frame.size.height / 2.0f;
    });
    delegate.NodeDidMove(view, target);
}

} // namespace Glass
