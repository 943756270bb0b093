#include "editor/rodedo/EQNode.h"

#include "editor/rodedo/EQBandController.h"
#include "glass/controls/Label.h"
#include "glass/core/Flex.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/PlotPropertyTypes.h"

#include <fmt/format.h>

#include <algorithm>

namespace Rodedo {

namespace {

std::string NodeToolTip(const std::string& subject)
{
    return fmt::format("Adjusts frequency and gain for {}. When selected, up/down arrow keys will adjust gain and "
                       "left/right will adjust frequency.",
                       subject);
}

Glass::View::Rect Inset(const Glass::View::Rect& r, float by)
{
    return Glass::View::Rect(r.X() + by, r.Y() + by, r.Width() - 2.0f * by, r.Height() - 2.0f * by);
}

} // namespace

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
    updateFrameSize();
    SetToolTip(NodeToolTip("this filter"));
}

EQNode::~EQNode() = default;

void EQNode::Init()
{
    m_label = Glass::View::Make<Glass::Primitive::Label>(Rect(0, 0, 100, 100));
    m_label->SetTextColor(GetPropertyValue<EQNodeProperties::TextColor>());
    m_label->SetFont(GetPropertyValue<EQNodeProperties::LabelFont>());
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

void EQNode::updateFrameSize()
{
    const Metrics& m = m_metrics;
    // Room for both Q handles at the largest offset, and for the arrow hit boxes above and below.
    const float halfArrowReach = m.visibleSize / 2.0f + m.defaultArrowSize + m.arrowHitMargin;
    const float width = 2.0f * m.maxQOffset + 2.0f * m.qHandleSize;
    const float height = std::max(m.HitSize(), 2.0f * halfArrowReach);
    ModifyFrame([&](Rect& f) { f.size = {width, height}; });
    SetNeedsLayout();
    SetNeedsDisplay();
}

void EQNode::layoutChildren()
{
    Node::layoutChildren();
    if (!m_label || m_label->GetParent().lock().get() != this)
        return;
    const Glass::Geometry::SizeType<float> size = m_label->GetIntrinsicSize();
    const Rect b = GetBounds();
    m_label->SetFrame(Rect(b.X() + (b.Width() - size.width) / 2.0f, b.Y() + (b.Height() - size.height) / 2.0f,
                           size.width, size.height));
}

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

EQNode::Rect EQNode::GetVisibleNodeRect() const
{
    const Rect b = GetBounds();
    const float v = m_metrics.visibleSize;
    return Rect(b.X() + b.Width() / 2.0f - v / 2.0f, b.Y() + b.Height() / 2.0f - v / 2.0f, v, v);
}

EQNode::Rect EQNode::GetHitRect() const
{
    return Inset(GetVisibleNodeRect(), -m_metrics.hitMargin);
}

void EQNode::SetBandController(EQBandController* band)
{
    m_bandConnections = std::make_unique<Trackable>();
    m_band = band;
    if (!band)
        return;
    const EQBandControllerOptions& o = band->GetOptions();
    const Trackable& token = *m_bandConnections;
    for (Controller::FloatParam* moved : {o.frequency, o.gain})
        if (moved)
            (void)moved->GetValueChangedSignal().Connect(token, [this](const float&) { markNodeViewLayout(); });
    if (o.shape)
        (void)o.shape->GetValueChangedSignal().Connect(token, [this](const unsigned&) { markNodeViewLayout(); });
    if (o.enable)
        (void)o.enable->GetValueChangedSignal().Connect(token, [this](const bool&) {
            readEnabled();
            SetNeedsDisplay();
        });
    readEnabled();
    SetNeedsDisplay();
    markNodeViewLayout();
}

void EQNode::readEnabled()
{
    const Controller::BoolParam* enable = m_band ? m_band->GetOptions().enable : nullptr;
    m_enabled = !enable || enable->GetValue();
}

void EQNode::markNodeViewLayout()
{
    if (const std::shared_ptr<Glass::NodeView> view = GetNodeView())
        view->SetNeedsLayout();
}

void EQNode::Draw(const Rect&, Glass::DrawContext& context)
{
    namespace P = EQNodeProperties;
    const Glass::Color outline =
        m_enabled ? GetPropertyValue<P::EnabledColor>() : GetPropertyValue<P::DisabledColor>();
    context.antiAlias = true;
    context.strokeWidth = m_metrics.strokeWidth;
    context.strokeColor = outline;
    context.fillColor = IsSelected() ? outline : GetPropertyValue<P::InactiveColor>();
    const Rect body = Inset(GetVisibleNodeRect(), 2.0f);
    context.FillEllipse(body);
    context.StrokeEllipse(body);
}

bool EQNode::HitTest(const Glass::Geometry::PointType<float>& point)
{
    const Rect r = GetHitRect();
    return point.x >= r.X() && point.x <= r.X() + r.Width() && point.y >= r.Y() && point.y <= r.Y() + r.Height();
}

std::string EQNode::GetAccessibilityName()
{
    return fmt::format("Band {} EQ Node", m_bandIndex + 1);
}

void EQNode::didSet(EQNodeProperties::LabelFont)
{
    if (m_label)
        m_label->SetFont(GetPropertyValue<EQNodeProperties::LabelFont>());
    SetNeedsLayout();
    SetNeedsDisplay();
}

void EQNode::didSet(EQNodeProperties::TextColor)
{
    if (m_label) {
        m_label->SetTextColor(GetPropertyValue<EQNodeProperties::TextColor>());
        m_label->SetNeedsDisplay();
    }
    SetNeedsDisplay();
}

} // namespace Rodedo
