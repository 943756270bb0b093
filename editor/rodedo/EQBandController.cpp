/*
 * Gives each equalizer band one place to read and write its controls and announces the frequency
 * and gain to display. Controls are optional pointers: reads fall back to defaults and writes to a
 * missing control do nothing. Once a result provider is attached, its averaged values pass a
 * minimum step before they are stored and may be emitted. EQController owns the bands and hands
 * them their providers, found by name or taken from lists.
 */
#include "editor/rodedo/EQBandController.h"

#include "editor/rodedo/SingleValueResultAverager.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <utility>

namespace Rodedo {

namespace {

template <class P, class T> T ValueOr(const P* param, T fallback)
{
    // The cast brings the control's own value type to that of the fallback.
    return param ? static_cast<T>(param->GetValue()) : fallback;
}

// Strictly beyond the step on either side; a NaN difference is no change.
bool MovedBeyond(float current, float value, float step)
{
    const float difference = current - value;
    return difference < -step || difference > step;
}

// NaN on either side counts as a difference.
bool Differs(float a, float b)
{
    return !(a == b);
}

} // namespace

EQBandController::EQBandController(EQController* controller, EQBandControllerOptions options, int bandIndex)
    : m_options(std::move(options)), m_bandIndex(bandIndex), m_controller(controller)
{
    m_effectiveFrequency = GetFrequency();
    m_gainDisplayFunction = m_options.appliedGain ? std::move(m_options.appliedGain)
                                                  : [](float, unsigned int) { return 1.0f; };
    const auto never = [](unsigned int) { return false; };
    m_isQDisabledForShape = m_options.isQDisabledForShape ? std::move(m_options.isQDisabledForShape)
                                                          : std::function<bool(unsigned int)>(never);
    m_isGainDisabledForShape = m_options.isGainDisabledForShape ? std::move(m_options.isGainDisabledForShape)
                                                                : std::function<bool(unsigned int)>(never);
    m_qShapePredicate = m_options.qShapePredicate ? std::move(m_options.qShapePredicate)
                                                  : std::function<bool(unsigned int)>(never);
    // Uses the display function, so it has to come after that was set. Without a dynamics mode
    // control the plain gain is the starting value.
    m_displayedGain = m_options.dynamicsMode ? m_gainDisplayFunction(GetGain(), GetDynamicsMode()) : GetGain();
}

EQBandController::~EQBandController()
{
    // The averagers call back into this band, so they end while its other members still exist.
    m_gainAverager.reset();
    m_frequencyAverager.reset();
}

// A missing Q control counts as disabled. With one but no shape control nothing can disable it,
// and the default shape is not consulted.
bool EQBandController::IsQDisabled() const
{
    if (!m_options.q)
        return true;
    if (!m_options.shape)
        return false;
    return m_isQDisabledForShape(m_options.shape->GetValue());
}

// Follows the same order as the Q test: no control means disabled, no shape means enabled.
bool EQBandController::IsGainDisabled() const
{
    if (!m_options.gain)
        return true;
    if (!m_options.shape)
        return false;
    return m_isGainDisabledForShape(m_options.shape->GetValue());
}

// Unlike the disabled tests, a missing Q or shape control gives false here.
bool EQBandController::TestQShapePredicate() const
{
    if (!m_options.q || !m_options.shape)
        return false;
    return m_qShapePredicate(m_options.shape->GetValue());
}

float EQBandController::GetFrequency() const
{
    return ValueOr(m_options.frequency, m_options.frequencyDefault);
}

float EQBandController::GetGain() const
{
    return ValueOr(m_options.gain, m_options.gainDefault);
}

float EQBandController::GetQ() const
{
    return ValueOr(m_options.q, m_options.qDefault);
}

unsigned int EQBandController::GetShape() const
{
    return ValueOr(m_options.shape, m_options.shapeDefault);
}

bool EQBandController::IsStatic() const
{
    return ValueOr(m_options.isStatic, m_options.staticDefault);
}

unsigned int EQBandController::GetDynamicsMode() const
{
    return ValueOr(m_options.dynamicsMode, m_options.dynamicsModeDefault);
}

value_range<float> EQBandController::GetGainRange() const
{
    // The control's own range wins; the one in the options serves only a band without the control.
    return m_options.gain ? m_options.gain->GetValueRange() : m_options.gainRange;
}

value_range<float> EQBandController::GetQRange() const
{
    return m_options.q ? m_options.q->GetValueRange() : m_options.qRange;
}

namespace {

void SetClamped(Controller::FloatParam* param, float value)
{
    if (!param)
        return;
    const value_range<float> range = param->GetValueRange();
    // With a range of 20 to 20000, 5 becomes 20 and 30000 becomes 20000.
    param->SetValue(value < range.min ? range.min : range.max < value ? range.max : value);
}

} // namespace

void EQBandController::SetFrequency(float hz)
{
    SetClamped(m_options.frequency, hz);
}

void EQBandController::SetGain(float db)
{
    SetClamped(m_options.gain, db);
}

void EQBandController::SetQ(float q)
{
    SetClamped(m_options.q, q);
}

void EQBandController::SetEnabled(bool enabled)
{
    if (m_options.enable)
        m_options.enable->SetValue(enabled);
}

void EQBandController::SetVisible(bool visible)
{
    if (m_options.visible)
        m_options.visible->SetValue(visible);
}

std::unique_ptr<Util::SingleValueResultAverager>&
EQBandController::Attach(std::unique_ptr<Util::SingleValueResultAverager>& slot, Provider& provider,
                         void (EQBandController::*handler)(float))
{
    // A later provider replaces the earlier one in the same averager. The connection made the
    // first time stays, so the handler runs once per value and the handler passed now is not used.
    if (slot) {
        slot->resetResultProviders({&provider});
        return slot;
    }
    slot = std::make_unique<Util::SingleValueResultAverager>(&provider);
    // Tied to the band's Trackable part, so the connection ends with the band and the captured
    // pointer is not used after it.
    slot->ValueAveraged.Connect(static_cast<const Trackable&>(*this),
                                [this, handler](float value) { (this->*handler)(value); });
    return slot;
}

void EQBandController::SetEffectiveFrequencyResultDelegate(Provider& provider)
{
    // Without the dynamic frequency control the provider is not attached at all.
    if (!m_options.dynamicFrequency)
        return;
    Attach(m_frequencyAverager, provider, &EQBandController::OnAveragedFrequency);
    // Goes back to the control's value, dropping what an earlier provider had reported, and
    // announces it only if it differs.
    const float frequency = GetFrequency();
    if (Differs(frequency, m_effectiveFrequency)) {
        m_effectiveFrequency = frequency;
        effectiveFrequencyChanged.Emit(frequency);
    }
}

void EQBandController::SetGainResultDelegate(Provider& provider)
{
    // Only the address is kept; the band does not own the provider.
    m_gainResultProvider = &provider;
    Attach(m_gainAverager, provider, &EQBandController::OnAveragedGain);
    // The display function is applied here even without a dynamics mode control; it then receives
    // the default mode.
    const float gain = m_gainDisplayFunction(GetGain(), GetDynamicsMode());
    if (Differs(gain, m_displayedGain)) {
        m_displayedGain = gain;
        gainChanged.Emit(gain);
    }
}

void EQBandController::OnAveragedFrequency(float value)
{
    // Compared with the last accepted value, so slow drift still gets through: from 1000, 1000.6
    // is dropped but 1001.2 is taken.
    if (!MovedBeyond(m_effectiveFrequency, value, 1.0f))
        return;
    m_effectiveFrequency = value;
    // The switch is read for each accepted value; while it is off the value is stored without
    // being announced.
    if (m_options.dynamicFrequency && m_options.dynamicFrequency->GetValue())
        effectiveFrequencyChanged.Emit(value);
}

void EQBandController::OnAveragedGain(float value)
{
    // Converts a linear factor to decibels, 8.685889 being 20 / ln 10: 0.5 gives about -6.02. The
    // floor keeps zero and negative values away from the logarithm and meets the curve, as 1e-20
    // is -400 dB. A NaN stays NaN and is dropped by the step test below.
    const float decibels = value < 1e-20f ? -400.0f : std::log(value) * 8.685889f;
    if (!MovedBeyond(m_displayedGain, decibels, 0.1f))
        return;
    // Stored for a static band too, so the next value is compared with this one.
    m_displayedGain = decibels;
    // A band without a static switch counts as static and never announces meter updates.
    if (!IsStatic())
        gainChanged.Emit(decibels);
}

EQController::EQController(std::vector<EQBandControllerOptions> bands)
{
    // Bands are held by pointer, so the addresses given out by GetBand do not depend on the
    // vector's storage.
    m_bands.reserve(bands.size());
    for (std::size_t i = 0; i < bands.size(); ++i)
        m_bands.push_back(std::make_unique<EQBandController>(this, bands[i], static_cast<int>(i)));
    bands.clear();
}

EQController::~EQController() = default;

// An index outside the list gives null. The controller keeps ownership of the band.
EQBandController* EQController::GetBand(int index) const
{
    if (index < 0 || index >= GetNumBands())
        return nullptr;
    return m_bands[static_cast<std::size_t>(index)].get();
}

void EQController::ConnectBandMeters(const Controller::KeyValueCoding& source, const XqCore::Private::String& prefix)
{
    using XqCore::Private::String;
    const std::string head = prefix.StdString();
    for (int i = 0; i < GetNumBands(); ++i) {
        // Names count from 1 while indices start at 0: with the prefix "EQ", band 0 looks for "EQ
        // Freq Band 1" and "EQ Gain Band 1". A name that is not found leaves that part of the band
        // as it was.
        const std::string bandName = fmt::format("Band {}", i + 1);
        EQBandController& band = *m_bands[static_cast<std::size_t>(i)];
        if (auto* provider = Controller::GetParam<Provider>(source, String(fmt::format("{} Freq {}", head, bandName))))
            band.SetEffectiveFrequencyResultDelegate(*provider);
        if (auto* provider = Controller::GetParam<Provider>(source, String(fmt::format("{} Gain {}", head, bandName))))
            band.SetGainResultDelegate(*provider);
    }
}

void EQController::SetBandResultDelegates(const BandResultDelegates& delegates)
{
    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        // The lists may be shorter than the bands or hold null entries; such a band keeps the
        // provider it had. Entries beyond the last band are not read.
        if (i < delegates.effectiveFrequency.size() && delegates.effectiveFrequency[i])
            m_bands[i]->SetEffectiveFrequencyResultDelegate(*delegates.effectiveFrequency[i]);
        if (i < delegates.appliedGain.size() && delegates.appliedGain[i])
            m_bands[i]->SetGainResultDelegate(*delegates.appliedGain[i]);
    }
}

} // namespace Rodedo
