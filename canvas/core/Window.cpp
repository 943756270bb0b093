/*
 * Keeps the tree of windows inside a frame and everything that depends on a window's place in it:
 * position, alpha, visibility, focus, cursor and repainting. A window hangs either below a parent
 * or in the frame's top-level list, and changes to rectangle, alpha or parent are carried down to
 * the descendants as cached values. Rectangles have inclusive edges and are stored relative to the
 * parent, while invalidation and drawing use frame coordinates. Colour, alpha, cursor and
 * controller binding are driven by properties whose change signals call the update methods here.
 * Signals and virtual callbacks may alter the tree, so the order of steps around them matters.
 */
#include "canvas/core/Window.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/LayoutLoader.h"
#include "canvas/draw/DrawContext.h"
#include "controller/KeyValueCoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>

namespace UI {

using XqCore::Private::checked_value;

namespace {

// Adds up what both values lack to 255, instead of multiplying: 200 and 180 give 125, while 100
// and 100 would be negative and give 0. 255 leaves the other value as it is.
std::uint8_t CombineAlpha(int a, int b)
{
    return static_cast<std::uint8_t>(std::max(a + b - 255, 0));
}

// With inclusive edges an empty span has its right edge one below its left. An inverted one is
// brought to that form: left 10 and right 4 become left 10 and right 9, a width of 0.
Rect ClampEmpty(Rect r)
{
    r.right = std::max(r.right, r.left - 1);
    r.bottom = std::max(r.bottom, r.top - 1);
    return r;
}

bool Intersects(const Rect& a, const Rect& b)
{
    return !a.Intersect(b).IsEmpty();
}

} // namespace

Window::Window(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name), nullptr) {}

// Attaches the window first and adds its properties afterwards. The parent's OnChildAdded and the
// design observer therefore run while the subclass constructors are still to come, and before the
// properties exist: neither may count on an override or a property of the new window.
Window::Window(Frame* frame, Window* parent, String name, std::unique_ptr<Vuzizi::DesignInterface> design)
    : Object(std::move(name)), m_frame(frame), m_parent(parent), m_designInterface(std::move(design)),
      m_color(frame ? frame->GetStandardColor(2) : 0x010101u)
{
    // The layout methods pass this interface on, so a window made without one gets the default.
    if (!m_designInterface)
        m_designInterface = std::make_unique<Window::DesignInterface>(this);
    Canvas* canvas = m_frame ? m_frame->GetCanvas() : nullptr;
    assert(!canvas || canvas->IsUIThread());
    if (canvas)
        SetStyleSheet(canvas->GetStyleSheet());
    // A child is not in the frame's top-level list; SetFrameRecursive relies on this when it
    // decides whether to take a window off that list.
    if (m_parent)
        m_parent->AddChild(this);
    else if (m_frame)
        m_frame->AddTopLevelWindow(this);
    if (m_frame && m_frame->GetDesignObserver())
        m_frame->GetDesignObserver()->WindowCreated(this);
    if (m_parent)
        UpdateEffectiveAlpha(m_parent->m_inheritedAlpha);
    UpdateFramePosition();

    const Trackable& self = *this;
    // Properties are added before their signals are connected, so the initial values do not run
    // the update methods. The cached members must start with the same values, as m_color does with
    // "Color".
    AddProperty("ToolTip", "String", String());
    AddProperty("Color", "Color", m_color);
    GetPropertyChangedSignal("Color").Connect(self, [this] { UpdateColor(); });
    AddProperty("Alpha", "UInt", 255u);
    GetPropertyChangedSignal("Alpha").Connect(self, [this] { UpdateAlpha(); });
    AddProperty("UndoPrefix", "String", String());
    AddProperty("UndoUnits", "String", String());
    AddProperty("HelpLayoutKey", "String", String());
    // The key is cached together with its validity, so readers of the members need no property
    // lookup.
    GetPropertyChangedSignal("HelpLayoutKey").Connect(self, [this] {
        const checked_value<String> key = PropertyHolder::GetValue<String>("HelpLayoutKey");
        m_helpLayoutKey = key.value;
        m_helpLayoutKeyValid = key.valid;
    });
    // Saving starts enabled for all five; DisablePositionSaving and DisableSizeSaving switch off
    // the first four.
    for (const char* saved : {"SaveXPosition", "SaveYPosition", "SaveWidth", "SaveHeight", "SaveProperties"})
        AddProperty(saved, "Bool", true);
    AddProperty("Enable/Disable Controller", "KeyPath", String());
    GetPropertyChangedSignal("Enable/Disable Controller").Connect(self, [this] {
        ApplyEnableDisableControllerProperty();
    });
    AddProperty("Invert Enable/Disable Controller", "Bool", false);
    // The serializer belongs to the canvas and is shared by its windows, so the type is registered
    // once, before the first "Cursor" property that needs it is added.
    if (canvas) {
        Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
        if (!serializer.IsTypeRegistered("Cursor"))
            serializer.RegisterNamedEnumType<Cursor::CursorShape>("Cursor", Cursor::ShapeNames());
    }
    AddProperty("Cursor", "Cursor", Cursor::Arrow);
    GetPropertyChangedSignal("Cursor").Connect(self, [this] { ApplyCursorProperty(); });
    // The value is itself a checked rectangle: the property exists from the start, but holds no
    // override until one is set.
    AddProperty("Focus Rect Override", "Checked Rect", checked_value<Rect>());
    if (m_frame)
        if (Native::AccessibilityServerRoot* root = m_frame->FindAccessibilityRoot())
            root->NotifyWindowAdded(this);
}

Window::~Window()
{
    // If DestroyTree already ran, m_dying is set and the tree is not taken down a second time.
    if (!m_dying)
        DestroyTree();
}

// Takes the window out of the tree in a fixed order: repaint its area while frame and ancestors
// are still known, announce the end while the children still exist, remove the children, then
// leave the parent and the frame. The pointers are cleared last because the earlier steps need
// them.
void Window::DestroyTree()
{
    if (m_visible && IsShownInTree() && m_frame)
        m_frame->InvalidateRect(this, GetFrameRect(), true);
    // Set before the signal and the deletions, so the destructor sees that the teardown has begun.
    m_dying = true;
    m_destroyed.Emit();
    DeleteChildren();
    m_children.clear();
    if (m_parent)
        m_parent->RemoveChild(this);
    if (m_frame)
        m_frame->WindowRemoved(this);
    m_parent = nullptr;
    m_frame = nullptr;
}

void Window::TraverseChildren(Window* window, const TraversalVisitor& visitor)
{
    // Parents are visited before their children. Index and size are read again at each step, so
    // the visitor may append children without breaking the loop.
    for (std::size_t i = 0; i < window->m_children.size(); ++i) {
        Window* child = window->m_children[i];
        if (visitor(child) != TraversalControl::Continue)
            return;
        TraverseChildren(child, visitor);
    }
}

// Empties the list from its end. A deleted child removes itself through its own DestroyTree, so
// the loop erases nothing in the normal case; a child that is not deleted with its parent becomes
// a top-level window of the same frame.
void Window::DeleteChildren()
{
    while (!m_children.empty()) {
        Window* child = m_children.back();
        // The size is taken before the child goes, to detect one that stayed; without that check
        // the loop would meet the same child forever.
        const std::size_t before = m_children.size();
        if (child->m_deleteWithParent)
            delete child;
        else
            child->SetParent(nullptr);
        // A child that did not leave the list (it refused to move) is dropped from it here.
        if (m_children.size() == before && !m_children.empty() && m_children.back() == child)
            RemoveChildQuietly(child);
    }
}

void Window::DeleteLayoutCreatedDescendants()
{
    // Runs backwards because a deletion shifts the later entries. The bound is checked again since
    // deleting one child can make others leave the list as well.
    for (std::size_t i = m_children.size(); i-- > 0;) {
        if (i >= m_children.size())
            continue;
        Window* child = m_children[i];
        if (child->m_layoutCreated)
            delete child;
        else
            child->DeleteLayoutCreatedDescendants();
    }
}

// Tree.

void Window::AddChild(Window* child)
{
    if (!child)
        return;
    // The list order is the drawing order: a child added later is drawn over the earlier ones.
    m_children.push_back(child);
    m_namedChildren.emplace(child->GetName(), child);
    OnChildAdded(child);
}

void Window::RemoveChildQuietly(Window* child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        m_children.erase(it);
    // A sibling with the same name may own the entry, so it is erased only when it leads to this
    // very child.
    const auto named = m_namedChildren.find(child->GetName());
    if (named != m_namedChildren.end() && named->second == child)
        m_namedChildren.erase(named);
}

// Used when a child leaves in the regular way; DeleteChildren takes the quiet variant for a child
// that stayed, which skips the callback.
void Window::RemoveChild(Window* child)
{
    RemoveChildQuietly(child);
    OnChildRemoved(child);
}

Window* Window::FindChild(const String& name) const
{
    const auto it = m_namedChildren.find(name);
    return it == m_namedChildren.end() ? nullptr : it->second;
}

void Window::AppendChildIfPresent(const String& name, std::vector<Window*>& list) const
{
    if (Window* child = FindChild(name))
        list.push_back(child);
}

// Tries the plain name, then numbers it from 1: with "Knob" and "Knob 1" present the answer is
// "Knob 2". The name is not reserved, so it must be used before another child takes it.
Window::String Window::MakeUniqueChildName(const String& name) const
{
    auto taken = [this](const String& candidate) {
        return std::any_of(m_children.begin(), m_children.end(),
                           [&](const Window* c) { return c->GetName() == candidate; });
    };
    if (!taken(name))
        return name;
    for (unsigned n = 1;; ++n) {
        String candidate(fmt::format("{} {}", name.StdString(), n));
        if (!taken(candidate))
            return candidate;
    }
}

Window* Window::GetChildAt(std::size_t index) const
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

std::optional<std::size_t> Window::FindChildIndex(const Window* window) const
{
    const auto it = std::find(m_children.begin(), m_children.end(), window);
    if (it == m_children.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - m_children.begin());
}

// Position among the siblings, or among the frame's top-level windows when there is no parent. 0
// also stands for "not found"; FindChildIndex tells the two apart.
std::size_t Window::GetIndexInParent() const
{
    const std::vector<Window*>* list = m_parent  ? &m_parent->m_children
                                       : m_frame ? &m_frame->GetTopLevelWindows()
                                                 : nullptr;
    if (!list)
        return 0;
    const auto it = std::find(list->begin(), list->end(), this);
    return it == list->end() ? 0 : static_cast<std::size_t>(it - list->begin());
}

// Walks up from the other window, so the cost grows with its depth and not with the size of this
// subtree.
bool Window::IsAncestorOf(const Window* other, bool includeSelf) const
{
    if (!other)
        return false;
    if (other == this)
        return includeSelf;
    for (const Window* w = other->m_parent; w; w = w->m_parent)
        if (w == this)
            return true;
    return false;
}

bool Window::IsSelfOrDescendantOf(const Window* other) const
{
    return other && other->IsAncestorOf(this, true);
}

// Moves the window with its subtree below another parent, into another frame, or both. Invalid
// requests return before anything has changed. After the checks the old links are cut, the frame
// is replaced throughout the subtree, and only then is the new link made and the cached position
// recomputed.
void Window::SetParent(Window* newParent, std::optional<Frame*> newFrame)
{
    // An explicit frame wins, even a null one, which detaches the window; otherwise the new
    // parent's frame counts, and without a parent the window stays in its current frame.
    Frame* target = newFrame ? *newFrame : newParent ? newParent->m_frame : m_frame;
    if (newParent == m_parent && target == m_frame)
        return;
    if (newParent == this)
        return;
    if (newParent && target && target != newParent->m_frame)
        return;
    // A window cannot move below its own descendant.
    if (newParent && IsAncestorOf(newParent, false))
        return;
    // The old place must be repainted while the window still belongs to it.
    Invalidate();
    // A captured descendant would otherwise leave with the subtree while the old frame still sent
    // the mouse to it.
    if (target != m_frame && m_frame && IsAncestorOf(m_frame->GetCaptureWindow(), false))
        m_frame->ReleaseMouseCapture();
    if (m_parent)
        m_parent->RemoveChild(this);
    // Must run before m_parent changes: it reads the old parent to learn whether the window is in
    // the top-level list. With the new parent already set, a former top-level window would stay
    // listed there.
    SetFrameRecursive(target);
    m_parent = newParent;
    if (m_parent)
        m_parent->AddChild(this);
    else if (m_frame)
        m_frame->AddTopLevelWindow(this);
    if (m_parent)
        UpdateEffectiveAlpha(m_parent->m_inheritedAlpha);
    UpdateFramePosition();
    m_parentChanged.Emit();
}

// Makes the window a top-level one in the given frame; it does nothing when that is already so.
void Window::MoveToFrame(Frame* frame)
{
    if (frame == m_frame && !m_parent)
        return;
    SetParent(nullptr, frame);
}

// Replaces the frame for this window and its descendants, children before this window's own
// signal. It also runs for moves inside one frame, where it just takes a top-level window off the
// list and registers the subtree again.
void Window::SetFrameRecursive(Frame* frame)
{
    const bool hadFrame = m_frame != nullptr;
    // Read before the frame is replaced, since the old scale cannot be asked for afterwards.
    const float oldScale = hadFrame ? m_frame->GetScaleFactor() : 1.0f;
    Frame* old = m_frame;
    // A move inside the frame keeps focus, capture, animations and tab place.
    if (m_frame && m_frame != frame)
        m_frame->WindowRemoved(this);
    else if (m_frame && !m_parent)
        m_frame->RemoveTopLevelWindow(this);
    m_frame = frame;
    // Iterates over a copy, because handlers called for a child may change the list.
    for (Window* child : std::vector<Window*>(m_children))
        child->SetFrameRecursive(frame);
    if (old != frame) {
        // A false answer means the window did not survive its own signal, so no member may be
        // touched after it.
        if (!EmitAndSurvive(m_frameChanged))
            return;
        if (!frame)
            return;
        const float newScale = frame->GetScaleFactor();
        // A window that had no frame is told even at scale 1.0; between two frames the callback
        // comes only when their scales differ.
        if (!hadFrame || !(oldScale == newScale))
            OnScaleFactorChanged();
    }
    if (m_frame) {
        m_frame->RegisterWindow(this);
        if (m_frame->GetDesignObserver())
            m_frame->GetDesignObserver()->WindowAttached(this);
        if (old != frame)
            if (Native::AccessibilityServerRoot* root = m_frame->FindAccessibilityRoot())
                root->NotifyWindowAdded(this);
    }
}

// The cached frame position is the parent's plus the own left and top: a parent at (100, 50) and a
// child at (10, 5) give (110, 55). The own value must be set before the children run, as they read
// it.
void Window::UpdateFramePosition()
{
    Point p{m_rect.left, m_rect.top};
    if (m_parent)
        p = p + m_parent->m_framePosition;
    if (!(p == m_framePosition)) {
        m_framePosition = p;
        if (!EmitAndSurvive(m_framePositionChanged))
            return;
    }
    for (Window* child : std::vector<Window*>(m_children))
        child->UpdateFramePosition();
}

// Keeps two results apart. With a parent value of 255, a subtree alpha of 200 and an own alpha of
// 100, the children receive 200, while the window itself is drawn with 55. The own alpha thus does
// not reach the children.
void Window::UpdateEffectiveAlpha(std::uint8_t parentInherited)
{
    m_inheritedAlpha = CombineAlpha(parentInherited, m_subtreeAlpha);
    m_effectiveAlpha = CombineAlpha(m_ownAlpha, m_inheritedAlpha);
    for (Window* child : m_children)
        child->UpdateEffectiveAlpha(m_inheritedAlpha);
}

// Geometry.

void Window::SetGeometry(int x, int y, int width, int height)
{
    // A fixed dimension overrides the request, but the position may still change.
    if (m_fixedWidth)
        width = Width();
    if (m_fixedHeight)
        height = Height();
    const bool moved = x != m_rect.left || y != m_rect.top;
    const bool resized = width != Width() || height != Height();
    if (!moved && !resized)
        return;
    // Needed below to repaint the place the window leaves, so it is taken before m_rect changes.
    const Rect oldFrameRect = GetFrameRect();
    // Inclusive edges: x 10 with width 5 ends at 14, and width 0 ends at 9.
    m_rect = {x, x + width - 1, y, y + height - 1};
    if (moved)
        UpdateFramePosition();
    if (m_frame && (m_hasFocus || m_containsFocus))
        m_frame->UpdateFocusIndicator();
    // Called for a pure move as well, so an override cannot assume that the size differs.
    OnResized();
    if (!EmitAndSurvive(m_geometryChanged))
        return;
    if (!m_visible)
        return;
    const Rect newFrameRect = GetFrameRect();
    // Places that do not touch are invalidated one by one; their union would also repaint
    // everything between them.
    if (!Intersects(oldFrameRect, newFrameRect)) {
        if (IsShownInTree())
            InvalidateFrameRect(oldFrameRect);
        if (IsShownInTree())
            InvalidateFrameRect(newFrameRect);
    } else if (IsShownInTree()) {
        if (oldFrameRect.IsEmpty())
            InvalidateFrameRect(newFrameRect);
        else if (newFrameRect.IsEmpty())
            InvalidateFrameRect(oldFrameRect);
        else
            InvalidateFrameRect(oldFrameRect.Union(newFrameRect));
    }
}

void Window::InvalidateFrameRect(const Rect& rect)
{
    if (m_frame)
        m_frame->InvalidateRect(this, rect, true);
}

// Converts from frame to parent coordinates: with a parent at (100, 50), a frame x of 130 becomes
// 30.
void Window::SetGeometryInFrame(int x, int y, int width, int height)
{
    const Point origin = m_parent ? m_parent->m_framePosition : Point{};
    SetGeometry(x - origin.x, y - origin.y, width, height);
}

void Window::SetAnchoredPosition(int x, int y, int anchor)
{
    const int w = Width();
    const int h = Height();
    // For each anchor, how x and y are read: 0 as the left or top edge, 1 as the right or bottom
    // edge, 2 as the centre. A 40 by 20 window at (100, 100) with anchor 3 goes to (60, 80), with
    // anchor 4 to (80, 90).
    static constexpr int kX[9][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {2, 0}, {2, 1}, {0, 2}, {1, 2}};
    if (anchor < 0 || anchor > 8)
        return;
    auto shift = [](int v, int size, int mode) {
        return mode == 0 ? v : mode == 1 ? v - size : v - size / 2;
    };
    SetPosition(shift(x, w, kX[anchor][0]), shift(y, h, kX[anchor][1]));
}

void Window::SetFixedWidth(int width)
{
    if (width != Width()) {
        // The lock is lifted for this one call, because SetGeometry would otherwise put the
        // current width back in place of the new one.
        m_fixedWidth = false;
        SetGeometry(m_rect.left, m_rect.top, width, Height());
    }
    m_fixedWidth = true;
}

void Window::SetFixedHeight(int height)
{
    if (height != Height()) {
        m_fixedHeight = false;
        SetGeometry(m_rect.left, m_rect.top, Width(), height);
    }
    m_fixedHeight = true;
}

void Window::SetFixedSize(int width, int height)
{
    if (width != Width() || height != Height()) {
        // Both locks open together, so that the two dimensions change in one step with one
        // geometry signal.
        m_fixedWidth = m_fixedHeight = false;
        SetGeometry(m_rect.left, m_rect.top, width, height);
    }
    m_fixedWidth = m_fixedHeight = true;
}

// Clips the rectangle by that of every ancestor. It deals with geometry alone: a hidden window
// still gets its rectangle.
Rect Window::GetVisibleFrameRect() const
{
    Rect r = GetFrameRect();
    for (const Window* w = m_parent; w; w = w->m_parent)
        r = ClampEmpty(r.Intersect(w->GetFrameRect()));
    return ClampEmpty(r);
}

// Visibility, enabled state, order.

bool Window::IsShownInTree() const
{
    // One hidden ancestor hides the whole subtree, although the descendants keep their own flags
    // and reappear with it.
    for (const Window* w = this; w; w = w->m_parent)
        if (!w->m_visible)
            return false;
    return true;
}

bool Window::IsEnabledInTree() const
{
    for (const Window* w = this; w; w = w->m_parent)
        if (!w->m_enabled)
            return false;
    return true;
}

void Window::Show()
{
    if (m_visible)
        return;
    // Set first, since Invalidate asks IsShownInTree. Below a hidden ancestor nothing is
    // repainted, yet the signal is sent.
    m_visible = true;
    OnShow();
    if (m_frame && (m_hasFocus || m_containsFocus))
        m_frame->UpdateFocusIndicator();
    Invalidate();
    m_visibilityChanged.Emit(true);
}

void Window::Hide()
{
    if (!m_visible)
        return;
    // Must be asked before the flag is cleared; afterwards the answer is false. For the same
    // reason the area is invalidated directly below and not through Invalidate.
    const bool wasShown = IsShownInTree();
    m_visible = false;
    OnHide();
    // Focus may not stay in a hidden subtree, whether this window or a descendant holds it.
    if (m_frame && (m_hasFocus || m_containsFocus))
        m_frame->SetFocusWindow(nullptr, 1);
    if (wasShown)
        InvalidateFrameRect(GetFrameRect());
    m_visibilityChanged.Emit(false);
}

void Window::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    OnEnabledChanged(enabled);
    if (!enabled && m_frame && m_frame->GetFocusWindow() == this)
        m_frame->SetFocusWindow(nullptr, 1);
    Invalidate();
}

void Window::MoveBehindSibling(Window* sibling)
{
    if (!m_parent) {
        if (m_frame)
            m_frame->MoveTopLevelWindowAbove(this, sibling);
        return;
    }
    // Puts the window directly after the sibling in the list, so it is drawn over it: moving A
    // next to B turns A, B, C into B, A, C. A null sibling, or one with another parent, puts it at
    // the end, above all its siblings.
    std::vector<Window*>& list = m_parent->m_children;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    if (sibling) {
        const auto at = std::find(list.begin(), list.end(), sibling);
        list.insert(at == list.end() ? list.end() : at + 1, this);
        Invalidate();
        sibling->Invalidate();
    } else {
        list.push_back(this);
        Invalidate();
    }
}

void Window::SendToBack()
{
    if (m_parent) {
        std::vector<Window*>& list = m_parent->m_children;
        const auto it = std::find(list.begin(), list.end(), this);
        if (it == list.end())
            return;
        list.erase(it);
        // The first entry is drawn first, so the siblings cover it.
        list.insert(list.begin(), this);
        Invalidate();
    } else if (m_frame) {
        m_frame->MoveTopLevelWindowBelow(this, nullptr);
    }
}

// Focus.

void Window::RequestFocus()
{
    // Otherwise the request is ignored; it is not repeated when the window is shown or enabled
    // later.
    if (m_visible && m_enabled && m_frame)
        m_frame->SetFocusWindow(this, 1);
}

void Window::SetFocused(bool focused)
{
    if (m_hasFocus == focused)
        return;
    m_hasFocus = focused;
    // Marks the ancestors but not the window itself. When focus moves, the old window must lose it
    // before the new one gains it; in the other order the loss would clear the flag of the
    // ancestors they share.
    for (Window* w = m_parent; w; w = w->m_parent)
        w->m_containsFocus = focused;
    if (!EmitAndSurvive(m_focusChanged, focused))
        return;
    if (focused)
        OnFocusGained();
    else
        OnFocusLost();
    Invalidate();
}

Rect Window::GetFocusRect()
{
    const checked_value<checked_value<Rect>> overrideRect =
        PropertyHolder::GetValue<checked_value<Rect>>("Focus Rect Override");
    // The outer check covers the property, the inner one the override it holds. An override is in
    // window coordinates and is shifted to the frame's.
    if (overrideRect.valid && overrideRect.value.valid)
        return overrideRect.value.value.Offset(m_framePosition);
    return GetFrameRect();
}

// Colour and alpha.

void Window::UpdateColor()
{
    const std::uint32_t color = PropertyHolder::GetValue<unsigned int>("Color").value;
    if (color == m_color)
        return;
    m_color = color;
    OnColorChanged();
    Invalidate();
}

void Window::SetColor(std::uint32_t argb)
{
    PropertyHolder::SetValue<unsigned int>("Color", argb);
}

std::uint32_t Window::GetColor() const
{
    return PropertyHolder::GetValue<unsigned int>("Color").value;
}

// An empty result covers a missing key, a missing canvas and an unknown colour alike, so callers
// can tell it from a colour whose value is 0.
std::optional<std::uint32_t> Window::ResolvePaletteColor(const std::optional<String>& key) const
{
    if (!key || !m_frame || !m_frame->GetCanvas())
        return std::nullopt;
    const XqCore::Private::checked_value<std::uint32_t> color = m_frame->GetCanvas()->GetPaletteColor(*key);
    return color.valid ? std::optional<std::uint32_t>(color.value) : std::nullopt;
}

void Window::UpdateAlpha()
{
    const unsigned value = PropertyHolder::GetValue<unsigned int>("Alpha").value;
    if (value == m_ownAlpha)
        return;
    m_ownAlpha = static_cast<std::uint8_t>(value & 0xFF);
    // The children need no update, because the own alpha is not part of what they inherit.
    m_effectiveAlpha = CombineAlpha(m_ownAlpha, m_inheritedAlpha);
    OnAlphaChanged();
    if (m_visible)
        Invalidate();
}

void Window::SetAlpha(unsigned value)
{
    PropertyHolder::SetValue<unsigned int>("Alpha", value & 0xFFu);
}

// Sets the cached value without touching the "Alpha" property, so the property keeps its earlier
// value and OnAlphaChanged is not called.
void Window::SetOwnAlpha(std::uint8_t alpha)
{
    if (alpha == m_ownAlpha)
        return;
    m_ownAlpha = alpha;
    // At the top of the tree 255 takes the parent's place, as it changes nothing in CombineAlpha.
    UpdateEffectiveAlpha(m_parent ? m_parent->m_inheritedAlpha : 255);
    Invalidate();
}

void Window::SetSubtreeAlpha(std::uint8_t alpha)
{
    if (alpha == m_subtreeAlpha)
        return;
    m_subtreeAlpha = alpha;
    // The parent's inherited alpha, not one worked back from the clamped combination.
    UpdateEffectiveAlpha(m_parent ? m_parent->m_inheritedAlpha : 255);
    Invalidate();
}

// Enabled-state binding.

void Window::SetEnableDisableController(Controller::BoolParam* param)
{
    if (!param)
        return;
    const Trackable& self = *this;
    param->GetValueChangedSignal().Connect(self,
                                           [this](const bool& value) { UpdateEnabledFromController(value); });
    // The second connection hangs on this window's own signal and may outlive the parameter; the
    // token shows whether the raw pointer may still be used.
    std::weak_ptr<xq_signal_detail::TrackableInternals> paramAlive = param->GetToken();
    GetPropertyChangedSignal("Invert Enable/Disable Controller").Connect(self, [this, param, paramAlive] {
        if (!paramAlive.expired())
            UpdateEnabledFromController(param->GetValue());
    });
    // Takes over the current value at once, without waiting for the first change.
    UpdateEnabledFromController(param->GetValue());
}

void Window::UpdateEnabledFromController(bool value)
{
    const bool invert = PropertyHolder::GetValue<bool>("Invert Enable/Disable Controller").value;
    // An exclusive or: a true value enables the window, but disables it when the inversion is on.
    SetEnabled(value != invert);
}

void Window::ApplyEnableDisableControllerProperty()
{
    const checked_value<String> path = PropertyHolder::GetValue<String>("Enable/Disable Controller");
    if (!path.valid || path.value.IsEmpty() || !m_frame)
        return;
    // The path is resolved from the frame. A null result is ignored by the called method, which
    // leaves the enabled state alone.
    SetEnableDisableController(Controller::GetParam<Controller::BoolParam>(*m_frame, path.value));
}

// Invalidation and drawing.

void Window::Invalidate()
{
    if (!m_frame || !IsShownInTree())
        return;
    m_frame->InvalidateRect(this, GetFrameRect(), true);
}

// Without a rectangle the whole window is meant. A rectangle in frame coordinates is used as it
// is, while a local one is shifted and cut to the window.
void Window::InvalidateRect(std::optional<Rect> rect, bool frameCoordinates, bool evenWhenHidden)
{
    if (!evenWhenHidden && !IsShownInTree())
        return;
    Rect area = GetFrameRect();
    if (rect && frameCoordinates) {
        area = *rect;
    } else if (rect) {
        const int x = m_framePosition.x;
        const int y = m_framePosition.y;
        // For a window at x 100 with width 20, a local span from -5 to 30 becomes 100 to 119. One
        // wholly to the right ends as an empty span, not an inverted one.
        area.left = std::max(x + rect->left, x);
        area.top = std::max(y + rect->top, y);
        area.right = std::max(std::min(x + rect->right, x + Width() - 1), area.left - 1);
        area.bottom = std::max(std::min(y + rect->bottom, y + Height() - 1), area.top - 1);
    }
    if (m_frame)
        m_frame->InvalidateRect(this, area, true);
}

void Window::RepaintNow(std::optional<Rect> localRect)
{
    if (!m_frame)
        return;
    m_frame->InvalidateRect(this, localRect ? localRect->Offset(m_framePosition) : GetFrameRect(), false);
    // The frame works through its update within this call, so the caller must be ready for Draw to
    // run now.
    m_frame->ProcessUpdate(true);
}

Rect Window::GetVisibleClipRect(const DrawContext& dc) const
{
    const Point offset = m_frame ? m_frame->GetPaintOffset() : Point{};
    // Both rectangles must be in the same system, so the frame rectangle is first moved by the
    // paint offset.
    return ClampEmpty(GetFrameRect().Offset(offset).Intersect(dc.GetClipRect()));
}

bool Window::ChildNeedsDrawing(const Window* child, const Rect& r) const
{
    const Point offset = m_frame ? m_frame->GetPaintOffset() : Point{};
    return child->m_visible && Intersects(child->GetFrameRect().Offset(offset), r) &&
           child->m_effectiveAlpha != 0;
}

// Draws nothing of its own, only the children in list order. Hidden and fully transparent ones,
// and those outside the clip, are skipped with their subtrees.
void Window::Draw(DrawContext& dc)
{
    const Point offset = m_frame ? m_frame->GetPaintOffset() : Point{};
    const Rect work = ClampEmpty(dc.GetClipRect().Intersect(GetFrameRect().Offset(offset)));
    // A copy, so that a child changing the tree while it draws does not upset the loop.
    for (Window* child : std::vector<Window*>(m_children)) {
        if (!child->m_visible)
            continue;
        if (child->GetFrameRect().Offset(offset).Intersect(work).IsEmpty() || child->m_effectiveAlpha == 0)
            continue;
        DrawWindow(dc, child);
    }
}

// Prepares the context for one window, calls its Draw and puts everything back. Draw overrides
// reach their children through it, which nests the clips and offsets level by level.
void DrawWindow(DrawContext& dc, Window* window)
{
    Frame* frame = window->GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    const Point paintOffset = frame ? frame->GetPaintOffset() : Point{};

    // Restores in the destructor, so the context is also put back when Draw leaves by an
    // exception.
    struct Restore {
        DrawContext& dc;
        Rect clip;
        Point offset;
        std::vector<Window*>* stack;
        Window* window;
        ~Restore()
        {
            dc.SetClipRect(clip);
            dc.SetOffset(offset);
            // Pops only its own entry, in case the stack was altered while the window drew.
            if (stack && !stack->empty() && stack->back() == window)
                stack->pop_back();
        }
    };
    std::vector<Window*>* stack = canvas ? &canvas->GetDrawingStack() : nullptr;
    if (stack)
        stack->push_back(window);
    Restore restore{dc, dc.GetClipRect(), dc.GetOffset(), stack, window};

    // A child is cut to its parent as well as to the clip already in force, so it cannot paint
    // beyond either.
    Rect parentClip = restore.clip;
    if (Window* parent = window->GetParent())
        parentClip = parentClip.Intersect(parent->GetFrameRect().Offset(paintOffset));
    // Moves the origin to the window's top left corner, so that Draw can work in local
    // coordinates.
    dc.SetOffset(window->GetFramePosition() + paintOffset);
    dc.SetClipRect(ClampEmpty(parentClip.Intersect(window->GetFrameRect().Offset(paintOffset))));
    window->Draw(dc);
}

// Children hear of the change before their parent, whose OnPaletteChanged can thus rely on them
// being up to date.
void Window::NotifyPaletteChanged()
{
    for (Window* child : std::vector<Window*>(m_children))
        child->NotifyPaletteChanged();
    OnPaletteChanged();
    if (m_frame && IsShownInTree())
        m_frame->InvalidateRect(this, GetFrameRect(), true);
}

// Cursor.

void Window::SetCursor(const Cursor& cursor, bool force)
{
    m_explicitCursor = true;
    UpdateCursor(cursor, force);
}

void Window::ResetCursor()
{
    m_explicitCursor = false;
    UpdateCursor(Cursor(), false);
}

void Window::ApplyCursorProperty()
{
    const Cursor::CursorShape shape = PropertyHolder::GetValue<Cursor::CursorShape>("Cursor").value;
    m_explicitCursor = true;
    // Forced, so the system cursor is set even when the shape is the same or the pointer is
    // elsewhere.
    UpdateCursor(Cursor(shape), true);
}

// Stores the cursor and then decides whether it must show right now: it does when this window has
// the capture, or when the pointer is over it and the frame names it as the cursor's owner. In
// other cases the stored value waits.
void Window::UpdateCursor(const Cursor& cursor, bool force)
{
    if (GetCursor().SameAs(cursor) && !force)
        return;
    // The arrow is stored as null, which saves an object in the common case; ApplySystemCursor
    // passes that null on.
    if (cursor.GetShape() == Cursor::Arrow)
        m_cursor.reset();
    else if (m_cursor)
        *m_cursor = cursor;
    else
        m_cursor = std::make_unique<Cursor>(cursor);

    HostWindow* host = m_frame ? m_frame->GetHostWindow() : nullptr;
    if (!host || !host->GetHandle())
        return;
    bool apply = false;
    const std::optional<Point> pointer = host->GetPointerPosition();
    Window* capture = m_frame->GetCaptureWindow();
    const Rect frameRect = GetFrameRect();
    const bool inside = pointer && pointer->x >= frameRect.left && pointer->x <= frameRect.right &&
                        pointer->y >= frameRect.top && pointer->y <= frameRect.bottom;
    if (capture == this || (!capture && inside)) {
        const Point screen = host->GetScreenPointerPosition().value_or(Point{});
        if (host->IsForegroundAt(screen)) {
            // The pointer is read only when nothing has the capture; the condition above then
            // guarantees that it has a value.
            Window* owner = capture ? capture : m_frame->FindCursorOwner(*pointer, this);
            apply = owner == this;
        }
    }
    if (apply || force)
        ApplySystemCursor();
}

void Window::ApplySystemCursor()
{
    if (HostWindow* host = m_frame ? m_frame->GetHostWindow() : nullptr)
        host->SetSystemCursor(m_cursor.get());
}

// Commands.

bool Window::ExecuteCommand(const String& command, Window* sender)
{
    // Wraps the command with its sender and starts at this window. Unless a subclass overrides
    // HandleCommand, it goes straight to the frame, and without one it counts as unhandled.
    Command::CommandInvocation invocation(command, sender);
    return HandleCommand(invocation);
}

bool Window::HandleCommand(Command::CommandInvocation& invocation)
{
    return m_frame ? m_frame->HandleCommand(invocation) : false;
}

// Other services.

void Window::LayoutGlassViews()
{
    if (m_glassLayout)
        m_glassLayout();
}

bool Window::OnMouseWheel(Point p, float dx, float dy, int modifiers)
{
    // A purely horizontal movement is left to others, as only vertical steps are passed on.
    if ((dy == 0.0f && dx != 0.0f) || std::isnan(dx))
        return false;
    // Rounds to the nearest step, halves away from zero: 1.5 gives 2 and -1.5 gives -2. A movement
    // of 0.4 is still delivered, with 0 steps.
    const int steps = static_cast<int>(dy >= 0.0f ? dy + 0.5f : dy - 0.5f);
    return OnMouseWheelSteps(p, steps, modifiers);
}

void Window::SetEventHook(Window* hook)
{
    // A hook from another frame is refused by storing null, which also drops the hook set before.
    m_eventHook = hook && hook->m_frame != m_frame ? nullptr : hook;
}

std::vector<Object*> Window::GetControllersAtPoint(Point local) const
{
    return m_controllersProvider ? m_controllersProvider(local) : std::vector<Object*>();
}

void Window::SetNeedsGlassLayout()
{
    if (m_frame)
        m_frame->SetNeedsGlassLayout();
}

void Window::SetAcceptedDropTypes(std::set<String> types)
{
    m_acceptedDropTypes = std::move(types);
    // Registers again now that the types have changed; a window without a frame is registered when
    // SetFrameRecursive attaches it.
    if (m_frame)
        m_frame->RegisterWindow(this);
}

Window::String Window::Localize(const String& text) const
{
    return m_frame && m_frame->GetCanvas() ? m_frame->GetCanvas()->TranslateText(text) : text;
}

Window::String Window::GetToolTip() const
{
    // A window may borrow its text from another one, which must then live as long as it is set
    // here.
    const Window* owner = m_toolTipSource ? m_toolTipSource : this;
    return owner->PropertyHolder::GetValue<String>("ToolTip").value;
}

bool Window::HasToolTip() const
{
    const Window* owner = m_toolTipSource ? m_toolTipSource : this;
    // The forced flag lets a window have a tool tip although its text is empty.
    return !GetToolTip().IsEmpty() || owner->m_forceToolTip;
}

namespace {

// Folder "Main" and key "Panel" give "Main/Panel.layout". Loading and saving share this, so a
// saved layout is found again under the same key.
std::string RelativeLayoutPath(const Frame* frame, const Window::String& key)
{
    const Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    const std::string folder = canvas ? canvas->GetLayoutFolder().StdString() : std::string();
    return folder + "/" + key.StdString() + ".layout";
}

} // namespace

// Tries the two override folders in order and then the loader without a folder. An override that
// is missing or fails to load does not end the search.
bool Window::LoadLayout(const String& key)
{
    // Keys come from layout files and settings: never a file outside the layout folder.
    if (key.IsEmpty() || !Util::IsSafeResourcePath(key.StdString()))
        return false;
    const String relative(RelativeLayoutPath(m_frame, key));
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    for (int slot = 0; slot < 2; ++slot) {
        const std::optional<FolderPath> folder = resources.GetOverrideFolder(slot);
        if (!folder || folder->IsEmpty())
            continue;
        // With an error code the file system calls do not throw; a failure counts as a missing
        // file.
        std::error_code error;
        const std::filesystem::path file =
            std::filesystem::absolute(std::filesystem::path(folder->ToNativeString().StdString()) /
                                          relative.StdString(),
                                      error)
                .lexically_normal();
        if (!error && std::filesystem::exists(file, error) &&
            LoadLayoutFromOverrideOrArchive(*folder, relative, m_frame, m_designInterface.get()))
            return true;
    }
    return LoadLayoutFromOverrideOrArchive(FolderPath(), relative, m_frame, m_designInterface.get());
}

bool Window::LoadLayoutFromFile(const String& path)
{
    // The qualifier picks the free function of the same name; without it the call would mean this
    // method.
    if (path.IsEmpty() || !UI::LoadLayoutFromFile(path, m_frame, m_designInterface.get()))
        return false;
    const std::string name = std::filesystem::path(path.StdString()).filename().string();
    // Cuts at the last dot: "Panel.v2.layout" gives "Panel.v2", and a name without a dot is kept
    // whole. SaveLayout needs this key.
    m_layoutKey = String(name.substr(0, name.rfind('.')));
    return true;
}

bool Window::SaveLayout(bool save)
{
    if (m_layoutKey.IsEmpty())
        return false;
    // Writes to slot 0, the folder LoadLayout asks first, so a saved layout takes precedence at
    // the next load.
    const std::optional<FolderPath> folder = Util::ResourceManager::Instance().GetOverrideFolder(0);
    if (!folder || folder->IsEmpty() || !Util::IsSafeResourcePath(m_layoutKey.StdString()))
        return false;
    return SaveLayoutFile(*folder, String(RelativeLayoutPath(m_frame, m_layoutKey)), m_frame,
                          m_designInterface.get(), {save, save, save, save, save});
}

void Window::DisablePositionSaving()
{
    // A property that does not exist is passed over, so nothing is set under an unknown name.
    for (const char* name : {"SaveXPosition", "SaveYPosition"})
        if (FindProperty(name))
            SetValue(String(name), false);
}

void Window::DisableSizeSaving()
{
    for (const char* name : {"SaveWidth", "SaveHeight"})
        if (FindProperty(name))
            SetValue(String(name), false);
}

} // namespace UI
