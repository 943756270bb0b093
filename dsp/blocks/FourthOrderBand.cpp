#include "dsp/blocks/FourthOrderBand.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace DSP {
namespace {

using Complex = std::complex<double>;

// The transformed roots of a prototype root r (in the upper half-plane): s^2 - B r s + 1 = 0.
// Returns {upper, lower}, each with a positive imaginary part (its conjugate completes the pair).
void Transform(Complex r, double b, Complex& upper, Complex& lower)
{
    const Complex root = std::sqrt(b * b * r * r - 4.0);
    Complex s1 = (b * r + root) / 2.0;
    Complex s2 = (b * r - root) / 2.0;
    // Both roots of a pair lie in the upper half-plane when written with positive imaginary parts.
    if (s1.imag() < 0) {
        s1 = std::conj(s1);
    }
    if (s2.imag() < 0) {
        s2 = std::conj(s2);
    }
    if (std::abs(s1) >= std::abs(s2)) {
        upper = s1;
        lower = s2;
    } else {
        upper = s2;
        lower = s1;
    }
}

// Roots of a p^2 + b p + c with a positive imaginary part (complex for Q' above 0.5).
Complex UpperRoot(double a, double b, double c)
{
    const Complex d = std::sqrt(Complex(b * b - 4 * a * c, 0.0));
    Complex r = (-b + d) / (2 * a);
    if (r.imag() < 0) {
        r = std::conj(r);
    }
    return r;
}

// Monic quadratic with roots z and conj(z) in ascending powers: |z|^2, -2 Re z, 1.
void Quadratic(Complex z, double& c0, double& c1, double& c2)
{
    c0 = std::norm(z);
    c1 = -2 * z.real();
    c2 = 1;
}

void Digital(BiquadCoefficients& out, const AnalogBiquad& in, double fs, double f0)
{
    BilinearTransform(out.data(), in.data(), 2, fs, OptionalFrequency(f0), OptionalFrequency(1.0));
}

} // namespace

void AnalogFourthOrderPeak(AnalogBiquad (&out)[2], double f0, double gain, double q, double bandwidth)
{
    const double qq = std::max(q, 0.5001);
    const double a = std::pow(10.0, gain / 40.0);
    const double k = std::sqrt(a) / qq;
    Complex zu, zl, pu, pl;
    Transform(UpperRoot(1, k, a), bandwidth, zu, zl);
    Transform(UpperRoot(a, k, 1), bandwidth, pu, pl);
    const double w0 = 2 * std::numbers::pi * f0;
    auto section = [w0](AnalogBiquad& s, Complex zero, Complex pole) {
        Quadratic(zero, s.n0, s.n1, s.n2);
        Quadratic(pole, s.d0, s.d1, s.d2);
        s.n1 /= w0;
        s.d1 /= w0;
        s.n2 /= w0 * w0;
        s.d2 /= w0 * w0;
    };
    section(out[0], zu, pu);
    section(out[1], zl, pl);
    if (gain == 0.0) {
        out[0] = out[1] = AnalogBiquad{1, 0, 0, 1, 0, 0};
    }
}

void DesignFourthOrderPeak(BiquadCoefficients (&out)[2], double fs, double f0, double gain, double q,
                           double bandwidth)
{
    AnalogBiquad analog[2];
    AnalogFourthOrderPeak(analog, 1.0 / (2 * std::numbers::pi), gain, q, bandwidth);
    Digital(out[0], analog[0], fs, f0);
    Digital(out[1], analog[1], fs, f0);
}

void DesignFourthOrderBandPass(BiquadCoefficients (&out)[2], double fs, double f0, double q, double bandwidth)
{
    const double qq = std::max(q, 0.5001);
    const Complex r(-1.0 / (2 * qq), std::sqrt(4 * qq * qq - 1) / (2 * qq));
    Complex u, l;
    Transform(r, bandwidth, u, l);
    AnalogBiquad first{0, 0, bandwidth * bandwidth, 0, 0, 0};
    Quadratic(u, first.d0, first.d1, first.d2);
    AnalogBiquad second{1, 0, 0, 0, 0, 0};
    Quadratic(l, second.d0, second.d1, second.d2);
    Digital(out[0], first, fs, f0);
    Digital(out[1], second, fs, f0);
}

} // namespace DSP
