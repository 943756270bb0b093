/*
 * Builds the EQ pane in two stages. Initialize makes the long-lived parts once, the solo view with
 * its own magnitude scale, and subscribes to connection changes. Each change then runs
 * onConnectionChanged, which drops the old EQ display with its subscriptions and, for a usable
 * connection, makes, styles and wires a new one. The solo view outlives these rebuilds and is
 * added again above each new display. Two trackers mirror the two lifetimes: one for the pane, one
 * for the current display.
 */
#include "editor/eq/PlumblineEQView.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Context/ProductActions.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/KeyValueCoding.h"
#include "dsp/chain/DSPSet.h"
#include "editor/eq/EqualizerHUD.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eq/EqualizerViewDelegateImpl.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "glass/core/Flex.h"
#include "glass/draw/TypefaceConstants.h"
#include "glass/plot/AltSoloController.h"
#include "glass/plot/AltSoloView.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/SpectrumViewServices.h"

#include <utility>

namespace UI {

namespace {

using Glass::Color;
using Glass::FlexEdge;
namespace EVP = EqualizerViewProperties;
namespace SP = Glass::SpectrumProperties;
namespace AP = Glass::AltSoloViewProperties;

const Glass::View::Rect kInitialFrame(0, 0, 100, 100);
constexpr Color Rgba(int r, int g, int b, int a)
{
    // Maps 0..255 channels to 0..1: 255 gives 1.0 and 49 about 0.192.
    return Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
}
constexpr Color kBackground = Rgba(49, 58, 66, 255);
constexpr Color kNodeColor = Rgba(9, 208, 222, 255);
constexpr Color kNodeSelectedText = Rgba(16, 20, 26, 255);
constexpr Color kSpectrumBackground = Rgba(16, 20, 26, 255);
constexpr float kFallbackRate = 44100.0f;

void CoverParent(Glass::View& view)
{
    // Absolute position with all four edges at 0 stretches the view over its parent and lets
    // several such views overlap instead of sharing the space.
    Glass::Flex& flex = view.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom})
        flex.SetPosition(edge, 0.0f);
}

// The instance's own solo band, from the value tree's alternative-solo module; none when the
// instance has no such module.
std::shared_ptr<Glass::AltSoloController> FindAltSoloController(const Context::PlumblineContextBase& context)
{
    const std::shared_ptr<Controller::KeyValueCodingMap>& tree = context.GetValueTree();
    // A missing tree and a missing module both end as a null node, and so as a null controller.
    const Controller::KeyValueCoding* node =
        tree ? Controller::FindKeyValueCoding(*tree, "dsp.Alt Solo") : nullptr;
    return node ? Glass::AltSoloController::Create(*node) : nullptr;
}

float ProcessingRate(const Context::PlumblineContextBase& context)
{
    // The cast gives null for a missing set as well as for one of another type. Both cases, and a
    // rate that is not yet positive, fall back to 44100.
    const auto* set = dynamic_cast<const DSP::DSPSet*>(context.GetDSPSet());
    return set && set->GetSamplingRate() > 0.0f ? set->GetSamplingRate() : kFallbackRate;
}

} // namespace

PlumblineEQView::PlumblineEQView(MVTag tag, const Rect& frame)
    : Pane(tag, frame), m_hudFactory(&MakePlumblineHUD)
{
}

PlumblineEQView::~PlumblineEQView()
{
    // The children go with the members, before the solo scale, not later with the base.
    if (m_eqView)
        m_eqView->RemoveFromParent();
    if (m_altSoloView)
        m_altSoloView->RemoveFromParent();
}

void PlumblineEQView::SetHUDFactory(HUDFactory factory)
{
    m_hudFactory = std::move(factory);
}

void PlumblineEQView::Initialize(Context::PlumblineContextBase* context, std::shared_ptr<FreqScale> freqScale,
                                 Canvas* canvas, Frame* frame)
{
    // The solo view doubles as the mark of a finished set-up. A null context returns before it is
    // made, so a later call with a real context still works.
    if (m_altSoloView || !context)
        return;
    m_context = context;
    m_canvas = canvas;
    m_frame = frame;
    (void)Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*this,
                                                                     Glass::ColorOrGradient(kBackground));

    std::shared_ptr<Glass::AltSoloController> altSolo = FindAltSoloController(*context);
    m_altSoloMagScale = std::make_unique<MagScale>(String("Alt Solo Mag Scale"));
    m_altSoloMagScale->SetRange({kAltSoloMinDb, kAltSoloMaxDb}, true, false);
    // The services receive bare pointers to both scales. The magnitude scale belongs to this pane
    // and must not be replaced while the solo view exists.
    auto services = std::make_shared<Glass::SpectrumViewServices>(freqScale.get(), m_altSoloMagScale.get(),
                                                                  ProcessingRate(*context));

    m_altSoloView = View::Make<Glass::AltSoloView>(kInitialFrame);
    Glass::AltSoloView& solo = *m_altSoloView;
    CoverParent(solo);
    (void)Glass::SetProperty<AP::AntiAlias>(solo, true);
    (void)Glass::SetProperty<AP::LineColor>(solo, Rgba(100, 100, 100, 255));
    (void)Glass::SetProperty<AP::FillColor>(solo, Rgba(100, 100, 100, 155));
    (void)Glass::SetProperty<AP::DrawCurve>(solo, true);
    (void)Glass::SetProperty<AP::FillCurve>(solo, true);
    // The controller may be null here, when the instance has no solo module; the view is made all
    // the same.
    solo.Initialize(std::move(services), std::move(altSolo));

    (void)context->ConnectionChanged().Connect(
        m_tracker,
        [this, freqScale](const Context::ConnectionInfo& info) { onConnectionChanged(info, freqScale); });
    // The signal covers only later changes, so the present connection is applied by hand through
    // the same path.
    onConnectionChanged(context->GetConnectionInfo(), freqScale);
}

void PlumblineEQView::onConnectionChanged(const Context::ConnectionInfo& info,
                                          const std::shared_ptr<FreqScale>& freqScale)
{
    // Goes first, so that neither the spectrum switch nor the old delegate's signal can reach this
    // pane while the old display is taken down.
    m_eqTracker.reset();
    if (m_eqView) {
        m_eqView->RemoveFromParent();
        m_eqView.reset();
    }
    // Any mode but 1 and 2 leaves the pane without an EQ display, and GetEQView returns null. The
    // solo view becomes a child only further down, so it is not shown before the first usable
    // connection.
    if (info.mode != 1 && info.mode != 2)
        return;

    // A new tracker for the new display; the connections below dereference it, so it must be
    // filled before them.
    m_eqTracker.emplace();
    m_eqView = View::Make<EqualizerView>(kInitialFrame);
    EqualizerView& eq = *m_eqView;
    eq.SetFreqScale(freqScale);
    CoverParent(eq);
    eq.GetFlex().SetWidthPercent(100.0f);
    (void)Glass::SetProperty<EVP::ShowRulerBackground>(eq, false);
    (void)Glass::SetProperty<EVP::RulerFont>(eq, Glass::Typefaces::kEQViewRulerFont);
    eq.SetupSpectrum({String("SmoothAudioDataStream")});
    Glass::SpectrumView& spectrum = *eq.GetSpectrumView();
    (void)Glass::SetProperty<SP::FrequencyTicks>(spectrum, {250.0f, 2000.0f, 8000.0f});
    (void)Glass::SetProperty<SP::GridMagnitudeTicks>(spectrum, {0.0f});
    (void)Glass::SetProperty<SP::BackgroundColor>(spectrum, kSpectrumBackground);
    (void)Glass::SetProperty<SP::ShowMagRuler>(spectrum, false);
    (void)Glass::SetProperty<EVP::ChannelCount>(eq, 1);

    AddChild(m_eqView);
    // Added after the EQ display at every rebuild, although it may already be a child, so that it
    // keeps its place above the new view.
    AddChild(m_altSoloView);

    (void)Glass::SetProperty<EVP::SpectrumDelegateKeyPath>(
        eq, std::optional<std::string>(info.meterKeyPath.StdString()));
    (void)Glass::SetProperty<EVP::SamplingRate>(eq, info.samplingRate);

    // A controller of another kind than the EQ screen's leaves the display passive, as none does.
    const auto controller =
        std::dynamic_pointer_cast<Controller::EqualizerViewControllerBase>(info.controller);
    if (controller) {
        // A local copy lets the delegate's handler capture the context alone, without this pane.
        Context::PlumblineContextBase* context = m_context;
        // An empty factory, which SetHUDFactory accepts, means that no heads-up displays are made.
        if (m_hudFactory)
            eq.CreateHUDs([this, context] { return m_hudFactory(*context); });
        auto delegate = std::make_shared<Controller::EqualizerViewDelegateImpl>();
        (void)delegate->nodeAddedSignal.Connect(*m_eqTracker, [context] {
            // Without a store the new node is simply not reported.
            if (const std::shared_ptr<XqBase::Store>& store = context->GetStore())
                store->Dispatch(Plumbline::Actions::BuiltInEQNodeAdded{});
        });
        eq.SetDelegate(std::move(delegate));
        // The band index is ignored: all bands share one colour.
        eq.SetBandColorFunction([](int) { return kNodeColor; });
        (void)Glass::SetProperty<EVP::NodeSelectedTextColor>(eq, std::optional<Color>(kNodeSelectedText));
        eq.SetController(controller);
        (void)Glass::SetProperty<EVP::EnableHoverEffect>(eq, true);
        // The frame is optional in Initialize; without one the heads-up displays get no context
        // from here.
        if (m_frame)
            eq.SetHUDContext(*m_context, *m_frame);
    }

    // Runs for passive displays too, since the switch does not depend on the controller. If the
    // state holder or the parameter is missing, the spectrum keeps the visibility it was created
    // with.
    Context::PlumblineUIState* state = m_context->GetUIStateHolder();
    Controller::BoolParam* show =
        state ? Controller::GetParam<Controller::BoolParam>(*state, String("Show Spectrum")) : nullptr;
    if (!show)
        return;
    (void)show->GetValueChangedSignal().Connect(*m_eqTracker,
                                                [this](const bool& value) { showSpectrum(value); });
    // The new display knows nothing of the switch yet, so the current value is applied once after
    // connecting.
    showSpectrum(show->GetValue());
}

void PlumblineEQView::showSpectrum(bool show)
{
    if (!m_eqView)
        return;
    // The spectrum view and its renderer may each be absent, and a renderer without spectra has
    // nothing to switch. The request is then dropped, not remembered.
    const std::shared_ptr<Glass::SpectrumView> spectrum = m_eqView->GetSpectrumView();
    SmoothMultiSpectrumUI* renderer = spectrum ? spectrum->GetRendererWindow() : nullptr;
    if (!renderer || renderer->GetSpectrumCount() < 1)
        return;
    renderer->SetSpectrumVisible(show);
    spectrum->SetNeedsDisplay();
}

void PlumblineEQView::layoutChildren()
{
    const int height = static_cast<int>(GetFrame().Height());
    // A height of 0 is skipped, so the scale keeps its last usable extent. The extent is set
    // before the base lays out the children, which therefore meet the current scale.
    if (height != 0 && m_altSoloMagScale)
        m_altSoloMagScale->SetPixelExtent(height);
    Pane::layoutChildren();
}

std::shared_ptr<EqualizerHUDBase> MakePlumblineHUD(Context::PlumblineContextBase& context)
{
    auto hud = View::Make<EqualizerHUD>(kInitialFrame);
    // The display keeps a bare reference to its surroundings through this call, so it is set
    // before anyone else receives the object.
    hud->SetPluginContext(&context);
    return hud;
}

} // namespace UI
