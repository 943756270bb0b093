/*
 * Shows an equalizer's response through child curves: one for each filter, three dashed ones for
 * phase, phase delay and group delay, and a composite. The reporter supplies filter states and
 * coefficients, and the services turn these into one value per pixel column and values into y
 * positions. UpdateFilterCurve caches each filter's static response; UpdateCompositeCurve sums
 * those caches and evaluates afresh just the filters whose dynamic response differs, so the
 * filters must be updated before the composite. Initialize must have run first, since it connects
 * the signals and creates the children; until then the updates return without effect.
 */
#include "glass/plot/EQCurveView.h"

#include "glass/draw/DrawContext.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/SpectrumViewServices.h"

#include <cstddef>
#include <utility>

namespace Glass {

namespace EQP = EQCurveViewProperties;
namespace ECP = CurveViewProperties;

EQCurveViewReporter::~EQCurveViewReporter() = default;

// Only a cascade hands over its sections, in normalised form; any other coefficients give a
// default-constructed filter.
DSP::FilterResponse::Filter ToResponseFilter(const DSP::Filter::Coefficients& coefficients)
{
    DSP::FilterResponse::Filter filter;
    if (coefficients.IsCascade())
        filter.sections = coefficients.Normalised().GetCoefficients();
    return filter;
}

namespace {

// Phase sums are kept in radians, while PhaseToPixel is given degrees.
constexpr float kDegreesPerRadian = 57.295776f;

Color WithAlpha(Color c, float factor)
{
    c.alpha *= factor;
    return c;
}

// Adds over the shorter of the two lengths. A sum left empty because its curve is hidden therefore
// stays empty, and values cached for another width cannot run past the end.
void Add(std::vector<float>& sum, const std::vector<float>& values)
{
    const std::size_t n = std::min(sum.size(), values.size());
    for (std::size_t i = 0; i < n; ++i)
        sum[i] += values[i];
}

} // namespace

namespace Private {

const EQCurveColorPalette& BuiltInEQCurvePalette()
{
    static const EQCurveColorPalette palette = [] {
        EQCurveColorPalette p;
        // In the order of EQCurveStateIndex: enabled, enabled and selected, disabled, disabled and
        // selected. The selected state is the brighter one of each pair.
        const float greys[4] = {0.75f, 1.0f, 0.25f, 0.5f};
        for (int s = 0; s < 4; ++s) {
            const Color grey{greys[s], greys[s], greys[s], 1.0f};
            p.lineColors[s] = p.fillColors[s] = p.gradientColors[s] = grey;
            p.strokeWidths[s] = 1.5f;
            p.gradientModes[s] = CurveViewGradientMode::Off;
        }
        return p;
    }();
    return palette;
}

// Palette entries hold their colours, widths and modes in this order, so a disabled, selected
// filter uses element 3. Changing the numbering changes the meaning of every palette.
int EQCurveStateIndex(bool enabled, bool selected) { return (enabled ? 0 : 2) + (selected ? 1 : 0); }

} // namespace Private

// services and reporter are set together, and composite is the last child to be created, so a
// non-null composite means that all the curves exist.
struct EQCurveView::Impl {
    struct FilterCurve {
        std::shared_ptr<CurveView> curve;
        // One value per pixel column. The last three are empty while their curve is not displayed
        // or the filter is flat, which keeps them out of the composite sums.
        std::vector<float> magnitude, phase, phaseDelay, groupDelay;
        bool selected = false;
        bool enabled = false;
    };

    std::shared_ptr<SpectrumViewServices> services;
    std::shared_ptr<EQCurveViewReporter> reporter;
    std::vector<FilterCurve> filters;
    std::shared_ptr<CurveView> composite, phaseResponse, phaseDelay, groupDelay;
    // The bounds the curves were last computed for; layoutChildren compares against them.
    Rect lastBounds;
    // The fade last asked for; filter curves restyled later (a band enabled, selected or added)
    // keep it instead of coming back at full strength.
    float opacity = 1.0f;
    // Scratch of the dynamic evaluation and the sums, kept so that a steady update reuses them.
    std::vector<float> dynMagnitude, dynPhase, dynPhaseDelay, dynGroupDelay;
    std::vector<float> sumMagnitude, sumPhase, sumPhaseDelay, sumGroupDelay;
    // Shared by the filter and composite updates; each clears it before use, and SetPoints copies
    // from it.
    std::vector<CurveView::Point> points;

    // Indices arrive from the reporter's signals and from callers, so they are checked here before
    // they are cast to an unsigned type.
    bool Valid(int index) const { return index >= 0 && static_cast<std::size_t>(index) < filters.size(); }
};

EQCurveView::EQCurveView(MVTag tag, const Rect& frame)
    : View(tag, frame), HasPropertiesBase(), HasProperties(this), m_impl(std::make_unique<Impl>())
{
    RegisterPlotPropertyTypes();
}

EQCurveView::~EQCurveView() = default;

void EQCurveView::Initialize(std::shared_ptr<SpectrumViewServices> services,
                             std::shared_ptr<EQCurveViewReporter> reporter)
{
    Impl& m = *m_impl;
    // Works once, and only with both objects. A second call is ignored, so the signals are not
    // connected twice and the children are not added twice.
    if (m.services || m.reporter || !services || !reporter)
        return;
    m.services = std::move(services);
    m.reporter = std::move(reporter);
    m.lastBounds = GetBounds();

    EQCurveViewReporter& r = *m.reporter;
    // A negative count is treated as no filters, since it would turn into a huge size in the cast.
    const int n = std::max(r.GetFilterCount(), 0);
    m.filters.resize(static_cast<std::size_t>(n));
    // The selection is read before the styling loop below, because the style depends on it.
    // Indices out of range are skipped.
    for (const int index : r.GetSelectedFilterIndices())
        if (m.Valid(index))
            m.filters[static_cast<std::size_t>(index)].selected = true;

    (void)r.FilterChanged.Connect(*this, [this](int index) {
        // Renews this filter's curve and cache alone; the composite is renewed by
        // DynamicFilterChanged or UpdateAllCurves.
        if (m_impl->Valid(index))
            UpdateFilterCurve(index);
    });
    (void)r.DynamicFilterChanged.Connect(*this, [this](int) { UpdateCompositeCurve(); });
    (void)r.FilterVisibilityChanged.Connect(*this, [this](int index, bool visible) {
        if (m_impl->Valid(index))
            m_impl->filters[static_cast<std::size_t>(index)].curve->SetVisible(visible);
    });
    (void)r.FilterEnabledChanged.Connect(*this, [this](int index, bool enabled) {
        if (!m_impl->Valid(index))
            return;
        Impl::FilterCurve& f = m_impl->filters[static_cast<std::size_t>(index)];
        // A repeated report of the same state costs no restyling. The new state is stored first
        // because UpdateFilterCurveStyle reads it from the entry.
        if (f.enabled != enabled) {
            f.enabled = enabled;
            UpdateFilterCurveStyle(index);
        }
    });

    const bool antiAlias = GetPropertyValue<EQP::AntiAlias>();
    for (int i = 0; i < n; ++i) {
        Impl::FilterCurve& f = m.filters[static_cast<std::size_t>(i)];
        f.curve = MakeCoveringCurve();
        (void)SetProperty<ECP::AntiAlias>(*f.curve, antiAlias);
        (void)SetProperty<ECP::FillCurve>(*f.curve, GetPropertyValue<EQP::FillFilterCurves>());
        f.curve->SetVisible(r.IsFilterVisible(i));
        // Has to precede the styling call, which picks the palette state from it.
        f.enabled = r.IsFilterEnabled(i);
        // Fills the cache at once if the view already has a width. Otherwise it returns early, and
        // the first layout with new bounds does the work.
        UpdateFilterCurve(i);
        UpdateFilterCurveStyle(i);
        AddChild(f.curve);
    }

    (void)r.FilterSelectionChanged.Connect(*this, [this](int index, bool selected) {
        if (!m_impl->Valid(index))
            return;
        Impl::FilterCurve& f = m_impl->filters[static_cast<std::size_t>(index)];
        if (f.selected != selected) {
            f.selected = selected;
            UpdateFilterCurveStyle(index);
        }
    });

    // Builds the curves for phase and the two delays alike. A curve that is not displayed is still
    // created and added, so its property handler merely has to switch its visibility.
    const auto makeDashed = [&](const Color& colour, bool shown) {
        std::shared_ptr<CurveView> curve = MakeCoveringCurve();
        (void)SetProperty<ECP::AntiAlias>(*curve, antiAlias);
        (void)SetProperty<ECP::LineColor>(*curve, colour);
        (void)SetProperty<ECP::StrokeWidth>(*curve, GetPropertyValue<EQP::CompositeCurveStrokeWidth>());
        (void)SetProperty<ECP::DashIntervals>(*curve, std::vector<float>{2.0f, 2.0f});
        curve->SetVisible(shown);
        AddChild(curve);
        return curve;
    };
    m.phaseResponse =
        makeDashed(GetPropertyValue<EQP::PhaseResponseCurveLineColor>(), GetPropertyValue<EQP::DisplayPhaseResponse>());
    m.phaseDelay = makeDashed(GetPropertyValue<EQP::PhaseDelayCurveLineColor>(), GetPropertyValue<EQP::DisplayPhaseDelay>());
    m.groupDelay = makeDashed(GetPropertyValue<EQP::GroupDelayCurveLineColor>(), GetPropertyValue<EQP::DisplayGroupDelay>());

    // Created after the other curves, because the updates take its presence as the sign that all
    // of them are there.
    m.composite = MakeCoveringCurve();
    CurveView& c = *m.composite;
    (void)SetProperty<ECP::AntiAlias>(c, antiAlias);
    (void)SetProperty<ECP::DrawCurve>(c, GetPropertyValue<EQP::DrawCompositeCurve>());
    (void)SetProperty<ECP::FillCurve>(c, GetPropertyValue<EQP::FillCompositeCurve>());
    (void)SetProperty<ECP::LineColor>(c, GetPropertyValue<EQP::CompositeCurveLineColor>());
    (void)SetProperty<ECP::FillColor>(c, GetPropertyValue<EQP::CompositeCurveFillColor>());
    (void)SetProperty<ECP::GradientColor>(c, GetPropertyValue<EQP::CompositeCurveGradientColor>());
    (void)SetProperty<ECP::GradientMode>(c, GetPropertyValue<EQP::CompositeCurveGradientMode>());
    (void)SetProperty<ECP::StrokeWidth>(c, GetPropertyValue<EQP::CompositeCurveStrokeWidth>());
    AddChild(m.composite);

    (void)m.services->Changed.Connect(*this, [this] { UpdateAllCurves(); });
    (void)r.ResponseResolutionChanged.Connect(
        *this, [this] { m_impl->services->SetFIRLatency(m_impl->reporter->GetResponseResolution()); });
    // Comes after the Changed connection, so a change that the services announce in response
    // reaches UpdateAllCurves.
    m.services->SetFIRLatency(r.GetResponseResolution());
}

// Recomputes one filter's static response into its cache and sets its curve from it. The composite
// is not touched, so a caller that needs it current must call UpdateCompositeCurve afterwards.
void EQCurveView::UpdateFilterCurve(int index)
{
    Impl& m = *m_impl;
    if (!m.services || !m.Valid(index))
        return;
    const float w = GetBounds().Width();
    // Also turns away a NaN width, which must not reach the cast below.
    if (!(w > 0.0f))
        return;
    // One value for each whole pixel: a width of 100.7 gives 100 columns.
    const auto n = static_cast<std::size_t>(w);
    Impl::FilterCurve& f = m.filters[static_cast<std::size_t>(index)];
    EQCurveViewReporter& r = *m.reporter;
    SpectrumViewServices& s = *m.services;
    // A flat filter needs no evaluation. Its magnitudes are cached as zeros, which add nothing to
    // the composite, and two points are enough to draw the level line.
    if (r.IsFilterFlat(index)) {
        f.magnitude.assign(n, 0.0f);
        f.phase.clear();
        f.phaseDelay.clear();
        f.groupDelay.clear();
        const float x0 = GetBounds().X(), y0 = s.MagToPixel(0.0f);
        f.curve->SetPoints({{x0, y0}, {x0 + w, y0}});
        return;
    }
    // A response that is not displayed is passed as nullopt and its cache is emptied, so that old
    // values are not summed later. A displayed one gets a span over its resized cache, which must
    // not be resized again before the call that fills it.
    const auto output = [n](std::vector<float>& values, bool shown) -> std::optional<std::span<float>> {
        if (!shown) {
            values.clear();
            return std::nullopt;
        }
        values.resize(n);
        return std::span<float>(values);
    };
    const SpectrumViewServices::ResponseOutputs outputs{output(f.phase, GetPropertyValue<EQP::DisplayPhaseResponse>()),
                                                        output(f.phaseDelay, GetPropertyValue<EQP::DisplayPhaseDelay>()),
                                                        output(f.groupDelay, GetPropertyValue<EQP::DisplayGroupDelay>())};
    f.magnitude.resize(n);
    const DSP::FilterResponse::Filter coefficients = r.GetFilterCoefficients(index, s.GetIIRDesign());
    s.ComputeFilterResponse(coefficients, f.magnitude, &outputs, r.GetFilterFrequency(index));
    m.points.clear();
    // The column number serves as x, so the points rise in x as SetPoints requires. A value that
    // maps to a non-finite pixel is dropped there.
    for (std::size_t c = 0; c < f.magnitude.size(); ++c)
        m.points.push_back({static_cast<float>(c), s.MagToPixel(f.magnitude[c])});
    f.curve->SetPoints(m.points);
}

// Adds up the filters column by column, the response of filters in series when magnitudes are in
// decibels, and converts to pixels at the end. Two filters of +3 and -1 at a column give +2 there.
void EQCurveView::UpdateCompositeCurve()
{
    Impl& m = *m_impl;
    if (!m.services || !m.composite)
        return;
    const float w = GetBounds().Width();
    if (!(w > 0.0f))
        return;
    const auto n = static_cast<std::size_t>(w);
    const bool showPhase = GetPropertyValue<EQP::DisplayPhaseResponse>();
    const bool showPhaseDelay = GetPropertyValue<EQP::DisplayPhaseDelay>();
    const bool showGroupDelay = GetPropertyValue<EQP::DisplayGroupDelay>();
    m.sumMagnitude.assign(n, 0.0f);
    // A sum that is not displayed gets length 0, which turns each Add to it into nothing.
    m.sumPhase.assign(showPhase ? n : 0, 0.0f);
    m.sumPhaseDelay.assign(showPhaseDelay ? n : 0, 0.0f);
    m.sumGroupDelay.assign(showGroupDelay ? n : 0, 0.0f);
    EQCurveViewReporter& r = *m.reporter;
    SpectrumViewServices& s = *m.services;
    for (std::size_t i = 0; i < m.filters.size(); ++i) {
        const int index = static_cast<int>(i);
        // A filter that is flat at the moment contributes zero, even if its static curve is not
        // flat.
        if (r.IsDynamicFilterFlat(index))
            continue;
        const Impl::FilterCurve& f = m.filters[i];
        // Saves an evaluation by using the cache of UpdateFilterCurve, which must therefore have
        // run for the current coefficients.
        if (r.IsDynamicFilterSameAsStatic(index)) {
            Add(m.sumMagnitude, f.magnitude);
            // A cache computed for another width or while the curve was hidden is not summed.
            if (f.phase.size() == n)
                Add(m.sumPhase, f.phase);
            if (f.phaseDelay.size() == n)
                Add(m.sumPhaseDelay, f.phaseDelay);
            if (f.groupDelay.size() == n)
                Add(m.sumGroupDelay, f.groupDelay);
            continue;
        }
        // Unlike in UpdateFilterCurve, the buffer of a hidden response is left as it is: the flags
        // below keep it from being added.
        const auto output = [n](std::vector<float>& values, bool shown) -> std::optional<std::span<float>> {
            if (!shown)
                return std::nullopt;
            values.resize(n);
            return std::span<float>(values);
        };
        const SpectrumViewServices::ResponseOutputs outputs{output(m.dynPhase, showPhase),
                                                            output(m.dynPhaseDelay, showPhaseDelay),
                                                            output(m.dynGroupDelay, showGroupDelay)};
        m.dynMagnitude.resize(n);
        const DSP::FilterResponse::Filter coefficients = r.GetDynamicFilterCoefficients(index, s.GetIIRDesign());
        // The dynamic buffers are shared by all filters, so each result has to be added to the
        // sums before the next filter overwrites it.
        s.ComputeFilterResponse(coefficients, m.dynMagnitude, &outputs, r.GetDynamicFilterFrequency(index));
        Add(m.sumMagnitude, m.dynMagnitude);
        if (showPhase)
            Add(m.sumPhase, m.dynPhase);
        if (showPhaseDelay)
            Add(m.sumPhaseDelay, m.dynPhaseDelay);
        if (showGroupDelay)
            Add(m.sumGroupDelay, m.dynGroupDelay);
    }
    const auto setPoints = [&m](CurveView& curve, const std::vector<float>& values, auto&& toPixel) {
        m.points.clear();
        for (std::size_t c = 0; c < values.size(); ++c)
            m.points.push_back({static_cast<float>(c), toPixel(values[c])});
        curve.SetPoints(m.points);
    };
    setPoints(*m.composite, m.sumMagnitude, [&s](float dB) { return s.MagToPixel(dB); });
    // A sum of 3.1416 radians is passed as about 180 degrees. While the curve is hidden its old
    // points stay in place.
    if (showPhase)
        setPoints(*m.phaseResponse, m.sumPhase, [&s](float rad) { return s.PhaseToPixel(rad * kDegreesPerRadian); });
    if (showPhaseDelay)
        setPoints(*m.phaseDelay, m.sumPhaseDelay, [&s](float seconds) { return s.DelayToPixel(seconds); });
    if (showGroupDelay)
        setPoints(*m.groupDelay, m.sumGroupDelay, [&s](float seconds) { return s.DelayToPixel(seconds); });
}

// Brings everything up to date after a change of scale, size or displayed responses.
void EQCurveView::UpdateAllCurves()
{
    Impl& m = *m_impl;
    if (!m.services || !m.composite)
        return;
    // The y of zero gain becomes the fill line, so fills lie between a curve and that level. It
    // can move with the scale or the height and is therefore taken anew each time.
    const float y0 = m.services->MagToPixel(0.0f);
    for (const Impl::FilterCurve& f : m.filters)
        SetIfDifferent<ECP::FillLineHeight>(*f.curve, y0);
    SetIfDifferent<ECP::FillLineHeight>(*m.composite, y0);
    // This loop has to finish before the composite is updated, which sums the caches written here.
    for (std::size_t i = 0; i < m.filters.size(); ++i)
        UpdateFilterCurve(static_cast<int>(i));
    UpdateCompositeCurve();
}

void EQCurveView::layoutChildren()
{
    // Responses are evaluated per pixel column, so a layout pass that leaves the bounds alone must
    // not trigger them again.
    if (!(GetBounds() == m_impl->lastBounds)) {
        m_impl->lastBounds = GetBounds();
        UpdateAllCurves();
    }
    View::layoutChildren();
}

void EQCurveView::UpdateFilterCurveStyle(int index)
{
    Impl& m = *m_impl;
    // The curve pointer is null between the resize in Initialize and the creation of that curve.
    if (!m.Valid(index) || !m.filters[static_cast<std::size_t>(index)].curve)
        return;
    const Impl::FilterCurve& f = m.filters[static_cast<std::size_t>(index)];
    // This copy must live as long as entry, which refers into it unless the palette is empty.
    const std::vector<EQCurveColorPalette> palette = GetPropertyValue<EQP::FilterCurvesColorPalette>();
    // Filters beyond the end of the palette start over: with three entries, filter 4 uses entry 1.
    // An empty palette falls back to the built-in greys.
    const EQCurveColorPalette& entry = palette.empty() ? Private::BuiltInEQCurvePalette()
                                                       : palette[static_cast<std::size_t>(index) % palette.size()];
    const auto s = static_cast<std::size_t>(Private::EQCurveStateIndex(f.enabled, f.selected));
    CurveView& curve = *f.curve;
    // The fade applies to the palette the view was given, as SetOpacity does.
    const float fade = palette.empty() ? 1.0f : m.opacity;
    // A palette width of 0 means no line. It has to switch the stroke off, since CurveView would
    // otherwise draw such a width as a hairline.
    SetIfDifferent<ECP::DrawCurve>(curve, entry.strokeWidths[s] > 0.0f && GetPropertyValue<EQP::DrawFilterCurves>());
    SetIfDifferent<ECP::LineColor>(curve, WithAlpha(entry.lineColors[s], fade));
    SetIfDifferent<ECP::FillColor>(curve, WithAlpha(entry.fillColors[s], fade));
    SetIfDifferent<ECP::GradientColor>(curve, WithAlpha(entry.gradientColors[s], fade));
    SetIfDifferent<ECP::GradientMode>(curve, entry.gradientModes[s]);
    SetIfDifferent<ECP::StrokeWidth>(curve, entry.strokeWidths[s]);
}

// Fades from the colours in the view's properties and not from the children's present ones, so
// calls do not build up: 0.5 given twice leaves half the alpha, not a quarter.
void EQCurveView::SetOpacity(float factor)
{
    Impl& m = *m_impl;
    // Before Initialize there is nothing to fade, and the factor is not remembered either.
    if (!m.composite)
        return;
    m.opacity = factor;
    const Color c = WithAlpha(GetPropertyValue<EQP::CompositeCurveLineColor>(), factor);
    for (CurveView* curve : {m.composite.get(), m.phaseDelay.get(), m.groupDelay.get(), m.phaseResponse.get()})
        (void)SetProperty<ECP::LineColor>(*curve, c);
    const std::vector<EQCurveColorPalette> palette = GetPropertyValue<EQP::FilterCurvesColorPalette>();
    // The built-in greys are not faded, which matches UpdateFilterCurveStyle.
    if (palette.empty())
        return;
    for (std::size_t i = 0; i < m.filters.size(); ++i) {
        const Impl::FilterCurve& f = m.filters[i];
        const EQCurveColorPalette& entry = palette[i % palette.size()];
        const auto s = static_cast<std::size_t>(Private::EQCurveStateIndex(f.enabled, f.selected));
        (void)SetProperty<ECP::LineColor>(*f.curve, WithAlpha(entry.lineColors[s], factor));
        (void)SetProperty<ECP::FillColor>(*f.curve, WithAlpha(entry.fillColors[s], factor));
        (void)SetProperty<ECP::GradientColor>(*f.curve, WithAlpha(entry.gradientColors[s], factor));
    }
}

// Paints just the line at zero gain, whose y is asked for on each draw and so follows the scale.
// The response curves are child views with a Draw of their own.
void EQCurveView::Draw(const Rect&, DrawContext& context)
{
    if (!GetPropertyValue<EQP::DrawCenterline>() || !m_impl->services)
        return;
    const Rect b = GetBounds();
    const float y = m_impl->services->MagToPixel(0.0f);
    context.strokeColor = GetPropertyValue<EQP::CenterlineColor>();
    context.strokeWidth = GetPropertyValue<EQP::CenterlineStrokeWidth>();
    context.DrawLine({b.X(), y}, {b.X() + b.Width(), y});
}

bool EQCurveView::HitTestCompositeCurve(Point point) const
{
    if (!m_impl->composite)
        return false;
    // The tolerance is the full stroke width, so a wider line is easier to hit. Without a nearest
    // argument the search stops at the first hit.
    return m_impl->composite->IsPointNearCurve(point, m_impl->composite->GetPropertyValue<ECP::StrokeWidth>());
}

// Returns null for an index out of range, hence for any index before Initialize.
std::shared_ptr<CurveView> EQCurveView::GetFilterCurve(int index) const
{
    return m_impl->Valid(index) ? m_impl->filters[static_cast<std::size_t>(index)].curve : nullptr;
}
std::shared_ptr<CurveView> EQCurveView::GetCompositeCurve() const { return m_impl->composite; }
std::shared_ptr<CurveView> EQCurveView::GetPhaseResponseCurve() const { return m_impl->phaseResponse; }
std::shared_ptr<CurveView> EQCurveView::GetPhaseDelayCurve() const { return m_impl->phaseDelay; }
std::shared_ptr<CurveView> EQCurveView::GetGroupDelayCurve() const { return m_impl->groupDelay; }

// Property handlers: each writes the children that differ, then redraws the whole view.

void EQCurveView::didSet(EQP::AntiAlias)
{
    const bool value = GetPropertyValue<EQP::AntiAlias>();
    for (const Impl::FilterCurve& f : m_impl->filters)
        SetIfDifferent<ECP::AntiAlias>(*f.curve, value);
    // These four are null until Initialize, which reads the property itself when it creates them.
    for (const auto& curve : {m_impl->composite, m_impl->phaseResponse, m_impl->phaseDelay, m_impl->groupDelay})
        if (curve)
            SetIfDifferent<ECP::AntiAlias>(*curve, value);
    SetNeedsDisplay();
}

namespace {
// Copies one property of the view to one child. With no child yet, the value stays in the view's
// property, where Initialize finds it.
template <class Tag, class ChildTag> void ForwardTo(const EQCurveView& view, const std::shared_ptr<CurveView>& curve)
{
    if (curve)
        SetIfDifferent<ChildTag>(*curve, view.GetPropertyValue<Tag>());
}
} // namespace

void EQCurveView::didSet(EQP::DrawCompositeCurve)
{
    ForwardTo<EQP::DrawCompositeCurve, ECP::DrawCurve>(*this, m_impl->composite);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::FillCompositeCurve)
{
    ForwardTo<EQP::FillCompositeCurve, ECP::FillCurve>(*this, m_impl->composite);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::CompositeCurveLineColor)
{
    ForwardTo<EQP::CompositeCurveLineColor, ECP::LineColor>(*this, m_impl->composite);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::CompositeCurveFillColor)
{
    ForwardTo<EQP::CompositeCurveFillColor, ECP::FillColor>(*this, m_impl->composite);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::CompositeCurveGradientColor)
{
    ForwardTo<EQP::CompositeCurveGradientColor, ECP::GradientColor>(*this, m_impl->composite);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::CompositeCurveGradientMode)
{
    ForwardTo<EQP::CompositeCurveGradientMode, ECP::GradientMode>(*this, m_impl->composite);
    SetNeedsDisplay();
}
// Also changes the reach of HitTestCompositeCurve, which reads the width from the composite. The
// points are simplified for the new width at the next SetPoints.
void EQCurveView::didSet(EQP::CompositeCurveStrokeWidth)
{
    ForwardTo<EQP::CompositeCurveStrokeWidth, ECP::StrokeWidth>(*this, m_impl->composite);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::DrawFilterCurves)
{
    const bool value = GetPropertyValue<EQP::DrawFilterCurves>();
    for (const Impl::FilterCurve& f : m_impl->filters)
        SetIfDifferent<ECP::DrawCurve>(*f.curve, value);
    SetNeedsDisplay();
}
// Needs no new response values: each curve builds its stale fill regions in its next Draw.
void EQCurveView::didSet(EQP::FillFilterCurves)
{
    const bool value = GetPropertyValue<EQP::FillFilterCurves>();
    for (const Impl::FilterCurve& f : m_impl->filters)
        SetIfDifferent<ECP::FillCurve>(*f.curve, value);
    SetNeedsDisplay();
}
// Goes through the full styling of each filter, as a new palette can change the widths and
// gradient modes as well as the colours, and the remembered fade must be applied to it.
void EQCurveView::didSet(EQP::FilterCurvesColorPalette)
{
    for (std::size_t i = 0; i < m_impl->filters.size(); ++i)
        UpdateFilterCurveStyle(static_cast<int>(i));
    SetNeedsDisplay();
}
// Reaches the composite alone; the three dashed curves keep the pattern they were created with.
void EQCurveView::didSet(EQP::CompositeCurveDashIntervals)
{
    if (m_impl->composite)
        (void)SetProperty<ECP::DashIntervals>(*m_impl->composite, GetPropertyValue<EQP::CompositeCurveDashIntervals>());
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::DisplayPhaseResponse)
{
    if (m_impl->phaseResponse)
        m_impl->phaseResponse->SetVisible(GetPropertyValue<EQP::DisplayPhaseResponse>());
    // Showing the curve is not enough, because the filters' phase caches are empty while it is
    // hidden. UpdateAllCurves refills them and then the sum.
    UpdateAllCurves();
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::DisplayPhaseDelay)
{
    if (m_impl->phaseDelay)
        m_impl->phaseDelay->SetVisible(GetPropertyValue<EQP::DisplayPhaseDelay>());
    // Recomputes for the same reason as the phase handler: no delays are cached while they are
    // hidden.
    UpdateAllCurves();
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::DisplayGroupDelay)
{
    if (m_impl->groupDelay)
        m_impl->groupDelay->SetVisible(GetPropertyValue<EQP::DisplayGroupDelay>());
    // Fills the group delay caches of the filters before summing them; when switching off, the
    // same pass empties them.
    UpdateAllCurves();
    SetNeedsDisplay();
}
// Before Initialize this only asks for a redraw, and the colour is applied when the dashed curve
// is created.
void EQCurveView::didSet(EQP::PhaseResponseCurveLineColor)
{
    ForwardTo<EQP::PhaseResponseCurveLineColor, ECP::LineColor>(*this, m_impl->phaseResponse);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::PhaseDelayCurveLineColor)
{
    ForwardTo<EQP::PhaseDelayCurveLineColor, ECP::LineColor>(*this, m_impl->phaseDelay);
    SetNeedsDisplay();
}
void EQCurveView::didSet(EQP::GroupDelayCurveLineColor)
{
    ForwardTo<EQP::GroupDelayCurveLineColor, ECP::LineColor>(*this, m_impl->groupDelay);
    SetNeedsDisplay();
}

} // namespace Glass
