#include "glass/core/BackingView.h"

#include "canvas/core/Frame.h"
#include "glass/core/Accessibility.h"
#include "glass/core/Event.h"
#include "glass/core/Flex.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"
#include "glass/core/ViewDesignInterface.h"
#include "glass/draw/DrawContext.h"

#include <cmath>

namespace Vuzizi {

namespace {

class AccessibilityImpl : public UI::AccessibilityInterface {
public:
    explicit AccessibilityImpl(Glass::IsAccessibleBase* part) : m_part(part) {}

    XqCore::Private::String GetAccessibleName() override
    {
        return m_part ? XqCore::Private::String(m_part->GetAccessibilityName()) : XqCore::Private::String();
    }
    bool IsAccessibilityIgnored() override { return m_part ? m_part->IsAccessibilityIgnored() : true; }
    std::optional<UI::AccessibilityRole> GetAccessibleRole() override
    {
        if (!m_part)
            return std::nullopt;
        return static_cast<UI::AccessibilityRole>(m_part->GetAccessibilityRole());
    }
    std::optional<UI::AccessibilityValue> GetAccessibleValue() override
    {
        return m_part ? m_part->GetAccessibilityValue() : std::nullopt;
    }
    void PerformAccessibleAction(int) override
    {
        if (m_part)
            m_part->PerformAccessibilityAction();
    }

private:
    Glass::IsAccessibleBase* m_part;
};

using MouseParts = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;

Glass::MouseEvent MakeMouse(const UI::Window& window, UI::Point p, int modifiers, int button, int clicks)
{
    const UI::Point origin = window.GetFramePosition();
    return Glass::MouseEvent{{static_cast<float>(p.x + origin.x), static_cast<float>(p.y + origin.y)},
                             Glass::PressedButtonsFromCanvasFlags(static_cast<std::uint32_t>(modifiers)),
                             button,
                             clicks};
}

constexpr UI::Rect kEmptyRect{0, -1, 0, -1};

} // namespace

struct BackingView::Private {
    Glass::View* view;
    std::unique_ptr<AccessibilityImpl> accessibility;

    // The view and its listener of type L, with the view held alive while the listener runs; empty
    // while the view takes no events.
    template <class L> std::pair<std::shared_ptr<Glass::View>, L*> Listener() const
    {
        if (!view || !view->AreEventsEnabled())
            return {};
        L* listener = dynamic_cast<L*>(view);
        if (!listener)
            return {};
        return {view->shared_from_this(), listener};
    }
    Glass::CanFocus* Focus() const { return dynamic_cast<Glass::CanFocus*>(view); }
};

BackingView::BackingView(String name, Glass::View* view)
    : UI::Window(nullptr, nullptr, std::move(name)),
      m_private(std::make_unique<Private>(Private{view, nullptr}))
{
    SetDeleteWithParent(false);
    ReplaceDesignInterface(std::make_unique<Glass::ViewDesignInterface>(this, view));
    if (view)
        SetGlassLayoutHook([view] { view->LayoutIfNeeded(); });
}

BackingView::~BackingView()
{
    ReleaseMouseCapture(*this);
    m_private.reset();
}

Glass::View* BackingView::GetView() const
{
    return m_private->view;
}

void BackingView::Draw(UI::DrawContext& dc)
{
    if (Glass::View* view = m_private->view) {
        // Released before the children paint over it, so its canvas has written everything.
        DrawContext context(dc);
        context.opacity = static_cast<float>(GetEffectiveAlpha()) / 255.0f;
        view->Draw(view->GetBounds(), context);
    }
    UI::Window::Draw(dc);
}

int BackingView::GetChildFocusOrder(UI::Window*)
{
    if (!m_private->view)
        return 0;
    const Glass::FlexDirection direction = m_private->view->GetFlex().GetFlexDirection();
    return direction == Glass::FlexDirection::RowReverse || direction == Glass::FlexDirection::ColumnReverse
               ? 1
               : 0;
}

UI::Rect BackingView::GetFocusRect()
{
    if (Glass::CanFocus* focus = m_private->Focus())
        return CoveringRect(focus->GetFocusRect());
    return kEmptyRect;
}

UI::Rect BackingView::GetToolTipRect()
{
    if (const auto* tip = dynamic_cast<const Glass::HasToolTip*>(m_private->view))
        return CoveringRect(tip->GetToolTipRect());
    return GetLocalRect();
}

UI::AccessibilityInterface* BackingView::GetAccessibilityInterface()
{
    if (!m_private->accessibility)
        m_private->accessibility =
            std::make_unique<AccessibilityImpl>(dynamic_cast<Glass::IsAccessibleBase*>(m_private->view));
    return m_private->accessibility.get();
}

void BackingView::OnFocusGained()
{
    if (m_private->view)
        m_private->view->OnFocusGained();
}

void BackingView::OnFocusLost()
{
    if (m_private->view)
        m_private->view->OnFocusLost();
}

// Input.

bool BackingView::press(UI::Point p, int modifiers, int button, int clickCount)
{
    const auto [keep, listener] = m_private->Listener<Glass::MouseListener>();
    if (!listener)
        return false;
    if (!listener->HitTest({static_cast<float>(p.x), static_cast<float>(p.y)}))
        return false;
    MouseParts event(MakeMouse(*this, p, modifiers, button, clickCount), Glass::CaptureModifiers());
    switch (button) {
    case 0:
        listener->MouseDown(event);
        break;
    case 1:
        listener->RightMouseDown(event);
        break;
    default:
        listener->OtherMouseDown(event);
        break;
    }
    if (event.ignored)
        return false;
    if (UI::Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    if (m_private->Focus())
        keep->RequestFocus();
    return true;
}

bool BackingView::release(UI::Point p, int modifiers, int button)
{
    if (!HasMouseCapture(*this))
        return false;
    // Released first, so that a listener that starts a new capture keeps it. A view that stopped
    // taking events still lets go of the pointer.
    ReleaseMouseCapture(*this);
    const auto [keep, listener] = m_private->Listener<Glass::MouseListener>();
    if (!listener)
        return false;
    MouseParts event(MakeMouse(*this, p, modifiers, button, 0), Glass::CaptureModifiers());
    switch (button) {
    case 0:
        listener->MouseUp(event);
        break;
    case 1:
        listener->RightMouseUp(event);
        break;
    default:
        listener->OtherMouseUp(event);
        break;
    }
    return !event.ignored;
}

bool BackingView::track(UI::Point p, void (Glass::MouseListener::*deliver)(Glass::Event&))
{
    const auto [keep, listener] = m_private->Listener<Glass::MouseListener>();
    if (!listener)
        return false;
    MouseParts event(MakeMouse(*this, p, 0, 0, 0), Glass::CaptureModifiers());
    (listener->*deliver)(event);
    return !event.ignored;
}

bool BackingView::OnLeftMouseDown(UI::Point p, int modifiers)
{
    return press(p, modifiers, 0, 1);
}

bool BackingView::OnLeftMouseUp(UI::Point p, int modifiers)
{
    return release(p, modifiers, 0);
}

bool BackingView::OnLeftMouseDoubleClick(UI::Point p, int modifiers)
{
    return press(p, modifiers, 0, 2);
}

bool BackingView::OnRightMouseDown(UI::Point p, int modifiers)
{
    return press(p, modifiers, 1, 1);
}

bool BackingView::OnRightMouseUp(UI::Point p, int modifiers)
{
    return release(p, modifiers, 1);
}

bool BackingView::OnRightMouseDoubleClick(UI::Point p, int modifiers)
{
    return press(p, modifiers, 1, 2);
}

bool BackingView::OnMiddleMouseDown(UI::Point p, int modifiers)
{
    return press(p, modifiers, 2, 1);
}

bool BackingView::OnMiddleMouseUp(UI::Point p, int modifiers)
{
    return release(p, modifiers, 2);
}

bool BackingView::OnMiddleMouseDoubleClick(UI::Point p, int modifiers)
{
    return press(p, modifiers, 2, 2);
}

bool BackingView::OnMouseMove(UI::Point p, int modifiers)
{
    const auto [keep, listener] = m_private->Listener<Glass::MouseListener>();
    if (!listener)
        return false;
    MouseParts event(MakeMouse(*this, p, modifiers, 0, 0), Glass::CaptureModifiers());
    listener->MouseMoved(event);
    return !event.ignored;
}

void BackingView::HandleMouseEnter(UI::Point p, int)
{
    track(p, &Glass::MouseListener::MouseEntered);
}

void BackingView::HandleMouseLeave(UI::Point p, int)
{
    track(p, &Glass::MouseListener::MouseExited);
}

bool BackingView::OnMouseWheel(UI::Point p, float dx, float dy, int modifiers)
{
    const auto [keep, listener] = m_private->Listener<Glass::ScrollListener>();
    if (!listener)
        return false;
    Glass::CompositeEvent<Glass::ScrollEvent, Glass::MouseEvent, Glass::ModifierEvent> event(
        Glass::ScrollEvent{dx, dy}, MakeMouse(*this, p, modifiers, 0, 0), Glass::CaptureModifiers());
    listener->ScrollWheel(event);
    return !event.ignored;
}

bool BackingView::OnKeyDown(int key, int, bool)
{
    const auto [keep, listener] = m_private->Listener<Glass::KeyboardListener>();
    if (!listener)
        return false;
    Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent> event(Glass::KeyboardEvent{key},
                                                                            Glass::CaptureModifiers());
    return listener->KeyDown(event) == 1;
}

bool BackingView::OnKeyUp(int key, int)
{
    const auto [keep, listener] = m_private->Listener<Glass::KeyboardListener>();
    if (!listener)
        return false;
    Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent> event(Glass::KeyboardEvent{key},
                                                                            Glass::CaptureModifiers());
    return listener->KeyUp(event) == 1;
}

// Focus.

namespace {

CanFocus* BackingOf(Glass::CanFocus* control)
{
    auto* view = dynamic_cast<Glass::View*>(control);
    return view ? AsFocusable(view->GetBackingView()) : nullptr;
}

} // namespace

CanFocus* BackingView::GetPreviousFocus()
{
    if (Glass::CanFocus* focus = m_private->Focus())
        if (Glass::CanFocus* previous = focus->PreviousFocusControl())
            return BackingOf(previous);
    return UI::Frame::FindNextFocusWindow(1, this);
}

CanFocus* BackingView::GetNextFocus()
{
    if (Glass::CanFocus* focus = m_private->Focus())
        if (Glass::CanFocus* next = focus->NextFocusControl())
            return BackingOf(next);
    return UI::Frame::FindNextFocusWindow(0, this);
}

CanFocus* BackingView::GetFocusTarget(unsigned direction)
{
    Glass::CanFocus* focus = m_private->Focus();
    if (!focus)
        return nullptr;
    const std::variant<Glass::CanFocus*, int> target = focus->FocusTargetForDirection(direction == 1 ? 1 : 0);
    if (const int* towards = std::get_if<int>(&target))
        return UI::Frame::FindNextFocusWindow(*towards == 1 ? 1 : 0, this);
    Glass::CanFocus* control = std::get<Glass::CanFocus*>(target);
    return control ? BackingOf(control) : nullptr;
}

bool BackingView::IsFocusLeaf()
{
    Glass::CanFocus* focus = m_private->Focus();
    return focus && focus->IsFocusLeaf();
}

bool BackingView::AcceptsFocus()
{
    return m_private->Focus() != nullptr;
}

// Helpers.

UI::Rect CoveringRect(const Glass::Geometry::RectType<float>& rect)
{
    const double left = std::floor(rect.origin.x);
    const double top = std::floor(rect.origin.y);
    const double width = std::ceil(static_cast<double>(rect.origin.x) + rect.size.width) - left;
    const double height = std::ceil(static_cast<double>(rect.origin.y) + rect.size.height) - top;
    const int l = static_cast<int>(left);
    const int t = static_cast<int>(top);
    return {l, l + static_cast<int>(width) - 1, t, t + static_cast<int>(height) - 1};
}

void AttachWindow(UI::Window& window, UI::Window* parent, std::optional<int> index)
{
    window.SetParent(parent);
    if (!index || !parent)
        return;
    const std::size_t at = parent->FindChildIndex(&window).value_or(0);
    if (at == static_cast<std::size_t>(*index))
        return;
    if (*index == 0)
        window.SendToBack();
    else if (static_cast<std::size_t>(*index) >= parent->GetChildren().size()) {
        if (parent->GetChildren().back() != &window)
            window.MoveBehindSibling(parent->GetChildren().back());
    } else
        window.MoveBehindSibling(parent->GetChildAt(static_cast<std::size_t>(*index - 1)));
}

bool HasMouseCapture(const UI::Window& window)
{
    const UI::Frame* frame = window.GetFrame();
    return frame && frame->GetCaptureWindow() == &window;
}

void ReleaseMouseCapture(UI::Window& window)
{
    if (HasMouseCapture(window))
        window.GetFrame()->ReleaseMouseCapture();
}

} // namespace Vuzizi
