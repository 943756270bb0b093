/*
 * Computes analog shelf sections from gain and corner frequency, and turns the passive ones into
 * digital sections through the bilinear transform. Second-order sections hold the numerator in
 * s[0] to s[2] and the denominator in s[3] to s[5], lowest power of s first; the treble shelf is
 * first order and uses two plus two. The passive high shelf is derived from the low one by
 * inverting frequency. Settings with no usable circuit solution return a flat section early.
 */
#include "dsp/filters/AnalogShelfDesign.h"

#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/detail/PassiveShelf.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace DSP::Filter {

namespace {

void SetIdentity(double* s)
{
    s[0] = 1.0;
    s[1] = s[2] = 0.0;
    s[3] = 1.0;
    s[4] = s[5] = 0.0;
}

double Level(double dB)
{
    // Anything below -400 dB counts as silence, exactly 0.
    return dB < -400.0 ? 0.0 : std::pow(10.0, dB / 20.0);
}

} // namespace

void detail::PassiveLowShelfFromLevel(double* s, double f, double a, double character, bool cut)
{
    const double q = std::clamp(character, 0.0, 1.0);
    const double c1 = 4.4e-5 / f;
    const double c2 = c1 * 0.04545454545454545;
    // Solves the gain at 0 Hz for the pot setting, ignoring the small terms in m. For a = 2 it
    // gives about 0.098, and with character 0 the section then reaches about 1.99.
    const double pot = (a - 1.0) * 1.31e15 / ((1.31e8 - a * 1e7) * 1.2e8);
    if (!std::isfinite(pot)) {
        // The pot setting is singular at a = 13.1: the section there is the common limit of the
        // neighbouring gains (every coefficient divided by X P), which stays finite.
        const double m = q * 0.998 + 0.001;
        s[0] = 1.31e24 * (12.0 + 100.0 * m);
        s[1] = 1.31e28 * (c1 + 120.0 * m * c2);
        s[2] = 1.31e33 * m * c1 * c2;
        s[3] = 1e24 * (1.2 + 10.0 * m);
        s[4] = 1e28 * (1.31 * c1 + 11.0 * m * c1 + 12.0 * m * c2);
        s[5] = s[2];
    } else {
        // Character moves m from 0.001 at 0 up to pot, capped at 0.999, at 1.
        const double m = q * (std::min(pot, 0.999) - 0.001) + 0.001;
        const double x = m * pot * c1 * c2;
        s[0] = 1.31e24 * x * (1.0 + 12.0 * pot + 100.0 * m * pot);
        s[1] = 1.31e28 * x * (pot * c1 + 10.0 * m * c2 + 120.0 * m * pot * c2);
        s[2] = 1.31e33 * x * x;
        s[3] = 1e24 * x * (1.31 + 1.2 * pot + 11.0 * m + 10.0 * m * pot);
        s[4] = 1e28 * x * (1.31 * pot * c1 + 13.1 * m * c2 + 11.0 * m * pot * c1 + 12.0 * m * pot * c2);
        s[5] = s[2];
    }
    // A cut is the reciprocal of the boost. s[2] and s[5] are equal, so they need no swap.
    if (cut) {
        std::swap(s[0], s[3]);
        std::swap(s[1], s[4]);
    }
    // Above a = 13.1 pot is negative and signs can differ. A second-order denominator has its
    // roots in the left half-plane only if its coefficients share one sign, so this must follow
    // the swap, which changes the denominator.
    if ((s[5] < 0.0) != (s[3] < 0.0)) {
        s[5] = -s[5];
    }
    if ((s[4] < 0.0) != (s[3] < 0.0)) {
        s[4] = -s[4];
    }
}

void DesignPassiveLowShelfAnalog(double* s, double f, double gain, double character)
{
    // At 0 dB pot would be 0 and every coefficient would vanish, leaving 0 / 0.
    if (std::abs(gain) < 0.01) {
        SetIdentity(s);
        return;
    }
    // The factor is ln(10) / 20, so 6.02 dB becomes 2. The level is at least 1 and the sign
    // travels separately as the cut flag.
    detail::PassiveLowShelfFromLevel(s, f, std::exp(std::abs(gain) * 0.11512925464970228), character,
                                     gain < 0.0);
}

void DesignPassiveHighShelfAnalog(double* s, double f, double gain, double character)
{
    // Returning here also keeps the flat section from being inverted into s * s / (s * s).
    if (std::abs(gain) < 0.01) {
        SetIdentity(s);
        return;
    }
    double low[6];
    DesignPassiveLowShelfAnalog(low, f, gain, character);
    const double w = 2.0 * std::numbers::pi * f;
    const double w2 = w * w;
    // Replaces s by w2 / s and multiplies through by s * s, which reverses the coefficient order
    // and leaves the response at f unchanged in magnitude.
    s[0] = low[2] * w2 * w2;
    s[1] = low[1] * w2;
    s[2] = low[0];
    s[3] = low[5] * w2 * w2;
    s[4] = low[4] * w2;
    s[5] = low[3];
}

void DesignPassiveLowShelf(double* s, double sampleRate, double f, double gain, double character)
{
    double analog[6];
    DesignPassiveLowShelfAnalog(analog, f, gain, character);
    DSP::BilinearTransform(s, analog, 2, sampleRate, DSP::OptionalFrequency(f), {});
}

void DesignPassiveHighShelf(double* s, double sampleRate, double f, double gain, double character)
{
    double analog[6];
    DesignPassiveHighShelfAnalog(analog, f, gain, character);
    DSP::BilinearTransform(s, analog, 2, sampleRate, DSP::OptionalFrequency(f), {});
}

void DesignToneBassShelfAnalog(double* s, double f, double gain, double lower, double upper)
{
    if (gain <= -400.0) {
        SetIdentity(s);
        return;
    }
    const double d = gain < lower ? lower : std::min(gain, upper);
    const double w = 2.0 * std::numbers::pi * f;
    constexpr double kR = 100000.0;
    // The range end on the side of d sets the size of the pot, so boost and cut can have different
    // ranges.
    const double e = Level(d > 0.0 ? 2.0 * upper : -2.0 * lower);
    const double big = (e - 1.0) * kR;
    if (big == 0.0) {
        // A range that ends at 0 dB leaves only the flat setting.
        SetIdentity(s);
        return;
    }
    const double l = std::sqrt(big + kR) / (std::sqrt(kR) * big * w);
    const double o = Level(2.0 * d);
    // The pot position: 1 at the upper limit, 0.5 at 0 dB and 0 at the lower limit. At either end
    // r * u is 0, so the squared terms vanish and the section becomes first order.
    const double r = ((big + kR) * o - kR) / ((o + 1.0) * big);
    const double u = 1.0 - r;
    s[0] = r * big + kR;
    s[3] = u * big + kR;
    s[1] = (u * s[0] + r * kR) * l * big;
    s[4] = (r * s[3] + u * kR) * l * big;
    s[2] = s[5] = r * kR * u * big * big * l * l;
}

void DesignToneTrebleShelfAnalog(double* s, double f, double gain)
{
    // The quadratic below loses its leading term at 0 dB and would divide by zero.
    if (gain == 0.0) {
        s[0] = s[1] = s[2] = s[3] = 1.0;
        return;
    }
    const double c = Level(gain);
    const double d = c - 1.0;
    const double e = d * 5e5 * 5.7e5 - (c + 1.0) * 1e5 * 1.04e6;
    // The root of the quadratic that makes s[1] / s[3] equal c. For c = 2, x is about 0.81, which
    // gives that ratio. Changing a resistance here means changing the matching products in s[1]
    // and s[3].
    const double x =
        (std::sqrt(4.0 * d * c * 5e5 * 1e5 * 5.7e5 * 1.04e6 + e * e) + e) / (2.0 * d * 5e5 * 5.7e5);
    const double l = 74807.69230769231 / (2.0 * std::numbers::pi * f);
    // Equal constant terms fix the gain at 0 Hz to 1.
    s[0] = -3.89e11;
    s[2] = -3.89e11;
    // The pot's resistance enters the numerator as x (x - 1), as in the denominator: only then is
    // the high-frequency gain the requested one.
    s[1] = (1.425e7 * x * (x - 1.0) - 5.2e6 * x) * l;
    s[3] = ((x - 1.0) * (2.35e6 + 2.85e6) + 1.425e7 * x * (x - 1.0)) * l;
}

} // namespace DSP::Filter
