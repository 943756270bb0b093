/*
 * Builds a spectrum display from a grid, a hosted renderer window, an overlay and two rulers, and
 * ties them to the view's properties and three shared scales. Initialize() creates the grid and
 * the renderer; the rulers exist from construction. Property values reach the parts through
 * apply() hooks, whose argument only picks the overload: a hook reads the stored value back and
 * passes it on, skipping a grid or renderer not yet made. ViewDidMoveToWindow() sets up the rulers
 * and connects the data stream, and layoutChildren() gives the scales their pixel sizes.
 */
#include "glass/plot/SpectrumView.h"

#include "PluginCore/SpectrumConstants.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/Trackable.h"
#include "glass/core/Flex.h"
#include "glass/plot/Grid.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/RulerView.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace Glass {

using Private::String;
namespace SP = SpectrumProperties;
namespace GP = GridProperties;
namespace RP = RulerViewProperties;
namespace SSCalc = DSP::SmoothSpectrumCalculatorConstants;

namespace {

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const String& kDelegatePropertyName = *new String("Meter Data Stream Result Delegate");
const String& kStreamChildName = *new String("SmoothNDimAudioDataStream");
// The mid line of a mirrored spectrum: 74828C, opaque.
constexpr std::uint32_t kMidLineColor = 0xFF74828Cu;
constexpr std::string_view kFreqRulerPositionNames[] = {"Bottom", "Top"};
constexpr float kFreqRulerHeight = 25.0f;

// Folds the letters A to Z only, whatever the locale. The size test has to come first, because
// std::equal() is given no end for b.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Nothing is sorted here: the pair is taken as lower end, then upper end.
DirectionalFloatInterval Ascending(std::pair<float, float> range)
{
    return {DirectionalFloatInterval::Direction::Increasing, range.first, range.second};
}

// Entry i, or the last entry for a list shorter than the spectra.
std::optional<Color> ColorAt(const std::vector<Color>& colours, int i)
{
    if (colours.empty())
        return std::nullopt;
    // With two colours and three spectra, index 2 becomes min(2, 1) = 1, so the third spectrum
    // repeats the second colour.
    return colours[std::min(static_cast<std::size_t>(i), colours.size() - 1)];
}

// Pinning all four edges at 0 makes the view fill its parent, so that the grid, the renderer and
// the overlay can cover the same area.
void PlaceAbsolute(View& view)
{
    Flex& flex = view.GetFlex();
    flex.SetFlexPosition(FlexPosition::Absolute);
    for (const FlexEdge::Value edge : {FlexEdge::Left, FlexEdge::Top, FlexEdge::Right, FlexEdge::Bottom})
        flex.SetPosition(edge, 0.0f);
}

bool IsValidRate(float rate)
{
    // The finite test also turns away infinity, which a bare comparison with zero would let
    // through.
    return std::isfinite(rate) && rate > 0.0f;
}

// Builds the renderer's numbered property names, counted from 0: "Line Color" and 1 give "Line
// Color 1".
String SpectrumIndexed(const char* base, int i)
{
    return String(fmt::format("{} {}", base, i));
}

} // namespace

std::string FreqRulerPositionPropertyType::TypeName()
{
    return fmt::format("Enum: {}", "FreqRulerPositionType");
}

// The name table is indexed by the enumeration's numeric value, so the two must keep the same
// order. A value other than 0 or 1 gives empty text, which deserialize() answers with an empty
// result.
std::string FreqRulerPositionPropertyType::serialize(const FreqRulerPositionType& value)
{
    const auto index = static_cast<std::int32_t>(value);
    return index == 0 || index == 1 ? std::string(kFreqRulerPositionNames[index]) : std::string();
}

// Reads back what serialize() wrote, ignoring case: "top" and "TOP" both give the enumerator with
// value 1.
std::optional<FreqRulerPositionType> FreqRulerPositionPropertyType::deserialize(const std::string& text)
{
    for (std::int32_t i = 0; i < 2; ++i)
        if (EqualsNoCase(text, kFreqRulerPositionNames[i]))
            return static_cast<FreqRulerPositionType>(i);
    return std::nullopt;
}

namespace SpectrumProperties {
const std::vector<float>& DefaultFrequencyTicks()
{
    return PluginCore::kSpectrumFrequencyTicks;
}
const std::vector<float>& DefaultFrequencyTicksLabels()
{
    return PluginCore::kSpectrumFrequencyTicksLabels;
}
const std::vector<float>& DefaultGridMagnitudeTicks()
{
    return PluginCore::kSpectrumGridMagnitudeTicks;
}
const std::vector<float>& DefaultSpectrumMagnitudeTicks()
{
    return PluginCore::kSpectrumMagnitudeTicks;
}
} // namespace SpectrumProperties

namespace Private {

// Turns the widget's scale type into an exponential scale for the grid and the ruler. The offset
// is added to both ends before their ratio is taken: for 20..20000 the plain logarithm gives
// ln(20000 / 20), about 6.91, and the mel type ln(20700 / 720), about 3.36.
FloatScale MakeFrequencyScale(int scaleType, float lowest, float highest)
{
    float offset = 0.0f;
    switch (scaleType) {
    case UI::FREQ_SCALE_MEL:
        offset = 700.0f;
        break;
    case UI::FREQ_SCALE_LOG_PLUS_100:
        offset = 100.0f;
        break;
    case UI::FREQ_SCALE_LOG_PLUS_20:
        offset = 20.0f;
        break;
    case UI::FREQ_SCALE_LOG:
        offset = 0.0f;
        break;
    // A type without a case of its own gets the default scale, as does a ratio that is not finite.
    default:
        return FloatScale();
    }
    // A plain logarithm over a range from 0 Hz has no finite ratio: it starts at 20 Hz instead.
    float low = lowest + offset;
    // Written as a negation so that NaN is caught too. A plain logarithm over 0..20000 thus works
    // with 20000 / 20 = 1000.
    if (!(low > 0.0f))
        low = 20.0f;
    const float ratio = (highest + offset) / low;
    if (!std::isfinite(ratio))
        return FloatScale();
    // The logarithm of zero is minus infinity, so a ratio next to zero gets a fixed finite
    // exponent instead.
    if (ratio > -1e-36f && ratio < 1e-36f)
        return FloatScale::ExpScale(-1e35f);
    return FloatScale::ExpScale(std::log(ratio));
}

// Gives a line eleven stops, from 0 to 100 percent in steps of 10, that fade in up to a and out
// from b. With a = 0.2, b = 0.8 and a colour alpha of 1, the stops at 0, 10 and 20 percent get 0,
// 0.5 and 1, and those at 80, 90 and 100 percent get 1, 0.5 and 0.
LinearGradient MakeGridLineGradient(float angle, const Color& colour, float a, float b)
{
    // Capped at b, so that the fade-in ends no later than the point where the fade-out starts.
    const float fadeIn = std::min(a, b);
    const float fadeOut = b;
    LinearGradient gradient;
    gradient.angle = angle;
    for (int k = 0; k <= 10; ++k) {
        const float f = static_cast<float>(k) * 0.1f;
        float alpha = colour.alpha;
        // The tests against 0 and 1 keep both divisions away from zero: a = 0 means no fade-in and
        // b = 1 no fade-out.
        if (fadeIn != 0.0f && fadeIn >= f)
            alpha = f / fadeIn * colour.alpha;
        else if (fadeOut != 1.0f && f >= fadeOut)
            alpha = (1.0f - f) / (1.0f - fadeOut) * colour.alpha;
        Color stop = colour;
        stop.alpha = alpha;
        gradient.stops.push_back({stop, FlexFloat{f * 100.0f, FlexUnit::Percent}});
    }
    return gradient;
}

} // namespace Private

// What the view keeps between calls. The rulers are made with it and the overlay in the view's
// constructor, so hooks use them unchecked. The grid, the renderer and the scales stay null until
// Initialize(), so code that may run earlier has to test for them.
struct SpectrumView::Impl {
    std::shared_ptr<UI::FreqScale> freqScale;
    std::shared_ptr<UI::MagScale> spectrumMagScale;
    std::shared_ptr<UI::MagScale> gridMagScale;
    std::vector<String> streamNames;
    int spectrumCount = 0;
    std::shared_ptr<Grid> grid;
    std::shared_ptr<SpectrumRendererView> renderer;
    std::shared_ptr<View> overlay;
    std::shared_ptr<RulerView> magRuler = View::Make<RulerView>(Rect(0, 0, 100, 100));
    std::shared_ptr<RulerView> freqRuler = View::Make<RulerView>(Rect(0, 0, 100, 100));
    // Set at the first attachment that finds a frame, so that later moves do not connect again;
    // path changes go through their own hook.
    bool streamConnected = false;
    // The last rate and count accepted; a refused write restores them.
    float samplingRate = SP::SamplingRate::DefaultValue();
    int channelCount = SP::ChannelCount::DefaultValue();
    // Ends the scale connections with the private state.
    Trackable tracker;

    // Null until the renderer exists, which is how the hooks tell that there is no window to
    // update yet.
    UI::SmoothMultiSpectrumUI* Window() const { return renderer ? &renderer->GetHostedWindow() : nullptr; }
};

SpectrumView::SpectrumView(MVTag tag, const Rect& frame)
    : View(tag, frame), HasPropertiesBase(), HasProperties(this), m_impl(std::make_unique<Impl>())
{
    // Each view may call this, because a static guard lets the registration run just once.
    RegisterPlotPropertyTypes();
    m_impl->overlay = View::Make<View>(Rect(0, 0, 100, 100));
    // A style sheet's rate and count count only when they are usable.
    if (IsValidRate(GetPropertyValue<SP::SamplingRate>()))
        m_impl->samplingRate = GetPropertyValue<SP::SamplingRate>();
    if (GetPropertyValue<SP::ChannelCount>() >= 1)
        m_impl->channelCount = GetPropertyValue<SP::ChannelCount>();
}

SpectrumView::~SpectrumView() = default;

bool SpectrumView::IsInitialized() const
{
    // The renderer doubles as the flag, so this turns true partway through Initialize(), before
    // the children are attached.
    return m_impl->renderer != nullptr;
}

// Takes effect once: a second call, or one with a missing scale, returns with nothing changed. It
// stores the scales, fills and connects the grid, makes the renderer, sends it the stored colours
// and then joins the parts into a tree. The order matters because the helpers used on the way
// silently skip a grid or window that does not exist yet.
void SpectrumView::Initialize(UI::Frame*, std::shared_ptr<UI::FreqScale> freqScale,
                              std::shared_ptr<UI::MagScale> spectrumMagScale,
                              std::shared_ptr<UI::MagScale> gridMagScale, std::vector<String> streamNames)
{
    Impl& m = *m_impl;
    if (m.renderer || !freqScale || !spectrumMagScale || !gridMagScale)
        return;
    // Taken first, so that a view no shared pointer holds is refused before anything changes.
    const std::weak_ptr<void> self = std::weak_ptr<View>(shared_from_this());

    m.freqScale = std::move(freqScale);
    m.spectrumMagScale = std::move(spectrumMagScale);
    m.gridMagScale = std::move(gridMagScale);
    m.streamNames = PluginCore::SpectrumStreamNames(streamNames);
    // Counted from the list SpectrumStreamNames() returns, not from the argument, so the loops
    // over the spectra match the names the renderer is given.
    m.spectrumCount = static_cast<int>(m.streamNames.size());

    m.grid = View::Make<Grid>(Rect(0, 0, 100, 100));
    Grid& grid = *m.grid;
    applyGridLineColors();
    (void)SetProperty<GP::XAxisValues>(grid, GetPropertyValue<SP::FrequencyTicks>());
    (void)SetProperty<GP::YAxisValues>(grid, GetPropertyValue<SP::GridMagnitudeTicks>());
    (void)SetProperty<GP::XAxisScaleRange>(grid, Ascending(m.freqScale->GetRange()));
    const float lineWidth = GetPropertyValue<SP::GridLineWidth>();
    (void)SetProperty<GP::VerticalLineWidth>(grid, lineWidth);
    (void)SetProperty<GP::HorizontalLineWidth>(grid, lineWidth);
    (void)SetProperty<GP::YAxisScale>(grid, FloatScale());
    // Called by hand for the present range; the connection made next handles later changes.
    applyGridMagnitudeRange();
    (void)m.gridMagScale->RangeChanged().Connect(m.tracker, [this] { applyGridMagnitudeRange(); });
    PlaceAbsolute(grid);
    (void)SetProperty<GP::BackgroundColor>(grid, GetPropertyValue<SP::BackgroundColor>());
    applyFrequencyScale();
    (void)m.freqScale->ScaleTypeChanged().Connect(self, [this] { applyFrequencyScale(); });
    // The grid and the frequency ruler also follow the scale's bounds.
    (void)m.freqScale->RangeChanged().Connect(m.tracker, [this] { applyFrequencyRange(); });

    // The renderer: R1 to R9.
    auto* window = new UI::SmoothMultiSpectrumUI(nullptr, nullptr, String(), m.samplingRate, m.channelCount,
                                                 m.streamNames);
    // A starting size only: PlaceAbsolute() below makes the renderer fill the view.
    const Rect rendererFrame(0.0f, 0.0f, static_cast<float>(window->Width()),
                             static_cast<float>(window->Height()));
    // From here on Window() is not null, so the helpers and hooks called below reach the renderer.
    m.renderer = View::Make<SpectrumRendererView>(window, rendererFrame);
    // The window is handed plain pointers, so the shared pointers in m_impl have to go on holding
    // the scales while it uses them.
    window->SetFreqScale(m.freqScale.get());
    window->SetMagScale(m.spectrumMagScale.get());
    for (int i = 0; i < m.spectrumCount; ++i)
        window->SetAverageWindowSize(i, SSCalc::AverageWindowSize::SIZE_1);
    // Nothing else is sent: analysis settings stored before now (a style sheet's) keep the
    // renderer's own values until they are set again.
    const std::vector<Color> lines = GetPropertyValue<SP::SpectraLineColors>();
    // Only the first two spectra get a peak hold colour here. For further ones this view sends
    // none until the line colour property's hook runs.
    for (int i = 0; i < std::min(m.spectrumCount, 2); ++i)
        if (const std::optional<Color> c = ColorAt(lines, i))
            (void)window->SetValue<std::uint32_t>(SpectrumIndexed("Peak Hold Color", i), c->ToARGB());
    // No peak holds this time, since the loop above has dealt with them.
    setLineColors(1.0f, false);
    setFillColors(1.0f);
    // Called as ordinary functions, the hooks push the values stored so far into the new window.
    apply(SP::DifferenceCurveLineColor{});
    apply(SP::DifferenceCurveFillColorAtCurve{});
    apply(SP::DifferenceCurveFillColorAtZero{});
    apply(SP::DiffSpectrumSmoothingLength{});
    PlaceAbsolute(*m.renderer);
    if (GetPropertyValue<SP::SpectrumViewSpectra>() == SpectrumViewSpectraType::Difference)
        apply(SP::SpectrumViewSpectra{});
    if (GetPropertyValue<SP::DifferenceCurveView>() == DifferenceCurveViewType::ShowCurve)
        enableDifferenceCurve();

    PlaceAbsolute(*m.overlay);
    // The parts must be stored in m_impl before they are added: DidAddSubview() recognises them by
    // comparing pointers and would otherwise move them into the overlay. The finished tree is
    // view, then grid and renderer, then the overlay inside the renderer, then the rulers inside
    // the overlay.
    AddChild(m.grid);
    AddChild(m.renderer);
    m.renderer->AddChild(m.overlay);
    m.overlay->AddChild(m.magRuler);
    m.overlay->AddChild(m.freqRuler);
}

void SpectrumView::applyGridLineColors()
{
    Grid* grid = m_impl->grid.get();
    if (!grid)
        return;
    const Color colour = GetPropertyValue<SP::GridLineColor>();
    const std::optional<Private::Float4Dim> vignette = GetPropertyValue<SP::GridLineVignette>();
    if (!vignette) {
        (void)SetProperty<GP::VerticalLineColor>(*grid, ColorOrGradient(colour));
        (void)SetProperty<GP::HorizontalLineColor>(*grid, ColorOrGradient(colour));
        return;
    }
    std::array<float, 4> e{};
    // One number stands for all four: 0.2 makes a line brighten over its first 20 percent and fade
    // from there to its end, with half the alpha left at 60 percent. Of four numbers, the first
    // pair goes to the vertical lines and the second to the horizontal ones.
    if (const float* one = boost::get<float>(&*vignette))
        e.fill(*one);
    else
        e = boost::get<std::array<float, 4>>(*vignette);
    (void)SetProperty<GP::VerticalLineColor>(
        *grid, ColorOrGradient(Private::MakeGridLineGradient(0.0f, colour, e[0], e[1])));
    (void)SetProperty<GP::HorizontalLineColor>(
        *grid, ColorOrGradient(Private::MakeGridLineGradient(270.0f, colour, e[2], e[3])));
}

// Needs freqScale, which is not tested here: the calls come from Initialize(), after it has stored
// the scale, and from that scale's own signals.
void SpectrumView::applyFrequencyScale()
{
    // Over the visible range, which the grid's and the ruler's intervals span too: over the full
    // range the labels would drift from the spectra whenever the two differ.
    const UI::FreqScale& scale = *m_impl->freqScale;
    const std::pair<float, float> range = scale.GetRange();
    const FloatScale s = Private::MakeFrequencyScale(scale.GetScaleType(), range.first, range.second);
    (void)SetProperty<RP::FloatScale>(*m_impl->freqRuler, s);
    if (m_impl->grid)
        (void)SetProperty<GP::XAxisScale>(*m_impl->grid, s);
}

// The exponent depends on the ratio of the bounds, so it is computed again along with the
// intervals: for a plain logarithm, going from 20..20000 to 100..10000 lowers the ratio from 1000
// to 100.
void SpectrumView::applyFrequencyRange()
{
    applyFrequencyScale();
    const DirectionalFloatInterval range = Ascending(m_impl->freqScale->GetRange());
    if (m_impl->grid)
        (void)SetProperty<GP::XAxisScaleRange>(*m_impl->grid, range);
    (void)SetProperty<RP::DirectionalFloatInterval>(*m_impl->freqRuler, range);
}

// Moves the grid alone. The magnitude ruler takes its interval from spectrumMagScale instead, in
// ViewDidMoveToWindow().
void SpectrumView::applyGridMagnitudeRange()
{
    if (m_impl->grid)
        (void)SetProperty<GP::YAxisScaleRange>(*m_impl->grid, Ascending(m_impl->gridMagScale->GetRange()));
}

// Sets mode and value together, since the ruler decides by its mode what to paint: a single colour
// gives a flat fill, while a gradient is passed on whole.
void SpectrumView::applyRulerBackground(RulerView& ruler, const ColorOrGradient& value)
{
    if (const Color* colour = std::get_if<Color>(&value)) {
        (void)SetProperty<RP::Background>(ruler, RulerViewBackgroundMode::Solid);
        (void)SetProperty<RP::BackgroundColor>(ruler, *colour);
    } else {
        (void)SetProperty<RP::Background>(ruler, RulerViewBackgroundMode::Gradient);
        (void)SetProperty<RP::BackgroundGradientColor>(ruler, value);
    }
}

void SpectrumView::applyFreqRulerPosition()
{
    RulerView& ruler = *m_impl->freqRuler;
    Flex& flex = ruler.GetFlex();
    // Used to clear an edge. The ruler has a fixed height, so the edge it leaves must be released,
    // or it would be pinned to the top and the bottom at once.
    const float none = std::nanf("");
    if (GetPropertyValue<SP::FreqRulerPosition>() == FreqRulerPositionType::Top) {
        (void)SetProperty<RP::Orientation>(ruler, RulerViewOrientation::Top);
        flex.SetPosition(FlexEdge::Bottom, none);
        flex.SetPosition(FlexEdge::Top, 0.0f);
    } else {
        (void)SetProperty<RP::Orientation>(ruler, RulerViewOrientation::Bottom);
        flex.SetPosition(FlexEdge::Top, none);
        flex.SetPosition(FlexEdge::Bottom, 0.0f);
    }
    // Which labels the magnitude ruler leaves out depends on where this ruler now sits.
    applyMagRulerExclusion();
}

// In a view 300 high with the frequency ruler shown at the bottom, the margin of 25 makes the
// magnitude ruler drop labels anchored beyond y = 275. With the frequency ruler hidden or at the
// top the margin is 0, which switches the exclusion off.
void SpectrumView::applyMagRulerExclusion()
{
    // The magnitude ruler spans the whole height, so its lowest labels would land in the row of
    // a frequency ruler at the bottom and read as frequencies.
    const bool sharesBottom = GetPropertyValue<SP::ShowFreqRuler>() &&
                              GetPropertyValue<SP::FreqRulerPosition>() != FreqRulerPositionType::Top;
    (void)SetProperty<RP::YBottomExclusionMargin>(*m_impl->magRuler, sharesBottom ? kFreqRulerHeight : 0.0f);
}

// Hands the window the grid's magnitude scale, not the one used for the spectra. The colours and
// the smoothing length are sent again after each enabling, so the curve takes the stored values
// whenever it is switched on.
void SpectrumView::enableDifferenceCurve()
{
    UI::SmoothMultiSpectrumUI* window = m_impl->Window();
    if (!window || !m_impl->gridMagScale)
        return;
    window->EnableDifferenceCurve(0, 0, m_impl->gridMagScale.get());
    apply(SP::DifferenceCurveLineColor{});
    apply(SP::DifferenceCurveFillColorAtCurve{});
    apply(SP::DifferenceCurveFillColorAtZero{});
    apply(SP::DiffSpectrumSmoothingLength{});
}

// Does nothing until there is a renderer and the backing view has a frame, so a path written
// earlier simply waits in its property for ViewDidMoveToWindow(). An empty path disconnects.
void SpectrumView::connectDataStream()
{
    UI::SmoothMultiSpectrumUI* window = m_impl->Window();
    if (!window || GetBackingView()->GetFrame() == nullptr)
        return;
    std::string path = GetPropertyValue<SP::DelegateKeyPath>();
    if (path.empty()) {
        window->DisconnectDataStream();
        return;
    }
    // A path that starts with the characters "remote" is passed on as it is. Others get the stream
    // child's name appended: "meters" becomes "meters.SmoothNDimAudioDataStream".
    if (path.compare(0, 6, "remote") != 0)
        path += "." + kStreamChildName.StdString();
    (void)window->SetValue<String>(kDelegatePropertyName, String(path));
}

// Sends each spectrum its line colour with the alpha multiplied by factor, starting from the
// stored property and not from what was sent last. An empty colour list sends nothing and leaves
// the window as it was.
void SpectrumView::setLineColors(float factor, bool peakHolds)
{
    UI::SmoothMultiSpectrumUI* window = m_impl->Window();
    if (!window)
        return;
    const std::vector<Color> colours = GetPropertyValue<SP::SpectraLineColors>();
    for (int i = 0; i < m_impl->spectrumCount; ++i) {
        std::optional<Color> c = ColorAt(colours, i);
        if (!c)
            return;
        // Taken before the factor is applied, so a peak hold keeps the alpha of the stored colour.
        const std::uint32_t packed = c->ToARGB();
        c->alpha *= factor;
        (void)window->SetValue<std::uint32_t>(SpectrumIndexed("Line Color", i), c->ToARGB());
        if (peakHolds)
            (void)window->SetValue<std::uint32_t>(SpectrumIndexed("Peak Hold Color", i), packed);
    }
}

// Works like setLineColors() without the peak holds: an alpha of 0.8 at factor 0.5 is sent as 0.4,
// while the property keeps 0.8.
void SpectrumView::setFillColors(float factor)
{
    UI::SmoothMultiSpectrumUI* window = m_impl->Window();
    if (!window)
        return;
    const std::vector<Color> colours = GetPropertyValue<SP::SpectraFillColors>();
    for (int i = 0; i < m_impl->spectrumCount; ++i) {
        std::optional<Color> c = ColorAt(colours, i);
        if (!c)
            return;
        c->alpha *= factor;
        (void)window->SetValue<std::uint32_t>(SpectrumIndexed("Fill Color", i), c->ToARGB());
    }
}

// The factor is neither stored nor accumulated: 0.5 twice in a row still gives half the stored
// alpha, and the next run of a colour list's hook sends that list at factor 1 again. Peak holds
// are left alone. Before Initialize(), or with a factor that is not finite, the call has no
// effect.
void SpectrumView::SetSpectraOpacity(float factor)
{
    if (!m_impl->renderer || m_impl->spectrumCount == 0 || !std::isfinite(factor))
        return;
    setLineColors(factor, false);
    setFillColors(factor);
}

// Writes the whole ruler setup again on each move, so a value set directly on a ruler is replaced
// here by the stored property or the constant. It needs the scales, so nothing happens before
// Initialize().
void SpectrumView::ViewDidMoveToWindow()
{
    Impl& m = *m_impl;
    if (!m.renderer)
        return;
    RulerView& mag = *m.magRuler;
    Flex& magFlex = mag.GetFlex();
    magFlex.SetFlexPosition(FlexPosition::Absolute);
    magFlex.SetPosition(FlexEdge::Left, 0.0f);
    magFlex.SetPosition(FlexEdge::Top, 0.0f);
    magFlex.SetPosition(FlexEdge::Bottom, 0.0f);
    magFlex.SetWidth(45.0f);
    (void)SetProperty<RP::LabelOffset>(mag, Point(5.0f, -5.0f));
    (void)SetProperty<RP::UnitOffset>(mag, Point(5.0f, 15.0f));
    (void)SetProperty<RP::FloatScale>(mag, FloatScale());
    (void)SetProperty<RP::DirectionalFloatInterval>(mag, Ascending(m.spectrumMagScale->GetRange()));
    // Key 0 asks for no minimum axis length, so these labels do not depend on the zoom.
    mag.SetLabelValues({{0.0f, GetPropertyValue<SP::SpectrumMagnitudeTicks>()}});
    (void)SetProperty<RP::Font>(mag, GetPropertyValue<SP::RulerFont>());
    (void)SetProperty<RP::Units>(mag, std::string("dB"));
    (void)SetProperty<RP::UnitMode>(mag, RulerViewUnitMode::Axis);
    (void)SetProperty<RP::Background>(mag, RulerViewBackgroundMode::Gradient);
    (void)SetProperty<RP::TextColor>(mag, GetPropertyValue<SP::TextColor>());
    // Calling the hook shows or hides the ruler's window to match the property.
    apply(SP::ShowMagRuler{});

    RulerView& freq = *m.freqRuler;
    Flex& freqFlex = freq.GetFlex();
    freqFlex.SetFlexPosition(FlexPosition::Absolute);
    freqFlex.SetPosition(FlexEdge::Left, 0.0f);
    freqFlex.SetPosition(FlexEdge::Right, 0.0f);
    // Sets the orientation and the top or bottom edge; only the left and right edges are fixed
    // here.
    applyFreqRulerPosition();
    // The same constant serves as the magnitude ruler's exclusion margin; the two have to agree
    // for the ruler's row to stay clear of magnitude labels.
    freqFlex.SetHeight(kFreqRulerHeight);
    (void)SetProperty<RP::LabelOffset>(freq, Point(5.0f, -5.0f));
    (void)SetProperty<RP::UnitOffset>(freq, Point(-5.0f, -5.0f));
    freq.SetLabelValues({{0.0f, GetPropertyValue<SP::FrequencyTicksLabels>()}});
    (void)SetProperty<RP::Font>(freq, GetPropertyValue<SP::RulerFont>());
    (void)SetProperty<RP::UnitBackdropColor>(freq, GetPropertyValue<SP::FreqRulerUnitBackDropColor>());
    (void)SetProperty<RP::DirectionalFloatInterval>(freq, Ascending(m.freqScale->GetRange()));
    (void)SetProperty<RP::UnitMode>(freq, RulerViewUnitMode::Axis);
    (void)SetProperty<RP::Background>(freq, RulerViewBackgroundMode::Gradient);
    (void)SetProperty<RP::TextColor>(freq, GetPropertyValue<SP::TextColor>());
    (void)SetProperty<RP::Units>(freq, std::string("Hz"));
    // Besides showing or hiding the ruler, this hook brings the magnitude ruler's exclusion margin
    // up to date.
    apply(SP::ShowFreqRuler{});
    // The stored backgrounds win over the gradient mode set above, a solid colour included.
    apply(SP::FreqRulerBackgroundColorOrGradient{});
    apply(SP::MagRulerBackgroundColorOrGradient{});

    apply(SP::TiltSlopeDbOctave{});
    // The flag is set even if the path is still empty; a path written later connects through its
    // own hook.
    if (!m.streamConnected && GetBackingView()->GetFrame() != nullptr) {
        m.streamConnected = true;
        connectDataStream();
    }
}

// Children added from outside move into the overlay, beside the rulers, so that they belong to the
// layer inside the renderer. The view's own three parts are exempt; without the test, adding the
// grid or the renderer would send it into the overlay as well.
void SpectrumView::DidAddSubview(const std::shared_ptr<View>& child)
{
    if (child == m_impl->grid || child == m_impl->renderer || child == m_impl->overlay)
        return;
    m_impl->overlay->AddChild(child);
}

// The scales get their pixel extents before the base class lays out the children, so that layout
// already runs with the new sizes in place.
void SpectrumView::layoutChildren()
{
    Impl& m = *m_impl;
    if (m.renderer) {
        const Rect frame = GetFrame();
        // Fractions are cut off: 640.7 gives 640. When the width comes to 0, the frequency scale
        // keeps its last extent, and a height of 0 does the same for the magnitude scales.
        const int w = static_cast<int>(frame.Width());
        if (w > 0)
            m.freqScale->SetPixelExtent(w);
        const int h = static_cast<int>(frame.Height());
        if (h != 0) {
            m.spectrumMagScale->SetPixelExtent(h);
            m.gridMagScale->SetPixelExtent(h);
        }
    }
    View::layoutChildren();
}

// Null until Initialize() has run, like the renderer and its window; callers have to test.
std::shared_ptr<Grid> SpectrumView::GetGrid() const
{
    return m_impl->grid;
}
std::shared_ptr<SpectrumRendererView> SpectrumView::GetRenderer() const
{
    return m_impl->renderer;
}
// A borrowed pointer, reached through the renderer view on each call.
UI::SmoothMultiSpectrumUI* SpectrumView::GetRendererWindow() const
{
    return m_impl->Window();
}
// Available from construction on, like both rulers, so callers can set them up before
// Initialize().
std::shared_ptr<View> SpectrumView::GetOverlay() const
{
    return m_impl->overlay;
}
std::shared_ptr<RulerView> SpectrumView::GetMagRuler() const
{
    return m_impl->magRuler;
}
std::shared_ptr<RulerView> SpectrumView::GetFreqRuler() const
{
    return m_impl->freqRuler;
}
// The list as SpectrumStreamNames() returned it, in the order of the spectrum indices; empty
// before Initialize().
const std::vector<SpectrumView::String>& SpectrumView::GetStreamNames() const
{
    return m_impl->streamNames;
}

// The hooks.

void SpectrumView::apply(const SP::BackgroundColor&)
{
    if (m_impl->grid)
        (void)SetProperty<GP::BackgroundColor>(*m_impl->grid, GetPropertyValue<SP::BackgroundColor>());
}

void SpectrumView::apply(const SP::DiffSpectrumColor&)
{
    // Also run when the difference spectrum is switched on, so that it starts with the stored
    // colour.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<std::uint32_t>(String("Difference Color 1"),
                                         GetPropertyValue<SP::DiffSpectrumColor>().ToARGB());
}

void SpectrumView::apply(const SP::NegativeDiffSpectrumColor&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<std::uint32_t>(String("Negative Difference Color 1"),
                                         GetPropertyValue<SP::NegativeDiffSpectrumColor>().ToARGB());
}

void SpectrumView::apply(const SP::DiffSpectrumRange&)
{
    // Sent only when this hook runs: a range stored before Initialize() stays in the property and
    // does not reach the window until it is set again.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<value_range<float>>(String("Difference Range 1"),
                                              GetPropertyValue<SP::DiffSpectrumRange>());
}

void SpectrumView::apply(const SP::NegativeDiffSpectrumRange&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<value_range<float>>(String("Negative Difference Range 1"),
                                              GetPropertyValue<SP::NegativeDiffSpectrumRange>());
}

void SpectrumView::apply(const SP::OverlappingDiffCalc&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetOverlappingDiffCalculation(GetPropertyValue<SP::OverlappingDiffCalc>());
}

void SpectrumView::apply(const SP::GridLineColor&)
{
    applyGridLineColors();
}
void SpectrumView::apply(const SP::GridLineVignette&)
{
    applyGridLineColors();
}
void SpectrumView::apply(const SP::SpectraLineColors&)
{
    // Writing the list also recolours the peak holds of all spectra, and factor 1 undoes an
    // earlier SetSpectraOpacity() on the lines.
    setLineColors(1.0f, true);
}
void SpectrumView::apply(const SP::SpectraFillColors&)
{
    // Factor 1 likewise drops an earlier opacity on the fills.
    setFillColors(1.0f);
}

void SpectrumView::apply(const SP::DifferenceCurveLineColor&)
{
    // Has an effect from Initialize() on, which sends this value itself, as does each enabling of
    // the difference curve.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<std::uint32_t>(String("Difference Curve Line Color"),
                                         GetPropertyValue<SP::DifferenceCurveLineColor>().ToARGB());
}

void SpectrumView::apply(const SP::DifferenceCurveFillColorAtCurve&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<std::uint32_t>(String("Difference Curve Fill Color At Curve"),
                                         GetPropertyValue<SP::DifferenceCurveFillColorAtCurve>().ToARGB());
}

void SpectrumView::apply(const SP::DifferenceCurveFillColorAtZero&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<std::uint32_t>(String("Difference Curve Fill Color At Zero"),
                                         GetPropertyValue<SP::DifferenceCurveFillColorAtZero>().ToARGB());
}

void SpectrumView::apply(const SP::DiffSpectrumSmoothingLength&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<float>(String("Difference Curve Smoothing Length (Octaves)"),
                                 GetPropertyValue<SP::DiffSpectrumSmoothingLength>());
}

void SpectrumView::apply(const SP::DiffSpectrumSmoothingSlope&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        (void)w->SetValue<float>(
            String("Difference Curve Smoothing Slope (Higher values smooth high frequencies more)"),
            GetPropertyValue<SP::DiffSpectrumSmoothingSlope>());
}

void SpectrumView::apply(const SP::TextColor&)
{
    // No test is needed here, since both rulers exist from construction.
    const Color colour = GetPropertyValue<SP::TextColor>();
    (void)SetProperty<RP::TextColor>(*m_impl->magRuler, colour);
    (void)SetProperty<RP::TextColor>(*m_impl->freqRuler, colour);
}

void SpectrumView::apply(const SP::ChannelCount&)
{
    const int count = GetPropertyValue<SP::ChannelCount>();
    // With 2 accepted earlier, writing 0 puts the property back to 2. The fallback is replaced
    // only by counts that passed this test, so the restored value passes it too.
    if (count < 1) {
        // Refused: the property takes back the count it had.
        (void)SetProperty<SP::ChannelCount>(*this, m_impl->channelCount);
        return;
    }
    // Remembered even without a window, because Initialize() creates the renderer with this count.
    m_impl->channelCount = count;
    // The window rebuilds only on a new count.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetChannelCount(count);
}

void SpectrumView::apply(const SP::DelegateKeyPath&)
{
    // Before the view has a renderer and a frame this has no effect; the first attachment reads
    // the property itself.
    connectDataStream();
}

void SpectrumView::apply(const SP::FrequencyTicks&)
{
    // These values place the grid lines; the numbers on the ruler come from a separate list, so
    // the two can differ in density.
    if (m_impl->grid)
        (void)SetProperty<GP::XAxisValues>(*m_impl->grid, GetPropertyValue<SP::FrequencyTicks>());
}

void SpectrumView::apply(const SP::FrequencyTicksLabels&)
{
    m_impl->freqRuler->SetLabelValues({{0.0f, GetPropertyValue<SP::FrequencyTicksLabels>()}});
}

void SpectrumView::apply(const SP::GridMagnitudeTicks&)
{
    // Leaving early loses nothing, since Initialize() reads the ticks when it makes the grid.
    if (!m_impl->grid)
        return;
    (void)SetProperty<GP::YAxisValues>(*m_impl->grid, GetPropertyValue<SP::GridMagnitudeTicks>());
    // A visible difference curve is enabled again after the ticks change, which hands it the
    // grid's scale once more.
    if (GetPropertyValue<SP::DifferenceCurveView>() == DifferenceCurveViewType::ShowCurve)
        enableDifferenceCurve();
}

void SpectrumView::apply(const SP::RulerFont&)
{
    const Typeface font = GetPropertyValue<SP::RulerFont>();
    (void)SetProperty<RP::Font>(*m_impl->freqRuler, font);
    (void)SetProperty<RP::Font>(*m_impl->magRuler, font);
}

void SpectrumView::apply(const SP::SamplingRate&)
{
    const float rate = GetPropertyValue<SP::SamplingRate>();
    // A rate of 0, below 0 or not finite goes no further: after 48000, writing 0 brings 48000
    // back.
    if (!IsValidRate(rate)) {
        // Refused: the property takes back the rate it had.
        (void)SetProperty<SP::SamplingRate>(*this, m_impl->samplingRate);
        return;
    }
    // Kept for Initialize(), which creates the renderer with this rate, and as the fallback for a
    // refused write.
    m_impl->samplingRate = rate;
    // The window rebuilds only on a new rate.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetSampleRate(rate);
}

void SpectrumView::apply(const SP::ShowFreqRuler&)
{
    UI::Window* window = m_impl->freqRuler->GetBackingView();
    GetPropertyValue<SP::ShowFreqRuler>() ? window->Show() : window->Hide();
    // A hidden ruler no longer takes up the bottom row, so the magnitude ruler gets those labels
    // back.
    applyMagRulerExclusion();
}

void SpectrumView::apply(const SP::ShowMagRuler&)
{
    // No other layout depends on this ruler, so showing or hiding its window is enough.
    UI::Window* window = m_impl->magRuler->GetBackingView();
    GetPropertyValue<SP::ShowMagRuler>() ? window->Show() : window->Hide();
}

void SpectrumView::apply(const SP::ShowRulerBackground&)
{
    // Turns the backgrounds off without touching their mode or colours, so switching them on again
    // restores the same look.
    const bool shown = GetPropertyValue<SP::ShowRulerBackground>();
    (void)SetProperty<RP::ShowRulerBackground>(*m_impl->freqRuler, shown);
    (void)SetProperty<RP::ShowRulerBackground>(*m_impl->magRuler, shown);
}

void SpectrumView::apply(const SP::SpectrumMagnitudeTicks&)
{
    m_impl->magRuler->SetLabelValues({{0.0f, GetPropertyValue<SP::SpectrumMagnitudeTicks>()}});
}

void SpectrumView::apply(const SP::SpectrumViewSpectra&)
{
    UI::SmoothMultiSpectrumUI* w = m_impl->Window();
    if (!w)
        return;
    // The colour is sent after the enabling, so the difference spectrum takes the stored one; any
    // value other than Difference switches it off.
    if (GetPropertyValue<SP::SpectrumViewSpectra>() == SpectrumViewSpectraType::Difference) {
        w->EnableDifferenceSpectrum();
        apply(SP::DiffSpectrumColor{});
    } else {
        w->DisableDifferenceSpectrum();
    }
}

void SpectrumView::apply(const SP::DifferenceCurveView&)
{
    UI::SmoothMultiSpectrumUI* w = m_impl->Window();
    if (!w)
        return;
    // Enabling goes through the helper because it also needs the grid's scale and the curve's
    // stored colours.
    if (GetPropertyValue<SP::DifferenceCurveView>() == DifferenceCurveViewType::ShowCurve)
        enableDifferenceCurve();
    else
        w->DisableDifferenceCurve();
}

void SpectrumView::apply(const SP::SpectrumType&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetSpectrumType(GetPropertyValue<SP::SpectrumType>());
}

void SpectrumView::apply(const SP::AverageWindowSize&)
{
    // The window keeps this setting per spectrum, so each index is written; Initialize() has put
    // them all at SIZE_1 until this runs.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        for (int i = 0; i < m_impl->spectrumCount; ++i)
            w->SetAverageWindowSize(i, GetPropertyValue<SP::AverageWindowSize>());
}

void SpectrumView::apply(const SP::ShowPreSpectrumPeakHold&)
{
    // The index is fixed: this property controls spectrum 0, and its counterpart below controls
    // spectrum 1.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetPeakHoldVisible(0, GetPropertyValue<SP::ShowPreSpectrumPeakHold>());
}

void SpectrumView::apply(const SP::ShowPostSpectrumPeakHold&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetPeakHoldVisible(1, GetPropertyValue<SP::ShowPostSpectrumPeakHold>());
}

void SpectrumView::apply(const SP::PeakHoldTime&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetPeakHoldTime(GetPropertyValue<SP::PeakHoldTime>());
}

void SpectrumView::apply(const SP::ProcessingMethod&)
{
    // Set per spectrum, like the average window size, so that all of them are processed the same
    // way.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        for (int i = 0; i < m_impl->spectrumCount; ++i)
            w->SetProcessingMethod(i, GetPropertyValue<SP::ProcessingMethod>());
}

void SpectrumView::apply(const SP::DrawMirroredSpectrum&)
{
    UI::SmoothMultiSpectrumUI* w = m_impl->Window();
    if (!w)
        return;
    // The flag goes to each spectrum, the mid line colour to index 0 alone. The colour is sent in
    // both cases, so switching mirroring off sets it too.
    const bool mirrored = GetPropertyValue<SP::DrawMirroredSpectrum>();
    for (int i = 0; i < m_impl->spectrumCount; ++i)
        (void)w->SetValue<bool>(SpectrumIndexed("Draw Mirrored Spectrum", i), mirrored);
    (void)w->SetValue<std::uint32_t>(SpectrumIndexed("Mid Line Color", 0), kMidLineColor);
}

void SpectrumView::apply(const SP::FFTWindowType&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetFFTWindow(GetPropertyValue<SP::FFTWindowType>());
}

void SpectrumView::apply(const SP::FFTSize&)
{
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetFFTSize(GetPropertyValue<SP::FFTSize>());
}

void SpectrumView::apply(const SP::GridLineWidth&)
{
    // Without a grid the width stays in the property, and Initialize() applies it to both line
    // directions.
    if (!m_impl->grid)
        return;
    const float width = GetPropertyValue<SP::GridLineWidth>();
    (void)SetProperty<GP::VerticalLineWidth>(*m_impl->grid, width);
    (void)SetProperty<GP::HorizontalLineWidth>(*m_impl->grid, width);
}

void SpectrumView::apply(const SP::TiltSlopeDbOctave&)
{
    // ViewDidMoveToWindow() runs this hook as well, so a slope stored before Initialize() reaches
    // the window at the next move.
    if (UI::SmoothMultiSpectrumUI* w = m_impl->Window())
        w->SetSlope(GetPropertyValue<SP::TiltSlopeDbOctave>());
}

void SpectrumView::apply(const SP::FreqRulerUnitBackDropColor&)
{
    (void)SetProperty<RP::UnitBackdropColor>(*m_impl->freqRuler,
                                             GetPropertyValue<SP::FreqRulerUnitBackDropColor>());
}

void SpectrumView::apply(const SP::FreqRulerBackgroundColorOrGradient&)
{
    // A flat colour also switches the ruler to its solid mode, replacing the gradient mode that
    // ViewDidMoveToWindow() sets first.
    applyRulerBackground(*m_impl->freqRuler, GetPropertyValue<SP::FreqRulerBackgroundColorOrGradient>());
}

void SpectrumView::apply(const SP::FreqRulerPosition&)
{
    // Moves the ruler and adjusts the magnitude ruler's margin in one go, so no further call is
    // needed.
    applyFreqRulerPosition();
}

void SpectrumView::apply(const SP::MagRulerBackgroundColorOrGradient&)
{
    applyRulerBackground(*m_impl->magRuler, GetPropertyValue<SP::MagRulerBackgroundColorOrGradient>());
}

} // namespace Glass
