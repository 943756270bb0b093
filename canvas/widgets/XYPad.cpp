/*
 * Turns mouse and arrow key input into a node position in pad pixels and hands it to a
 * NodeController with two axes, 0 for x and 1 for y. Input goes through moveNodeTo, which
 * constrains and clamps the point and then writes the axes that moved; positions coming back
 * arrive by NodeChanged in OnAxisPosition, which moves the node without writing to the controller.
 * Both paths, the controller ranges and the key steps rest on m_travel, so a change of size or
 * radius must pass through updateTravelRect. Property handlers connected in the constructor feed
 * the bindings, images, colour and step sizes.
 */
#include "canvas/widgets/XYPad.h"
#include "PluginCore/CanvasConstants.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/PlatformSupport.h"

#include <cmath>

namespace UI {

namespace {

using XqCore::Private::checked_value;

// Indexed by axis, then by kind: 0 fine, 1 normal, 2 coarse. The step arrays and the index worked
// out in OnKeyDown use the same order, so the three must change together.
const char* const kStepProperties[2][3] = {
    {"Num Steps Across X Axis (Fine)", "Num Steps Across X Axis", "Num Steps Across X Axis (Coarse)"},
    {"Num Steps Across Y Axis (Fine)", "Num Steps Across Y Axis", "Num Steps Across Y Axis (Coarse)"}};

int RoundAway(float v) { return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f); }

} // namespace

XYPad::XYPad(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)), m_nodes(std::make_unique<NodeController>(2))
{
    // The step arrays hold counts at first. They serve as the defaults of the step properties
    // below, and updateStepSizes then replaces them with sizes in pixels, so that call has to come
    // after the loop.
    std::copy_n(PluginCore::kXYPadSteps.begin(), m_xSteps.size(), m_xSteps.begin());
    m_ySteps = m_xSteps;
    const int w = Width(), h = Height();
    m_node = {w / 2, h / 2};
    // The bounds are inclusive, and the radius is not taken off yet; that happens in
    // updateTravelRect, on a resize or a change of "Node Radius".
    m_travel = {0, w - 1, 0, h - 1};
    const Trackable& self = *this;
    for (unsigned axis = 0; axis < 2; ++axis)
        for (unsigned kind = 0; kind < 3; ++kind) {
            const String property(kStepProperties[axis][kind]);
            AddProperty<float>(property, String("Float"), (axis == 0 ? m_xSteps : m_ySteps)[kind]);
            GetPropertyChangedSignal(property).Connect(self, [this] { updateStepSizes(); });
        }
    AddProperty<unsigned>(String("Disabled Alpha"), String("UInt"), 135u);
    // Runs the enabled handler again with the present state, so a new value shows at once on a
    // disabled pad and an enabled one stays at 255.
    GetPropertyChangedSignal(String("Disabled Alpha")).Connect(self, [this] { OnEnabledChanged(IsEnabled()); });
    updateStepSizes();

    AddProperty<String>(String("X Controller"), String("KeyPath"), String());
    GetPropertyChangedSignal(String("X Controller")).Connect(self, [this] { BindFromProperty(0, "X Controller"); });
    AddProperty<String>(String("Y Controller"), String("KeyPath"), String());
    GetPropertyChangedSignal(String("Y Controller")).Connect(self, [this] { BindFromProperty(1, "Y Controller"); });
    AddProperty<bool>(String("Invert X Control"), String("Bool"), false);
    GetPropertyChangedSignal(String("Invert X Control")).Connect(self, [this] {
        OnInvertChanged(0, "Invert X Control");
    });
    AddProperty<bool>(String("Invert Y Control"), String("Bool"), false);
    GetPropertyChangedSignal(String("Invert Y Control")).Connect(self, [this] {
        OnInvertChanged(1, "Invert Y Control");
    });
    AddProperty<checked_value<std::uint32_t>>(String("Node Color"), String("Color"), m_nodeColor);
    GetPropertyChangedSignal(String("Node Color")).Connect(self, [this] {
        // A plain colour, or a set optional one (the form the property holds); the unset default
        // and other forms leave the colour alone.
        checked_value<std::uint32_t> colour = PropertyHolder::GetValue<std::uint32_t>(String("Node Color"));
        if (!colour.IsValid())
            colour = PropertyHolder::GetValue<checked_value<std::uint32_t>>(String("Node Color"))
                         .ValueOr(checked_value<std::uint32_t>());
        if (!colour.IsValid())
            return;
        m_nodeColor = colour;
        TintImages();
        Invalidate();
    });
    AddProperty<unsigned>(String("Node Radius"), String("UInt"), m_radius);
    GetPropertyChangedSignal(String("Node Radius")).Connect(self, [this] {
        const checked_value<unsigned> radius = PropertyHolder::GetValue<unsigned>(String("Node Radius"));
        if (!radius.IsValid())
            return;
        m_radius = radius.value;
        updateTravelRect();
        Invalidate();
    });
    AddProperty<String>(String("Node Image"), String("Image"), String());
    GetPropertyChangedSignal(String("Node Image")).Connect(self, [this] {
        LoadImage("Node Image", m_nodeImage);
        // A newly loaded image has not had the node colour applied, so the tint is repeated after
        // the load.
        TintImages();
    });
    AddProperty<String>(String("Active Node Image"), String("Image"), String());
    GetPropertyChangedSignal(String("Active Node Image")).Connect(self, [this] {
        LoadImage("Active Node Image", m_activeNodeImage);
        TintImages();
    });
    AddProperty<String>(String("Background Image"), String("Image"), String());
    GetPropertyChangedSignal(String("Background Image")).Connect(self, [this] {
        LoadImage("Background Image", m_backgroundImage);
    });

    // The point is ignored: the whole pad answers with its bound parameters, x before y, and an
    // unbound axis adds nothing.
    SetControllersProvider([this](Point) {
        std::vector<Object*> found;
        for (unsigned axis = 0; axis < 2; ++axis)
            if (Controller::FloatParam* p = m_nodes->GetController(axis))
                found.push_back(static_cast<Object*>(p));
        return found;
    });
    m_nodes->NodeChanged.Connect(self, [this](unsigned axis, float pixel) { OnAxisPosition(axis, pixel); });
    SetTrackMouseMoves(true);
}

XYPad::~XYPad()
{
    // The same order in which the members would go by themselves, the reverse of their
    // declaration.
    m_backgroundImage.reset();
    m_activeNodeImage.reset();
    m_nodeImage.reset();
    m_nodes.reset();
}

// Insets the travel by the radius so that the node's circle stays inside the pad: with right minus
// left at 199 and a radius of 8, x runs from 8 to 191. m_travel is set first because the ranges
// and the step sizes are both taken from it.
void XYPad::updateTravelRect()
{
    const int r = static_cast<int>(m_radius);
    const Rect rect = GetRect();
    m_travel = {r, (rect.right - rect.left) - r, r, (rect.bottom - rect.top) - r};
    m_nodes->SetRange(0, {static_cast<float>(m_travel.left), static_cast<float>(m_travel.right)});
    m_nodes->SetRange(1, {static_cast<float>(m_travel.top), static_cast<float>(m_travel.bottom)});
    updateStepSizes();
}

void XYPad::updateStepSizes()
{
    // One is added because both ends count: a travel of 8 to 191 covers 184 pixels, and 100 steps
    // across it make a step of 1.84.
    const float extents[2] = {static_cast<float>(m_travel.right - m_travel.left + 1),
                              static_cast<float>(m_travel.bottom - m_travel.top + 1)};
    for (unsigned axis = 0; axis < 2; ++axis)
        for (unsigned kind = 0; kind < 3; ++kind) {
            const float n = PropertyHolder::GetValue<float>(String(kStepProperties[axis][kind])).ValueOr(0.0f);
            // A count of 0 (or one that is not a positive number) would make the step infinite;
            // the step keeps its size instead.
            if (!(n > 0.0f) || !std::isfinite(n))
                continue;
            (axis == 0 ? m_xSteps : m_ySteps)[kind] = extents[axis] / n;
        }
}

// Passes the parameter together with the axis's present travel, so the parameter's span is laid
// over the pixels the node can reach.
void XYPad::BindAxis(unsigned axis, Controller::FloatParam* controller)
{
    const value_range<float> range =
        axis == 0 ? value_range<float>{static_cast<float>(m_travel.left), static_cast<float>(m_travel.right)}
                  : value_range<float>{static_cast<float>(m_travel.top), static_cast<float>(m_travel.bottom)};
    m_nodes->SetControllerAndRange(axis, controller, range);
}

void XYPad::BindFromProperty(unsigned axis, const char* property)
{
    // A value of another type leaves the binding alone, while an empty path, or a pad without a
    // frame, binds null and so detaches the axis.
    const checked_value<String> path = PropertyHolder::GetValue<String>(String(property));
    if (!path.IsValid())
        return;
    Controller::FloatParam* found = nullptr;
    if (!path.value.IsEmpty())
        if (Frame* frame = GetFrame())
            found = Controller::GetParam<Controller::FloatParam>(*frame, path.value);
    BindAxis(axis, found);
}

void XYPad::OnInvertChanged(unsigned axis, const char* property)
{
    // The inversion is set before the hook runs, so an override of onControllerInverted already
    // finds the new direction in the controller.
    m_nodes->SetInverted(axis, PropertyHolder::GetValue<bool>(String(property)).ValueOr(false));
    onControllerInverted(axis);
}

// Called after a colour change and after a node image loads, since either can come first. An unset
// colour leaves the images as they are, and the background is not tinted.
void XYPad::TintImages()
{
    if (!m_nodeColor.IsValid())
        return;
    if (m_nodeImage)
        m_nodeImage->SetColorOverlay(m_nodeColor.value);
    if (m_activeNodeImage)
        m_activeNodeImage->SetColorOverlay(m_nodeColor.value);
}

void XYPad::LoadImage(const char* property, std::shared_ptr<Image>& image)
{
    // A value of another type keeps the present image; an empty path drops it, and Draw then falls
    // back to plain shapes or the fill colour.
    const checked_value<String> path = PropertyHolder::GetValue<String>(String(property));
    if (!path.IsValid())
        return;
    if (path.value.IsEmpty())
        image.reset();
    else
        image = std::make_shared<Image>(path.value);
}

void XYPad::moveNodeTo(Point point)
{
    if (point == m_node)
        return;
    // The hook may return a point outside the travel, so the clamp comes after it. The second
    // comparison then stops a drag beyond the edge from writing again: with the node at x 191, the
    // right limit, a pointer at 250 on the same row gives 191 and returns.
    Point p = constrainNodePosition(point, m_travel);
    p.x = p.x < m_travel.left ? m_travel.left : p.x > m_travel.right ? m_travel.right : p.x;
    p.y = p.y < m_travel.top ? m_travel.top : p.y > m_travel.bottom ? m_travel.bottom : p.y;
    if (p == m_node)
        return;
    const Point old = m_node;
    // Stored before the writes, because OnAxisPosition starts from m_node: if a write to x reports
    // back, it must find the new y, not the old one.
    m_node = p;
    const Point c = nodeToControllerPosition(p, m_travel);
    // Only an axis that moved is written, so a purely horizontal drag leaves the y parameter
    // untouched.
    if (m_nodes->GetController(0) && p.x != old.x)
        m_nodes->SetValue(0, static_cast<float>(c.x), false);
    if (m_nodes->GetController(1) && p.y != old.y)
        m_nodes->SetValue(1, static_cast<float>(c.y), false);
    Invalidate();
}

void XYPad::OnAxisPosition(unsigned axis, float pixel)
{
    // The controller reports one axis at a time. The node is taken into controller coordinates,
    // that one coordinate is replaced, with the fraction cut off (57.9 becomes 57), and the result
    // is mapped back, so a subclass whose mapping ties the axes together still gets a full point.
    Point c = nodeToControllerPosition(m_node, m_travel);
    if (axis == 0)
        c.x = static_cast<int>(pixel);
    else
        c.y = static_cast<int>(pixel);
    m_node = constrainNodePosition(controllerToNodePosition(c, m_travel), m_travel);
    if (IsShownInTree())
        Invalidate();
}

bool XYPad::IsCaptured() const
{
    Frame* frame = GetFrame();
    return frame && frame->GetCaptureWindow() == this;
}

bool XYPad::OnLeftMouseDown(Point p, int)
{
    if (Frame* frame = GetFrame()) {
        frame->SetMouseCapture(this);
        frame->SetFocusWindow(this, 1);
    }
    // Gestures open before the first move, so the jump to the press point belongs to them;
    // OnLeftMouseUp closes them.
    m_nodes->BeginGestures();
    moveNodeTo(p);
    // Needed even when the node did not move, because Draw shows a captured pad differently.
    Invalidate();
    return true;
}

bool XYPad::OnMouseMove(Point p, int)
{
    // Moves are tracked without a button too, so only those made while this pad holds the capture
    // may drag the node.
    if (!IsCaptured())
        return false;
    moveNodeTo(p);
    return true;
}

bool XYPad::OnLeftMouseUp(Point, int)
{
    Frame* frame = GetFrame();
    if (frame && frame->GetCaptureWindow())
        frame->ReleaseMouseCapture();
    m_nodes->EndGestures();
    emitUndoDescription();
    Invalidate();
    return true;
}

bool XYPad::OnLeftMouseDoubleClick(Point, int)
{
    // m_node is not set here; the node follows through NodeChanged, and the description below
    // reads whatever position it has by then.
    m_nodes->ResetToDefaults();
    emitUndoDescription();
    return true;
}

bool XYPad::OnKeyDown(int key, int modifiers, bool)
{
    if (key < 37 || key > 40)
        return false;
    // The index stays within 0 to 2: plain keys give 1, Control 0, Shift 2, and Control with Shift
    // 1 again. Alt counts only together with Shift, which it cancels.
    int i = 1;
    if (modifiers & ShiftModifier)
        i = Native::PlatformSupport::IsAltKeyDown() ? 1 : 2;
    if (modifiers & ControlModifier)
        i -= 1;
    const bool horizontal = key == 37 || key == 39;
    const int d = RoundAway((horizontal ? m_xSteps : m_ySteps)[static_cast<std::size_t>(i)]);
    Point p = m_node;
    switch (key) {
    case 37:
        p.x -= d;
        break;
    case 38:
        p.y -= d;
        break;
    case 39:
        p.x += d;
        break;
    default:
        p.y += d;
        break;
    }
    moveNodeTo(p);
    emitUndoDescription();
    return true;
}

void XYPad::emitUndoDescription()
{
    // Without a prefix nothing is emitted. The numbers are controller positions in pixels, not
    // parameter values: prefix "Filter" with the node at 40, 25 gives "Filter: X: 40 Y: 25" when
    // the mapping is left unchanged.
    const checked_value<String> prefix = PropertyHolder::GetValue<String>(String("UndoPrefix"));
    if (!prefix.IsValid() || prefix.value.IsEmpty())
        return;
    const Point c = nodeToControllerPosition(m_node, m_travel);
    const String position = String("X: %1 Y: %2").Arg(c.x).Arg(c.y);
    UndoDescriptionSignal().Emit(String("%1: %2").Arg(prefix.value).Arg(position));
}

void XYPad::OnEnabledChanged(bool enabled)
{
    const checked_value<unsigned> disabled = PropertyHolder::GetValue<unsigned>(String("Disabled Alpha"));
    // Only the low eight bits count, so 135 stays 135 but 300 becomes 44; a missing property gives
    // 0, fully transparent.
    const std::uint8_t alpha = enabled ? 255 : static_cast<std::uint8_t>(disabled.ValueOr(0u) & 0xFFu);
    SetSubtreeAlpha(alpha);
}

void XYPad::OnResized() { updateTravelRect(); }

void XYPad::Draw(DrawContext& dc)
{
    AGGInlineRenderer renderer(String("XYPad Renderer"), &dc);
    const std::uint8_t alpha = GetEffectiveAlpha();
    const Rect rect = GetRect();
    if (m_backgroundImage)
        dc.DrawImage(*m_backgroundImage, {0, Width() - 1, 0, Height() - 1}, {0, 0}, alpha);
    else
        renderer.FillRect(0, 0, rect.right - rect.left, rect.bottom - rect.top, GetColor());
    const bool dragging = IsCaptured();
    if (m_nodeImage) {
        // The active image replaces the node image only during a drag; without a node image it is
        // not used and the circle below is drawn.
        Image& image = dragging && m_activeNodeImage ? *m_activeNodeImage : *m_nodeImage;
        const int w = image.GetWidth(), h = image.GetHeight();
        dc.DrawImage(image, {0, w - 1, 0, h - 1}, {m_node.x - w / 2, m_node.y - h / 2}, alpha);
        return;
    }
    // The colour's own alpha is dropped in favour of the window's effective alpha, so the node
    // fades with the pad; an unset colour draws white.
    const std::uint32_t rgb = m_nodeColor.IsValid() ? (m_nodeColor.value & 0x00FFFFFFu) : 0x00FFFFFFu;
    const std::uint32_t colour = rgb | (static_cast<std::uint32_t>(alpha) << 24);
    const float cx = static_cast<float>(m_node.x), cy = static_cast<float>(m_node.y);
    const float radius = static_cast<float>(m_radius);
    if (dragging)
        renderer.FillCircle(cx, cy, radius, colour);
    else
        renderer.StrokeCircle(cx, cy, 2.0f, radius, colour, 1.0f);
}

} // namespace UI
