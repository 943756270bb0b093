/*
 * Keeps a copy of the equalizer's values per band and answers the curve view's queries from it. On
 * construction each band is read through its controller and handlers are connected to the
 * parameters the curves depend on. A later change is stored first and announced second, so a
 * listener that queries back during the signal sees the new value. Static queries read the stored
 * parameters, while dynamic ones choose between the band's own value, the last metered one and a
 * computed resting gain. Coefficient requests go through the same getters, so the curves agree
 * with the reported numbers. Handlers address bands by index, so the list must not shrink once
 * they are connected.
 */
#include "editor/rodedo/EQCurveViewReporterImpl.h"

#include "dsp/filters/IIRDesign.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/SelectedBandsController.h"

#include <utility>

namespace Rodedo {

namespace {

struct Band {
    float frequency = 0.0f;
    float gain = 0.0f;
    float q = 0.0f;
    unsigned int shape = 0;
    unsigned int dynamicsMode = 0;
    bool enabled = false;
    bool isStatic = true;
    bool visible = false;
    // The last metered value, or a resting value put in its place when the band's state changes.
    // Neither dynamic field is shown unconditionally; the getters decide when it replaces the
    // parameter's value.
    float dynamicGain = 0.0f;
    float dynamicFrequency = 0.0f;
    bool dynamicFrequencyFlag = false;
};

// Floats compare exactly, and a NaN on either side is a change.
bool Same(float a, float b)
{
    return a == b;
}
template <class T> bool Same(T a, T b)
{
    // Serves the bool and unsigned fields; for float arguments overload resolution prefers the
    // plain function above.
    return a == b;
}

} // namespace

// Built by aggregate initialization in the constructor, so the member order here must match the
// argument order there.
struct EQCurveViewReporterImpl::Impl {
    EQCurveViewReporterImpl& reporter;
    EQController* eq;
    SelectedBandsController* selection;
    std::function<bool()> liveDynamicsActive;
    std::vector<Band> bands;
    // Read where no entry exists: flat, hidden and disabled.
    Band outside;

    // An empty predicate is tested first because calling an empty std::function throws.
    bool Live() const { return liveDynamicsActive && liveDynamicsActive(); }
    const Band& At(int i) const
    {
        // The sign is tested before the cast, since -1 converted to size_t would become a huge
        // index.
        return i >= 0 && static_cast<std::size_t>(i) < bands.size() ? bands[static_cast<std::size_t>(i)] : outside;
    }
    void SetRestingDynamicGain(int i)
    {
        // Reads gain and mode from the controller rather than the cache, so the result does not
        // depend on which change handler ran first.
        const EQBandController& b = *eq->GetBand(i);
        bands[static_cast<std::size_t>(i)].dynamicGain = reporter.m_dynamicGainForMode(b.GetGain(), b.GetDynamicsMode());
    }
    void Changed(int i)
    {
        reporter.FilterChanged.Emit(i);
        // A disabled band's dynamic curve is flat whatever its parameters are, so changing them
        // leaves nothing to redraw there.
        if (bands[static_cast<std::size_t>(i)].enabled)
            reporter.DynamicFilterChanged.Emit(i);
    }

    // Connects a parameter whose value is cached in `field`; `after` runs once the new value is in.
    template <class P, class T, class F> void Watch(P* param, int i, T Band::*field, F after)
    {
        // A missing parameter can never change, so the value Build stored stays in force.
        if (!param)
            return;
        (void)param->GetValueChangedSignal().Connect(static_cast<const Trackable&>(reporter),
                                                     [this, i, field, after](const auto& value) {
                                                         Band& band = bands[static_cast<std::size_t>(i)];
                                                         // Converted to the field's own type before
                                                         // comparing, so both sides of the test have the same
                                                         // precision and signedness.
                                                         const T cached = static_cast<T>(value);
                                                         if (Same(band.*field, cached))
                                                             return;
                                                         // Must precede the callback: the handlers and the
                                                         // listeners they reach read the cache.
                                                         band.*field = cached;
                                                         after(i);
                                                     });
    }

    void Build()
    {
        // A null equalizer gives zero bands, so the loop that dereferences it is never entered.
        const int count = eq ? eq->GetNumBands() : 0;
        // Sized before any handler is connected, because the handlers index into this vector
        // without a bounds test.
        bands.resize(static_cast<std::size_t>(count));
        const Trackable& tracker = reporter;
        for (int i = 0; i < count; ++i) {
            EQBandController& b = *eq->GetBand(i);
            const EQBandControllerOptions& o = b.GetOptions();
            Band& band = bands[static_cast<std::size_t>(i)];
            const auto changed = [this](int index) { Changed(index); };
            band.frequency = b.GetFrequency();
            Watch(o.frequency, i, &Band::frequency, changed);
            band.gain = b.GetGain();
            Watch(o.gain, i, &Band::gain, changed);
            band.q = b.GetQ();
            Watch(o.q, i, &Band::q, changed);
            band.shape = b.GetShape();
            Watch(o.shape, i, &Band::shape, changed);
            // A band without an enable parameter counts as enabled, and likewise one without a
            // visible parameter as shown; a missing dynamic-frequency switch counts as off.
            band.enabled = !o.enable || o.enable->GetValue();
            Watch(o.enable, i, &Band::enabled, [this](int index) { OnEnabled(index); });
            // This value has no cached copy to compare with, so each notification is passed on as
            // a change.
            if (o.auxiliaryFloat)
                (void)o.auxiliaryFloat->GetValueChangedSignal().Connect(tracker,
                                                                        [this, i](const float&) { Changed(i); });
            band.dynamicFrequencyFlag = o.dynamicFrequency && o.dynamicFrequency->GetValue();
            Watch(o.dynamicFrequency, i, &Band::dynamicFrequencyFlag, [this](int index) { OnFlag(index); });
            band.isStatic = b.IsStatic();
            Watch(o.isStatic, i, &Band::isStatic, [this](int index) { OnStatic(index); });
            band.visible = !o.visible || o.visible->GetValue();
            Watch(o.visible, i, &Band::visible, [this](int index) {
                // Visibility alters no value that goes into a curve, so no filter change is
                // announced with it.
                reporter.FilterVisibilityChanged.Emit(index, bands[static_cast<std::size_t>(index)].visible);
            });
            band.dynamicsMode = b.GetDynamicsMode();
            Watch(o.dynamicsMode, i, &Band::dynamicsMode, [this](int index) { OnDynamicsMode(index); });
            // Seeds the dynamic values from what the controller already holds; the two connections
            // below replace them as results arrive.
            band.dynamicFrequency = b.GetEffectiveFrequency();
            band.dynamicGain = b.GetDisplayedGain();
            (void)b.effectiveFrequencyChanged.Connect(tracker, [this, i](float x) {
                bands[static_cast<std::size_t>(i)].dynamicFrequency = x;
                reporter.DynamicFilterChanged.Emit(i);
            });
            (void)b.gainChanged.Connect(tracker, [this, i](float x) {
                bands[static_cast<std::size_t>(i)].dynamicGain = x;
                reporter.DynamicFilterChanged.Emit(i);
            });
        }
    }

    void OnEnabled(int i)
    {
        Band& band = bands[static_cast<std::size_t>(i)];
        if (band.enabled) {
            // Re-enabling starts from the resting gain and the band's own frequency, not from
            // readings stored before the band was disabled. The next meter result overwrites them.
            if (!band.isStatic)
                SetRestingDynamicGain(i);
            if (band.dynamicFrequencyFlag)
                band.dynamicFrequency = eq->GetBand(i)->GetFrequency();
        }
        reporter.FilterChanged.Emit(i);
        // Sent in both directions, unlike in Changed: disabling turns the dynamic curve flat, and
        // that has to be redrawn too.
        reporter.DynamicFilterChanged.Emit(i);
        reporter.FilterEnabledChanged.Emit(i, band.enabled);
    }
    void OnStatic(int i)
    {
        const Band& band = bands[static_cast<std::size_t>(i)];
        // A band that turns dynamic needs a gain to show before its meter first reports. In the
        // other direction nothing is prepared, as a static band's dynamic gain is its plain gain.
        if (!band.isStatic)
            SetRestingDynamicGain(i);
        if (band.enabled)
            reporter.DynamicFilterChanged.Emit(i);
    }
    void OnDynamicsMode(int i)
    {
        const Band& band = bands[static_cast<std::size_t>(i)];
        // Skipping is harmless here: enabling the band or making it dynamic later recomputes the
        // resting gain with the mode current at that time.
        if (!band.enabled || band.isStatic)
            return;
        SetRestingDynamicGain(i);
        reporter.DynamicFilterChanged.Emit(i);
    }
    void OnFlag(int i)
    {
        Band& band = bands[static_cast<std::size_t>(i)];
        if (!band.enabled)
            return;
        if (band.dynamicFrequencyFlag)
            band.dynamicFrequency = eq->GetBand(i)->GetFrequency();
        else
            reporter.DynamicFilterChanged.Emit(i);
    }
};

// The two gain and shape functions are never left empty, so they are called without a test; an
// empty design function is kept and tested at its use. The Impl is moved to the heap before Build
// runs, because the handlers capture its address.
EQCurveViewReporterImpl::EQCurveViewReporterImpl(EQCurveViewOptions options, EQController* eqController,
                                                 SelectedBandsController* selection,
                                                 const std::function<bool()>& liveDynamicsActive)
    : m_dynamicGainForMode(options.dynamicGainForMode ? std::move(options.dynamicGainForMode)
                                                      : [](float, unsigned int) { return 1.0f; }),
      m_isShapeFlatAtZeroGain(options.isShapeFlatAtZeroGain ? std::move(options.isShapeFlatAtZeroGain)
                                                            : [](unsigned int) { return false; }),
      m_designFilter(std::move(options.designFilter)),
      m_impl(std::make_unique<Impl>(Impl{*this, eqController, selection, liveDynamicsActive, {}, {}}))
{
    m_impl->Build();
    if (selection)
        (void)selection->BandSelectionChanged.Connect(
            static_cast<const Trackable&>(*this), [this](int band, bool selected) { FilterSelectionChanged.Emit(band, selected); });
}

// Defined here, where Impl is complete; unique_ptr could not delete the type that the header
// merely declares.
EQCurveViewReporterImpl::~EQCurveViewReporterImpl() = default;

int EQCurveViewReporterImpl::GetFilterCount()
{
    return static_cast<int>(m_impl->bands.size());
}

const std::vector<int>& EQCurveViewReporterImpl::GetSelectedFilterIndices()
{
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::vector<int> kNone;
    return m_impl->selection ? m_impl->selection->GetSelectedBands() : kNone;
}

bool EQCurveViewReporterImpl::IsFilterFlat(int index)
{
    // Compared by address because the default entry's values are not enough: its gain is 0, but
    // the shape test may still answer false for shape 0.
    if (&m_impl->At(index) == &m_impl->outside)
        return true;
    const Band& band = m_impl->At(index);
    return band.gain == 0.0f && m_isShapeFlatAtZeroGain(band.shape);
}

float EQCurveViewReporterImpl::GetFilterFrequency(int index)
{
    return m_impl->At(index).frequency;
}

float EQCurveViewReporterImpl::GetFilterGain(int index)
{
    return m_impl->At(index).gain;
}

bool EQCurveViewReporterImpl::IsFilterVisible(int index)
{
    return m_impl->At(index).visible;
}

bool EQCurveViewReporterImpl::IsFilterEnabled(int index)
{
    return m_impl->At(index).enabled;
}

bool EQCurveViewReporterImpl::IsDynamicFilterFlat(int index)
{
    const Band& band = m_impl->At(index);
    // A disabled band contributes nothing dynamically, and this also covers an index outside the
    // list, whose entry is disabled.
    if (!band.enabled)
        return true;
    return GetDynamicFilterGain(index) == 0.0f && m_isShapeFlatAtZeroGain(band.shape);
}

bool EQCurveViewReporterImpl::IsDynamicFilterSameAsStatic(int index)
{
    // Two flat curves look alike even when their frequencies differ. Otherwise gain and frequency
    // decide, since design takes shape and Q from the same entry for both curves.
    if (IsFilterFlat(index) && IsDynamicFilterFlat(index))
        return true;
    return GetFilterGain(index) == GetDynamicFilterGain(index) &&
           GetFilterFrequency(index) == GetDynamicFilterFrequency(index);
}

float EQCurveViewReporterImpl::GetDynamicFilterFrequency(int index)
{
    const Band& band = m_impl->At(index);
    // Falls back to the parameter's frequency as soon as either condition fails, so a stale
    // reading is not shown after metering stops.
    return band.dynamicFrequencyFlag && m_impl->Live() ? band.dynamicFrequency : band.frequency;
}

float EQCurveViewReporterImpl::GetDynamicFilterGain(int index)
{
    const Band& band = m_impl->At(index);
    // With a gain of -12, a static band reports -12 and a live dynamic one its last metered value.
    // A dynamic band that is not live reports the function's result, which is 1 when the options
    // gave no function.
    if (band.isStatic)
        return band.gain;
    if (m_impl->Live())
        return band.dynamicGain;
    return m_dynamicGainForMode(band.gain, band.dynamicsMode);
}

DSP::FilterResponse::Filter EQCurveViewReporterImpl::GetFilterCoefficients(int index, DSP::IIRDesign* design)
{
    // The parameter hides the member function of the same name, hence the explicit this.
    return this->design(index, false, design);
}

DSP::FilterResponse::Filter EQCurveViewReporterImpl::GetDynamicFilterCoefficients(int index, DSP::IIRDesign* design)
{
    return this->design(index, true, design);
}

DSP::FilterResponse::Filter EQCurveViewReporterImpl::design(int index, bool dynamic, DSP::IIRDesign* design)
{
    // Also guards the lookups below: both tests answer flat for an index outside the list, so
    // GetBand is reached with a valid index and a non-null equalizer.
    if (dynamic ? IsDynamicFilterFlat(index) : IsFilterFlat(index))
        return {};
    if (!m_designFilter || !design)
        return {};
    const Band& band = m_impl->At(index);
    const EQBandController& b = *m_impl->eq->GetBand(index);
    const float gain = dynamic ? GetDynamicFilterGain(index) : GetFilterGain(index);
    const float frequency = dynamic ? GetDynamicFilterFrequency(index) : GetFilterFrequency(index);
    // The ranges come from the controller at each call and are not cached, so a changed range
    // takes effect at the next request.
    return Glass::ToResponseFilter(DSP::Filter::ToCoefficients(
        m_designFilter(band.shape, design->GetSampleRate(), frequency, gain, band.q, band.isStatic, b.GetGainRange(),
                       b.GetQRange(), *design)));
}

} // namespace Rodedo
