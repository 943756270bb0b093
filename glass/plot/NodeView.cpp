/*
 * Keeps the node children in step with what the delegate reports and turns input on the empty area
 * into selecting, adding and deleting. A reload rebuilds the children and asks for a layout, which
 * takes the positions from the delegate. Delegate callbacks may ask for a reload in the middle of
 * an operation, so operations mark themselves with Impl::Call and the reload waits for the
 * outermost one. Between mouse handlers a gesture is carried by the grabbed node, which gets the
 * moves and the release forwarded, or by the anchor of the selection band.
 */
#include "glass/plot/NodeView.h"

#include "controller/Signal.h"
#include "glass/plot/Node.h"
#include "glass/plot/NodeViewDelegate.h"
#include "glass/plot/SelectionOverlay.h"

#include <boost/variant/get.hpp>

#include <array>
#include <unordered_set>

namespace Glass {

namespace {

constexpr std::int32_t kBackspace = 8, kEnter = 13, kDelete = 46;

using PressEvent = CompositeEvent<MouseEvent, ModifierEvent>;

View::Rect Normalised(View::Rect rect)
{
    Geometry::Normalise(rect);
    return rect;
}

View::Point Minus(View::Point a, View::Point b)
{
    return {a.x - b.x, a.y - b.y};
}

} // namespace

struct NodeView::Impl {
    explicit Impl(NodeView& view) : owner(view) {}

    NodeView& owner;
    std::weak_ptr<NodeViewDelegate> delegate;
    Trackable lifetime;
    Connection delegateConnection;
    std::shared_ptr<View> background;
    std::shared_ptr<View> foreground;
    std::shared_ptr<SelectionOverlay> overlay;
    // A single press on the empty area, kept past its release so that a double click can hand it
    // to the node it creates.
    std::optional<PressEvent> pendingPress;
    std::weak_ptr<Node> grabbed;
    // Where the selection band starts, in the node view's own coordinates.
    std::optional<Point> anchor;
    // Keys whose press was handled here and whose release is still to come.
    std::unordered_set<std::int32_t> handledKeys;
    Private::Float4Dim inset = 0.0f;
    bool multipleSelection = true;
    bool mouseInteraction = true;
    // Depth of the view's own calls that reach the delegate; a reload asked for meanwhile waits
    // for the outermost to return.
    int callDepth = 0;
    bool reloadPending = false;
    bool reloading = false;

    void NodesChanged()
    {
        // A signal raised during a reload is dropped; acting on it would start a second reload
        // inside the first.
        if (reloading)
            return;
        if (callDepth > 0)
            reloadPending = true;
        else
            owner.ReloadNodes();
    }

    // Turns a node index into a child index: with a background view, which is child 0, node 0 is
    // child 1.
    int NodeOffset() const { return background ? 1 : 0; }

    // Marks one of the view's own calls that reach the delegate.
    class Call {
    public:
        // The strong reference keeps the view, and with it the Impl, until the destructor body has
        // finished. Locking weak_from_this gives null where shared_from_this would throw if no
        // shared_ptr owned the view.
        explicit Call(Impl& impl) : m_keep(impl.owner.weak_from_this().lock()), m_impl(impl)
        {
            ++m_impl.callDepth;
        }
        ~Call()
        {
            // Calls nest: SelectOnlyNode calling DeselectNode takes the depth through 1, 2, 1, and
            // only the drop to 0 at the end reloads, once however many signals came.
            if (--m_impl.callDepth == 0 && m_impl.reloadPending) {
                m_impl.reloadPending = false;
                m_impl.owner.ReloadNodes();
            }
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        std::shared_ptr<View> m_keep;
        Impl& m_impl;
    };
};

NodeView::NodeView(MVTag tag, const Rect& frame) : View(tag, frame), m_impl(std::make_unique<Impl>(*this))
{
    m_impl->overlay = View::Make<SelectionOverlay>(Rect(0, 0, 100, 100));
    SetFlexEnabled(false);
    SetTracksMouseMoves();
    AddChild(m_impl->overlay);
}

NodeView::~NodeView() = default;

void NodeView::SetDelegate(std::weak_ptr<NodeViewDelegate> delegate)
{
    // The old connection goes first, so the previous delegate can no longer trigger a reload. The
    // new callback holds a raw Impl pointer, so it is connected with a Trackable that lives in the
    // same Impl.
    m_impl->delegateConnection.Disconnect();
    const std::shared_ptr<NodeViewDelegate> live = delegate.lock();
    if (live)
        m_impl->delegateConnection =
            live->NodesChanged.Connect(m_impl->lifetime, [impl = m_impl.get()] { impl->NodesChanged(); });
    m_impl->delegate = std::move(delegate);
    if (live)
        ReloadNodes();
}

std::shared_ptr<NodeViewDelegate> NodeView::GetDelegate() const
{
    return m_impl->delegate.lock();
}

void NodeView::ReloadNodes()
{
    // Clears the flag on every way out, exceptions included; left set, it would make NodesChanged
    // drop all later signals.
    struct Reloading {
        bool& flag;
        ~Reloading() { flag = false; }
    } reloading{m_impl->reloading};
    m_impl->reloading = true;
    for (const std::shared_ptr<View>& node : GetNodes())
        node->RemoveFromParent();
    if (const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock()) {
        const unsigned count = delegate->GetNumberOfNodes(*this);
        int placed = 0;
        // An index for which the delegate gives no node is skipped and the rest close up: nodes
        // for 0 and 2 but not 1 land at 0 and 1. The offset puts them after the background and
        // ahead of the overlay.
        for (unsigned i = 0; i < count; ++i)
            if (std::shared_ptr<Node> node = delegate->GetNode(*this, i)) {
                AddChild(std::move(node), placed + m_impl->NodeOffset());
                ++placed;
            }
    }
    // A grab of a node that left would forward the gesture to a view no longer shown.
    if (const std::shared_ptr<Node> grabbed = m_impl->grabbed.lock();
        grabbed && IndexOfNode(*grabbed) == static_cast<int>(GetNodes().size()))
        m_impl->grabbed.reset();
    SetNeedsLayout();
}

std::optional<int> NodeView::AddNode(std::optional<float> x, std::optional<float> y)
{
    // A NodesChanged raised by InsertNode has to wait: reloading at once would add the node before
    // the AddChild below does.
    const Impl::Call call(*m_impl);
    const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock();
    if (!delegate)
        return std::nullopt;
    const Point fallback = delegate->GetDefaultNodePosition(*this);
    const Rect bounds = GetBounds();
    const float px = x ? *x : fallback.x * bounds.size.width;
    const float py = y ? *y : fallback.y * bounds.size.height;
    const std::optional<unsigned> index =
        delegate->InsertNode(*this, {px / bounds.size.width, py / bounds.size.height});
    if (!index)
        return std::nullopt;
    if (const std::shared_ptr<Node> node = delegate->GetNode(*this, *index)) {
        node->ModifyFrame([&](Rect& f) {
            f.origin.x = px - f.size.width / 2.0f;
            f.origin.y = py - f.size.height / 2.0f;
        });
        AddChild(node, static_cast<int>(*index) + m_impl->NodeOffset());
        SelectOnlyNode(*node);
    }
    // Returned even when the delegate supplied no node for it. A held-back reload runs after this,
    // so callers should look the node up by index and not expect the same object.
    return static_cast<int>(*index);
}

std::vector<std::shared_ptr<View>> NodeView::GetNodes() const
{
    // Auxiliary views are removed by position, so the child order must hold: from background, A,
    // B, overlay, foreground the first and the last two go, leaving A and B. The result is a copy,
    // which callers may walk while children change.
    std::vector<std::shared_ptr<View>> children = GetChildren();
    if (m_impl->background && !children.empty())
        children.erase(children.begin());
    if (m_impl->foreground && !children.empty())
        children.pop_back();
    if (!children.empty())
        children.pop_back();
    return children;
}

std::shared_ptr<Node> NodeView::GetNode(int index) const
{
    const std::vector<std::shared_ptr<View>> nodes = GetNodes();
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size())
        return nullptr;
    return std::dynamic_pointer_cast<Node>(nodes[static_cast<std::size_t>(index)]);
}

int NodeView::IndexOfNode(const Node& node) const
{
    const std::vector<std::shared_ptr<View>> nodes = GetNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].get() == &node)
            return static_cast<int>(i);
    return static_cast<int>(nodes.size());
}

bool NodeView::IsPointOnNode(Point point) const
{
    for (const std::shared_ptr<View>& view : GetNodes())
        if (auto* node = dynamic_cast<Node*>(view.get())) {
            const Rect frame = node->GetFrame();
            if (node->HitTest({point.x - frame.origin.x, point.y - frame.origin.y}))
                return true;
        }
    return false;
}

// A snapshot: callers change the selection while walking it and look each index up again.
std::vector<int> NodeView::GetSelectedNodeIndices() const
{
    std::vector<int> indices;
    const std::vector<std::shared_ptr<View>> nodes = GetNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (const auto* node = dynamic_cast<const Node*>(nodes[i].get()); node && node->IsSelected())
            indices.push_back(static_cast<int>(i));
    return indices;
}

// The index is taken before the delegate is called, so both callbacks name the same one, and a
// reload that could shift it waits for Call. There is no early return, so a node already selected
// is reported again.
void NodeView::SelectNode(Node& node)
{
    const Impl::Call call(*m_impl);
    const std::shared_ptr<View> keep = node.shared_from_this();
    const auto index = static_cast<unsigned>(IndexOfNode(node));
    const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock();
    if (delegate)
        delegate->WillSelectNode(*this, index);
    node.SetSelected(true);
    if (delegate)
        delegate->DidSelectNode(*this, index);
}

void NodeView::DeselectNode(Node& node)
{
    const Impl::Call call(*m_impl);
    const std::shared_ptr<View> keep = node.shared_from_this();
    const auto index = static_cast<unsigned>(IndexOfNode(node));
    const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock();
    if (delegate)
        delegate->WillDeselectNode(*this, index);
    node.SetSelected(false);
    if (delegate)
        delegate->DidDeselectNode(*this, index);
}

void NodeView::SelectOnlyNode(Node& node)
{
    const Impl::Call call(*m_impl);
    const std::shared_ptr<View> keep = node.shared_from_this();
    // The node itself is passed over, so if it was already selected it is not deselected in
    // between.
    if (m_impl->delegate.lock())
        for (const int index : GetSelectedNodeIndices())
            if (const std::shared_ptr<Node> other = GetNode(index); other && other.get() != &node)
                DeselectNode(*other);
    SelectNode(node);
    node.RequestFocus();
}

void NodeView::DeselectAllNodes()
{
    const Impl::Call call(*m_impl);
    const std::vector<std::shared_ptr<View>> nodes = GetNodes();
    const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* node = dynamic_cast<Node*>(nodes[i].get());
        if (!node || !node->IsSelected())
            continue;
        const auto index = static_cast<unsigned>(i);
        if (delegate)
            delegate->WillDeselectNode(*this, index);
        // WillDeselectNode may have led to the flag being cleared already; DidDeselectNode follows
        // in either case.
        if (node->IsSelected()) {
            node->ClearSelectedFlag();
            node->SetNeedsDisplay();
        }
        if (delegate)
            delegate->DidDeselectNode(*this, index);
    }
}

void NodeView::SetBackgroundView(std::shared_ptr<View> view)
{
    if (m_impl->background)
        m_impl->background->RemoveFromParent();
    m_impl->background = std::move(view);
    if (m_impl->background)
        AddChild(m_impl->background, 0);
}

void NodeView::SetForegroundView(std::shared_ptr<View> view)
{
    if (m_impl->foreground)
        m_impl->foreground->RemoveFromParent();
    m_impl->foreground = std::move(view);
    // Added without an index to land after the overlay, as GetNodes takes the foreground to be
    // last.
    if (m_impl->foreground)
        AddChild(m_impl->foreground);
}

std::shared_ptr<SelectionOverlay> NodeView::GetSelectionOverlay() const
{
    return m_impl->overlay;
}

void NodeView::SetNodeAreaInset(const Private::Float4Dim& inset)
{
    m_impl->inset = inset;
    SetNeedsLayout();
}

View::Rect NodeView::GetNodeArea() const
{
    const Rect bounds = GetBounds();
    // Bounds of 400 by 300 at the origin with insets 10, 20, 30, 40 give an area at (10, 20) of
    // 360 by 240.
    std::array<float, 4> e{};
    if (const float* all = boost::get<float>(&m_impl->inset))
        e = {*all, *all, *all, *all};
    else
        e = boost::get<std::array<float, 4>>(m_impl->inset);
    return Rect(bounds.origin.x + e[0], bounds.origin.y + e[1], bounds.size.width - (e[0] + e[2]),
                bounds.size.height - (e[1] + e[3]));
}

void NodeView::SetMultipleSelectionEnabled(bool enabled)
{
    if (m_impl->multipleSelection && !enabled)
        DeselectAllNodes();
    m_impl->multipleSelection = enabled;
}

bool NodeView::IsMultipleSelectionEnabled() const
{
    return m_impl->multipleSelection;
}

void NodeView::SetMouseInteractionEnabled(bool enabled)
{
    m_impl->mouseInteraction = enabled;
}

bool NodeView::IsMouseInteractionEnabled() const
{
    return m_impl->mouseInteraction;
}

void NodeView::layoutChildren()
{
    // The auxiliary views cover the node view's own area, wherever the node view sits.
    const Rect bounds = GetBounds();
    for (const std::shared_ptr<View>& view :
         {m_impl->background, std::static_pointer_cast<View>(m_impl->overlay), m_impl->foreground})
        if (view)
            view->ModifyFrame([&](Rect& f) { f = bounds; });
    // From here on a NodesChanged waits, so the nodes are not replaced halfway through the loop.
    const Impl::Call call(*m_impl);
    const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock();
    if (!delegate)
        return;
    delegate->WillLayoutNodes(*this);
    // Read after WillLayoutNodes, so an inset the delegate sets there counts in this layout.
    const Rect area = GetNodeArea();
    const std::vector<std::shared_ptr<View>> nodes = GetNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The position is the node's centre as a fraction of the area: with the area at x 10, 360
        // wide, a p.x of 0.5 puts a node 20 wide at 10 + 180 - 10 = 180.
        const Point p = delegate->GetNodePosition(*this, static_cast<unsigned>(i));
        nodes[i]->ModifyFrame([&](Rect& f) {
            f.origin.x = area.origin.x + p.x * area.size.width - f.size.width / 2.0f;
            f.origin.y = area.origin.y + p.y * area.size.height - f.size.height / 2.0f;
        });
    }
    delegate->DidLayoutNodes(*this);
}

void NodeView::MouseDown(Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock();
    if (!mouse || !delegate) {
        event.ignored = true;
        return;
    }
    const std::shared_ptr<View> keep = shared_from_this();
    // Comes before the interaction check, so a press clears the selection even with mouse
    // interaction off.
    DeselectAllNodes();
    if (!m_impl->mouseInteraction) {
        event.ignored = true;
        return;
    }
    const Point position = mouse->location;
    const Point origin = ViewOriginInWindow(*this);
    if (mouse->clickCount == 1) {
        const std::shared_ptr<Node> only = GetNodes().size() == 1 ? GetNode(0) : nullptr;
        if (only && !delegate->RequiresNodeHit(*this)) {
            const Point at = ViewOriginInWindow(*only);
            const Rect frame = only->GetFrame();
            if (position.x >= at.x && position.x <= at.x + frame.size.width && position.y >= at.y &&
                position.y <= at.y + frame.size.height)
                return;
            // The node takes the press at its centre, then jumps to the pointer.
            CompositeEvent<MouseEvent> press(
                Event::Clock::now(),
                MouseEvent{{at.x + frame.size.width / 2.0f, at.y + frame.size.height / 2.0f},
                           mouse->pressedButtons,
                           mouse->button,
                           mouse->clickCount});
            // The drag offset is pointer minus press, so pressing at the centre brings the centre
            // to the pointer: centre 100 and pointer 160 give an offset of 60. The press must go
            // first, since Node::MouseMoved does nothing without a press location.
            only->MouseDown(press);
            m_impl->grabbed = only;
            CompositeEvent<MouseEvent> drag(
                Event::Clock::now(),
                MouseEvent{position, mouse->pressedButtons, mouse->button, mouse->clickCount});
            only->MouseMoved(drag);
            return;
        }
        const auto* modifiers = dynamic_cast<const ModifierEvent*>(&event);
        // Kept in case a second click follows. The anchor below is set only when several nodes may
        // be selected at once.
        m_impl->pendingPress.emplace(event.timestamp, *mouse, modifiers ? *modifiers : ModifierEvent{});
        if (m_impl->multipleSelection)
            m_impl->anchor = Minus(position, origin);
        return;
    }
    if (mouse->clickCount == 2) {
        m_impl->anchor.reset();
        const Point local = Minus(position, origin);
        const std::optional<int> index = AddNode(local.x, local.y);
        if (!index) {
            event.ignored = true;
            return;
        }
        // A reload during the insertion made new nodes that no layout has placed yet.
        LayoutIfNeeded();
        // Looked up by index because a reload may have replaced the object AddNode selected.
        // Replaying the stored press lets the new node be dragged without letting go, measured
        // from where the first click was.
        if (const std::shared_ptr<Node> node = GetNode(*index); node && m_impl->pendingPress) {
            PressEvent press = *m_impl->pendingPress;
            m_impl->pendingPress.reset();
            node->MouseDown(press);
            m_impl->grabbed = node;
        }
        return;
    }
    event.ignored = true;
}

void NodeView::MouseMoved(Event& event)
{
    if (const std::shared_ptr<Node> grabbed = m_impl->grabbed.lock()) {
        grabbed->MouseMoved(event);
        return;
    }
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    if (!m_impl->anchor || !mouse) {
        event.ignored = true;
        return;
    }
    const Point anchor = *m_impl->anchor;
    const Point pointer = Minus(mouse->location, ViewOriginInWindow(*this));
    // Width and height are signed: an anchor at x 100 and a pointer at 40 give -60. The overlap
    // test works on a normalised copy, while the overlay gets the signed rectangle.
    const Rect band(anchor.x, anchor.y, pointer.x - anchor.x, pointer.y - anchor.y);
    if (const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock()) {
        const Impl::Call call(*m_impl);
        const Rect b = Normalised(band);
        // Each move judges all the nodes anew, so one that the band has left is deselected again.
        for (const std::shared_ptr<View>& view : GetNodes()) {
            auto* node = dynamic_cast<Node*>(view.get());
            if (!node)
                continue;
            const Rect q = Normalised(delegate->GetNodeSelectionFrame(*this, *node));
            const float width = std::min(b.origin.x + b.size.width, q.origin.x + q.size.width) -
                                std::max(b.origin.x, q.origin.x);
            const float height = std::min(b.origin.y + b.size.height, q.origin.y + q.size.height) -
                                 std::max(b.origin.y, q.origin.y);
            // Both overlaps must be positive, so touching edges do not count: a band over 0 to 50
            // and a node over 50 to 70 give a width of 0.
            if (width > 0.0f && height > 0.0f) {
                SelectNode(*node);
                node->RequestFocus();
            } else {
                DeselectNode(*node);
            }
        }
    }
    m_impl->overlay->SetSelectionRect(band);
    event.ignored = true;
}

void NodeView::MouseUp(Event& event)
{
    // The band goes whichever gesture was running. pendingPress stays, because the second press of
    // a double click arrives after this release.
    m_impl->anchor.reset();
    m_impl->overlay->SetSelectionRect(std::nullopt);
    if (const std::shared_ptr<Node> grabbed = m_impl->grabbed.lock()) {
        // Cleared before forwarding, so callbacks during the node's MouseUp find the grab already
        // over.
        m_impl->grabbed.reset();
        grabbed->MouseUp(event);
        return;
    }
    event.ignored = true;
}

std::int32_t NodeView::KeyDown(Event& event)
{
    const auto* key = dynamic_cast<const KeyboardEvent*>(&event);
    if (!key)
        return 0;
    const auto* modifiers = dynamic_cast<const ModifierEvent*>(&event);
    const std::uint32_t held = modifiers ? modifiers->modifiers : 0;
    const std::int32_t code = key->keyCode;
    if (code == kBackspace || code == kDelete) {
        const Impl::Call call(*m_impl);
        // Nodes are collected before any is deleted, because indices may shift: with 1 and 3
        // selected, removing 1 would make the old 3 number 2. Call holds reloads back until the
        // whole selection has been passed to DeleteNode.
        std::vector<std::shared_ptr<Node>> selected;
        for (const int index : GetSelectedNodeIndices())
            if (std::shared_ptr<Node> node = GetNode(index))
                selected.push_back(std::move(node));
        if (const std::shared_ptr<NodeViewDelegate> delegate = m_impl->delegate.lock())
            for (const std::shared_ptr<Node>& node : selected)
                delegate->DeleteNode(*this, *node);
        m_impl->handledKeys.insert(code);
        return 1;
    }
    // Either modifier is enough; Enter alone falls through to the 0 below.
    if (code == kEnter &&
        (held & (KeyModifierBit(KeyModifier::CONTROL) | KeyModifierBit(KeyModifier::COMMAND))) != 0) {
        AddNode(std::nullopt, std::nullopt);
        m_impl->handledKeys.insert(code);
        return 1;
    }
    return 0;
}

std::int32_t NodeView::KeyUp(Event& event)
{
    const auto* key = dynamic_cast<const KeyboardEvent*>(&event);
    if (!key)
        return 0;
    // erase gives 1 when the key was stored and 0 otherwise, so a release is claimed once, and
    // only after a press handled here.
    return m_impl->handledKeys.erase(key->keyCode) ? 1 : 0;
}

} // namespace Glass
