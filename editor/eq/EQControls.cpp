/*
 * Builds and runs one band set of the equalizer display. The constructor makes the basic views,
 * and one Initialize call binds them to the controller, creates the reporters and optional views,
 * and stacks three layers: the add-node layer with its rulers behind, the nodes in the middle, the
 * overlay in front. After that the node delegate drives the code: selections and drags arrive as
 * callbacks, move or hide the heads-up display and end in a text announcement. Band switches
 * recolour the add-node button through signals. The shown band is kept in hudBand, which the
 * selection, drag and visibility code all consult, and the heads-up display must be set before
 * Initialize to be wired in.
 */
#include "editor/eq/EQControls.h"

#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "editor/eq/DefaultTypeface.h"
#include "editor/eq/EQCurveViewReporterImpl.h"
#include "editor/eq/EqualizerHUDBase.h"
#include "editor/eq/EqualizerNodeViewDelegate.h"
#include "editor/rodedo/AddNodeButton.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "editor/rodedo/SelectedBandsController.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/PrimitiveImageView.h"
#include "glass/core/Flex.h"
#include "glass/draw/Image.h"
#include "glass/plot/AltSoloView.h"
#include "glass/plot/BandSoloView.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/NodeView.h"
#include "glass/plot/RulerView.h"
#include "glass/plot/SpectrumViewServices.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Glass::Color;
using Glass::CurveViewGradientMode;
using Glass::RulerViewBackgroundMode;
using Glass::RulerViewOrientation;
using Glass::RulerViewUnitMode;
using Glass::FlexEdge;
using Glass::View;
using Rect = View::Rect;
namespace RP = Glass::RulerViewProperties;
namespace EP = Glass::EQCurveViewProperties;
namespace BP = Glass::ButtonProperties;

// A starting frame only; the flex settings made later decide where the views that have them really
// lie.
const Rect kPlaceholder(0, 0, 100, 100);
// Fills colour slots that are not meant to show: those paired with stroke width 0, or with filling
// and gradient switched off.
constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kNone{0.0f, 0.0f, 0.0f, 0.0f};
constexpr Color kLightGrey{0.75f, 0.75f, 0.75f, 1.0f};
constexpr Color kDarkGreyBlue{0.3373f, 0.3765f, 0.4078f, 1.0f};
constexpr Color kRulerText{0.4549f, 0.5098f, 0.5490f, 1.0f};
constexpr Color kUnitBackdrop{0.0627f, 0.0784f, 0.1020f, 1.0f};
constexpr Color kAddNodeDefault{0.1059f, 0.6824f, 0.8471f, 1.0f};

// The three extra curves: label, colour, colour name, tooltip.
struct ExtraCurve {
    const char* label;
    Color colour;
    // Becomes part of the active icon's file name, so it must match an archive image: "purple"
    // gives view-active-purple.png.
    const char* colourName;
    const char* toolTip;
};
// The order is shared by index with the show parameters in setUpExtraCurveSelector and with
// extraCurveButtons, and configureCurveView takes its line colours from entries 0, 1 and 2.
// Reordering one of them alone would pair a label with another curve's switch or colour.
constexpr ExtraCurve kExtraCurves[3] = {
    {"Phase Response", {0.6510f, 0.3647f, 0.8941f, 1.0f}, "purple", "Shows or hides the phase response curve."},
    {"Phase Delay", {1.0f, 0.3765f, 0.1098f, 1.0f}, "orange", "Shows or hides the phase delay curve."},
    {"Group Delay", {0.6471f, 0.6745f, 0.6980f, 1.0f}, "gray", "Shows or hides the group delay curve."},
};

// Absolute along the right edge, full height.
void PlaceOnTheRight(View& view, float right, float width)
{
    Glass::Flex& flex = view.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    flex.SetPosition(FlexEdge::Right, right);
    flex.SetPosition(FlexEdge::Top, 0.0f);
    flex.SetPosition(FlexEdge::Bottom, 0.0f);
    flex.SetWidth(width);
}

// Replaces the alpha rather than scaling it, so the colour's own alpha is lost: alpha 1.0 and
// alpha 0.5 both become 0.1 when 0.1 is asked for.
Color WithAlpha(const Color& colour, float alpha)
{
    return Color{colour.red, colour.green, colour.blue, alpha};
}

// The result can be empty, so callers test it before they read a size or set an image.
std::optional<Glass::Image> ArchiveImage(const std::string& path)
{
    return Glass::Image::MakeOptional(Glass::Resource::Path{path}, Glass::ImageLoadMode::Lazy);
}

// What the three value rulers share; `units` and the unit mode differ.
void SetUpValueRuler(Glass::RulerView& ruler, const Glass::Typeface& font, const char* units,
                     RulerViewUnitMode unitMode, Glass::DirectionalFloatInterval interval)
{
    (void)Glass::SetProperty<RP::Orientation>(ruler, RulerViewOrientation::Right);
    (void)Glass::SetProperty<RP::LabelOffset>(ruler, View::Point(-5.0f, -5.0f));
    (void)Glass::SetProperty<RP::UnitOffset>(ruler, View::Point(-5.0f, 15.0f));
    (void)Glass::SetProperty<RP::FloatScale>(ruler, Glass::FloatScale());
    (void)Glass::SetProperty<RP::DirectionalFloatInterval>(ruler, interval);
    (void)Glass::SetProperty<RP::UnitBackdropColor>(ruler, kUnitBackdrop);
    (void)Glass::SetProperty<RP::Font>(ruler, font);
    (void)Glass::SetProperty<RP::Units>(ruler, std::string(units));
    (void)Glass::SetProperty<RP::UnitMode>(ruler, unitMode);
    (void)Glass::SetProperty<RP::Background>(ruler, RulerViewBackgroundMode::None);
    (void)Glass::SetProperty<RP::TextColor>(ruler, kRulerText);
}

// The multiples k x step within lo..hi (lo <= 0 <= hi), k counted from trunc(lo / step) to
// trunc(hi / step).
std::vector<float> Multiples(float lo, float hi, double step)
{
    std::vector<float> values;
    // Truncation goes toward zero, which drops multiples outside the range only when the range
    // contains 0. For -15 to 15 in steps of 2 it gives k from -7 to 7, so -14 to 14. A range
    // starting at 3 would wrongly begin with 2, hence the precondition.
    const auto first = static_cast<long long>(std::trunc(static_cast<double>(lo) / step));
    const auto last = static_cast<long long>(std::trunc(static_cast<double>(hi) / step));
    // Each value is computed as k x step instead of by repeated addition, so rounding errors do
    // not build up over the long label sets of small steps such as 0.01.
    for (long long k = first; k <= last; ++k)
        values.push_back(static_cast<float>(static_cast<double>(k) * step));
    return values;
}

// The label sets of a zoomable ruler: multiples of each step within the range, each set from the
// zoomed length at which it appears.
Glass::RulerView::LabelValues Ticks(float lo, float hi, std::initializer_list<std::pair<float, double>> stepsFrom)
{
    // The key is the zoomed length, so two entries with the same length would leave only the later
    // step's labels.
    Glass::RulerView::LabelValues values;
    for (const auto& [from, step] : stepsFrom)
        values[from] = Multiples(lo, hi, step);
    return values;
}

// The value range a ruler spans, read from the scale's current limits at the time of the call; the
// ruler receives a copy of the two numbers and not the scale.
Glass::DirectionalFloatInterval RangeOf(const UI::MagScale& scale)
{
    using D = Glass::DirectionalFloatInterval::Direction;
    // A scale without both parameters has its limits left unread, and the result runs from 1 to 0,
    // with the first end above the second.
    if (!scale.GetMinParam() || !scale.GetMaxParam())
        return {D::Increasing, 1.0f, 0.0f};
    return {D::Increasing, scale.GetLimits().first, scale.GetLimits().second};
}

Glass::BandSoloControllers ViewBandSolo(const Controller::BandSoloControllers& c)
{
    // The view reads neither the soloed band nor any index type of its own.
    return Glass::BandSoloControllers{c.enable, nullptr, c.cutoffLow, c.cutoffHigh};
}

// The palette of one band (or, without a band, the list's first entry): B the band's colour, C the
// composite's, W its width. Only the selected states are stroked; every state fills.
Glass::EQCurveColorPalette Palette(const std::optional<Color>& band, const Color& composite, float width)
{
    // Without a band both colours become transparent, and the alpha helper below returns the same
    // transparent colour, so such an entry has no visible fill or gradient. Its selected lines
    // still get visible colours.
    const Color b = band.value_or(kNone);
    const Color c = band ? composite : kNone;
    const auto alpha = [&](const Color& colour, float a) { return band ? WithAlpha(colour, a) : kNone; };
    Glass::EQCurveColorPalette p;
    // The four slots of each array belong together by index. Slots 1 and 3 are the stroked ones;
    // the red in 0 and 2 goes with stroke width 0.
    p.lineColors = {kRed, band ? b : Color{1.0f, 1.0f, 0.0f, 1.0f}, kRed, Color{0.5f, 0.5f, 0.5f, 1.0f}};
    p.strokeWidths = {0.0f, width, 0.0f, width};
    // Slots 0 and 1 use the band's colour and slots 2 and 3 the composite's. Within each pair the
    // selected state is the stronger one, for example 0.1 against 0.2 for the band's colour.
    p.fillColors = {alpha(b, 0.1f), alpha(b, 0.2f), alpha(c, 0.03f), alpha(c, 0.1f)};
    p.gradientColors = {alpha(b, 0.45f), alpha(b, 0.6f), alpha(c, 0.1f), alpha(c, 0.3f)};
    p.gradientModes.fill(Glass::CurveViewGradientMode::Proportional);
    return p;
}

} // namespace

// These parts exist from construction on, so the display can reach them before Initialize. The
// auxiliary curve, the reporters, the node delegate, the overlay and both solo views stay null
// until then, and some of them stay null afterwards when the equalizer lacks the feature.
EQControls::EQControls()
    : mainCurveView(View::Make<Glass::EQCurveView>(kPlaceholder)), nodeView(View::Make<Glass::NodeView>(kPlaceholder)),
      addNodeButton(View::Make<Rodedo::AddNodeButton>(kPlaceholder)),
      magnitudeRuler(View::Make<Glass::RulerView>(kPlaceholder)), phaseRuler(View::Make<Glass::RulerView>(kPlaceholder)),
      delayRuler(View::Make<Glass::RulerView>(kPlaceholder)), extraCurveSelector(View::Make<View>(kPlaceholder)),
      extraCurveRow(View::Make<View>(kPlaceholder))
{
    for (std::shared_ptr<Glass::Button>& button : extraCurveButtons)
        button = View::Make<Glass::Button>(kPlaceholder);
}

EQControls::~EQControls() = default;

void EQControls::PlaceAbsolute(View& view)
{
    Glass::Flex& flex = view.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom})
        flex.SetPosition(edge, 0.0f);
}

// Only stores the pointer. The remove callback, the band-solo controllers, the blocking view and
// the place in the overlay are all given out in Initialize, so a display set after that would get
// none of them.
void EQControls::SetHUD(std::shared_ptr<UI::EqualizerHUDBase> display)
{
    hud = std::move(display);
}

// The order of the steps matters: the equalizer, the selection and the band colours must be stored
// before the curve views are configured, because the palettes are built from them, and the
// selection callbacks are connected at the end.
void EQControls::Initialize(bool main, const std::shared_ptr<Controller::EqualizerViewControllerBase>& controller,
                            std::shared_ptr<UI::MagScale> curveScale, std::shared_ptr<UI::FreqScale> freqScale,
                            std::shared_ptr<Glass::SpectrumViewServices> services,
                            std::shared_ptr<UI::EqualizerViewDelegate> delegate,
                            std::optional<Color> selectedTextColor, BandColorFunction bandColor,
                            std::shared_ptr<UI::MagScale> phaseScale, Glass::Typeface rulerFont)
{
    // A call that lacks one of these leaves the set untouched and can be repeated later with
    // everything present. The delegate, the band colour function and the text colour are not
    // checked here; without a colour function the palettes use the light node colour.
    if (m_initialized || !controller || !curveScale || !freqScale || !services || !phaseScale)
        return;
    m_initialized = true;
    m_main = main;
    // Held weakly, so this set does not keep the view controller alive; onSelection locks it
    // before each use.
    m_controller = controller;
    m_bandColor = std::move(bandColor);
    Controller::EqualizerViewControllerBase& c = *controller;

    setUpMagnitudeRuler(*curveScale, rulerFont);
    // The rulers stand side by side from the right edge: magnitude takes 0 to 25, phase 25 to 70
    // and delay 70 to 115. ApplyExtraCurves moves the delay ruler later, when phase is hidden.
    PlaceOnTheRight(*phaseRuler, kRulerWidth, kExtraRulerWidth);
    SetUpValueRuler(*phaseRuler, rulerFont, "\u00b0", RulerViewUnitMode::PerLabel, RangeOf(*phaseScale));
    (void)Glass::SetProperty<RP::MaxZoom>(*phaseRuler, 400.0f);
    (void)Glass::SetProperty<RP::KPrecision>(*phaseRuler, std::nullopt);
    // Steps get finer as the zoomed length grows. At the coarsest, 1440 / 500 truncates to 2, so
    // the labels run from -1000 to 1000; from length 800 on, steps of 100 give -1400 to 1400.
    phaseRuler->SetLabelValues(
        Ticks(-1440.0f, 1440.0f, {{0.0f, 500.0f}, {800.0f, 100.0f}, {2000.0f, 50.0f}, {8000.0f, 10.0f},
                                  {20000.0f, 5.0f}, {80000.0f, 1.0f}}));
    PlaceOnTheRight(*delayRuler, kRulerWidth + kExtraRulerWidth, kExtraRulerWidth);
    SetUpValueRuler(*delayRuler, rulerFont, "ms", RulerViewUnitMode::Axis,
                    {Glass::DirectionalFloatInterval::Direction::Increasing, -15.0f, 15.0f});
    (void)Glass::SetProperty<RP::MaxZoom>(*delayRuler, 400.0f);
    (void)Glass::SetProperty<RP::KPrecision>(*delayRuler, std::nullopt);
    (void)Glass::SetProperty<RP::Precision>(*delayRuler, 2);
    // The range matches the interval set above. The finest step of 0.01 fits the two decimals of
    // the precision property.
    delayRuler->SetLabelValues(Ticks(-15.0f, 15.0f, {{0.0f, 2.0f}, {800.0f, 1.0f}, {2000.0f, 0.5f},
                                                     {8000.0f, 0.1}, {20000.0f, 0.05}, {80000.0f, 0.01}}));
    setUpExtraCurveSelector(c);

    // May be null; the loops over bands here and in the helper methods check for that before they
    // use it.
    m_equalizer = main ? c.GetFirstEQController() : c.GetSecondEQController();
    m_bandSolo = c.GetBandSoloControllers();
    m_bandSoloSupported = c.HasBandSolo();
    nodeDelegate = std::make_shared<EqualizerNodeViewDelegate>(m_equalizer, std::move(delegate), m_bandSolo,
                                                               m_bandSoloSupported, m_bandColor, selectedTextColor);
    nodeDelegate->InitScales(curveScale, freqScale);
    nodeView->SetDelegate(nodeDelegate);
    addNodeButton->SetNodeViewDelegate(nodeDelegate);
    PlaceAbsolute(*nodeView);
    m_selection = main ? c.GetFirstSelectedBandsController() : c.GetSecondSelectedBandsController();

    // The band designers get a weak reference, so the reporters that hold them do not keep the
    // view controller alive.
    const std::weak_ptr<Controller::EqualizerViewControllerBase> weak = controller;
    Rodedo::EQCurveViewOptions options;
    options.dynamicGainForMode = c.GetAppliedGainFunction();
    const std::function<bool(int)> unity = c.GetIsShapeResponseUnityAtZeroGainFn();
    // Wrapped only when the controller supplies a function. Wrapping an empty one would give a
    // callable that looks set but throws std::bad_function_call when used.
    if (unity)
        options.isShapeFlatAtZeroGain = [unity](unsigned int shape) { return unity(static_cast<int>(shape)); };
    const float rate = c.GetSamplingRate();
    // The reporter receives raw pointers to the equalizer and the selection; the shared pointers
    // in m_equalizer and m_selection are this set's hold on those objects and must not be reset
    // while a reporter is in use. The index 0 or 1 tells the designer which band set it serves.
    mainReporter = std::make_shared<Pellmar::EQCurveViewReporterImpl>(
        options, m_equalizer.get(), m_selection.get(), Pellmar::MakeBandDesigner(weak, main ? 0 : 1),
        c.GetIsActiveFunction(), c.GetLatencyModeController());
    mainReporter->SetSamplingRate(rate);
    const bool hasAux = c.GetAuxCurveController() != nullptr;
    if (hasAux) {
        // Same bands, selection and options as the main reporter; only the designer differs, so
        // both curves describe the same nodes through different filters.
        auxReporter = std::make_shared<Pellmar::EQCurveViewReporterImpl>(
            options, m_equalizer.get(), m_selection.get(), Pellmar::MakeAuxBandDesigner(weak, main ? 0 : 1),
            c.GetIsActiveFunction(), c.GetLatencyModeController());
        auxReporter->SetSamplingRate(rate);
    }

    mainCurveView->Initialize(services, mainReporter);
    // With an auxiliary curve the main one steps back: thin and dark, while the auxiliary curve
    // takes the light colour and width 2 that the main curve has when it is alone.
    configureCurveView(*mainCurveView, hasAux ? kDarkGreyBlue : kLightGrey, hasAux ? 1.0f : 2.0f);
    // Filling the bands is switched off on the main view after configureCurveView turned it on, so
    // with two curves only the auxiliary view fills its bands. The order matters, since
    // configuring afterwards would turn the fill on again.
    if (hasAux) {
        auxCurveView = View::Make<Glass::EQCurveView>(kPlaceholder);
        auxCurveView->Initialize(services, auxReporter);
        configureCurveView(*auxCurveView, kLightGrey, 2.0f);
        (void)Glass::SetProperty<EP::FillFilterCurves>(*mainCurveView, false);
    }

    PlaceAbsolute(*addNodeButton);
    addNodeButton->SetCurveView(mainCurveView->GetCompositeCurve());
    // The rulers and the selector become children of the add-node layer, so they are shown and
    // hidden along with the node view. ApplyExtraCurves asks this layer for a new layout when it
    // moves a ruler.
    for (const std::shared_ptr<View>& child :
         {std::shared_ptr<View>(magnitudeRuler), std::shared_ptr<View>(phaseRuler), std::shared_ptr<View>(delayRuler),
          extraCurveSelector})
        addNodeButton->AddChild(child);
    // The two views need each other: the node view shows the add-node layer behind its nodes, and
    // that layer is told which node view it serves.
    nodeView->SetBackgroundView(addNodeButton);
    addNodeButton->SetNodeView(nodeView);

    if (const std::shared_ptr<Glass::AltSoloController> altSolo = c.GetAltSoloController()) {
        altSoloView = View::Make<Glass::AltSoloView>(kPlaceholder);
        Glass::AltSoloView& a = *altSoloView;
        PlaceAbsolute(a);
        namespace AP = Glass::AltSoloViewProperties;
        (void)Glass::SetProperty<AP::AntiAlias>(a, true);
        (void)Glass::SetProperty<AP::LineColor>(a, Color{0.25f, 0.25f, 0.25f, 1.0f});
        (void)Glass::SetProperty<AP::FillColor>(a, Color{0.0f, 0.0f, 0.0f, 0.4f});
        (void)Glass::SetProperty<AP::DrawCurve>(a, true);
        (void)Glass::SetProperty<AP::FillCurve>(a, true);
        a.Initialize(services, altSolo);
        // The alt-solo band takes no input meant for this set's nodes.
        const std::weak_ptr<Glass::NodeView> nodes = nodeView;
        // The overlay lies in front of the nodes, so without this test the band would claim clicks
        // aimed at a node beneath it. The node view is captured weakly so that the handler does
        // not keep it alive; once it is gone, each point counts as a hit.
        a.SetHitTest([nodes](const View::Point& point) {
            const std::shared_ptr<Glass::NodeView> view = nodes.lock();
            return !view || !view->IsPointOnNode(point);
        });
        (void)Glass::SetProperty<AP::FrequencyLabelColor>(a, kLightGrey);
        (void)Glass::SetProperty<AP::FrequencyLabelMargin>(a, 20.0f);
        (void)Glass::SetProperty<AP::FrequencyLabelFont>(a, UI::MakeDefaultTypeface(10.0f));
    }

    // Called once for the starting state; the signals connected next report only later changes. A
    // change of one band recomputes the colour from all bands, because it can alter which disabled
    // band comes first.
    updateAddNodeColors();
    if (m_equalizer)
        for (int i = 0; i < m_equalizer->GetNumBands(); ++i)
            if (Controller::BoolParam* enable = m_equalizer->GetBand(i)->GetOptions().enable)
                (void)enable->GetValueChangedSignal().Connect(m_tracker, [this](const bool&) { updateAddNodeColors(); });

    // The heads-up display is optional. Its remove callback captures this object by plain pointer,
    // so it must not be called after the set is destroyed.
    if (hud) {
        hud->SetRemoveBandCallback([this] { RemoveSelectedNode(); });
        addNodeButton->SetBlockingView(hud);
        if (m_bandSoloSupported)
            hud->SetBandSoloControllers(ViewBandSolo(m_bandSolo));
    }

    // Made even when none of its three possible children exist, so the node view gets a foreground
    // in each case. Children are added in the order alternative solo, band solo, heads-up display.
    overlay = View::Make<View>(kPlaceholder);
    PlaceAbsolute(*overlay);
    if (altSoloView)
        overlay->AddChild(altSoloView);
    if (m_bandSoloSupported) {
        bandSoloView = View::Make<Glass::BandSoloView>(kPlaceholder);
        bandSoloView->SetBandSoloControllers(ViewBandSolo(m_bandSolo));
        bandSoloView->SetFrequencyScale(freqScale);
        PlaceAbsolute(*bandSoloView);
        overlay->AddChild(bandSoloView);
    }
    if (hud)
        overlay->AddChild(hud);
    nodeView->SetForegroundView(overlay);

    // Connected last: by now the heads-up display, the overlay and the band-solo controllers that
    // onSelection and onDrag use are in place, so a selection reported from here on finds them
    // ready.
    nodeDelegate->SetSelectedBandsController(m_selection);
    nodeDelegate->SetSelectionChangedCallback([this](const SelectedNode& node) { onSelection(node); });
    nodeDelegate->SetNodeDragCallback(
        [this](int band, Rodedo::EQNodeViewDelegate::NodeDragMode mode) { onDrag(band, static_cast<int>(mode)); });
}

void EQControls::setUpMagnitudeRuler(const UI::MagScale& curveScale, const Glass::Typeface& font)
{
    PlaceOnTheRight(*magnitudeRuler, 0.0f, kRulerWidth);
    SetUpValueRuler(*magnitudeRuler, font, "dB", RulerViewUnitMode::Axis, RangeOf(curveScale));
    Glass::RulerView::LabelValues ticks;
    // Written out because the labels are not evenly spaced: they go in steps of 6 up to 6 and then
    // end with 10, where a multiple of 6 would give 12.
    ticks[0.0f] = {-24.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f, 10.0f};
    // Steps of 2 from -24 to 14 give 20 labels. The next set uses steps of 1 from -30 to 16, which
    // makes 47. These ranges are fixed and do not follow the curve scale's limits.
    ticks[830.0f] = Multiples(-24.0f, 14.0f, 2.0f);
    ticks[1714.0f] = Multiples(-30.0f, 16.0f, 1.0f);
    magnitudeRuler->SetLabelValues(std::move(ticks));
    (void)Glass::SetProperty<RP::YBottomExclusionMargin>(*magnitudeRuler, 15.0f);
}

void EQControls::setUpExtraCurveSelector(Controller::EqualizerViewControllerBase& c)
{
    Controller::BoolParam* const shows[3] = {c.GetShowPhaseResponseController(), c.GetShowPhaseDelayController(),
                                             c.GetShowGroupDelayController()};
    // With no extra curve to switch, the selector keeps no flex settings and gets no children.
    if (!shows[0] && !shows[1] && !shows[2])
        return;
    View& selector = *extraCurveSelector;
    Glass::Flex& flex = selector.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    flex.SetPosition(FlexEdge::Top, 0.0f);
    flex.SetPosition(FlexEdge::Left, 0.0f);
    flex.SetPosition(FlexEdge::Right, 0.0f);
    flex.SetHeight(100.0f);
    flex.SetAlignItems(Glass::FlexAlignment::FlexStart);
    flex.SetJustifyContent(Glass::JustifyContent::Center);
    flex.SetFlexDirection(Glass::FlexDirection::Row);
    selector.AddChild(extraCurveRow);

    // The row takes its width and height from this image, so without it there is nothing to lay
    // the buttons out in, and none are added.
    const std::optional<Glass::Image> background = ArchiveImage("UI/png/Equalizer/extra-curves/curves-bg.png");
    if (!background)
        return;
    auto image = View::Make<Glass::Primitive::ImageView>(kPlaceholder);
    image->SetImage(background);
    Glass::Flex& imageFlex = image->GetFlex();
    // Absolute, so the image takes no part in the row's distribution of space, which then applies
    // to the buttons alone. It is added before them to serve as their backdrop.
    imageFlex.SetFlexPosition(Glass::FlexPosition::Absolute);
    imageFlex.SetPosition(FlexEdge::Left, 0.0f);
    imageFlex.SetPosition(FlexEdge::Top, 0.0f);
    Glass::Flex& row = extraCurveRow->GetFlex();
    row.SetAlignItems(Glass::FlexAlignment::FlexStart);
    row.SetJustifyContent(Glass::JustifyContent::SpaceAround);
    row.SetPadding(FlexEdge::Left, 12.0f);
    row.SetPadding(FlexEdge::Right, 12.0f);
    row.SetFlexDirection(Glass::FlexDirection::Row);
    row.SetFlexShrink(0.0f);
    row.SetPosition(FlexEdge::Top, 0.0f);
    row.SetHeight(background->size.height);
    row.SetWidth(background->size.width);
    extraCurveRow->AddChild(image);

    using M = Glass::Primitive::Button::Mode;
    using S = Glass::Primitive::Button::State;
    for (int i = 0; i < 3; ++i) {
        // A curve without a parameter gets no button, and the remaining ones share the row. The
        // unused button object still exists in extraCurveButtons but has no parent.
        if (!shows[i])
            continue;
        const ExtraCurve& curve = kExtraCurves[i];
        Glass::Button& b = *extraCurveButtons[static_cast<std::size_t>(i)];
        b.GetFlex().SetHeight(30.0f);
        (void)Glass::SetProperty<BP::Padding>(b, 5.0f);
        (void)Glass::SetProperty<BP::Text>(b, std::string(curve.label));
        (void)Glass::SetProperty<BP::TextColor<M::Normal, S::Active>>(b, curve.colour);
        (void)Glass::SetProperty<BP::TextColor<M::Pressed, S::Active>>(b, curve.colour);
        (void)Glass::SetProperty<BP::TextColor<M::HoverPressed, S::Active>>(b, curve.colour);
        (void)Glass::SetProperty<BP::TextColor<M::Hover, S::Active>>(b, curve.colour);
        (void)Glass::SetProperty<BP::TextColor<M::Normal, S::Inactive>>(b, kDarkGreyBlue);
        (void)Glass::SetProperty<BP::TextColor<M::Pressed, S::Inactive>>(b, kDarkGreyBlue);
        (void)Glass::SetProperty<BP::TextColor<M::HoverPressed, S::Inactive>>(b, kRulerText);
        (void)Glass::SetProperty<BP::TextColor<M::Hover, S::Inactive>>(b, kRulerText);
        // The backdrop image belongs to the row, so the buttons carry no background colour that
        // would cover it.
        BP::SetFamily<BP::BackgroundColor>(b, std::nullopt);
        (void)Glass::SetProperty<BP::Interaction>(b, Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{shows[i]}));
        const std::optional<Glass::Image> plain = ArchiveImage("UI/png/Equalizer/extra-curves/view.png");
        const std::optional<Glass::Image> hover = ArchiveImage("UI/png/Equalizer/extra-curves/view-hover.png");
        const std::optional<Glass::Image> active =
            ArchiveImage(fmt::format("UI/png/Equalizer/extra-curves/view-active-{}.png", curve.colourName));
        // The icons are used only as a complete set, so a button never shows an icon in one state
        // and none in another. If one is missing, the button still toggles its curve by its text
        // label, but without the tooltip and the growth settings below.
        if (plain && hover && active) {
            (void)Glass::SetProperty<BP::Image<M::Normal, S::Active>>(b, active);
            (void)Glass::SetProperty<BP::Image<M::Pressed, S::Active>>(b, active);
            (void)Glass::SetProperty<BP::Image<M::HoverPressed, S::Active>>(b, active);
            (void)Glass::SetProperty<BP::Image<M::Hover, S::Active>>(b, active);
            (void)Glass::SetProperty<BP::Image<M::Normal, S::Inactive>>(b, plain);
            (void)Glass::SetProperty<BP::Image<M::Pressed, S::Inactive>>(b, plain);
            (void)Glass::SetProperty<BP::Image<M::HoverPressed, S::Inactive>>(b, hover);
            (void)Glass::SetProperty<BP::Image<M::Hover, S::Inactive>>(b, hover);
            (void)Glass::SetProperty<BP::TextPosition>(b, Glass::Primitive::ButtonTextPosition::Right);
            (void)Glass::SetProperty<BP::TextImageSpacing>(b, 3.0f);
            b.GetFlex().SetFlexGrow(1.0f);
            b.GetFlex().SetFlexShrink(0.0f);
            b.SetToolTip(curve.toolTip);
        }
        // Outside the icon check on purpose of the fallback: a button with text alone still joins
        // the row.
        extraCurveRow->AddChild(extraCurveButtons[static_cast<std::size_t>(i)]);
    }
}

// Called for the main and the auxiliary view alike, after m_equalizer is set, since the palettes
// need the number of bands. The line colour and width also go into each palette, so selected band
// curves are stroked as wide as the composite.
void EQControls::configureCurveView(Glass::EQCurveView& view, const Color& line, float width)
{
    PlaceAbsolute(view);
    (void)Glass::SetProperty<EP::AntiAlias>(view, true);
    (void)Glass::SetProperty<EP::DrawFilterCurves>(view, true);
    (void)Glass::SetProperty<EP::FillFilterCurves>(view, true);
    (void)Glass::SetProperty<EP::DrawCompositeCurve>(view, true);
    (void)Glass::SetProperty<EP::FillCompositeCurve>(view, false);
    (void)Glass::SetProperty<EP::CompositeCurveLineColor>(view, line);
    (void)Glass::SetProperty<EP::CompositeCurveFillColor>(view, kRed);
    (void)Glass::SetProperty<EP::CompositeCurveGradientColor>(view, kRed);
    (void)Glass::SetProperty<EP::CompositeCurveGradientMode>(view, CurveViewGradientMode::Off);
    (void)Glass::SetProperty<EP::CompositeCurveStrokeWidth>(view, width);
    (void)Glass::SetProperty<EP::FilterCurvesColorPalette>(view, {Palette(std::nullopt, line, width)});
    std::vector<Glass::EQCurveColorPalette> palettes;
    // One palette per band, in band order, so that index i finds band i's colour. Without an
    // equalizer the list stays empty.
    const int bands = m_equalizer ? m_equalizer->GetNumBands() : 0;
    for (int i = 0; i < bands; ++i)
        palettes.push_back(Palette(m_bandColor ? m_bandColor(i) : Rodedo::EQNodeProperties::kLight, line, width));
    (void)Glass::SetProperty<EP::FilterCurvesColorPalette>(view, std::move(palettes));
    (void)Glass::SetProperty<EP::PhaseResponseCurveLineColor>(view, kExtraCurves[0].colour);
    (void)Glass::SetProperty<EP::PhaseDelayCurveLineColor>(view, kExtraCurves[1].colour);
    (void)Glass::SetProperty<EP::GroupDelayCurveLineColor>(view, kExtraCurves[2].colour);
}

void EQControls::updateAddNodeColors()
{
    // The button takes the colour of the first disabled band: with bands 0 and 1 on and band 2
    // off, it shows band 2's colour. The default remains when all bands are on, when none has an
    // enable parameter or when there is no equalizer.
    Color colour = kAddNodeDefault;
    if (m_equalizer)
        for (int i = 0; i < m_equalizer->GetNumBands(); ++i) {
            const Controller::BoolParam* enable = m_equalizer->GetBand(i)->GetOptions().enable;
            // Bands without an enable parameter are passed over, as they cannot be switched off.
            if (enable && !enable->GetValue()) {
                colour = m_bandColor ? m_bandColor(i) : Rodedo::EQNodeProperties::kLight;
                break;
            }
        }
    (void)Glass::SetProperty<Rodedo::AddButtonProperties::FillActiveColor>(*addNodeButton, colour);
    (void)Glass::SetProperty<Rodedo::AddButtonProperties::StrokeActiveColor>(*addNodeButton, colour);
}

void EQControls::onSelection(const SelectedNode& node)
{
    const std::shared_ptr<Controller::EqualizerViewControllerBase> controller = m_controller.lock();
    // Without a heads-up display or a living controller nothing happens at all, and band solo
    // keeps its value too.
    if (!hud || !controller)
        return;
    if (node) {
        const int band = node->first;
        // The delegate can report the same band again with a new frame. Only the position is then
        // updated; binding again would also switch off a band solo started for this band.
        if (!hudBand || *hudBand != band) {
            hudBand = band;
            hud->SetEQBandController(m_equalizer ? m_equalizer->GetBand(band) : nullptr, band);
            hud->SetVisible(hudEnabled);
            // Moving to another band ends band solo even when the latch is on; the latch is read
            // only further down, when the selection is cleared.
            if (m_bandSoloSupported && m_bandSolo.enable)
                m_bandSolo.enable->SetValue(false);
        }
        // The display is anchored to the node's centre: a frame at x 40 with width 20 gives 50.
        const Glass::View::Rect& frame = node->second;
        hud->SetNodePosition(View::Point(frame.X() + frame.Width() * 0.5f, frame.Y() + frame.Height() * 0.5f));
        return;
    }
    // Hidden before its band is taken away, so it is not shown without one. Dragging is ended here
    // as well, because once hudBand is empty onDrag ignores the drag's end and the flag would stay
    // set.
    if (hudBand) {
        hudBand.reset();
        hud->SetVisible(false);
        hud->SetDragging(false);
        hud->SetEQBandController(nullptr, std::nullopt);
    }
    // A missing latch parameter counts as off, so clearing the selection ends band solo unless the
    // latch exists and is on.
    const Controller::BoolParam* keep = controller->GetBandSoloLatchController();
    if (m_bandSoloSupported && m_bandSolo.enable && !(keep && keep->GetValue()))
        m_bandSolo.enable->SetValue(false);
}

// The mode is a NodeDragMode passed as an int, because the class header does not see that enum.
// Begin and End are handled; other values change nothing.
void EQControls::onDrag(int band, int mode)
{
    // When several nodes move together, only the band shown in the heads-up display counts, so one
    // drag gives one announcement and not one for each node.
    if (!hud || !hudBand || *hudBand != band)
        return;
    if (mode == static_cast<int>(Rodedo::EQNodeViewDelegate::NodeDragMode::Begin)) {
        hud->SetDragging(true);
        return;
    }
    if (mode != static_cast<int>(Rodedo::EQNodeViewDelegate::NodeDragMode::End))
        return;
    hud->SetDragging(false);
    const Rodedo::EQBandController* b = m_equalizer ? m_equalizer->GetBand(band) : nullptr;
    if (!b)
        return;
    // Bands count from 0 inside and from 1 in the text. For a second set named "EQ", band 2 at
    // 1000 Hz and -3 dB reads "EQ Aux Band 3 1000.0Hz -3.00dB".
    Announcement.Emit(String(fmt::format("{} {}Band {} {:.1f}Hz {:.2f}dB", m_name.StdString(), m_main ? "" : "Aux ",
                                         band + 1, b->GetFrequency(), b->GetGain())));
}

void EQControls::SetVisible(bool visible)
{
    // The curve views are switched one by one, as they are not children of the node view. The main
    // view's flag also serves as the record of the set's visibility, which SetHUDEnabled reads
    // back.
    mainCurveView->SetVisible(visible);
    if (auxCurveView)
        auxCurveView->SetVisible(visible);
    nodeView->SetVisible(visible);
    if (hud)
        hud->SetVisible(visible && hudBand && hudEnabled);
}

void EQControls::SetHUDEnabled(bool enabled)
{
    hudEnabled = enabled;
    // Applies the current visibility again, so the new switch value takes effect at once: turning
    // it on brings the display back only if the set is visible and a band is shown.
    SetVisible(mainCurveView->IsVisible());
}

void EQControls::ApplyExtraCurves(const ExtraCurves& curves, bool onAux)
{
    const bool delay = curves.phaseDelay || curves.groupDelay;
    // Closes the gap left by a hidden phase ruler: the delay ruler sits at 70 when phase is shown
    // and at 25, right beside the magnitude ruler, when it is not.
    delayRuler->GetFlex().SetPosition(FlexEdge::Right, curves.phase ? kRulerWidth + kExtraRulerWidth : kRulerWidth);
    if (curves.phase)
        phaseRuler->GetFlex().SetPosition(FlexEdge::Right, kRulerWidth);
    phaseRuler->SetVisible(curves.phase);
    delayRuler->SetVisible(delay);
    if (addNodeButton)
        addNodeButton->SetNeedsLayout();
    // Asking for the auxiliary view when there is none falls back to the main one, so the curves
    // are still drawn.
    Glass::EQCurveView* drawing = onAux && auxCurveView ? auxCurveView.get() : mainCurveView.get();
    (void)Glass::SetProperty<EP::DisplayPhaseResponse>(*drawing, curves.phase);
    (void)Glass::SetProperty<EP::DisplayPhaseDelay>(*drawing, curves.phaseDelay);
    (void)Glass::SetProperty<EP::DisplayGroupDelay>(*drawing, curves.groupDelay);
    // Switched off on the main view, which may have drawn them before; otherwise the extra curves
    // would appear twice, once for each filter set.
    if (drawing != mainCurveView.get()) {
        (void)Glass::SetProperty<EP::DisplayPhaseResponse>(*mainCurveView, false);
        (void)Glass::SetProperty<EP::DisplayPhaseDelay>(*mainCurveView, false);
        (void)Glass::SetProperty<EP::DisplayGroupDelay>(*mainCurveView, false);
    }
    extraCurveSelector->SetVisible(curves.on);
}

// Emits both change signals for each band, as if all had been edited. A null reporter is accepted,
// so the two public methods can be called before Initialize, and the auxiliary one also when there
// is no auxiliary curve.
void EQControls::refresh(Pellmar::EQCurveViewReporterImpl* reporter)
{
    if (!reporter || !m_equalizer)
        return;
    for (int i = 0; i < m_equalizer->GetNumBands(); ++i) {
        reporter->FilterChanged.Emit(i);
        reporter->DynamicFilterChanged.Emit(i);
    }
}

void EQControls::RefreshMainReporter()
{
    refresh(mainReporter.get());
}

void EQControls::RefreshAuxReporter()
{
    refresh(auxReporter.get());
}

void EQControls::RemoveSelectedNode()
{
    // The delegate is null until Initialize. It decides which node is selected, and the node view
    // is passed along for it to work on.
    if (nodeDelegate)
        nodeDelegate->RemoveSelectedNode(*nodeView);
}
