/*
 * Keeps a tree of views in step with the parenting of their canvas windows and, while flex layout
 * is on, with a tree of layout nodes. AddChild, detach and SortChildren change these together.
 * Moves are announced to listeners before and after, and joining a window applies its style sheet,
 * then loads a pending layout and runs the initializer. Adding, removing and resizing only raise
 * flags; LayoutIfNeeded later calculates from the root node, and layoutChildren writes the results
 * into frames through ModifyFrame, which also moves the canvas window.
 */
#include "glass/core/View.h"

#include "canvas/core/Frame.h"
#include "controller/Properties/PropertyHolder.h"
#include "glass/core/BackingView.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/IntrinsicSize.h"
#include "glass/core/Listeners.h"
#include "glass/core/Window.h"
#include "platform/flexlayout/FlexLayout.h"
#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Glass {

namespace {

using Node = XqPlatform::FlexLayout::Node;

// Canvas coordinates from float geometry. NaN becomes 0 and the rest is held to +-2^30, so that
// no conversion is undefined and a canvas rectangle's edge (origin + size) still fits an int.
int ToCanvas(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = 1 << 30;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

ViewHierarchyListener* AsListener(View* view)
{
    return dynamic_cast<ViewHierarchyListener*>(view);
}

void TellWillMoveToWindow(const std::shared_ptr<View>& root, const std::shared_ptr<Window>& window)
{
    VisitHierarchy(root, [&window](const std::shared_ptr<View>& view) {
        if (ViewHierarchyListener* listener = AsListener(view.get()))
            listener->ViewWillMoveToWindow(window);
    });
}

} // namespace

// Members are built in this order: uuid comes before backingView because its text names the
// window. parent owns nothing, so detach and the destructor must clear it, while children shares
// ownership.
struct View::Impl {
    explicit Impl(View& view)
        : owner(view), uuid(XqPlatform::SysInfo::CreateSequentialUuid()),
          backingView(std::make_unique<Vuzizi::BackingView>(UuidText(uuid), &view)), flex(view)
    {
        // LayoutIfNeeded gets from a root node back to its view through this pointer.
        node.SetContext(&view);
        node.SetFlexDirection(XqPlatform::FlexLayout::FlexDirection::Row);
        node.SetAlignContent(XqPlatform::FlexLayout::Align::Stretch);
        node.SetFlexShrink(1.0f);
    }

    static std::string UuidText(const Uuid& b)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string text;
        text.reserve(36);
        for (std::size_t i = 0; i < b.size(); ++i) {
            // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32
            // digits and 4 hyphens make the 36 reserved characters.
            if (i == 4 || i == 6 || i == 8 || i == 10)
                text.push_back('-');
            text.push_back(kDigits[b[i] >> 4]);
            text.push_back(kDigits[b[i] & 0x0F]);
        }
        return text;
    }

    View& owner;
    View* parent = nullptr;
    std::weak_ptr<Window> window;
    std::vector<std::shared_ptr<View>> children;
    Uuid uuid;
    std::unique_ptr<UI::Window> backingView;
    Node node;
    Flex flex;
    std::string identifier;
    std::string debugName;
    bool flexEnabled = true;
    bool needsLayout = false;
    Initializer initializer;
};

View::View(MVTag, const Rect& frame) : m_impl(std::make_unique<Impl>(*this))
{
    ModifyFrame([&frame](Rect& f) { f = frame; });
    // ModifyFrame returns early for a frame equal to the initial zero one, so the first layout is
    // requested here whatever the frame is.
    m_impl->needsLayout = true;
    m_impl->backingView->SetNeedsGlassLayout();
}

View::View(MVTag tag, UI::Window* adopted, const Rect& frame) : View(tag, frame)
{
    if (adopted->GetFrame())
        adopted->SetParent(nullptr, nullptr);
    m_impl->backingView.reset(adopted);
    // The unique_ptr owns the window from here on, so a canvas parent must not delete it as well.
    adopted->SetDeleteWithParent(false);
    if (adopted->GetName().IsEmpty())
        adopted->Rename(Impl::UuidText(m_impl->uuid));
    // The window was not given the view at construction as a BackingView is, so the hook connects
    // it to the layout pass.
    adopted->SetGlassLayoutHook([this] { LayoutIfNeeded(); });
}

View::View(MVTag tag, std::string_view layoutName, const Rect& frame) : View(tag, frame)
{
    m_pendingLayoutName = std::make_unique<std::string>(layoutName);
}

View::~View()
{
    // detach erases from the child list, hence the copy. It calls no listener, and a child that
    // others still hold lives on without a parent.
    for (const std::shared_ptr<View>& child : std::vector<std::shared_ptr<View>>(m_impl->children))
        child->detach();
    m_pendingLayoutName.reset();
    for (const std::shared_ptr<View>& child : m_impl->children)
        child->m_impl->parent = nullptr;
    m_impl.reset();
}

void View::Draw(const Rect&, DrawContext&) {}

// Tree.

std::weak_ptr<View> View::GetParent() const
{
    return m_impl->parent ? m_impl->parent->weak_from_this() : std::weak_ptr<View>();
}

std::vector<std::shared_ptr<View>> View::GetChildren() const
{
    return m_impl->children;
}

std::weak_ptr<Window> View::GetWindow() const
{
    // Only setWindow stores a window, so a view without one of its own asks upwards.
    if (!m_impl->window.expired())
        return m_impl->window;
    return m_impl->parent ? m_impl->parent->GetWindow() : std::weak_ptr<Window>();
}

void View::AddChild(std::shared_ptr<View> child, std::optional<int> index)
{
    if (!child)
        return;
    // A view cannot go below itself.
    for (const View* v = this; v; v = v->m_impl->parent)
        if (v == child.get())
            return;
    // The index counts positions without the child, which leaves its old place before it is
    // inserted: with A, B, C, AddChild(A, 1) gives B, A, C.
    std::vector<std::shared_ptr<View>>& children = m_impl->children;
    // Past the end, negative, or the end of a list the child is about to leave: append.
    if (index && (*index < 0 || static_cast<std::size_t>(*index) > children.size() ||
                  (child->m_impl->parent == this && static_cast<std::size_t>(*index) == children.size())))
        index.reset();
    // Thrown before any listener is told or any link is changed, so the tree stays as it was.
    if (m_impl->flexEnabled && m_impl->node.HasMeasureFunction())
        throw std::logic_error("A view with an intrinsic size cannot have child views.");

    if (auto* measure = dynamic_cast<HasYogaIntrinsicSizeFn*>(child.get()))
        measure->AttachToNode(child->m_impl->node);
    if (auto* baseline = dynamic_cast<HasYogaBaselineFn*>(child.get()))
        baseline->AttachToNode(child->m_impl->node);

    // Both windows are read before the child is taken out, because GetWindow looks through the
    // parent.
    const std::shared_ptr<Window> newWindow = GetWindow().lock();
    const std::shared_ptr<Window> oldWindow = child->GetWindow().lock();
    const bool windowChanges = newWindow != oldWindow;
    if (windowChanges)
        TellWillMoveToWindow(child, newWindow);
    ViewHierarchyListener* childListener = AsListener(child.get());
    ViewHierarchyListener* selfListener = AsListener(this);
    if (childListener)
        childListener->ViewWillMoveToSuperview(shared_from_this());
    // For a move within a listening parent the child is detached here. removeFromParent then finds
    // no parent and returns false, so the subtree hears nothing about windows and keeps its style
    // sheet.
    if (child->m_impl->parent == this && selfListener) {
        selfListener->WillRemoveSubview(child);
        child->detach();
    }
    const bool leftWindow = child->removeFromParent();

    child->m_impl->parent = this;
    // Listeners may have shortened the list since the first check; an index of 2 with one child
    // left becomes 1.
    if (index)
        index = std::min(*index, static_cast<int>(children.size()));
    if (index)
        children.insert(children.begin() + *index, child);
    else
        children.push_back(child);

    Vuzizi::AttachWindow(*child->m_impl->backingView, m_impl->backingView.get(), index);
    if (m_impl->flexEnabled)
        m_impl->node.InsertChild(&child->m_impl->node,
                                 index ? *index : static_cast<std::ptrdiff_t>(children.size()) - 1);

    // These notices wait until list, canvas and nodes agree, because listeners may look at or
    // change the tree.
    if (selfListener)
        selfListener->DidAddSubview(child);
    if (childListener)
        childListener->ViewDidMoveToSuperview();
    if (windowChanges) {
        tellDidMoveToWindow(child, newWindow != nullptr);
    } else if (leftWindow && newWindow) {
        // The removal took the window's style sheet away; the subtree is back in that window.
        VisitHierarchy(child, [](const std::shared_ptr<View>& view) { view->applyStyleSheet(); });
    }
    SetNeedsLayout();
    child->SetNeedsDisplay();
}

void View::AddChildAfter(std::shared_ptr<View> child, const std::shared_ptr<View>& sibling)
{
    // An unknown or null sibling leaves the index empty, which appends. The child itself is not
    // counted: with A, B, C, placing A after C gives index 2 and the order B, C, A.
    std::optional<int> index;
    int position = 0;
    for (const std::shared_ptr<View>& c : m_impl->children) {
        if (c == child)
            continue;
        if (sibling && c == sibling) {
            index = position + 1;
            break;
        }
        ++position;
    }
    AddChild(std::move(child), index);
}

void View::AddChildBefore(std::shared_ptr<View> child, const std::shared_ptr<View>& sibling)
{
    // Here an unknown or null sibling means the front. With A, B, C, placing A before C gives
    // index 1 and the order B, A, C.
    int index = 0;
    int position = 0;
    for (const std::shared_ptr<View>& c : m_impl->children) {
        if (c == child)
            continue;
        if (sibling && c == sibling) {
            index = position;
            break;
        }
        ++position;
    }
    AddChild(std::move(child), index);
}

void View::RemoveFromParent()
{
    removeFromParent();
}

bool View::removeFromParent()
{
    View* parent = m_impl->parent;
    if (!parent)
        return false;
    const std::shared_ptr<View> self = shared_from_this();
    // Looked up while the parent link still exists; after detach it could no longer be found this
    // way and the notices about leaving the window would be lost.
    const std::shared_ptr<Window> window = GetWindow().lock();
    if (window)
        TellWillMoveToWindow(self, nullptr);
    ViewHierarchyListener* listener = AsListener(this);
    if (listener)
        listener->ViewWillMoveToSuperview(nullptr);
    if (ViewHierarchyListener* parentListener = AsListener(parent))
        parentListener->WillRemoveSubview(self);
    detach();
    if (listener)
        listener->ViewDidMoveToSuperview();
    // No pending layout is loaded on the way out.
    if (window)
        tellDidMoveToWindow(self, false);
    return window != nullptr;
}

void View::tellDidMoveToWindow(const std::shared_ptr<View>& root, bool joined)
{
    // In each view the style sheet comes first, then the pending layout and initializer, so
    // ViewDidMoveToWindow finds all of them done.
    VisitHierarchy(root, [joined](const std::shared_ptr<View>& view) {
        view->applyStyleSheet();
        if (joined)
            view->joinWindow();
        if (ViewHierarchyListener* listener = AsListener(view.get()))
            listener->ViewDidMoveToWindow();
    });
}

// The silent part of a removal: it undoes the list entry, node, canvas parent and parent pointer.
// AddChild and removeFromParent send the notices around it; the destructor sends none.
void View::detach()
{
    View* parent = m_impl->parent;
    if (!parent)
        return;
    const std::shared_ptr<View> self = shared_from_this();
    std::vector<std::shared_ptr<View>>& siblings = parent->m_impl->children;
    const auto it = std::find(siblings.begin(), siblings.end(), self);
    if (it != siblings.end())
        siblings.erase(it);
    if (Node* owner = m_impl->node.GetOwner())
        owner->RemoveChild(&m_impl->node);
    UI::Window* backing = m_impl->backingView.get();
    Vuzizi::ReleaseMouseCapture(*backing);
    backing->SetParent(nullptr, nullptr);
    m_impl->parent = nullptr;
    parent->SetNeedsLayout();
    parent->SetNeedsDisplay(m_frame);
}

void View::SortChildren(
    const std::function<bool(const std::shared_ptr<View>&, const std::shared_ptr<View>&)>& before)
{
    std::vector<std::shared_ptr<View>>& children = m_impl->children;
    std::sort(children.begin(), children.end(), before);
    // The node keeps no children while flex layout of the children is off.
    const bool rebuildNodes = m_impl->flexEnabled;
    if (rebuildNodes)
        m_impl->node.RemoveAllChildren();
    const std::vector<std::shared_ptr<View>> order = children;
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->m_impl->backingView->SetParent(nullptr);
        if (rebuildNodes)
            m_impl->node.InsertChild(&order[i]->m_impl->node, static_cast<std::ptrdiff_t>(i));
    }
    // All the windows are off the parent by now, so putting them back one by one gives the canvas
    // the sorted order.
    for (const std::shared_ptr<View>& child : order)
        child->m_impl->backingView->SetParent(m_impl->backingView.get());
}

void View::setWindow(const std::shared_ptr<Window>& window)
{
    if (m_impl->window.lock() == window)
        return;
    const std::shared_ptr<View> self = shared_from_this();
    TellWillMoveToWindow(self, window);
    // Stored between the two rounds of notices: GetWindow still answers with the old window in the
    // first and with the new one in the second.
    m_impl->window = window;
    tellDidMoveToWindow(self, window != nullptr);
    m_impl->backingView->SetNeedsGlassLayout();
}

void View::joinWindow()
{
    // A null pointer means no layout was named, while an empty name is still loaded. Loading comes
    // before the initializer, which can therefore work on the loaded layout.
    if (m_pendingLayoutName) {
        const XqCore::Private::String key(*m_pendingLayoutName);
        m_impl->backingView->SetLayoutKey(key);
        m_impl->backingView->LoadLayout(key);
        OnLayoutLoaded();
        m_pendingLayoutName.reset();
    }
    if (m_impl->initializer) {
        // Taken out before the call, so it runs once even if it moves the view again.
        const Initializer initializer = std::exchange(m_impl->initializer, nullptr);
        initializer(*this);
    }
}

void View::applyStyleSheet()
{
    auto* properties = dynamic_cast<HasPropertiesBase*>(this);
    if (!properties)
        return;
    const std::shared_ptr<Window> window = GetWindow().lock();
    properties->SetStyleSheet(window ? window->GetStyleSheet() : nullptr);
}

void View::SetInitializer(Initializer initializer)
{
    m_impl->initializer = std::move(initializer);
}

// Geometry, drawing and layout.

void View::SetFrame(const Rect& frame)
{
    ModifyFrame([&frame](Rect& f) { f = frame; });
}

// The comparison is made after normalising, so a change that comes to nothing moves no window and
// requests neither layout nor painting.
void View::ModifyFrame(const std::function<void(Rect&)>& change)
{
    const Rect old = m_frame;
    change(m_frame);
    Geometry::Normalise(m_frame);
    if (m_frame == old)
        return;
    m_bounds.size = m_frame.size;
    const double x = m_frame.origin.x;
    const double y = m_frame.origin.y;
    // Rounded outwards so that the window covers the whole view: x 10.5 and width 20.25 end at
    // 30.75, so left is 10 and the canvas width 31 - 10 = 21.
    const double left = std::floor(x);
    const double top = std::floor(y);
    m_impl->backingView->SetGeometry(ToCanvas(left), ToCanvas(top),
                                     ToCanvas(std::ceil(x + m_frame.size.width) - left),
                                     ToCanvas(std::ceil(y + m_frame.size.height) - top));
    if (!(m_frame.size.width == old.size.width) || !(m_frame.size.height == old.size.height))
        SetNeedsLayout();
    if (m_impl->parent)
        if (const std::shared_ptr<View> parent = m_impl->parent->weak_from_this().lock()) {
            // Both the area left behind and the area now covered need painting.
            parent->SetNeedsDisplay(old);
            parent->SetNeedsDisplay(m_frame);
        }
}

View::Point View::GetOriginInWindow() const
{
    Point origin;
    // The loop ends before adding the root's origin: a root at (5, 5), a child at (10, 20) and a
    // grandchild at (3, 4) give (13, 24).
    for (const View* v = this; v->m_impl->parent; v = v->m_impl->parent) {
        origin.x += v->m_frame.origin.x;
        origin.y += v->m_frame.origin.y;
    }
    return origin;
}

void View::SetNeedsDisplay(std::optional<Rect> rect)
{
    UI::Window* backing = m_impl->backingView.get();
    if (!rect) {
        backing->Invalidate();
        return;
    }
    if (!backing->IsShownInTree())
        return;
    const double x = rect->origin.x;
    const double y = rect->origin.y;
    // The rectangle is in this view's coordinates and its right and bottom edges are inclusive,
    // hence the - 1: x 10.5 with width 20.25 gives columns 10 to 30, the 21 that ModifyFrame
    // computes.
    const UI::Rect covering{ToCanvas(std::floor(x)), ToCanvas(std::ceil(x + rect->size.width) - 1.0),
                            ToCanvas(std::floor(y)), ToCanvas(std::ceil(y + rect->size.height) - 1.0)};
    if (backing->GetFrame())
        backing->InvalidateRect(covering);
}

void View::SetNeedsLayout()
{
    m_impl->needsLayout = true;
    m_impl->backingView->SetNeedsGlassLayout();
}

bool View::NeedsLayout() const
{
    return m_impl->needsLayout;
}

void View::LayoutIfNeeded()
{
    if (m_impl->flexEnabled) {
        Node* root = nullptr;
        // A dirty node needs a calculation from the topmost node, since sizes depend on each other
        // across the tree. A clean root is calculated again when layout was requested, for example
        // after a resize.
        if (m_impl->node.IsDirty()) {
            root = &m_impl->node;
            while (root->GetOwner())
                root = root->GetOwner();
        } else if (!m_impl->node.GetOwner() && m_impl->needsLayout) {
            root = &m_impl->node;
        }
        if (root) {
            View* rootView = static_cast<View*>(root->GetContext());
            root->CalculateLayout(rootView->m_bounds.size.width, rootView->m_bounds.size.height,
                                  XqPlatform::FlexLayout::Direction::Inherit);
            if (rootView != this) {
                // The calculation may have changed views above this one. Those before it in
                // pre-order take their results first, so this view's own frame is up to date when
                // its children are placed.
                VisitHierarchy(rootView->shared_from_this(), [this](const std::shared_ptr<View>& view) {
                    if (view.get() == this)
                        return VisitHierarchyControl::Stop;
                    view->LayoutIfNeeded();
                    return VisitHierarchyControl::Continue;
                });
            }
        }
    }
    if (m_impl->needsLayout) {
        // Cleared before the call, so a request raised during layoutChildren survives for the next
        // pass.
        m_impl->needsLayout = false;
        layoutChildren();
        return;
    }
    // Without a request of its own, the view still has to place its children if the calculation
    // changed one; finding one is enough, as layoutChildren goes through them all.
    if (m_impl->flexEnabled)
        for (const std::shared_ptr<View>& child : m_impl->children)
            if (child->m_impl->node.GetHasNewLayout()) {
                layoutChildren();
                return;
            }
}

void View::layoutChildren()
{
    if (!m_impl->flexEnabled)
        return;
    // No parent takes up a root's result, so its flag is cleared here; the root keeps the frame it
    // was given.
    if (!m_impl->node.GetOwner())
        m_impl->node.SetHasNewLayout(false);
    for (const std::shared_ptr<View>& child : std::vector<std::shared_ptr<View>>(m_impl->children)) {
        Node& node = child->m_impl->node;
        if (!node.GetHasNewLayout())
            continue;
        node.SetHasNewLayout(false);
        child->ModifyFrame([&node](Rect& f) {
            f = Rect(node.GetLayoutLeft(), node.GetLayoutTop(), node.GetLayoutWidth(),
                     node.GetLayoutHeight());
        });
    }
}

bool View::IsFlexEnabled() const
{
    return m_impl->flexEnabled;
}

void View::SetFlexEnabled(bool enabled)
{
    if (enabled == m_impl->flexEnabled)
        return;
    // A layout container's switch is its property; the property's handler comes back here.
    if (m_impl->flex.GetApplyDepth() == 0)
        if (auto* container = dynamic_cast<LayoutContainer*>(this)) {
            SetProperty<LayoutContainerProperties::FlexEnabled>(*container, enabled);
            return;
        }
    // Children added while flex was off have no place in the node tree, so the nodes are inserted
    // afresh in list order.
    if (enabled) {
        const std::vector<std::shared_ptr<View>> children = m_impl->children;
        for (std::size_t i = 0; i < children.size(); ++i)
            m_impl->node.InsertChild(&children[i]->m_impl->node, static_cast<std::ptrdiff_t>(i));
    } else {
        m_impl->node.RemoveAllChildren();
    }
    m_impl->flexEnabled = enabled;
}

Flex& View::GetFlex() const
{
    return m_impl->flex;
}

XqPlatform::FlexLayout::Node& View::GetNode() const
{
    return m_impl->node;
}

// Identity, canvas side and input.

const std::string& View::GetIdentifier() const
{
    return m_impl->identifier;
}

void View::SetIdentifier(std::string identifier)
{
    m_impl->identifier = std::move(identifier);
}

const std::string& View::GetDebugName() const
{
    return m_impl->debugName;
}

void View::SetDebugName(std::string name)
{
    m_impl->debugName = std::move(name);
}

const View::Uuid& View::GetUUID() const
{
    return m_impl->uuid;
}

std::string View::GetUUIDString() const
{
    return Impl::UuidText(m_impl->uuid);
}

UI::Window* View::GetBackingView() const
{
    return m_impl->backingView.get();
}

bool View::IsVisible() const
{
    return m_impl->backingView->IsVisible();
}

void View::SetVisible(bool visible)
{
    m_impl->backingView->SetVisible(visible);
}

void View::RequestFocus()
{
    UI::Window* backing = m_impl->backingView.get();
    if (backing->IsVisible() && backing->IsEnabled())
        if (UI::Frame* frame = backing->GetFrame())
            frame->SetFocusWindow(backing, 1);
}

bool View::HasFocus() const
{
    return m_impl->backingView->HasFocus();
}

void View::SetTracksMouseMoves()
{
    m_impl->backingView->SetTrackMouseMoves(true);
}

namespace {
std::shared_ptr<View> Promote(const std::weak_ptr<View>& view)
{
    return view.lock();
}
} // namespace

void View::OnFocusGained()
{
    // Goes from the nearest ancestor upwards and holds each one alive during its call. A listener
    // may move the focus elsewhere, in which case the remaining ancestors are not told.
    for (std::shared_ptr<View> ancestor = Promote(GetParent()); ancestor && HasFocus();
         ancestor = Promote(ancestor->GetParent()))
        if (auto* listener = dynamic_cast<FocusListener*>(ancestor.get()))
            listener->DescendantGainedFocus(this);
}

void View::OnFocusLost()
{
    for (std::shared_ptr<View> ancestor = Promote(GetParent()); ancestor;
         ancestor = Promote(ancestor->GetParent()))
        if (auto* listener = dynamic_cast<FocusListener*>(ancestor.get()))
            listener->DescendantLostFocus(this);
}

// Visitor.

VisitHierarchyControl
VisitHierarchy(const std::shared_ptr<View>& root,
               const std::function<VisitHierarchyControl(const std::shared_ptr<View>&)>& visit)
{
    const VisitHierarchyControl control = visit(root);
    if (control != VisitHierarchyControl::Continue)
        return control;
    // GetChildren returns a copy, so callbacks may change the list during the loop; a child
    // removed meanwhile is still visited.
    for (const std::shared_ptr<View>& child : root->GetChildren()) {
        const VisitHierarchyControl inner = VisitHierarchy(child, visit);
        if (inner != VisitHierarchyControl::Continue)
            return inner;
    }
    return VisitHierarchyControl::Continue;
}

// Listeners that need the view.

bool MouseListener::HitTest(const Geometry::PointType<float>& point)
{
    const View* view = dynamic_cast<const View*>(this);
    if (!view)
        return false;
    const View::Rect b = view->GetBounds();
    // The point is in the view's own coordinates and all four edges count as inside: bounds of 100
    // by 50 at (0, 0) include (100, 50).
    return b.origin.x <= point.x && point.x <= b.origin.x + b.size.width && b.origin.y <= point.y &&
           point.y <= b.origin.y + b.size.height;
}

} // namespace Glass
