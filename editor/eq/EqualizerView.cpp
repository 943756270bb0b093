/*
 * Runs the equalizer's graph: a spectrum view carrying two sets of curves and nodes, one set shown
 * at a time. SetController does the wiring once, handing both sets the same scales, services,
 * delegate and band colours, so those must be in place before it. Parameter changes then arrive
 * through signals tied to the tracker, and the handlers read the parameters afresh instead of
 * using the signal's argument. Zooming moves the scales' ranges, layout sets their pixel extents,
 * and the heads-up displays get their reference point from the result.
 */
#include "editor/eq/EqualizerView.h"

#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EQCurveViewReporterImpl.h"
#include "editor/eq/EqualizerHUDBase.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/rodedo/EQNode.h"
#include "glass/controls/Label.h"
#include "glass/core/Flex.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/RulerView.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/SpectrumViewServices.h"

#include <cmath>
#include <utility>

namespace UI {

namespace {

using Glass::Color;
using Glass::FlexEdge;
using Glass::View;
namespace EVP = EqualizerViewProperties;
namespace SP = Glass::SpectrumProperties;
using SSC = DSP::SmoothSpectrumCalculatorConstants::ProcessingMethod;

const View::Rect kPlaceholder(0, 0, 100, 100);
constexpr Color kDefaultBandColor{0.92157f, 0.92157f, 0.92157f, 1.0f};
constexpr Color kSecondLineColor{0.3373f, 0.3765f, 0.4078f, 1.0f};
constexpr Color kSecondFillColor{0.3373f, 0.3765f, 0.4078f, 0.15f};

// The magnitude ruler's zoom: the logical interval over -30..15 dB; the phase ruler's over
// ±1440 degrees; the delay ruler's over ±15 ms in thousandths.
constexpr float kMagnitudeLow = -30.0f, kMagnitudeSpan = 45.0f;
constexpr float kPhaseLow = -1440.0f, kPhaseSpan = 2880.0f;
constexpr float kDelayLow = -15000.0f, kDelaySpan = 30000.0f;

Color DefaultBandColor(int)
{
    return kDefaultBandColor;
}

void SetUpLinearScale(MagScale& scale, float lowest, float highest)
{
    scale.SetScaleType(MagScaleLinear);
    scale.SetLimits({lowest, highest});
    scale.SetRange({lowest, highest});
}

// Both ends are included: Steps(-30, 16, 1) gives 47 values, from -30 through 16. The step must be
// positive or the loop does not end, and since it is added up in floats, a fractional step can
// miss the last value by rounding.
std::vector<float> Steps(float first, float last, float step)
{
    std::vector<float> values;
    for (float v = first; v <= last; v += step)
        values.push_back(v);
    return values;
}

} // namespace

struct EqualizerView::Impl {
    std::shared_ptr<Glass::SpectrumView> spectrum = View::Make<Glass::SpectrumView>(kPlaceholder);
    std::shared_ptr<Glass::Primitive::Label> label = View::Make<Glass::Primitive::Label>(kPlaceholder);
    EQControls first;
    EQControls second;
    std::shared_ptr<FreqScale> freqScale = std::make_shared<FreqScale>(String("Freq Scale"));
    std::shared_ptr<MagScale> spectrumMagScale = std::make_shared<MagScale>(String("Mag Scale Spectrum"));
    std::shared_ptr<MagScale> curveMagScale = std::make_shared<MagScale>(String("Mag Scale Curve"));
    std::shared_ptr<MagScale> phaseScale = std::make_shared<MagScale>(String("Mag Scale Phase"));
    std::shared_ptr<MagScale> delayScale = std::make_shared<MagScale>(String("Mag Scale Delay"));
    // Null until SetController builds it from raw pointers to the scales above.
    std::shared_ptr<Glass::SpectrumViewServices> services;
    std::shared_ptr<EqualizerViewDelegate> delegate;
    BandColorFunction bandColor = &DefaultBandColor;
    // Weak, so that this member does not keep the controller alive; applyChannelSelection and
    // applyExtraCurves lock it and do nothing once it is gone.
    std::weak_ptr<Controller::EqualizerViewControllerBase> controller;
    // Set by the first SetController with a controller and never cleared, so the view keeps that
    // one for life.
    bool bound = false;
    // Last, so that it goes first: no watcher runs while the rest is destroyed.
    Trackable tracker;

    // Index 0 is the first set; any other value, not just 1, gives the second.
    EQControls& Set(int index) { return index == 0 ? first : second; }
};

EqualizerView::EqualizerView(MVTag tag, const Rect& frame)
    : Pane(tag, frame), Glass::HasProperties<EqualizerView, EqualizerViewProperties::List>(this),
      m_impl(std::make_unique<Impl>())
{
    Impl& m = *m_impl;
    FreqScale& freq = *m.freqScale;
    // The limits are set only where the scale has both of its limit parameters; the starting range
    // is set either way. The spectrum's magnitude scale is treated alike below.
    if (freq.GetMinParam() && freq.GetMaxParam())
        freq.SetLimits({1.0f, 22050.0f});
    freq.SetRange({1.0f, 22050.0f});
    freq.SetScaleType(FREQ_SCALE_LOG_PLUS_20);
    freq.SetLaneCount(1);
    m.curveMagScale->SetLimits({-30.0f, 15.0f});
    m.curveMagScale->SetRange({-30.0f, 15.0f});
    if (m.spectrumMagScale->GetMinParam() && m.spectrumMagScale->GetMaxParam())
        m.spectrumMagScale->SetLimits({-90.0f, 0.0f});
    m.spectrumMagScale->SetRange({-90.0f, 0.0f});
    SetUpLinearScale(*m.phaseScale, -1440.0f, 1440.0f);
    SetUpLinearScale(*m.delayScale, -15000.0f, 15000.0f);
    // Announcements of either set leave through the view's own signal, so a listener needs just
    // one connection, whichever set is shown.
    for (EQControls* set : {&m.first, &m.second})
        (void)set->Announcement.Connect(m.tracker, [this](const String& text) { Announcement.Emit(text); });
    // Entering and leaving drive the hover effect.
    SetTracksMouseMoves();
}

EqualizerView::~EqualizerView() = default;

// Call this before SetController and SetupSpectrum. They pass the scale they find to the services,
// the control sets and the spectrum, and a later replacement is not handed on to these. The new
// scale keeps its own limits and range, as the constructor prepared only the default one. Null
// leaves the present scale in place.
void EqualizerView::SetFreqScale(std::shared_ptr<FreqScale> scale)
{
    if (scale)
        m_impl->freqScale = std::move(scale);
}

std::shared_ptr<Glass::SpectrumView> EqualizerView::GetSpectrumView() const
{
    return m_impl->spectrum;
}

// The control sets are given the delegate once, in SetController, so it has to be set before that
// call.
void EqualizerView::SetDelegate(std::shared_ptr<EqualizerViewDelegate> delegate)
{
    m_impl->delegate = std::move(delegate);
}

void EqualizerView::CreateHUDs(const HUDFactory& factory)
{
    if (!factory)
        return;
    // The factory runs once for each set, so each has its own display, told its index before the
    // set receives it. A null result is allowed and leaves that set without one. SetController
    // sends the HUD mode to the displays present when it runs; one created later waits for the
    // mode's next change.
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<EqualizerHUDBase> hud = factory();
        if (hud)
            hud->SetControlSetIndex(i);
        m_impl->Set(i).SetHUD(std::move(hud));
    }
}

void EqualizerView::SetBandColorFunction(BandColorFunction function)
{
    // An empty function brings back the default colour, so BandColor can call the stored function
    // without a check.
    m_impl->bandColor = function ? std::move(function) : BandColorFunction(&DefaultBandColor);
}

Color EqualizerView::BandColor(int band) const
{
    return m_impl->bandColor(band);
}

// Reaches only displays that already exist, so CreateHUDs must come first.
void EqualizerView::SetHUDContext(Context::ContextBase& context, Frame& frame)
{
    for (EQControls* set : {&m_impl->first, &m_impl->second})
        if (set->hud)
            set->hud->SetContext(context, frame);
}

void EqualizerView::SetBandLabelPrefix(const String& prefix)
{
    m_impl->first.SetName(prefix);
    m_impl->second.SetName(prefix);
}

void EqualizerView::SetHUDEnabled(bool enabled)
{
    m_impl->first.SetHUDEnabled(enabled);
    m_impl->second.SetHUDEnabled(enabled);
}

// The set whose main curve is visible loses its selected node. The first set is asked first, and
// if neither curve is visible nothing is removed.
void EqualizerView::RemoveSelectedNode()
{
    if (m_impl->first.mainCurveView->IsVisible())
        m_impl->first.RemoveSelectedNode();
    else if (m_impl->second.mainCurveView->IsVisible())
        m_impl->second.RemoveSelectedNode();
}

const std::shared_ptr<FreqScale>& EqualizerView::GetFreqScale() const
{
    return m_impl->freqScale;
}
const std::shared_ptr<MagScale>& EqualizerView::GetSpectrumMagScale() const
{
    return m_impl->spectrumMagScale;
}
const std::shared_ptr<MagScale>& EqualizerView::GetCurveMagScale() const
{
    return m_impl->curveMagScale;
}
const std::shared_ptr<MagScale>& EqualizerView::GetPhaseScale() const
{
    return m_impl->phaseScale;
}
const std::shared_ptr<MagScale>& EqualizerView::GetDelayScale() const
{
    return m_impl->delayScale;
}
EQControls& EqualizerView::GetControls(int index) const
{
    return m_impl->Set(index);
}
const std::shared_ptr<Glass::Primitive::Label>& EqualizerView::GetChannelLabel() const
{
    return m_impl->label;
}

// Works once: a null controller is ignored and does not use up the one binding, while a second
// controller has no effect. The steps build on each other: services and zoom come before the
// control sets are initialised, and the parameters are applied to the sets only after that.
void EqualizerView::SetController(const std::shared_ptr<Controller::EqualizerViewControllerBase>& controller)
{
    Impl& m = *m_impl;
    if (m.bound || !controller)
        return;
    m.bound = true;
    m.controller = controller;
    Controller::EqualizerViewControllerBase& c = *controller;
    const float rate = c.GetSamplingRate();
    // The services get raw pointers, not ownership, so the scales must outlive every use of them.
    // Phase and delay scales are added before the control sets receive the services.
    m.services = std::make_shared<Glass::SpectrumViewServices>(m.freqScale.get(), m.curveMagScale.get(), rate);
    m.services->SetPhaseScale(m.phaseScale.get());
    m.services->SetDelayScale(m.delayScale.get());

    // Each zoom interval drives both sets' ruler and maps onto its scale, now and on every change.
    using Zoom = std::shared_ptr<Glass::Controller::LogicalFloatIntervalController>;
    using RulerOf = std::shared_ptr<Glass::RulerView> EQControls::*;
    // Without a zoom controller the rulers get no interval and the scale keeps the full range set
    // in the constructor.
    const auto follow = [&m](const Zoom& zoom, RulerOf ruler, MagScale& scale, float low, float span) {
        if (!zoom)
            return;
        (m.first.*ruler)->SetVisibleIntervalController(zoom);
        (m.second.*ruler)->SetVisibleIntervalController(zoom);
        // A raw pointer is enough, because the handler runs from this parameter's own signal.
        // Capturing the shared pointer would store it inside the object it owns and keep the
        // controller alive.
        auto* param = zoom.get();
        // Maps the logical interval to the scale's units. With low -30 and span 45, an interval of
        // 0.25 to 0.75 becomes -18.75 to 3.75 dB; 0 to 1 gives the whole -30 to 15 dB.
        const auto apply = [param, &scale, low, span] {
            const value_range<float> v = param->GetValue();
            scale.SetRange({v.min * span + low, v.max * span + low});
        };
        // The signal reports later changes only, so the present zoom is applied by hand.
        apply();
        (void)param->GetValueChangedSignal().Connect(m.tracker, [apply](const value_range<float>&) { apply(); });
    };
    follow(c.GetIntervalController(), &EQControls::magnitudeRuler, *m.curveMagScale, kMagnitudeLow, kMagnitudeSpan);
    follow(c.GetSecondIntervalController(), &EQControls::phaseRuler, *m.phaseScale, kPhaseLow, kPhaseSpan);
    follow(c.GetThirdIntervalController(), &EQControls::delayRuler, *m.delayScale, kDelayLow, kDelaySpan);

    // Read once for the control sets, so both properties must be set before SetController to reach
    // them.
    const std::optional<Color> selectedText = GetPropertyValue<EVP::NodeSelectedTextColor>();
    const Glass::Typeface rulerFont = GetPropertyValue<EVP::RulerFont>();
    for (int i = 0; i < 2; ++i)
        m.Set(i).Initialize(i == 0, controller, m.curveMagScale, m.freqScale, m.services, m.delegate, selectedText,
                            m.bandColor, m.phaseScale, rulerFont);

    applyChannelSelection();
    // Which set is shown depends on both parameters, so a change of either runs the same refresh.
    // An equalizer may lack one or both.
    for (Controller::EnumParam* channel : {c.GetSelectedChannelController(), c.GetProcessingMethodController()})
        if (channel)
            (void)channel->GetValueChangedSignal().Connect(m.tracker,
                                                           [this](const unsigned int&) { applyChannelSelection(); });

    Controller::EnumParam* hudMode = c.GetEQModeController();
    // Only the value 1 turns the mode on; an equalizer without the parameter counts as off. The
    // pointer is captured along with the Impl so that the same lambda serves the first call and
    // each change.
    const auto applyHUDMode = [&m, hudMode] {
        const bool mode = hudMode && hudMode->GetValue() == 1;
        for (EQControls* set : {&m.first, &m.second})
            if (set->hud)
                set->hud->SetHUDMode(mode);
    };
    applyHUDMode();
    // A mode change redraws the curves too, after the displays have been told. The first call
    // above needs no redraw of its own.
    if (hudMode)
        (void)hudMode->GetValueChangedSignal().Connect(m.tracker, [this, applyHUDMode](const unsigned int&) {
            applyHUDMode();
            refreshAllCurves();
        });

    // This switch touches only the auxiliary reporters; the main curves are left as they are.
    if (Controller::BoolParam* aux = c.GetAuxCurveController())
        (void)aux->GetValueChangedSignal().Connect(m.tracker, [&m](const bool&) {
            m.first.RefreshAuxReporter();
            m.second.RefreshAuxReporter();
        });

    // One handler serves all four switches because applyExtraCurves reads every one again, so the
    // order in which they change does not matter.
    for (Controller::BoolParam* show : {c.GetShowExtraCurvesController(), c.GetShowPhaseResponseController(),
                                        c.GetShowPhaseDelayController(), c.GetShowGroupDelayController()})
        if (show)
            (void)show->GetValueChangedSignal().Connect(m.tracker, [this](const bool&) { applyExtraCurves(); });
    applyExtraCurves();

    (void)c.BandsChanged.Connect(m.tracker, [this] { refreshAllCurves(); });
    (void)Glass::SetProperty<SP::SamplingRate>(*m.spectrum, rate);

    Glass::SpectrumView& spectrum = *m.spectrum;
    spectrum.AddChild(m.first.mainCurveView);
    spectrum.AddChild(m.second.mainCurveView);
    // The test on the first set speaks for both: the second set is taken to have an auxiliary
    // curve whenever the first has one.
    if (m.first.auxCurveView) {
        spectrum.AddChild(m.first.auxCurveView);
        spectrum.AddChild(m.second.auxCurveView);
    }
    spectrum.AddChild(m.first.nodeView);
    spectrum.AddChild(m.second.nodeView);
    AddChild(m.label);

    Glass::Primitive::Label& label = *m.label;
    Glass::Flex& flex = label.GetFlex();
    // Absolute placement takes the label out of the flex flow, so it overlays the graph, 24 from
    // the right edge, without taking room from it.
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    flex.SetPosition(FlexEdge::Top, 0.0f);
    flex.SetPosition(FlexEdge::Right, 24.0f);
    label.SetTextColor(Color{0.4235f, 0.4706f, 0.5098f, 1.0f});
    label.SetFont(MakeDefaultTypeface(20.0f));
    label.SetNeedsDisplay();
    SetNeedsLayout();
}

// Brings the visible set, the spectrum's processing method and the channel label into line with
// the two parameters. In mode 1 with channel 1, the second set is shown, the label reads SIDE and
// the spectrum uses the Side method; channel 0 gives the first set, MID and MidOrSum. Mode 2 does
// the same with LEFT and RIGHT.
void EqualizerView::applyChannelSelection()
{
    Impl& m = *m_impl;
    const std::shared_ptr<Controller::EqualizerViewControllerBase> controller = m.controller.lock();
    if (!controller)
        return;
    const Controller::EnumParam* modeParam = controller->GetProcessingMethodController();
    const Controller::EnumParam* channelParam = controller->GetSelectedChannelController();
    const unsigned int mode = modeParam ? modeParam->GetValue() : 0u;
    // Mode 0 ignores the channel, so a channel left at 1 still shows the first set. A missing
    // channel parameter also means the first set. Since the second set gets the opposite flag,
    // exactly one set is switched on.
    const bool main = mode == 0 || !channelParam || channelParam->GetValue() == 0;
    m.first.SetVisible(main);
    m.second.SetVisible(!main);
    std::string text;
    SSC method = SSC::MidOrSum;
    if (mode == 1) {
        text = main ? "MID" : "SIDE";
        method = main ? SSC::MidOrSum : SSC::Side;
    } else if (mode == 2) {
        text = main ? "LEFT" : "RIGHT";
        method = main ? SSC::Left : SSC::Right;
    }
    (void)Glass::SetProperty<SP::ProcessingMethod>(*m.spectrum, method);
    // In mode 0 the label is hidden as well as emptied.
    m.label->SetVisible(mode != 0);
    m.label->SetText(text);
}

void EqualizerView::applyExtraCurves()
{
    Impl& m = *m_impl;
    const std::shared_ptr<Controller::EqualizerViewControllerBase> controller = m.controller.lock();
    if (!controller)
        return;
    // A missing parameter reads as off.
    const auto read = [](const Controller::BoolParam* p) { return p && p->GetValue(); };
    EQControls::ExtraCurves curves;
    curves.on = read(controller->GetShowExtraCurvesController());
    // The main switch overrules the three others: while it is off they are not even read, and keep
    // the struct's initial values.
    if (curves.on) {
        curves.phase = read(controller->GetShowPhaseResponseController());
        curves.phaseDelay = read(controller->GetShowPhaseDelayController());
        curves.groupDelay = read(controller->GetShowGroupDelayController());
    }
    // What counts is whether the equalizer has the auxiliary parameter at all, not whether it is
    // switched on.
    const bool onAux = controller->GetAuxCurveController() != nullptr;
    m.first.ApplyExtraCurves(curves, onAux);
    m.second.ApplyExtraCurves(curves, onAux);
}

void EqualizerView::refreshAllCurves()
{
    Impl& m = *m_impl;
    // Auxiliary reporters are optional and, as with the views, the first set's answers for both.
    // Main reporters are refreshed without a check, so this must not run before the sets are
    // initialised.
    if (m.first.auxReporter) {
        m.first.RefreshAuxReporter();
        m.second.RefreshAuxReporter();
    }
    m.first.RefreshMainReporter();
    m.second.RefreshMainReporter();
}

// Prepares the spectrum and adds it to the view, so it is meant to be called once. It takes the
// ruler font and ruler background from the view's properties at this moment, and overwrites both
// colour lists with the defaults.
void EqualizerView::SetupSpectrum(const std::vector<String>& streamNames)
{
    Impl& m = *m_impl;
    Glass::SpectrumView& s = *m.spectrum;
    (void)Glass::SetProperty<SP::ChannelCount>(s, 1);
    s.Initialize(nullptr, m.freqScale, m.spectrumMagScale, m.curveMagScale, streamNames);
    (void)Glass::SetProperty<SP::RulerFont>(s, GetPropertyValue<EVP::RulerFont>());
    (void)Glass::SetProperty<SP::ShowRulerBackground>(s, GetPropertyValue<EVP::ShowRulerBackground>());
    (void)Glass::SetProperty<SP::AverageWindowSize>(s, DSP::SmoothSpectrumCalculatorConstants::AverageWindowSize::SIZE_1);
    (void)Glass::SetProperty<SP::SpectraLineColors>(
        s, {Color{0.3373f, 0.3765f, 0.4078f, 1.0f}, Color{0.6471f, 0.6745f, 0.6980f, 1.0f}});
    (void)Glass::SetProperty<SP::SpectraFillColors>(
        s, {Color{0.3373f, 0.3765f, 0.4078f, 0.2f}, Color{0.6471f, 0.6745f, 0.6980f, 0.0f}});
    EQControls::PlaceAbsolute(s);
    // The ticks run 20 to 90 by tens, 100 to 900 by hundreds, 1000 to 9000 by thousands, then
    // 10000: 27 in all. The first decade starts at its second step, which leaves out 10 Hz. Every
    // labelled frequency below is one of these ticks.
    std::vector<float> ticks;
    for (const float decade : {10.0f, 100.0f, 1000.0f})
        for (int k = decade == 10.0f ? 2 : 1; k <= 9; ++k)
            ticks.push_back(decade * static_cast<float>(k));
    ticks.push_back(10000.0f);
    (void)Glass::SetProperty<SP::FrequencyTicks>(s, ticks);
    (void)Glass::SetProperty<SP::FrequencyTicksLabels>(s, {20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f,
                                                           5000.0f, 10000.0f});
    (void)Glass::SetProperty<SP::GridMagnitudeTicks>(s, Steps(-30.0f, 16.0f, 1.0f));
    (void)Glass::SetProperty<SP::GridLineColor>(s, Color{0.1529f, 0.1961f, 0.2471f, 1.0f});
    (void)Glass::SetProperty<SP::GridLineWidth>(s, 0.5f);
    (void)Glass::SetProperty<SP::ShowMagRuler>(s, false);
    (void)Glass::SetProperty<SP::GridLineVignette>(s, Glass::Private::Float4Dim(std::array<float, 4>{0.1f, 0.9f, 0.1f, 0.9f}));
    AddChild(m.spectrum);
}

void EqualizerView::layoutChildren()
{
    Impl& m = *m_impl;
    const Rect frame = GetFrame();
    // Extents are whole pixels, cut rather than rounded: 250.8 becomes 250. A view without height
    // or width leaves the old extents alone, so the scales are never given an extent of zero.
    const int height = static_cast<int>(frame.Height());
    if (height != 0)
        for (MagScale* scale : {m.curveMagScale.get(), m.spectrumMagScale.get(), m.phaseScale.get(), m.delayScale.get()})
            scale->SetPixelExtent(height);
    const int width = static_cast<int>(frame.Width());
    if (width > 0)
        m.freqScale->SetPixelExtent(width);
    // Needs the extents set just above, since the pixel positions are computed from the same
    // scales. Before SetController there are no services, and the displays are sent no reference
    // point.
    if (m.services && m.services->GetFreqScale() && m.services->GetMagScale()) {
        const Point reference(std::round(static_cast<float>(m.services->GetFreqScale()->HzToPixel(0, 2000.0).first)),
                              m.services->MagToPixel(0.0f));
        for (EQControls* set : {&m.first, &m.second})
            if (set->hud)
                set->hud->SetReferencePoint(reference);
    }
    // The children come last, so that they are laid out with scales and reference point already
    // matching the new frame.
    Pane::layoutChildren();
}

void EqualizerView::MouseEntered(Glass::Event&)
{
    if (m_pointerInside)
        return;
    // Recorded even while the hover effect is off, so that switching it on later can pick the
    // right opacity straight away.
    m_pointerInside = true;
    if (GetPropertyValue<EVP::EnableHoverEffect>())
        SetContentOpacity(1.0f);
}

void EqualizerView::MouseExited(Glass::Event&)
{
    if (!m_pointerInside)
        return;
    m_pointerInside = false;
    if (GetPropertyValue<EVP::EnableHoverEffect>())
        SetContentOpacity(kDimmedOpacity);
}

// Fades main curves, nodes and spectra together; auxiliary curves and the heads-up displays are
// not touched. It also works before SetController, skipping whatever a set does not have yet.
void EqualizerView::SetContentOpacity(float factor)
{
    Impl& m = *m_impl;
    for (EQControls* set : {&m.first, &m.second})
        if (set->mainCurveView)
            set->mainCurveView->SetOpacity(factor);
    // The nodes are restyled whenever they are fetched again, so the fade goes to their delegate.
    for (EQControls* set : {&m.first, &m.second}) {
        if (!set->nodeView || !set->nodeDelegate)
            continue;
        // The factor must be stored first, because ApplyColors reads it. Nodes already in the view
        // are then recoloured here, as they would otherwise keep the old strength until fetched
        // again.
        set->nodeDelegate->SetFade(factor);
        for (const std::shared_ptr<View>& view : set->nodeView->GetNodes())
            if (auto* node = dynamic_cast<Rodedo::EQNode*>(view.get()))
                set->nodeDelegate->ApplyColors(*node);
    }
    if (m.spectrum)
        m.spectrum->SetSpectraOpacity(factor);
}

void EqualizerView::relayout()
{
    // The parent is held weakly and may be absent; the view then asks only for its own layout.
    if (const std::shared_ptr<View> parent = GetParent().lock())
        parent->SetNeedsLayout();
    SetNeedsLayout();
}

void EqualizerView::didSet(EVP::SpectrumDelegateKeyPath)
{
    const std::optional<std::string> path = GetPropertyValue<EVP::SpectrumDelegateKeyPath>();
    (void)Glass::SetProperty<SP::DelegateKeyPath>(*m_impl->spectrum, path.value_or(std::string()));
    relayout();
}

void EqualizerView::didSet(EVP::SamplingRate)
{
    Impl& m = *m_impl;
    const float rate = GetPropertyValue<EVP::SamplingRate>();
    (void)Glass::SetProperty<SP::SamplingRate>(*m.spectrum, rate);
    // Reporters that do not exist yet are skipped. SetController gives the spectrum the
    // controller's rate, replacing one set here earlier.
    for (EQControls* set : {&m.first, &m.second})
        for (Pellmar::EQCurveViewReporterImpl* reporter : {set->mainReporter.get(), set->auxReporter.get()})
            if (reporter)
                reporter->SetSamplingRate(rate);
    relayout();
}

void EqualizerView::didSet(EVP::ChannelCount)
{
    (void)Glass::SetProperty<SP::ChannelCount>(*m_impl->spectrum, GetPropertyValue<EVP::ChannelCount>());
    relayout();
}

namespace {

// The pre colour first, the list's second colour kept (or the default), nothing after it.
template <class ListTag> void ReplaceFirstColor(Glass::SpectrumView& spectrum, const Color& first, const Color& fallback)
{
    // A list of A, B, C with the new colour P becomes P, B; a list holding only A becomes P and
    // the fallback.
    const std::vector<Color> current = spectrum.GetPropertyValue<ListTag>();
    (void)Glass::SetProperty<ListTag>(spectrum, {first, current.size() >= 2 ? current[1] : fallback});
}

} // namespace

// Set this after SetupSpectrum, which replaces the whole colour list; the same goes for the fill
// colour below.
void EqualizerView::didSet(EVP::PreSpectrumLineColor)
{
    ReplaceFirstColor<SP::SpectraLineColors>(*m_impl->spectrum, GetPropertyValue<EVP::PreSpectrumLineColor>(),
                                             kSecondLineColor);
    relayout();
}

// The fallback fill is the line's fallback colour at an alpha of 0.15.
void EqualizerView::didSet(EVP::PreSpectrumFillColor)
{
    ReplaceFirstColor<SP::SpectraFillColors>(*m_impl->spectrum, GetPropertyValue<EVP::PreSpectrumFillColor>(),
                                             kSecondFillColor);
    relayout();
}

void EqualizerView::didSet(EVP::NodeSelectedTextColor)
{
    relayout();
}

// Switching the effect on takes hold at once: full strength if the pointer is already inside,
// dimmed if not, without waiting for the next enter or exit.
void EqualizerView::didSet(EVP::EnableHoverEffect)
{
    if (GetPropertyValue<EVP::EnableHoverEffect>())
        SetContentOpacity(m_pointerInside ? 1.0f : kDimmedOpacity);
    relayout();
}

void EqualizerView::didSet(EVP::RulerFont)
{
    relayout();
}

// The spectrum receives the value in SetupSpectrum, so it has to be set before that call.
void EqualizerView::didSet(EVP::ShowRulerBackground)
{
    relayout();
}

} // namespace UI
