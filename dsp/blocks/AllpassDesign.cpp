/*
 * Turns a curve v of a points into a cascade of allpass sections. A constant is added to the curve
 * to fit its area to the number of sections, then the curve is walked once and cut into bands of
 * area n, one section per band.
 */
#include "dsp/blocks/AllpassDesign.h"

#include "dsp/fft/IPP.h"

#include <cmath>

namespace DSP {

void DesignDispersionAllpass(const float* v, std::uint32_t a, std::uint32_t sections, BiquadCoefficients* out)
{
    constexpr float kPi = 3.14159265358979323846f;
    // With a of 1, n would be zero, and it is a divisor below.
    if (a < 2) {
        // No band to share out: pass-through sections.
        for (std::uint32_t j = 0; j < sections; ++j) {
            SetPassThrough(out[j]);
        }
        return;
    }
    const float n = static_cast<float>(2 * a - 2);
    const float sum = IPP::Sum(a, v);
    const float area = sum - 0.5f * (v[0] + v[a - 1]);
    const float c =
        (static_cast<float>(sections) - area / n) * 2.0f * kPi / static_cast<float>(a) * n / (2.0f * kPi);
    double h = 0.0;
    std::uint32_t i = 0;
    const float divisor = 1.0f - 0.95f;
    for (std::uint32_t j = 0; j < sections; ++j) {
        double l = static_cast<double>(c + v[i]) * (i + 0.5 - h);
        while (n > l && i + 1 < a) {
            ++i;
            l += static_cast<double>(c + v[i]);
        }
        // Finds the band's upper edge inside point i by linear interpolation.
        const double m = (n - l) / static_cast<double>(c + v[i]) + (i + 0.5);
        const float o = static_cast<float>((m - h) * kPi / n);
        const float t = static_cast<float>((m + h) * kPi / n);
        const float eta = (1.0f - 0.95f * std::cos(o)) / divisor;
        const float r = eta - std::sqrt(eta * eta - 1.0f);
        BiquadCoefficients& s = out[j];
        s.b0 = static_cast<double>(r) * r;
        s.b1 = -2.0 * r * std::cos(t);
        // The numerator is the denominator reversed, which gives unit gain at every frequency.
        s.b2 = 1.0;
        s.a0 = 1.0;
        s.a1 = s.b1;
        s.a2 = s.b0;
        h = m;
    }
}

} // namespace DSP
