#pragma once

#include <cmath>

// The equalizers' level conversions in single precision, with -400 dB standing for silence.
// Pure functions: any thread, no allocation.
namespace DSP::Shared::EqualizerDetail {

// 10^(dB/20); 0 below -400 dB.
inline float DBToAmplitude(float dB)
{
    return dB < -400.0f ? 0.0f : std::exp(dB * 0.115129255f);
}

// 20 log10(amplitude); -400 dB below 1e-20.
inline float AmplitudeToDB(float amplitude)
{
    return amplitude < 1e-20f ? -400.0f : 20.0f * std::log10(amplitude);
}

} // namespace DSP::Shared::EqualizerDetail
