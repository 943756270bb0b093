#include "dsp/eq/BandShelfDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

namespace DSP {

namespace {

using Complex = std::complex<double>;

// The two s-plane roots that the band transform makes of one prototype root r.
std::pair<Complex, Complex> BandRoots(Complex r, double w, double q)
{
    const Complex rw = r * w;
    const Complex d = std::sqrt(rw * rw - 4.0 * q * q * w * w);
    Complex a = (rw + d) / (2.0 * q);
    Complex b = (rw - d) / (2.0 * q);
    if (std::abs(b) < std::abs(a))
        std::swap(a, b);
    return {a, b};
}

void WriteQuadratic(double* out, Complex root)
{
    out[0] = std::norm(root);
    out[1] = -2.0 * root.real();
    out[2] = 1.0;
}

void SetUnit(double* s)
{
    s[0] = 1.0;
    s[1] = s[2] = 0.0;
    s[3] = 1.0;
    s[4] = s[5] = 0.0;
}

} // namespace

void BandShelfSections(double* sections, double centre, double gain, double shape, double bandwidthOctaves)
{
    if (gain == 0.0 || !(centre > 0.0) || !(bandwidthOctaves > 0.0)) {
        SetUnit(sections);
        SetUnit(sections + 6);
        return;
    }
    const double damping = 1.0 / std::max(shape, 0.5001);
    const double a = std::pow(10.0, gain / 40.0);
    const double span = std::exp2(bandwidthOctaves);
    const double bandQ = std::sqrt(span) / (span - 1.0);
    // The prototype is halfway (in dB) between its plateaus at sqrt(a); placing that on the band
    // edges makes the bandwidth the width at half the gain.
    const double q = bandQ * std::sqrt(a);
    const double w = 2.0 * M_PI * centre;
    const Complex pole(-damping / 2.0, std::sqrt(std::max(0.0, 4.0 - damping * damping)) / 2.0);
    const auto [p1, p2] = BandRoots(pole, w, q);
    const auto [z1, z2] = BandRoots(pole * a, w, q);
    WriteQuadratic(sections, z1);
    WriteQuadratic(sections + 3, p1);
    WriteQuadratic(sections + 6, z2);
    WriteQuadratic(sections + 9, p2);
}

} // namespace DSP
