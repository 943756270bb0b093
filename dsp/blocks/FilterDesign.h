#pragma once

#include <complex>
#include <vector>

// Stateless filter designs: cookbook second-order sections, first-order sections, analog
// prototypes and the bilinear transform. Pure functions on caller-owned records: any thread, the
// audio thread included; nothing allocates (BiquadRoots only resizes the caller's lists).
namespace DSP {

// b0, b1, b2, a0, a1, a2 of one digital section; designs leave a0 = 1. A first-order section is
// b0, b1, a0, a1 in the same memory.
struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;

    double* data() { return &b0; }
    const double* data() const { return &b0; }
};

// N0, N1, N2, D0, D1, D2 in ascending powers of s (rad/s); first order: N0, N1, D0, D1.
struct AnalogBiquad {
    double n0 = 1.0;
    double n1 = 0.0;
    double n2 = 0.0;
    double d0 = 1.0;
    double d1 = 0.0;
    double d2 = 0.0;

    double* data() { return &n0; }
    const double* data() const { return &n0; }
};

struct OptionalFrequency {
    double value = 0.0;
    bool present = false;

    OptionalFrequency() = default;
    OptionalFrequency(double v) : value(v), present(true) {}
};

void DesignLowPassBiquad(BiquadCoefficients& out, double fs, double f, double q);
void DesignHighPassBiquad(BiquadCoefficients& out, double fs, double f, double q);
// Constant 0 dB peak gain.
void DesignBandPassBiquad(BiquadCoefficients& out, double fs, double f, double q);
void DesignPeakingBiquad(BiquadCoefficients& out, double fs, double f, double gain, double q);
void DesignProportionalPeakingBiquad(BiquadCoefficients& out, double fs, double f, double gain, double q);
// Shelves take the gain at the corner; the plateau is twice that in dB. S is the shelf slope.
void DesignLowShelfBiquad(BiquadCoefficients& out, double fs, double f, double gain, double slope);
void DesignHighShelfBiquad(BiquadCoefficients& out, double fs, double f, double gain, double slope);
void DesignLowShelfBiquadQ(BiquadCoefficients& out, double fs, double f, double gain, double q);
void DesignHighShelfBiquadQ(BiquadCoefficients& out, double fs, double f, double gain, double q);
// Four values: b0, b1, a0, a1.
void DesignFirstOrderLowPass(double* out, double fs, double f, bool prewarp);
void DesignFirstOrderHighPass(double* out, double fs, double f, bool prewarp);

void AnalogLowPass(AnalogBiquad& out, double f, double q);
void AnalogHighPass(AnalogBiquad& out, double f, double q);
void AnalogPeaking(AnalogBiquad& out, double f, double gain, double q);
void AnalogLowShelf(AnalogBiquad& out, double f, double gain, double q);
void AnalogHighShelf(AnalogBiquad& out, double f, double gain, double q);
void AnalogLowShelfSlope(AnalogBiquad& out, double f, double gain, double slope);
void AnalogHighShelfSlope(AnalogBiquad& out, double f, double gain, double slope);
// Four values: (1 + c s) / (1 + d s) with gain b at high frequencies, squared magnitude a at 1 rad/s.
void AnalogFirstOrderShelf(double* out, double a, double b);

// Order 1 or 2; in and out may be the same memory. prewarp in Hz, analog frequency in rad/s.
void BilinearTransform(double* out, const double* in, int order, double fs, OptionalFrequency prewarp,
                       OptionalFrequency analogFrequency);
inline void BilinearTransform(BiquadCoefficients& out, const AnalogBiquad& in, double fs,
                              OptionalFrequency prewarp = {}, OptionalFrequency analogFrequency = {})
{
    BilinearTransform(out.data(), in.data(), 2, fs, prewarp, analogFrequency);
}

void SetIdentitySection(double* values, int order);
void SetPassThrough(BiquadCoefficients& out);
void SetSilence(BiquadCoefficients& out);

double DBToGain40(double value, double gain);
double QToBandwidthOctaves(double q);
double ShelfSlopeToQ(double slope, double gain);
double GainWeightedRatio(double a, double gain);
// 0 below -400 dB.
double DBToAmp(double dB);

double AnalogMagnitude(const AnalogBiquad& section, double f);
void BiquadRoots(const BiquadCoefficients& section, std::vector<std::complex<double>>& poles,
                 std::vector<std::complex<double>>& zeros);
double MagnitudeFromRoots(std::complex<double> x, const std::vector<std::complex<double>>& poles,
                          const std::vector<std::complex<double>>& zeros);
double PhaseFromRoots(std::complex<double> x, const std::vector<std::complex<double>>& poles,
                      const std::vector<std::complex<double>>& zeros);
// {|r|^2, -2 Re r, 1}.
void QuadraticFromRoot(double* out, std::complex<double> root);

} // namespace DSP
