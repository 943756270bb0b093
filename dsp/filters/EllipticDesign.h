#pragma once

#include <complex>
#include <span>
#include <vector>

// Elliptic (Cauer) low- and high-pass design from Jacobi elliptic functions evaluated by Landen
// transformations, mapped to digital sections (b0, b1, b2, a0 = 1, a1, a2) by the prewarped
// bilinear transform. Arguments u are in units of the quarter period K. Pure functions: any
// thread, no allocation (except the resizing wrapper of DesignSections).
namespace DSP::Filter::Elliptic {

using Complex = std::complex<double>;

enum FilterType { kLowPass = 0, kHighPass = 1 };

// Complete elliptic integral of the first kind for modulus k.
double K(double k);
double KPrime(double k);
// sn(u K, k), cd(u K, k) and the u with sn(u K, k) = w.
Complex Sn(Complex u, double k);
Complex Cd(Complex u, double k);
Complex InverseSn(Complex w, double k);

// Ripple and attenuation in dB as negative numbers (-0.025, -90).
double Discrimination(double passbandRipple, double stopbandAttenuation);
double RippleEpsilon(double attenuation);
double SelectivityFromDiscrimination(int order, double k1);
double DiscriminationFromSelectivity(int order, double k);
double ExactOrder(double passbandEdge, double ripple, double stopbandEdge, double attenuation);

struct OrderEstimate {
    int order = 0;
    double stopbandEdge = 0.0;
};
OrderEstimate MinimumOrder(double passbandEdge, double ripple, double stopbandEdge, double attenuation);

inline int SectionCount(int order)
{
    return (order + 1) / 2;
}

// Writes SectionCount(order) sections; a view of any other size is left untouched.
void DesignSections(FilterType type, std::span<double> sections, int order, double sampleRate,
                    double passbandEdge, double ripple, double stopbandEdge, double attenuation);
void DesignSections(FilterType type, std::vector<double>& sections, int order, double sampleRate,
                    double passbandEdge, double ripple, double stopbandEdge, double attenuation);

// The equalizer's steep band: order 12, 0.025 dB ripple, 90 dB stop band, passband edge
// min(0.99 fs / 2, f); six sections (36 values).
inline constexpr int kEqualizerOrder = 12;
double EqualizerDiscrimination();
double EqualizerSelectivity();
void DesignEqualizerSections(FilterType type, std::span<double> sections, double sampleRate,
                             double frequency);

} // namespace DSP::Filter::Elliptic
