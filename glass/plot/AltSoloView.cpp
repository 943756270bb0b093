/*
 * Lets a modifier-press audition a solo band, plots the band's response and labels its frequency.
 * Initialize supplies the controller and the services, which convert between pixels, frequency and
 * magnitude, and wires their signals; isReady guards the handlers, drawing and layout until then.
 * Mouse and wheel input goes no further than the controller's setters; the controller's
 * DisplayChanged then leads back to UpdateCurve, which recomputes the curve child's points.
 * Display changes that arrive while the band is inactive are left alone, because activation
 * recomputes the curve anyway.
 */
#include "glass/plot/AltSoloView.h"

#include "XqBase/common/String.h"
#include "canvas/widgets/audio/MagScale.h"
#include "glass/core/EQOptionModifier.h"
#include "glass/core/Event.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/AltSoloController.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/SpectrumViewServices.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Glass {

namespace {

namespace ASP = AltSoloViewProperties;
namespace ACP = CurveViewProperties;

} // namespace

struct AltSoloView::Impl {
    std::shared_ptr<SpectrumViewServices> services;
    std::shared_ptr<AltSoloController> controller;
    std::shared_ptr<CurveView> curve;
    HitTestFunction hitTest = [](const Point&) { return true; };
    // Bounds seen by the last layout after Initialize; a difference from the present ones means
    // the curve's points are out of date.
    Rect lastBounds{};
    bool dragging = false;
    EQOptionModifier option = EQOptionModifier::Alt;
    std::vector<float> response;
};

AltSoloView::AltSoloView(MVTag tag, const Rect& frame)
    : View(tag, frame), HasProperties(this), m_impl(std::make_unique<Impl>())
{
    SetTracksMouseMoves();
    m_impl->curve = MakeCoveringCurve();
}

AltSoloView::~AltSoloView() = default;

const std::shared_ptr<CurveView>& AltSoloView::GetCurve() const { return m_impl->curve; }

bool AltSoloView::isReady() const { return m_impl->services && m_impl->controller; }

void AltSoloView::Initialize(std::shared_ptr<SpectrumViewServices> services,
                             std::shared_ptr<AltSoloController> controller)
{
    Impl& m = *m_impl;
    if (isReady() || !services || !controller)
        return;
    m.services = std::move(services);
    m.controller = std::move(controller);
    m.option = ReadEQOptionModifier();

    // From here isReady holds, and later property changes reach the child through mirror. Earlier
    // ones were skipped there, so the present values are copied now. The fill line height is a
    // starting value that UpdateCurve replaces once there is a magnitude scale.
    CurveView& curve = *m.curve;
    (void)SetProperty<ACP::AntiAlias>(curve, GetPropertyValue<ASP::AntiAlias>());
    (void)SetProperty<ACP::LineColor>(curve, GetPropertyValue<ASP::LineColor>());
    (void)SetProperty<ACP::FillColor>(curve, GetPropertyValue<ASP::FillColor>());
    (void)SetProperty<ACP::GradientColor>(curve, GetPropertyValue<ASP::GradientColor>());
    (void)SetProperty<ACP::GradientMode>(curve, GetPropertyValue<ASP::GradientMode>());
    (void)SetProperty<ACP::DrawCurve>(curve, GetPropertyValue<ASP::DrawCurve>());
    (void)SetProperty<ACP::FillCurve>(curve, GetPropertyValue<ASP::FillCurve>());
    (void)SetProperty<ACP::StrokeWidth>(curve, GetPropertyValue<ASP::StrokeWidth>());
    (void)SetProperty<ACP::FillDirection>(curve, CurveViewFillDirection::Below);
    (void)SetProperty<ACP::FillLineHeight>(curve, GetBounds().Y());
    // DisplayChanged reports changes alone, so a band that is already active has to be shown here.
    curve.SetVisible(m.controller->IsActive());
    AddChild(m.curve);

    (void)m.controller->DisplayChanged.Connect(m_token, [this] {
        const bool active = m_impl->controller->IsActive();
        // The points are renewed before the curve is shown, so it does not appear with those of an
        // earlier audition.
        if (active)
            UpdateCurve();
        m_impl->curve->SetVisible(active);
    });
    (void)m.services->Changed.Connect(m_token, [this] {
        if (m_impl->controller->IsActive())
            UpdateCurve();
    });
}

void AltSoloView::SetHitTest(HitTestFunction hitTest) { m_impl->hitTest = std::move(hitTest); }

void AltSoloView::UpdateCurve()
{
    Impl& m = *m_impl;
    if (!isReady())
        return;
    SpectrumViewServices& s = *m.services;
    const float width = GetBounds().Width();
    // Rounds to the nearest whole pixel, halves away from zero: 300.5 gives 301. A negative result
    // becomes a count of 0 below.
    const long n = static_cast<long>(width >= 0.0f ? width + 0.5f : width - 0.5f);

    if (const UI::MagScale* mag = s.GetMagScale())
        SetIfDifferent<ACP::FillLineHeight>(*m.curve, s.MagToPixel(mag->GetRange().second));

    const DSP::FilterResponse::Filter filter = m.controller->MakeActiveBandFilter(*s.GetIIRDesign());
    s.ComputeFilterResponse(filter, m.response, 0.0f);
    // The grid normally has one value per pixel; a wider view gets only the values that exist.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(n, 0L)), m.response.size());
    // Entry i of the response is drawn at x = i, so with 300 pixels and 256 values the curve ends
    // at x = 255.
    std::vector<CurveView::Point> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        points.push_back({static_cast<float>(i), s.MagToPixel(m.response[i])});
    m.curve->SetPoints(points);
    SetNeedsDisplay();
}

void AltSoloView::Draw(const Rect&, DrawContext& context)
{
    Impl& m = *m_impl;
    if (!isReady() || !m.controller->IsActive())
        return;
    const float hz = m.controller->GetFrequency();
    const Rect b = GetBounds();
    const float y = b.Y() + b.Height() - GetPropertyValue<ASP::FrequencyLabelMargin>();
    const float x = m.services->FreqToPixel(hz);
    context.fillColor = GetPropertyValue<ASP::FrequencyLabelColor>();
    const XqCore::Private::String text =
        XqCore::Private::String("%1 Hz").Arg(XqCore::Private::String::NumberDouble(hz, 0));
    context.DrawText(GetPropertyValue<ASP::FrequencyLabelFont>(), text.StdString(), {x, y}, 1);
}

void AltSoloView::layoutChildren()
{
    Impl& m = *m_impl;
    if (!isReady())
        return;
    if (m.controller->IsActive() && !(GetBounds() == m.lastBounds))
        UpdateCurve();
    // Stored even while the band is inactive; a resize passed over then is made good by the
    // UpdateCurve that activation triggers.
    m.lastBounds = GetBounds();
    View::layoutChildren();
}

AltSoloView::Point AltSoloView::pointInView(const Event& event) const
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    const Point origin = GetOriginInWindow();
    // Window to view coordinates: a pointer at (130, 80) with the origin at (100, 50) gives (30,
    // 30). Callers check for a MouseEvent first, as another event would yield the negated origin.
    const Point at = mouse ? mouse->location : Point{};
    return {at.x - origin.x, at.y - origin.y};
}

void AltSoloView::setBandFromPoint(Point p)
{
    Impl& m = *m_impl;
    const Rect b = GetBounds();
    // A drag may leave the view; clamping holds the band at the edge, so x = 320 in a 300 wide
    // view starting at 0 counts as 300.
    p.x = std::clamp(p.x, b.X(), b.X() + b.Width());
    p.y = std::clamp(p.y, b.Y(), b.Y() + b.Height());
    const float hz = m.services->PixelToFreq(p.x);
    const float dB = m.services->PixelToMag(p.y);
    m.controller->SetFrequency(hz);
    m.controller->SetGain(dB);
}

void AltSoloView::MouseDown(Event& event)
{
    Impl& m = *m_impl;
    const auto* modifiers = dynamic_cast<const ModifierEvent*>(&event);
    const std::uint32_t held = modifiers ? modifiers->modifiers : 0;
    if (!isReady() || m.dragging || !dynamic_cast<const MouseEvent*>(&event) ||
        !HoldsEQOption(held, m.option)) {
        event.ignored = true;
        return;
    }
    const Point p = pointInView(event);
    if (m.hitTest && !m.hitTest(p)) {
        event.ignored = true;
        return;
    }
    m.dragging = true;
    // Placed before activation: while the band is inactive the controller holds back
    // DisplayChanged, so the curve first appears at the pressed point.
    setBandFromPoint(p);
    m.controller->SetActive(true);
}

void AltSoloView::MouseMoved(Event& event)
{
    // The modifier matters at the press alone; letting go of it during the drag does not end the
    // audition.
    if (!isReady() || !m_impl->dragging || !dynamic_cast<const MouseEvent*>(&event)) {
        event.ignored = true;
        return;
    }
    setBandFromPoint(pointInView(event));
}

void AltSoloView::MouseUp(Event& event)
{
    Impl& m = *m_impl;
    if (!isReady() || !m.dragging) {
        event.ignored = true;
        return;
    }
    m.dragging = false;
    m.controller->SetActive(false);
}

void AltSoloView::ScrollWheel(Event& event)
{
    Impl& m = *m_impl;
    if (!isReady() || !m.controller->IsActive()) {
        event.ignored = true;
        return;
    }
    const auto* scroll = dynamic_cast<const ScrollEvent*>(&event);
    if (!scroll)
        return;
    // With a sensitivity of 0.005, a deltaY of 40 raises Q from 2 to 2.2. This works whenever the
    // band is active, with or without a drag.
    m.controller->SetQ(m.controller->GetQ() + scroll->deltaY * kWheelSensitivity);
}

// Before Initialize the child is no part of the view yet and keeps its own values; Initialize
// copies them all.
template <class Tag, class ChildTag> void AltSoloView::mirror()
{
    if (isReady())
        SetIfDifferent<ChildTag>(*m_impl->curve, GetPropertyValue<Tag>());
}

// A property mirrored to the child needs an overload here and a copy in Initialize; the label
// properties have neither because Draw reads them directly.
void AltSoloView::didSet(ASP::AntiAlias) { mirror<ASP::AntiAlias, ACP::AntiAlias>(); }
void AltSoloView::didSet(ASP::LineColor) { mirror<ASP::LineColor, ACP::LineColor>(); }
void AltSoloView::didSet(ASP::FillColor) { mirror<ASP::FillColor, ACP::FillColor>(); }
void AltSoloView::didSet(ASP::GradientColor) { mirror<ASP::GradientColor, ACP::GradientColor>(); }
void AltSoloView::didSet(ASP::GradientMode) { mirror<ASP::GradientMode, ACP::GradientMode>(); }
void AltSoloView::didSet(ASP::DrawCurve) { mirror<ASP::DrawCurve, ACP::DrawCurve>(); }
void AltSoloView::didSet(ASP::FillCurve) { mirror<ASP::FillCurve, ACP::FillCurve>(); }
void AltSoloView::didSet(ASP::StrokeWidth) { mirror<ASP::StrokeWidth, ACP::StrokeWidth>(); }

} // namespace Glass
