/*
 * Sets and copies the eight atomic fields of a band one after another; the header's copy
 * constructor also goes through the assignment here, so copying has one implementation.
 */
#include "dsp/eq/BandState.h"

namespace DSP::Shared::EqualizerIIR {

BandState::BandState(bool enabledValue, std::uint32_t shapeValue, float frequencyValue, float gainValue,
                     float qValue, bool saturationEnabledValue, float saturationAmountValue,
                     float saturationAsymmetryValue)
    : enabled(false), shape(0), frequency(0.0f), gain(0.0f), q(0.0f), saturationEnabled(false),
      saturationAmount(0.0f), saturationAsymmetry(0.0f)
{
    enabled.exchange(enabledValue);
    shape.exchange(shapeValue);
    frequency.exchange(frequencyValue);
    gain.exchange(gainValue);
    q.exchange(qValue);
    saturationEnabled.exchange(saturationEnabledValue);
    saturationAmount.exchange(saturationAmountValue);
    saturationAsymmetry.exchange(saturationAsymmetryValue);
}

// Atomics have no copy of their own, so each value is loaded from the source and exchanged in. A
// field added to the struct has to be added here too, or a copied band keeps that field's default.
BandState& BandState::operator=(const BandState& other)
{
    enabled.exchange(other.enabled.load());
    shape.exchange(other.shape.load());
    frequency.exchange(other.frequency.load());
    gain.exchange(other.gain.load());
    q.exchange(other.q.load());
    saturationEnabled.exchange(other.saturationEnabled.load());
    saturationAmount.exchange(other.saturationAmount.load());
    saturationAsymmetry.exchange(other.saturationAsymmetry.load());
    return *this;
}

} // namespace DSP::Shared::EqualizerIIR
