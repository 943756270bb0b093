#pragma once

#include "dsp/blocks/FilterDesign.h"

// Fourth-order peaking and band-pass filters as two second-order sections each, by the low-pass
// to band-pass transform of a second-order prototype. Pure functions: any thread, no allocation.
// f0 must lie below fs / 2; q below 0.5001 is designed as 0.5001; bandwidth is relative to f0.
namespace DSP {

// out[0] holds the pole pair above 1 rad/s (in the 1 rad/s design), out[1] the one below.
void AnalogFourthOrderPeak(AnalogBiquad (&out)[2], double f0, double gain, double q, double bandwidth);
void DesignFourthOrderPeak(BiquadCoefficients (&out)[2], double fs, double f0, double gain, double q,
                           double bandwidth);
void DesignFourthOrderBandPass(BiquadCoefficients (&out)[2], double fs, double f0, double q,
                               double bandwidth);

} // namespace DSP
