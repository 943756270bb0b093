/*
 * Turns pointer and key input over the node area into calls that add a band. Pointer moves look up
 * the nearest curve point and place the circle there; a press arms it, and then either the release
 * adds a band or a longer move adds one and starts a drag. From then on moves and the release go
 * to the new node, shifted so that it seems to be held at its centre. The state shared by these
 * handlers lives in Impl, where a set draggedNode takes precedence over hovering and pressing.
 */
#include "editor/rodedo/AddNodeButton.h"

#include "editor/rodedo/EQNodeViewDelegate.h"
#include "glass/core/Event.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/Node.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/PlotPropertyTypes.h"

#include <algorithm>
#include <cmath>

namespace Rodedo {

namespace {

namespace ABP = AddButtonProperties;
using Point = Glass::View::Point;
using Rect = Glass::View::Rect;
using Forwarded = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;

constexpr std::int32_t kReturn = 13, kKeypadEnter = 4096;

const Glass::MouseEvent* PrimaryButtonOf(const Glass::Event& event)
{
    // The event may be a composite of several parts, so the mouse part is looked up at run time;
    // without one the result is null.
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    return mouse && mouse->button == 0 ? mouse : nullptr;
}

float DistanceSquared(Point a, Point b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

} // namespace

// A press is accepted only while the circle is shown, and a held press keeps it shown, so pressed
// implies shown.
struct AddNodeButton::Impl {
    std::weak_ptr<Glass::NodeView> nodeView;
    std::weak_ptr<EQNodeViewDelegate> delegate;
    std::weak_ptr<Glass::CurveView> curve;
    std::weak_ptr<Glass::View> blocking;
    // Keeps its last value when the circle hides, so the old place can still be redrawn.
    Point centre{};
    Point pressPoint{};
    bool shown = false;
    bool pressed = false;
    // Set when a drag starts and cleared only by the release. The strong reference keeps the node
    // alive in between.
    std::shared_ptr<Glass::Node> draggedNode;
    // From the pointer to the node's centre, measured once at the start of the drag.
    Point dragOffset{};

    bool ContainsPoint(Point p) const
    {
        // The square around the circle is tested first, then the circle itself, edge included. A
        // point 8 right and 8 below the centre passes the square but not the circle, since 128 is
        // more than 100.
        return p.x >= centre.x - kRadius && p.x <= centre.x + kRadius && p.y >= centre.y - kRadius &&
               p.y <= centre.y + kRadius && DistanceSquared(p, centre) <= kRadius * kRadius;
    }
    std::optional<int> AddNodeAt(float x, std::optional<float> y) const
    {
        const std::shared_ptr<Glass::NodeView> view = nodeView.lock();
        // The delegate is not called here, but once it is gone no band is requested even if the
        // view is still alive.
        if (!view || !delegate.lock())
            return std::nullopt;
        return view->AddNode(x, y);
    }
};

AddNodeButton::AddNodeButton(MVTag tag, const Rect& frame)
    : View(tag, frame), HasProperties<AddNodeButton, AddButtonProperties::List>(this), HasAccessibilityProperties(this),
      m_impl(std::make_unique<Impl>())
{
    Glass::RegisterPlotPropertyTypes();
    // The circle is placed only from MouseMoved, so without these events it would never appear.
    SetTracksMouseMoves();
}

AddNodeButton::~AddNodeButton() = default;

void AddNodeButton::SetNodeView(std::weak_ptr<Glass::NodeView> view) { m_impl->nodeView = std::move(view); }
void AddNodeButton::SetNodeViewDelegate(std::weak_ptr<EQNodeViewDelegate> delegate)
{
    m_impl->delegate = std::move(delegate);
}
void AddNodeButton::SetCurveView(std::weak_ptr<Glass::CurveView> curve) { m_impl->curve = std::move(curve); }
void AddNodeButton::SetBlockingView(std::weak_ptr<Glass::View> view) { m_impl->blocking = std::move(view); }

bool AddNodeButton::IsShown() const { return m_impl->shown; }
bool AddNodeButton::IsPressed() const { return m_impl->pressed; }
AddNodeButton::Point AddNodeButton::GetCentre() const { return m_impl->centre; }

// The vetoes come before the curve: a delegate that allows no more bands, a blocking view under
// the point, or a node already there. A missing delegate or view vetoes nothing, but without a
// curve there is no result.
std::optional<AddNodeButton::Point> AddNodeButton::ComputeHoverPoint(Point point) const
{
    if (const std::shared_ptr<EQNodeViewDelegate> delegate = m_impl->delegate.lock(); delegate && !delegate->CanAddNode())
        return std::nullopt;
    if (const std::shared_ptr<Glass::View> blocking = m_impl->blocking.lock())
        if (auto* listener = dynamic_cast<Glass::MouseListener*>(blocking.get())) {
            // The blocking view's frame must be in the same coordinates as the point for this
            // subtraction to hold.
            const Rect f = blocking->GetFrame();
            if (listener->HitTest({point.x - f.X(), point.y - f.Y()}))
                return std::nullopt;
        }
    // The point is passed on unconverted, so this layer and the node view have to share an origin.
    if (const std::shared_ptr<Glass::NodeView> view = m_impl->nodeView.lock(); view && view->IsPointOnNode(point))
        return std::nullopt;
    const std::shared_ptr<Glass::CurveView> curve = m_impl->curve.lock();
    Point nearest{};
    // The curve's test is strict; the circle also shows at exactly the capture distance.
    static const float kTolerance = std::nextafter(kCaptureDistance, 2.0f * kCaptureDistance);
    if (curve && curve->IsPointNearCurve(point, kTolerance, &nearest))
        return nearest;
    return std::nullopt;
}

AddNodeButton::Point AddNodeButton::localPoint(const Glass::Event& event) const
{
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    const Point origin = GetOriginInWindow();
    const Point at = mouse ? mouse->location : Point{};
    return {at.x - origin.x, at.y - origin.y};
}

void AddNodeButton::redrawAt(Point centre)
{
    // The circle reaches 10 units from its centre and half the 1.5 stroke adds 0.75; 11.5 on each
    // side covers both with a little room.
    SetNeedsDisplay(Rect(centre.x - 11.5f, centre.y - 11.5f, 23.0f, 23.0f));
}

void AddNodeButton::Draw(const Rect& rect, Glass::DrawContext& context)
{
    const Impl& m = *m_impl;
    if (!m.shown)
        return;
    const Rect circle(m.centre.x - kRadius, m.centre.y - kRadius, 2.0f * kRadius, 2.0f * kRadius);
    // Size of the overlap between the circle's box and the area to draw. A box from 40 to 60 and
    // an area from 55 to 100 give a width of 5; zero or less means they do not overlap.
    const float w = std::min(circle.X() + circle.Width(), rect.X() + rect.Width()) - std::max(circle.X(), rect.X());
    const float h = std::min(circle.Y() + circle.Height(), rect.Y() + rect.Height()) - std::max(circle.Y(), rect.Y());
    // Written as negations so that a NaN size also draws nothing.
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    context.antiAlias = true;
    context.strokeWidth = 1.5f;
    context.strokeColor = m.pressed ? GetPropertyValue<ABP::StrokeActiveColor>() : GetPropertyValue<ABP::StrokeInactiveColor>();
    context.fillColor = m.pressed ? GetPropertyValue<ABP::FillActiveColor>() : GetPropertyValue<ABP::FillInactiveColor>();
    context.FillEllipse(circle);
    context.StrokeEllipse(circle);
    context.strokeColor = GetPropertyValue<ABP::PlusColor>();
    context.DrawLine({m.centre.x, m.centre.y - 5.0f}, {m.centre.x, m.centre.y + 5.0f});
    context.DrawLine({m.centre.x - 5.0f, m.centre.y}, {m.centre.x + 5.0f, m.centre.y});
}

void AddNodeButton::MouseDown(Glass::Event& event)
{
    Impl& m = *m_impl;
    if (m.draggedNode || !m.shown || !PrimaryButtonOf(event)) {
        event.ignored = true;
        return;
    }
    const Point p = localPoint(event);
    if (m.ContainsPoint(p)) {
        m.pressed = true;
        m.pressPoint = p;
        redrawAt(m.centre);
    }
}

void AddNodeButton::MouseMoved(Glass::Event& event)
{
    Impl& m = *m_impl;
    if (m.draggedNode) {
        forward(event, false);
        return;
    }
    const Point p = localPoint(event);
    const std::optional<Point> hover = ComputeHoverPoint(p);
    // Marks the old place before the centre moves; otherwise the previous circle would stay on
    // screen.
    redrawAt(m.centre);
    // A held press keeps the circle visible when the pointer leaves the curve; it then waits at
    // its last centre.
    m.shown = hover.has_value() || m.pressed;
    if (m.shown && hover) {
        m.centre = *hover;
        redrawAt(m.centre);
    }
    const std::shared_ptr<Glass::NodeView> view = m.nodeView.lock();
    // The distance is taken from the press point, not from the circle, which may have slid along
    // the curve. A move of 3 and 4 units gives 25 and is not yet a drag; 4 and 4 gives 32 and is.
    if (!m.shown || !m.pressed || !view || DistanceSquared(p, m.pressPoint) <= kDragThresholdSquared) {
        event.ignored = true;
        return;
    }
    // Cleared before the band is requested, so the press is over even if none is made and the
    // release cannot add another.
    m.shown = false;
    m.pressed = false;
    const std::optional<int> index = m.AddNodeAt(p.x, p.y);
    if (!index)
        return;
    std::shared_ptr<Glass::Node> node = view->GetNode(*index);
    if (!node)
        return;
    m.draggedNode = node;
    const Point viewOrigin = view->GetOriginInWindow();
    const Rect f = node->GetFrame();
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    const Point at = mouse ? mouse->location : Point{};
    // With the view at (100, 50), the node's centre at (30, 40) in it and the pointer at (128,
    // 93), the offset is (2, -3).
    m.dragOffset = {viewOrigin.x + f.X() + f.Width() / 2.0f - at.x, viewOrigin.y + f.Y() + f.Height() / 2.0f - at.y};
    // The real press came before the node existed, so the node gets one made up here, exactly at
    // its centre, before it sees moves.
    Forwarded press(Glass::MouseEvent{{at.x + m.dragOffset.x, at.y + m.dragOffset.y}, 1u, 0, 1},
                    Glass::ModifierEvent{0});
    node->MouseDown(press);
    // Pointer plus offset is still the node's centre here, so the node does not jump; it starts to
    // follow with the next move.
    forward(event, false);
}

// Needs a set draggedNode, which the callers ensure. The node receives a shifted copy, so the
// caller's event is unchanged and counts as used whatever the node does with the copy.
void AddNodeButton::forward(Glass::Event& event, bool release)
{
    Impl& m = *m_impl;
    // Holds the node through the call even if its handler leads to draggedNode being cleared.
    const std::shared_ptr<Glass::Node> node = m.draggedNode;
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    const auto* modifiers = dynamic_cast<const Glass::ModifierEvent*>(&event);
    Glass::MouseEvent part = mouse ? *mouse : Glass::MouseEvent{};
    part.location = {part.location.x + m.dragOffset.x, part.location.y + m.dragOffset.y};
    Forwarded forwarded(part, Glass::ModifierEvent{modifiers ? modifiers->modifiers : 0u});
    if (release)
        node->MouseUp(forwarded);
    else
        node->MouseMoved(forwarded);
}

void AddNodeButton::MouseUp(Glass::Event& event)
{
    Impl& m = *m_impl;
    if (m.draggedNode) {
        forward(event, true);
        m.draggedNode.reset();
        return;
    }
    if (m.shown && m.pressed) {
        const Point p = localPoint(event);
        m.pressed = false;
        // Releasing outside the circle cancels the press, and the event still counts as used.
        if (m.ContainsPoint(p))
            (void)m.AddNodeAt(p.x, p.y);
        return;
    }
    event.ignored = true;
}

// Leaving also drops a press, so a later release adds nothing. A drag under way is left alone and
// goes on outside the layer.
void AddNodeButton::MouseExited(Glass::Event&)
{
    m_impl->shown = false;
    m_impl->pressed = false;
    redrawAt(m_impl->centre);
}

// Only claims the key; the band is added on release, so a held key that repeats still adds one.
std::int32_t AddNodeButton::KeyDown(Glass::Event& event)
{
    const auto* key = dynamic_cast<const Glass::KeyboardEvent*>(&event);
    return key && (key->keyCode == kReturn || key->keyCode == kKeypadEnter) ? 1 : 0;
}

// Asks for a band at half the width and gives no height, leaving that to the node view. The key is
// claimed even when no band results.
std::int32_t AddNodeButton::KeyUp(Glass::Event& event)
{
    const auto* key = dynamic_cast<const Glass::KeyboardEvent*>(&event);
    if (!key || (key->keyCode != kReturn && key->keyCode != kKeypadEnter))
        return 0;
    (void)m_impl->AddNodeAt(GetFrame().Width() / 2.0f, std::nullopt);
    return 1;
}

// Works as the Return key does, whether or not the circle is shown.
void AddNodeButton::PerformAccessibilityAction()
{
    (void)m_impl->AddNodeAt(GetFrame().Width() / 2.0f, std::nullopt);
}

std::string AddNodeButton::GetAccessibilityName()
{
    // A name that was set wins; the fixed one is only the fallback for an empty name.
    const std::string named = IsAccessible::GetAccessibilityName();
    return named.empty() ? "Add Node" : named;
}

std::optional<UI::AccessibilityValue> AddNodeButton::GetAccessibilityValue()
{
    // The first alternative is picked by index, so the false cannot be converted into another one.
    return std::optional<UI::AccessibilityValue>(std::in_place, std::in_place_index<0>, false);
}

} // namespace Rodedo
