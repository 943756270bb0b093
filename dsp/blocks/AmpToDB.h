#pragma once

#include <cmath>

// Amplitude to decibels with -400 dB for silence. Pure: any thread, no allocation.
namespace DSP {

inline double AmpToDB(double x)
{
    return x < 1e-20 ? -400.0 : std::log(x) * 8.685889638065037;
}

inline float AmpToDB(float x)
{
    return x < 1e-20f ? -400.0f : std::log(x) * 8.68588924407959f;
}

} // namespace DSP
