/*
 * Draws one EQ band as a round node with two Q handles and a pair of dynamics arrows, and turns
 * mouse, wheel and key input on them into parameter changes. Binding a band connects to its
 * parameters and installs two handlers that write Q and the dynamics mode. Input does not update
 * the picture directly: it writes the parameter, whose change signal then refreshes the handle
 * offset, arrow state and tool tip areas. Drawing, hit testing and tool tips share rectangles
 * measured from the centre of the bounds, so they stay aligned. The frame size follows from the
 * same rectangles and has to be recomputed when sizes, arrow offsets or pictures change.
 */
#include "editor/rodedo/EQNode.h"

#include "editor/rodedo/EQBandController.h"
#include "glass/controls/Label.h"
#include "glass/core/EQOptionModifier.h"
#include "glass/core/Event.h"
#include "glass/core/Flex.h"
#include "glass/core/UIControl.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/PlotPropertyTypes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Rodedo {

namespace {

namespace P = EQNodeProperties;
using Rect = Glass::View::Rect;

constexpr std::int32_t kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// Gives one area of the node a tool tip of its own; draws nothing.
class DummyToolTipView : public Glass::View, public Glass::HasToolTip {
public:
    using View::View;
    ~DummyToolTipView() override = default;
};

std::string NodeToolTip(const std::string& subject)
{
    return fmt::format("Adjusts frequency and gain for {}. When selected, up/down arrow keys will adjust gain and "
                       "left/right will adjust frequency.",
                       subject);
}

// Each side moves outwards by its own amount. A 20 by 20 rectangle at (10, 10) grown by 1, 2, 3, 4
// becomes 24 by 26 at (9, 8); negative amounts shrink it.
Rect Grown(const Rect& r, float left, float top, float right, float bottom)
{
    return Rect(r.X() - left, r.Y() - top, r.Width() + left + right, r.Height() + top + bottom);
}

Rect Inset(const Rect& r, float by)
{
    return Grown(r, -by, -by, -by, -by);
}

bool Inside(const Rect& r, Glass::View::Point p)
{
    // All four edges count as inside, so touching rectangles share their border and the order of
    // the tests decides who gets a point on it.
    return p.x >= r.X() && p.x <= r.X() + r.Width() && p.y >= r.Y() && p.y <= r.Y() + r.Height();
}

Rect Centred(float cx, float cy, float w, float h)
{
    return Rect(cx - w / 2.0f, cy - h / 2.0f, w, h);
}

std::uint32_t ModifiersOf(const Glass::Event& event)
{
    // An event that carries no modifier part reads as having none held.
    const auto* part = dynamic_cast<const Glass::ModifierEvent*>(&event);
    return part ? part->modifiers : 0;
}

bool Held(std::uint32_t modifiers, Glass::KeyModifier modifier)
{
    return (modifiers & Glass::KeyModifierBit(modifier)) != 0;
}

const Glass::MouseEvent* LeftButton(const Glass::Event& event)
{
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    // Null for other event types as well as for other buttons, so one test lets the callers drop
    // both.
    return mouse && mouse->button == 0 ? mouse : nullptr;
}

template <class P> void ResetIfPresent(P* param)
{
    if (param)
        param->ResetToDefault();
}

} // namespace

// The smallest Q offset is the distance between centres at which a handle just clears the body.
// With size 14, and assuming a handle of 6 and a stroke of 1, the visible size is 17 and the
// offset (17 + 6 + 1) / 2 = 12. Values not set here keep the struct's defaults.
EQNode::Metrics EQNode::Metrics::ForNodeSize(float s)
{
    Metrics m;
    m.nodeSize = s;
    m.visibleSize = s + 3.0f;
    m.minQOffset = (m.visibleSize + m.qHandleSize + m.strokeWidth) / 2.0f;
    m.defaultArrowSize = s;
    return m;
}

EQNode::EQNode(MVTag tag, const Rect& frame) : Node(tag, frame), HasProperties(this)
{
    Glass::RegisterPlotPropertyTypes();
    ModifyFrame([](Rect& f) { f.size = {20.0f, 20.0f}; });
    // Path i fills m_images[i], so the order has to match the ArrowImage indices used when
    // drawing.
    static const char* const kPaths[] = {
        "UI/png/modules/eq/dynamic/up.png",           "UI/png/modules/eq/dynamic/up-active.png",
        "UI/png/modules/eq/dynamic/down.png",         "UI/png/modules/eq/dynamic/down-active.png",
        "UI/png/modules/eq/dynamic/up-disabled.png",  "UI/png/modules/eq/dynamic/up-active-disabled.png",
        "UI/png/modules/eq/dynamic/down-disabled.png", "UI/png/modules/eq/dynamic/down-active-disabled.png"};
    for (std::size_t i = 0; i < m_images.size(); ++i)
        m_images[i] = Glass::Image::MakeOptional({kPaths[i]}, Glass::ImageLoadMode::Lazy);
    // Same order as the areas in placeToolTipAreas: up arrow, down arrow, left Q handle, right Q
    // handle.
    static const char* const kTips[] = {"Enables upward expansion mode for this filter.",
                                        "Enables downward compression mode for this filter.",
                                        "Adjusts Q for this filter.", "Adjusts Q for this filter."};
    for (std::size_t i = 0; i < m_toolTipAreas.size(); ++i) {
        auto area = Glass::View::Make<DummyToolTipView>(Rect(0, 0, 100, 100));
        area->SetToolTip(kTips[i]);
        // These areas are positioned by hand over the arrows and handles, so flex layout must
        // leave them alone.
        area->SetFlexEnabled(false);
        m_toolTipAreas[i] = area;
    }
    updateFrameSize();
    for (const std::shared_ptr<Glass::View>& area : m_toolTipAreas) {
        AddChild(area);
        // Hidden until a band is bound; updateQHandles and updateButtonState then show those that
        // apply.
        area->SetVisible(false);
    }
    SetToolTip(NodeToolTip("this filter"));
}

EQNode::~EQNode() = default;

// Creates the label but does not attach it; ShowLabel does that. Call it before SetBandIndex,
// which has no label to write the number to until then.
void EQNode::Init()
{
    m_label = Glass::View::Make<Glass::Primitive::Label>(Rect(0, 0, 100, 100));
    m_label->SetTextColor(GetPropertyValue<P::TextColor>());
    m_label->SetNeedsDisplay();
    m_label->SetFont(GetPropertyValue<P::LabelFont>());
    m_label->SetAlignment(Glass::Alignment::CENTER);
    m_label->SetNeedsDisplay();
    GetFlex().SetJustifyContent(Glass::JustifyContent::Center);
    GetFlex().SetAlignItems(Glass::FlexAlignment::Center);
}

void EQNode::SetNodeSize(float size)
{
    m_metrics = Metrics::ForNodeSize(size);
    updateFrameSize();
}

// Sizes the frame to enclose the hit areas while the node stays centred. The rectangles are
// relative to the current centre, so the result does not depend on the old size.
void EQNode::updateFrameSize()
{
    const Metrics& m = m_metrics;
    const Rect b = GetBounds();
    const float cy = b.Y() + b.Height() / 2.0f;
    const Rect up = GetUpArrowHitRect(), down = GetDownArrowHitRect();
    // The larger of the two distances from the centre is doubled, which keeps the frame symmetric
    // when the arrows differ. With a visible size of 17, an arrow 8 high, an offset of 2 and a
    // margin of 3, the reach is 8.5 + 2 + 8 + 3 = 21.5 and the height at least 43.
    const float reach = std::max(down.Y() + down.Height() - cy, cy - up.Y());
    // At its farthest, a handle's centre is at the maximum offset; a full handle size beyond it
    // leaves half a handle of room on each side for the margin.
    const float width = 2.0f * m.maxQOffset + 2.0f * m.qHandleSize;
    const float height = std::max(m.HitSize(), 2.0f * reach);
    ModifyFrame([&](Rect& f) { f.size = {width, height}; });
    SetNeedsLayout();
    SetNeedsDisplay();
}

void EQNode::layoutChildren()
{
    // The base layout runs first, so the frames set by hand below are the ones that remain.
    Node::layoutChildren();
    // The label exists from Init on but is placed only while ShowLabel has it attached to this
    // node.
    if (m_label && m_label->GetParent().lock().get() == this) {
        const Glass::Geometry::SizeType<float> size = m_label->GetIntrinsicSize();
        const Rect b = GetBounds();
        m_label->SetFrame(Centred(b.X() + b.Width() / 2.0f, b.Y() + b.Height() / 2.0f, size.width, size.height));
    }
    placeToolTipAreas();
}

void EQNode::placeToolTipAreas()
{
    m_toolTipAreas[0]->SetFrame(GetUpArrowHitRect());
    m_toolTipAreas[1]->SetFrame(GetDownArrowHitRect());
    // Hidden areas may keep an old frame; updateQHandles calls this again after showing them.
    if (m_qHandlesShown) {
        m_toolTipAreas[2]->SetFrame(GetLeftQHitRect());
        m_toolTipAreas[3]->SetFrame(GetRightQHitRect());
    }
}

// The index is zero-based and the shown number one-based: index 0 gives the label 1 and the tip
// "band 1".
void EQNode::SetBandIndex(int index)
{
    m_bandIndex = index;
    if (m_label) {
        m_label->SetText(fmt::format("{}", index + 1));
        SetNeedsLayout();
    }
    SetToolTip(NodeToolTip(fmt::format("band {}", index + 1)));
}

void EQNode::ShowLabel(bool shown)
{
    if (!m_label)
        return;
    if (shown)
        AddChild(m_label);
    else
        m_label->RemoveFromParent();
    SetNeedsLayout();
}

void EQNode::SetBandSoloParameters(EQNodeBandSoloParameters parameters)
{
    m_bandSolo = parameters;
}

// Geometry.

EQNode::Rect EQNode::GetVisibleNodeRect() const
{
    const Rect b = GetBounds();
    const float v = m_metrics.visibleSize;
    return Centred(b.X() + b.Width() / 2.0f, b.Y() + b.Height() / 2.0f, v, v);
}

EQNode::Rect EQNode::GetHitRect() const
{
    // A negative inset enlarges, so the clickable area extends beyond the drawn circle by the
    // margin.
    return Inset(GetVisibleNodeRect(), -m_metrics.hitMargin);
}

// The other rectangles are in the node's own coordinates; this one is shifted into window
// coordinates.
EQNode::Rect EQNode::GetFocusRect()
{
    Rect rect = GetHitRect();
    const Point origin = GetOriginInWindow();
    rect.origin.x += origin.x;
    rect.origin.y += origin.y;
    return rect;
}

EQNode::Rect EQNode::GetLeftQHandleRect() const
{
    const Rect b = GetBounds();
    const float h = m_metrics.qHandleSize;
    return Centred(b.X() + b.Width() / 2.0f - m_qOffset, b.Y() + b.Height() / 2.0f, h, h);
}

EQNode::Rect EQNode::GetRightQHandleRect() const
{
    const Rect b = GetBounds();
    const float h = m_metrics.qHandleSize;
    return Centred(b.X() + b.Width() / 2.0f + m_qOffset, b.Y() + b.Height() / 2.0f, h, h);
}

// The margin is left off the side facing the node. MouseDown tests the handles before the body, so
// growing inwards would take presses away from the body.
EQNode::Rect EQNode::GetLeftQHitRect() const
{
    const float m = m_metrics.qHitMargin;
    return Grown(GetLeftQHandleRect(), m, m, 0.0f, m);
}

EQNode::Rect EQNode::GetRightQHitRect() const
{
    const float m = m_metrics.qHitMargin;
    return Grown(GetRightQHandleRect(), 0.0f, m, m, m);
}

EQNode::Rect EQNode::GetUpArrowRect() const
{
    const Rect b = GetBounds();
    // The size is taken from the plain picture in whatever state the arrow is drawn, so the hit
    // area does not move when the state changes. Without a picture a default square stands in.
    const std::optional<Glass::Image>& image = m_images[kUp];
    const float w = image ? image->size.width : m_metrics.defaultArrowSize;
    const float h = image ? image->size.height : m_metrics.defaultArrowSize;
    const float cx = b.X() + b.Width() / 2.0f, cy = b.Y() + b.Height() / 2.0f;
    return Rect(cx - w / 2.0f, cy - m_metrics.visibleSize / 2.0f - h - GetPropertyValue<P::UpArrowOffsetFromVisibleNodeEdge>(),
                w, h);
}

EQNode::Rect EQNode::GetDownArrowRect() const
{
    const Rect b = GetBounds();
    const std::optional<Glass::Image>& image = m_images[kDown];
    const float w = image ? image->size.width : m_metrics.defaultArrowSize;
    const float h = image ? image->size.height : m_metrics.defaultArrowSize;
    const float cx = b.X() + b.Width() / 2.0f, cy = b.Y() + b.Height() / 2.0f;
    return Rect(cx - w / 2.0f, cy + m_metrics.visibleSize / 2.0f + GetPropertyValue<P::DownArrowOffsetFromVisibleNodeEdge>(),
                w, h);
}

// As with the Q handles, the side next to the node gets no margin, because the arrows are also
// tested before the body.
EQNode::Rect EQNode::GetUpArrowHitRect() const
{
    const float m = m_metrics.arrowHitMargin;
    return Grown(GetUpArrowRect(), m, m, m, 0.0f);
}

EQNode::Rect EQNode::GetDownArrowHitRect() const
{
    const float m = m_metrics.arrowHitMargin;
    return Grown(GetDownArrowRect(), m, 0.0f, m, m);
}

// Q and the handle offset.

float EQNode::QToOffset(float q, value_range<float> range) const
{
    const float dMin = m_metrics.minQOffset, dMax = m_metrics.maxQOffset;
    // A range of zero width has nothing to normalize against, so the handles rest at the inner
    // position.
    if (!(range.max != range.min))
        return dMin;
    const float t = m_qScale.ToNormalized(q, range);
    return dMin + (1.0f - t) * (dMax - dMin);
}

// The inverse of QToOffset: with the same limits, offset 42 gives t = 30 / 40 = 0.75 and thus a
// normalized Q of 0.25. The two limits must differ, as their difference is the divisor. The offset
// is not clamped here.
float EQNode::OffsetToQ(float offset, value_range<float> range) const
{
    const float dMin = m_metrics.minQOffset, dMax = m_metrics.maxQOffset;
    if (!(range.max != range.min))
        return range.min;
    const float t = (offset - dMin) / (dMax - dMin);
    return m_qScale.FromNormalized(1.0f - t, range);
}

// Binding.

void EQNode::SetBandController(EQBandController* band)
{
    // Connections are tied to this token, so replacing it ends those made for the previous band.
    m_bandConnections = std::make_unique<Trackable>();
    m_band = band;
    // Handlers of an earlier band must never reach it again.
    m_qHandler = {};
    m_buttonHandler = {};
    // Without a band both handlers stay empty, and Q drags, wheel steps and arrow clicks write
    // nothing.
    if (!band)
        return;
    const EQBandControllerOptions& o = band->GetOptions();
    const Trackable& token = *m_bandConnections;
    // Frequency and gain determine where the node sits on the plot. That position belongs to the
    // NodeView, so it is asked for a new layout instead of moving the node here.
    for (Controller::FloatParam* moved : {o.frequency, o.gain})
        if (moved)
            (void)moved->GetValueChangedSignal().Connect(token, [this](const float&) { markNodeViewLayout(); });
    if (o.shape)
        (void)o.shape->GetValueChangedSignal().Connect(token, [this](const unsigned int&) {
            // A shape can forbid Q altogether, so the handles may have to appear or vanish as
            // well.
            markNodeViewLayout();
            updateQHandles();
        });
    if (o.q)
        (void)o.q->GetValueChangedSignal().Connect(token, [this](const float&) { updateQHandles(); });
    if (o.enable)
        (void)o.enable->GetValueChangedSignal().Connect(token, [this](const bool&) {
            readEnabled();
            SetNeedsDisplay();
            updateButtonState();
        });
    if (o.isStatic)
        (void)o.isStatic->GetValueChangedSignal().Connect(token, [this](const bool&) { updateButtonState(); });
    if (o.dynamicsMode)
        (void)o.dynamicsMode->GetValueChangedSignal().Connect(token,
                                                              [this](const unsigned int&) { updateButtonState(); });
    // The range is read at each call, not captured, so a range changed after binding still
    // converts correctly.
    if (Controller::FloatParam* q = o.q)
        m_qHandler = [this, q](float offset) {
            if (m_band)
                m_band->SetQ(OffsetToQ(offset, q->GetValueRange()));
        };
    if (Controller::EnumParam* mode = o.dynamicsMode)
        m_buttonHandler = [mode](EQNodeButtonState state) {
            // The values written must mirror updateButtonState, which reads mode 1 as up and mode
            // 0 as down.
            if (state == EQNodeButtonState::Up || state == EQNodeButtonState::UpDisabled)
                mode->SetValue(1);
            else if (state == EQNodeButtonState::Down || state == EQNodeButtonState::DownDisabled)
                mode->SetValue(0);
        };
    // No signal has fired for the new band yet, so its present state is pulled in once here.
    updateQHandles();
    updateButtonState();
    // Not redundant: updateButtonState skips this read for a static band.
    readEnabled();
    SetNeedsDisplay();
    markNodeViewLayout();
}

void EQNode::readEnabled()
{
    const Controller::BoolParam* enable = m_band ? m_band->GetOptions().enable : nullptr;
    // A band without an enable parameter, or no band at all, counts as enabled.
    m_enabled = !enable || enable->GetValue();
}

void EQNode::markNodeViewLayout()
{
    if (const std::shared_ptr<Glass::NodeView> view = GetNodeView())
        view->SetNeedsLayout();
}

void EQNode::updateQHandles()
{
    if (!m_band)
        return;
    if (m_band->IsQDisabled()) {
        // The offset keeps its last value while hidden; it is recomputed before the handles are
        // shown again.
        m_qHandlesShown = false;
    } else {
        m_qOffset = QToOffset(m_band->GetQ(), m_band->GetQRange());
        m_qHandlesShown = true;
    }
    m_toolTipAreas[2]->SetVisible(m_qHandlesShown);
    m_toolTipAreas[3]->SetVisible(m_qHandlesShown);
    placeToolTipAreas();
    SetNeedsDisplay();
}

void EQNode::updateButtonState()
{
    if (!m_band)
        return;
    const bool isStatic = m_band->IsStatic();
    if (isStatic) {
        m_buttonState = EQNodeButtonState::Hidden;
    } else {
        // Refreshed here because a change of mode or of the static flag can arrive without an
        // enable notification, and the state chosen below depends on it.
        readEnabled();
        const unsigned int mode = m_band->GetDynamicsMode();
        if (mode == 0)
            m_buttonState = m_enabled ? EQNodeButtonState::Down : EQNodeButtonState::DownDisabled;
        else if (mode == 1)
            m_buttonState = m_enabled ? EQNodeButtonState::Up : EQNodeButtonState::UpDisabled;
    }
    m_toolTipAreas[0]->SetVisible(!isStatic);
    m_toolTipAreas[1]->SetVisible(!isStatic);
    placeToolTipAreas();
    SetNeedsDisplay();
}

void EQNode::ResetBandToDefaults()
{
    if (!m_band)
        return;
    // Enable and visible are left as they are. Gain, frequency and shape are reset only if their
    // flags permit, so a node can keep its place on the plot.
    const EQBandControllerOptions& o = m_band->GetOptions();
    ResetIfPresent(o.q);
    ResetIfPresent(o.isStatic);
    ResetIfPresent(o.dynamicsMode);
    ResetIfPresent(o.threshold);
    ResetIfPresent(o.auxiliaryFloat);
    if (m_resetsGain)
        ResetIfPresent(o.gain);
    if (m_resetsFrequency)
        ResetIfPresent(o.frequency);
    if (m_resetsShape)
        ResetIfPresent(o.shape);
}

// Drawing.

void EQNode::Draw(const Rect&, Glass::DrawContext& context)
{
    const Glass::Color outline = m_enabled ? GetPropertyValue<P::EnabledColor>() : GetPropertyValue<P::DisabledColor>();
    const Glass::Color inactive = GetPropertyValue<P::InactiveColor>();
    context.antiAlias = true;
    context.strokeWidth = m_metrics.strokeWidth;
    context.strokeColor = outline;
    const Rect b = GetBounds();
    const float cx = b.X() + b.Width() / 2.0f, cy = b.Y() + b.Height() / 2.0f;
    if (IsSelected() && m_qHandlesShown) {
        context.fillColor = m_qDrag.active ? outline : inactive;
        // Drawn from handle to handle straight through the centre; the handles and the body are
        // painted later and cover its ends and middle.
        context.DrawLine({cx - m_qOffset, cy}, {cx + m_qOffset, cy});
        for (const Rect& handle : {GetLeftQHandleRect(), GetRightQHandleRect()}) {
            // Shrunk by the stroke width so that the outline, which straddles the ellipse's edge,
            // stays within the handle's rectangle.
            const Rect shrunk = Inset(handle, m_metrics.strokeWidth);
            context.FillEllipse(shrunk);
            context.StrokeEllipse(shrunk);
        }
    }
    if (GetPropertyValue<P::DrawDynamicArrows>()) {
        std::optional<ArrowImage> up, down;
        // The arrow of the current mode gets its active picture and the other its plain one;
        // Hidden leaves both empty, and so nothing is drawn.
        switch (m_buttonState) {
        case EQNodeButtonState::Up:
            up = kUpActive, down = kDown;
            break;
        case EQNodeButtonState::UpDisabled:
            up = kUpActiveDisabled, down = kDownDisabled;
            break;
        case EQNodeButtonState::Down:
            up = kUp, down = kDownActive;
            break;
        case EQNodeButtonState::DownDisabled:
            up = kUpDisabled, down = kDownActiveDisabled;
            break;
        case EQNodeButtonState::Hidden:
            break;
        }
        if (up && m_images[*up])
            context.DrawImage(*m_images[*up], GetUpArrowRect().origin);
        if (down && m_images[*down])
            context.DrawImage(*m_images[*down], GetDownArrowRect().origin);
    }
    context.strokeColor = outline;
    context.fillColor = IsSelected() ? outline : inactive;
    const Rect body = Inset(GetVisibleNodeRect(), 2.0f);
    context.FillEllipse(body);
    context.StrokeEllipse(body);
    if (m_label) {
        const std::optional<Glass::Color> selected = GetPropertyValue<P::SelectedTextColor>();
        // Selection changes the colour, so it is chosen again on each draw; without a selected
        // colour the normal text colour is kept.
        m_label->SetTextColor(IsSelected() && selected ? *selected : GetPropertyValue<P::TextColor>());
        m_label->SetNeedsDisplay();
    }
}

// Input.

bool EQNode::HitTest(const Glass::Geometry::PointType<float>& point)
{
    if (Inside(GetHitRect(), point))
        return true;
    if (IsSelected() && m_qHandlesShown) {
        const Rect left = GetLeftQHitRect(), right = GetRightQHitRect();
        // Runs from the outer edge of the left handle's area to the outer edge of the right one's,
        // so the line between the handles also counts as part of the node.
        const Rect strip(left.X(), left.Y(), right.X() + right.Width() - left.X(), left.Height());
        if (Inside(strip, point))
            return true;
    }
    // Arrows that are not drawn must not catch the pointer.
    if (m_buttonState == EQNodeButtonState::Hidden)
        return false;
    return Inside(GetUpArrowHitRect(), point) || Inside(GetDownArrowHitRect(), point);
}

EQNode::Point EQNode::pointInNode(const Glass::Event& event) const
{
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    const Point origin = GetOriginInWindow();
    // An event without a position is treated as being at the window's origin.
    const Point at = mouse ? mouse->location : Point{};
    return {at.x - origin.x, at.y - origin.y};
}

bool EQNode::optionHeld(const Glass::Event& event) const
{
    return Glass::HoldsEQOption(ModifiersOf(event), m_option);
}

// Tests handles, then arrows, then the body, and the first match wins. Presses on handles and
// arrows return before the base class sees them, so they do not start its own handling of a node
// press.
void EQNode::MouseDown(Glass::Event& event)
{
    const Glass::MouseEvent* mouse = LeftButton(event);
    if (!mouse)
        return;
    // Cleared on each left press, so a double click that never got its release cannot trigger a
    // reset later.
    m_pendingDoubleClick.reset();
    const Point p = pointInNode(event);
    if (IsSelected() && m_qHandlesShown) {
        const bool left = Inside(GetLeftQHitRect(), p), right = Inside(GetRightQHitRect(), p);
        if (left || right) {
            // The direction makes outward movement positive on both sides. Pressing the left
            // handle at offset 20 and moving 5 to the left gives -5 * -1 + 20 = 25.
            m_qDrag = {m_qOffset, mouse->location, true, left ? -1.0f : 1.0f};
            SetNeedsDisplay();
            return;
        }
    }
    if (m_buttonState != EQNodeButtonState::Hidden) {
        if (Inside(GetUpArrowHitRect(), p)) {
            if (m_buttonHandler)
                m_buttonHandler(EQNodeButtonState::Up);
            return;
        }
        if (Inside(GetDownArrowHitRect(), p)) {
            if (m_buttonHandler)
                m_buttonHandler(EQNodeButtonState::Down);
            return;
        }
    }
    if (!Inside(GetHitRect(), p))
        return;
    // Keeps the node alive to the end of the function, even if something called from here releases
    // its last other owner.
    const std::shared_ptr<Glass::View> keep = shared_from_this();
    Node::MouseDown(event);
    if (optionHeld(event)) {
        // Solo is taken over only if it is off at this moment. The flag set below records that
        // this press switched it on, so MouseUp does not end a solo started elsewhere.
        if (m_optionClickAction == EQNodeOptionClickAction::BandSolo && m_bandSolo && m_bandSolo->enable &&
            !m_bandSolo->enable->GetValue()) {
            m_bandSolo->enable->SetValue(true);
            if (m_bandSolo->bandIndex)
                m_bandSolo->bandIndex->SetValue(static_cast<unsigned int>(m_bandIndex));
            m_ownsSolo = true;
        } else if (m_optionClickAction == EQNodeOptionClickAction::SetToDefault) {
            ResetBandToDefaults();
        }
    }
    // Merely noted here; the reset waits for the release, which shows whether the second click
    // became a drag.
    if (mouse->clickCount == 2)
        m_pendingDoubleClick = mouse->location;
}

void EQNode::MouseUp(Glass::Event& event)
{
    const Glass::MouseEvent* mouse = LeftButton(event);
    if (!mouse)
        return;
    const std::shared_ptr<Glass::View> keep = shared_from_this();
    Node::MouseUp(event);
    m_qDrag.active = false;
    m_qDrag.pressPoint.reset();
    // The flag is cleared before the parameter is written, so a handler that runs during that
    // write finds the solo already given up.
    if (m_ownsSolo) {
        m_ownsSolo = false;
        if (m_bandSolo && m_bandSolo->enable)
            m_bandSolo->enable->SetValue(false);
    }
    // The positions must match exactly, so the slightest movement between press and release
    // cancels the reset.
    if (m_pendingDoubleClick && m_pendingDoubleClick->x == mouse->location.x &&
        m_pendingDoubleClick->y == mouse->location.y)
        ResetBandToDefaults();
    m_pendingDoubleClick.reset();
    SetNeedsDisplay();
}

void EQNode::MouseMoved(Glass::Event& event)
{
    // Unused below, but holding it keeps the NodeView alive while the move is processed.
    const std::shared_ptr<Glass::NodeView> view = GetNodeView();
    Node::MouseMoved(event);
    const Glass::MouseEvent* mouse = LeftButton(event);
    if (!mouse || !m_qDrag.active || !m_qDrag.pressPoint || !m_qHandler)
        return;
    // Measured from the press point, not from the previous move. After the pointer overshoots a
    // limit, the handle therefore waits until it returns instead of drifting away from it.
    const float offset = (mouse->location.x - m_qDrag.pressPoint->x) * m_qDrag.direction + m_qDrag.startOffset;
    m_qHandler(std::clamp(offset, m_metrics.minQOffset, m_metrics.maxQOffset));
}

// Works without the node being selected, as long as its Q handles are available. A positive delta
// moves them outwards, which lowers Q.
void EQNode::ScrollWheel(Glass::Event& event)
{
    const auto* scroll = dynamic_cast<const Glass::ScrollEvent*>(&event);
    if (!scroll || !m_qHandlesShown || !m_qHandler)
        return;
    const std::uint32_t modifiers = ModifiersOf(event);
    // A delta of 120 moves the handles by 0.6, by 6 with shift and by 0.06 with command or
    // control; shift together with one of those cancels out to 0.6 again.
    float step = scroll->deltaY * 0.005f;
    if (Held(modifiers, Glass::KeyModifier::SHIFT))
        step *= 10.0f;
    if (Held(modifiers, Glass::KeyModifier::COMMAND) || Held(modifiers, Glass::KeyModifier::CONTROL))
        step *= 0.1f;
    // Starts from the current offset, which the Q signal updates after each step, so successive
    // wheel events add up.
    m_qHandler(std::clamp(m_qOffset + step, m_metrics.minQOffset, m_metrics.maxQOffset));
}

// Handles keys only with the option modifier held and a band bound; a nonzero result reports the
// key as used. What is not used here goes to the base class.
std::int32_t EQNode::KeyDown(Glass::Event& event)
{
    const auto* key = dynamic_cast<const Glass::KeyboardEvent*>(&event);
    if (key && m_band && optionHeld(event)) {
        // Each press moves the handles by one unit: left brings them in and raises Q, right moves
        // them out and lowers it.
        if (m_qHandler && m_qHandlesShown && (key->keyCode == kLeft || key->keyCode == kRight)) {
            // Unclamped: the band clamps the Q it is given.
            m_qHandler(m_qOffset + (key->keyCode == kLeft ? -1.0f : 1.0f));
            return 1;
        }
        if (m_buttonHandler && m_buttonState != EQNodeButtonState::Hidden) {
            if (key->keyCode == kPageUp || key->keyCode == kUp) {
                m_buttonHandler(EQNodeButtonState::Up);
                return 1;
            }
            if (key->keyCode == kPageDown || key->keyCode == kDown) {
                m_buttonHandler(EQNodeButtonState::Down);
                return 1;
            }
        }
    }
    return Node::KeyDown(event);
}

std::string EQNode::GetAccessibilityName()
{
    return fmt::format("Band {} EQ Node", m_bandIndex + 1);
}

// Properties.

void EQNode::didSet(P::LabelFont)
{
    // Before Init there is no label to update, and none is needed, since Init reads the property
    // itself.
    if (m_label)
        m_label->SetFont(GetPropertyValue<P::LabelFont>());
    // A new font changes the label's intrinsic size, and layoutChildren centres the label by that
    // size.
    SetNeedsLayout();
    SetNeedsDisplay();
}

void EQNode::didSet(P::TextColor)
{
    if (m_label) {
        m_label->SetTextColor(GetPropertyValue<P::TextColor>());
        m_label->SetNeedsDisplay();
    }
    SetNeedsDisplay();
}

void EQNode::didSet(P::UpArrowOffsetFromVisibleNodeEdge)
{
    // The offset shifts the arrow's hit area and with it the height the frame needs.
    updateFrameSize();
}

void EQNode::didSet(P::DownArrowOffsetFromVisibleNodeEdge)
{
    updateFrameSize();
}

void EQNode::didSet(P::UpActiveImage)
{
    m_images[kUpActive] = GetPropertyValue<P::UpActiveImage>();
    updateFrameSize();
}

void EQNode::didSet(P::DownActiveImage)
{
    m_images[kDownActive] = GetPropertyValue<P::DownActiveImage>();
    updateFrameSize();
}

} // namespace Rodedo
