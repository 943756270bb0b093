#pragma once

// Window functions. Cosine windows are sampled at half-sample offsets (i + 0.5), symmetric over N
// samples without repeating an end point. Stateless: any thread, no allocation.
namespace DSP {

// Modified Bessel function of order 0: rational approximation (accurate to double precision for
// |x| up to about 10) and power series.
double BesselI0(double x);
double BesselI0Series(double x);

// Kaiser-Bessel-derived window of N points; the middle sample of an odd N is left as it was.
// Returns the last value computed.
float MakeKBDWindow(float* window, int count, double alpha);
double MakeKBDWindow(double* window, int count, double alpha);

// Multiplies by a Kaiser window, then normalises the weights to mean 1 unless mode is 2.
void ApplyKaiserWindow(float* buffer, int count, double beta, int mode);
// The same in double precision with the series I0, always normalised.
void ApplyKaiserWindowDouble(double* buffer, int count, double beta);

// Raised-power Hann window. Mode 0: RMS 1; mode 1: mean 1; mode 2: unscaled, returns count / sum.
// Modes 0 and 1 return 1.
float MakeHannPowerWindow(float* window, int count, int mode, float power);

void MakeBlackmanWindow(float* window, unsigned count);

} // namespace DSP
