#pragma once

// Level and smoothing conversions, the same ones the level meters use. Stateless: any thread.
namespace DSP {

// -400 below 1e-20 (silence, negative values included); else 20 log10 x.
float AmplitudeToDecibels(float x);
float DecibelsToAmplitude(float dB);
// One-pole coefficient for a time constant in seconds: 1 - e^(-1 / (tau * rate)); 1 (no smoothing)
// for tau = 0 and for negative time constants.
float SmoothingCoefficient(float timeConstant, float rate);
// Index of the largest of values[first..last] (the lowest among equals); first when last < first + 1.
int IndexOfMaximum(const float* values, int first, int last);

} // namespace DSP
