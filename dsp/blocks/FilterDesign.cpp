/*
 * Turns frequency, gain and Q or slope into filter coefficients. The digital designs write
 * sections scaled to a0 = 1 directly, with fixed records for frequencies above half the sample
 * rate; the analog designs write polynomials in s that BilinearTransform maps to digital ones. The
 * remaining functions convert between parameters, or evaluate a response from coefficients or from
 * the roots that BiquadRoots finds.
 */
#include "dsp/blocks/FilterDesign.h"

#include <cmath>
#include <numbers>

namespace DSP {
namespace {

constexpr double kLn10 = 2.302585092994045684;

// Divides by a0 so that the filter loop needs no division; a0 must not be zero.
void Normalise(BiquadCoefficients& out, double b0, double b1, double b2, double a0, double a1, double a2)
{
    out.b0 = b0 / a0;
    out.b1 = b1 / a0;
    out.b2 = b2 / a0;
    out.a1 = a1 / a0;
    out.a2 = a2 / a0;
    out.a0 = 1.0;
}

struct Angles {
    double cosW;
    double sinW;
};

// Angle per sample at f: a quarter of the sample rate gives pi/2, so cosW is 0 and sinW is 1.
Angles AnglesOf(double fs, double f)
{
    const double w = 2.0 * std::numbers::pi * f / fs;
    return {std::cos(w), std::sin(w)};
}

// a is the shelf's A, k its 2 sqrt(A) alpha.
void LowShelf(BiquadCoefficients& out, double a, double cosW, double k)
{
    Normalise(out, a * ((a + 1) - (a - 1) * cosW + k), 2 * a * ((a - 1) - (a + 1) * cosW),
              a * ((a + 1) - (a - 1) * cosW - k), (a + 1) + (a - 1) * cosW + k,
              -2 * ((a - 1) + (a + 1) * cosW), (a + 1) + (a - 1) * cosW - k);
}

// This is LowShelf with the sign of cosW flipped and the odd coefficients negated, which mirrors
// the frequency axis.
void HighShelf(BiquadCoefficients& out, double a, double cosW, double k)
{
    Normalise(out, a * ((a + 1) + (a - 1) * cosW + k), -2 * a * ((a - 1) + (a + 1) * cosW),
              a * ((a + 1) + (a - 1) * cosW - k), (a + 1) - (a - 1) * cosW + k,
              2 * ((a - 1) - (a + 1) * cosW), (a + 1) - (a - 1) * cosW - k);
}

// Extremely low gains become an exact zero.
double Level20(double gain)
{
    return gain < -400.0 ? 0.0 : std::pow(10.0, gain / 20.0);
}

} // namespace

void SetPassThrough(BiquadCoefficients& out)
{
    out = {1, 0, 0, 1, 0, 0};
}

void SetSilence(BiquadCoefficients& out)
{
    out = {0, 0, 0, 1, 0, 0};
}

void DesignLowPassBiquad(BiquadCoefficients& out, double fs, double f, double q)
{
    if (f > fs / 2) {
        SetPassThrough(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    // With f = fs / 4 and q = 0.5, alpha is 1 and a0 is 2, so the section becomes b = 0.25, 0.5,
    // 0.25 with a1 = a2 = 0. The b values sum to 1, which is unity gain at DC.
    const double alpha = w.sinW / (2 * q);
    Normalise(out, (1 - w.cosW) / 2, 1 - w.cosW, (1 - w.cosW) / 2, 1 + alpha, -2 * w.cosW, 1 - alpha);
}

void DesignHighPassBiquad(BiquadCoefficients& out, double fs, double f, double q)
{
    // The whole passband would lie above the usable range, so nothing is left to pass.
    if (f > fs / 2) {
        SetSilence(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    const double alpha = w.sinW / (2 * q);
    // The numerator sums to zero, which blocks DC completely.
    Normalise(out, (1 + w.cosW) / 2, -(1 + w.cosW), (1 + w.cosW) / 2, 1 + alpha, -2 * w.cosW, 1 - alpha);
}

void DesignBandPassBiquad(BiquadCoefficients& out, double fs, double f, double q)
{
    if (f > fs / 2) {
        SetPassThrough(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    const double alpha = w.sinW / (2 * q);
    Normalise(out, alpha, 0, -alpha, 1 + alpha, -2 * w.cosW, 1 - alpha);
}

void DesignPeakingBiquad(BiquadCoefficients& out, double fs, double f, double gain, double q)
{
    if (f > fs / 2 || gain == 0.0) {
        SetPassThrough(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    const double alpha = w.sinW / (2 * q);
    // Half the gain goes into the numerator and half into the denominator, so the centre gain is a
    // squared: 20 dB gives a = 3.16 and a centre gain of 10.
    const double a = std::pow(10.0, gain / 40.0);
    Normalise(out, 1 + alpha * a, -2 * w.cosW, 1 - alpha * a, 1 + alpha / a, -2 * w.cosW, 1 - alpha / a);
}

void DesignProportionalPeakingBiquad(BiquadCoefficients& out, double fs, double f, double gain, double q)
{
    // Q grows with the size of the gain, so stronger boosts and cuts are narrower: 12 dB
    // multiplies q by about 2.
    DesignPeakingBiquad(out, fs, f, gain, DBToGain40(q, gain));
}

void DesignLowShelfBiquad(BiquadCoefficients& out, double fs, double f, double gain, double slope)
{
    if (f > fs / 2) {
        SetPassThrough(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    // Dividing by 20 rather than 40 is what puts the gain at the corner. The plateau is a squared:
    // 6 dB gives a of about 2 and a plateau of about 4, or 12 dB.
    const double a = std::pow(10.0, gain / 20.0);
    // The root's argument must not be negative. Slopes above 0 and up to 1 ensure that; at slope 1
    // it is exactly 2a.
    LowShelf(out, a, w.cosW, w.sinW * std::sqrt((a * a + 1) / slope - (a - 1) * (a - 1)));
}

void DesignHighShelfBiquad(BiquadCoefficients& out, double fs, double f, double gain, double slope)
{
    if (f > fs / 2) {
        SetPassThrough(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    const double a = std::pow(10.0, gain / 20.0);
    HighShelf(out, a, w.cosW, w.sinW * std::sqrt((a * a + 1) / slope - (a - 1) * (a - 1)));
}

void DesignLowShelfBiquadQ(BiquadCoefficients& out, double fs, double f, double gain, double q)
{
    if (f > fs / 2) {
        SetPassThrough(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    const double a = Level20(gain);
    // This is 2 sqrt(a) alpha with alpha = sinW / (2q), so the twos cancel.
    LowShelf(out, a, w.cosW, w.sinW * std::sqrt(a) / q);
}

void DesignHighShelfBiquadQ(BiquadCoefficients& out, double fs, double f, double gain, double q)
{
    if (f > fs / 2) {
        SetPassThrough(out);
        return;
    }
    const Angles w = AnglesOf(fs, f);
    const double a = Level20(gain);
    HighShelf(out, a, w.cosW, w.sinW * std::sqrt(a) / q);
}

namespace {

// Returns false when a guard wrote the record.
bool FirstOrderK(double* out, double fs, double f, bool prewarp, bool lowPass, double& k)
{
    const double passThrough[4] = {1, 0, 1, 0};
    const double silence[4] = {0, 0, 1, 0};
    const double* guard = nullptr;
    // The two filter kinds take opposite records at each end: above half the sample rate the
    // low-pass passes everything and the high-pass nothing, and at zero or below it is the
    // reverse. This also keeps w from being zero in the divisions below.
    if (f > fs / 2) {
        guard = lowPass ? passThrough : silence;
    } else if (f <= 0) {
        guard = lowPass ? silence : passThrough;
    }
    if (guard) {
        for (int i = 0; i < 4; ++i) {
            out[i] = guard[i];
        }
        return false;
    }
    const double w = 2 * std::numbers::pi * f;
    // k scales the bilinear substitution for a cutoff normalised to 1 rad/s. At fs = 48000 and f =
    // 12000, prewarping gives k = 1, while the plain form gives about 1.27 and shifts the cutoff.
    k = prewarp ? 1.0 / std::tan(w / (2 * fs)) : 2 * fs / w;
    return true;
}

} // namespace

void DesignFirstOrderLowPass(double* out, double fs, double f, bool prewarp)
{
    double k = 0;
    if (!FirstOrderK(out, fs, f, prewarp, true, k)) {
        return;
    }
    // Substitutes into 1 / (1 + s); k = 1 gives 0.5, 0.5 and no feedback.
    out[0] = out[1] = 1 / (1 + k);
    out[2] = 1;
    out[3] = (1 - k) / (1 + k);
}

void DesignFirstOrderHighPass(double* out, double fs, double f, bool prewarp)
{
    double k = 0;
    if (!FirstOrderK(out, fs, f, prewarp, false, k)) {
        return;
    }
    // Substitutes into s / (1 + s); the opposite signs of b0 and b1 cancel DC.
    out[0] = k / (1 + k);
    out[1] = -k / (1 + k);
    out[2] = 1;
    out[3] = (1 - k) / (1 + k);
}

void AnalogLowPass(AnalogBiquad& out, double f, double q)
{
    const double w = 2 * std::numbers::pi * f;
    out = {1, 0, 0, 1, 1 / (w * q), 1 / (w * w)};
}

void AnalogHighPass(AnalogBiquad& out, double f, double q)
{
    const double w = 2 * std::numbers::pi * f;
    out = {0, 0, 1, w * w, w / q, 1};
}

void AnalogPeaking(AnalogBiquad& out, double f, double gain, double q)
{
    const double w = 2 * std::numbers::pi * f;
    const double a = std::pow(10.0, gain / 40.0);
    // At s = jw the outer terms cancel, leaving the ratio of the middle ones, a squared, which is
    // the requested gain.
    out = {w * w, a * w / q, 1, w * w, w / (a * q), 1};
}

void AnalogLowShelf(AnalogBiquad& out, double f, double gain, double q)
{
    if (gain == 0.0) {
        out = {1, 0, 0, 1, 0, 0};
        return;
    }
    const double w = 2 * std::numbers::pi * f;
    const double level = std::sqrt(Level20(gain)); // 10^(gain/40)
    // The zeros and poles move apart by the same factor on either side of w, keeping w as the
    // corner. The DC gain is level to the fourth power: a gain of 20 gives 100, or 40 dB.
    const double z = w * level;
    const double p = level > 0 ? w / level : 0.0;
    out = {z * z, z / q, 1, p * p, p / q, 1};
}

void AnalogHighShelf(AnalogBiquad& out, double f, double gain, double q)
{
    if (gain == 0.0) {
        out = {1, 0, 0, 1, 0, 0};
        return;
    }
    const double w = 2 * std::numbers::pi * f;
    const double g = Level20(2 * gain);           // 10^(gain/10)
    const double level = std::sqrt(std::sqrt(g)); // 10^(gain/40)
    const double z = level > 0 ? w / level : 0.0;
    const double p = w * level;
    // The factor g sets the gain at high frequencies; at DC it cancels against z squared over p
    // squared, leaving unity.
    out = {g * z * z, g * z / q, g, p * p, p / q, 1};
}

void AnalogLowShelfSlope(AnalogBiquad& out, double f, double gain, double slope)
{
    const double w = 2 * std::numbers::pi * f;
    const double a = static_cast<double>(std::pow(10.0f, static_cast<float>(gain / 20.0)));
    // This is 1 / Q for the given slope, the reciprocal of ShelfSlopeToQ. As a comes from a
    // single-precision power, the two agree only to about float precision.
    const double e = std::sqrt((1 / a + a) * (1 / slope - 1) + 2);
    const double ra = std::sqrt(a);
    out = {a * a * w * w, a * ra * e * w, a, w * w, ra * e * w, a};
}

void AnalogHighShelfSlope(AnalogBiquad& out, double f, double gain, double slope)
{
    const double w = 2 * std::numbers::pi * f;
    const double a = static_cast<double>(std::pow(10.0f, static_cast<float>(gain / 20.0)));
    const double e = std::sqrt((1 / a + a) * (1 / slope - 1) + 2);
    const double ra = std::sqrt(a);
    // Low frequencies have the ratio a / a = 1 and high ones a squared, the reverse of the low
    // shelf.
    out = {a * w * w, a * ra * e * w, a * a, a * w * w, ra * e * w, 1};
}

void AnalogFirstOrderShelf(double* out, double a, double b)
{
    // A high-frequency gain of 1 means a flat response, for which the formula below would take the
    // root of -1 or of 0 / 0.
    if (b == 1.0) {
        out[0] = 1;
        out[1] = 0;
        out[2] = 1;
        out[3] = 0;
        return;
    }
    // Solves (1 + b²d²) / (1 + d²) = a for d, so a must lie between 1 and b squared. With a = 2
    // and b = 2, d is 0.707 and c is 1.414, and 3 / 1.5 gives 2 again.
    const double d = std::sqrt((a - 1) / (b * b - a));
    const double c = b * d;
    out[0] = 1;
    out[1] = c;
    out[2] = 1;
    out[3] = d;
}

void BilinearTransform(double* out, const double* in, int order, double fs, OptionalFrequency prewarp,
                       OptionalFrequency analogFrequency)
{
    double k = 2 * fs;
    if (prewarp.present) {
        const double wd = 2 * std::numbers::pi * prewarp.value;
        const double wa = analogFrequency.present ? analogFrequency.value : wd;
        // Chooses k so that the response at wa in the analog filter lands exactly on the prewarp
        // frequency. Without a separate analog frequency, that frequency maps to itself.
        k = wa / std::tan(wd / (2 * fs));
    }
    if (order == 2) {
        // The inputs are copied before any output is written, which is what allows in and out to
        // share memory. The formulas substitute s = k (1 - 1/z) / (1 + 1/z) and multiply out the
        // denominators.
        const double n0 = in[0], n1 = in[1], n2 = in[2], d0 = in[3], d1 = in[4], d2 = in[5];
        const double k2 = k * k;
        const double a0 = d0 + d1 * k + d2 * k2;
        out[0] = (n0 + n1 * k + n2 * k2) / a0;
        out[1] = (2 * n0 - 2 * n2 * k2) / a0;
        out[2] = (n0 - n1 * k + n2 * k2) / a0;
        out[3] = 1;
        out[4] = (2 * d0 - 2 * d2 * k2) / a0;
        out[5] = (d0 - d1 * k + d2 * k2) / a0;
    } else if (order == 1) {
        const double n0 = in[0], n1 = in[1], d0 = in[2], d1 = in[3];
        const double a0 = d0 + d1 * k;
        out[0] = (n0 + n1 * k) / a0;
        out[1] = (n0 - n1 * k) / a0;
        out[2] = 1;
        out[3] = (d0 - d1 * k) / a0;
    }
}

void SetIdentitySection(double* values, int order)
{
    if (order <= 0) {
        return;
    }
    // A section has order + 1 numerator values followed by as many denominator values: order 2
    // sets ones at 0 and 3, order 1 at 0 and 2.
    for (int i = 0; i < 2 * order + 2; ++i) {
        values[i] = 0;
    }
    values[0] = 1;
    values[order + 1] = 1;
}

double DBToGain40(double value, double gain)
{
    // The absolute value makes a boost and a cut of equal size scale alike.
    return value * std::exp(std::abs(gain) / 40.0 * kLn10);
}

double QToBandwidthOctaves(double q)
{
    const double x = 1 / (2 * q);
    // The logarithm is the inverse hyperbolic sine of x. A q of 1.414 gives one octave.
    return (2 / std::log(2.0)) * std::log(x + std::sqrt(x * x + 1));
}

double ShelfSlopeToQ(double slope, double gain)
{
    const double a = std::pow(10.0, gain / 20.0);
    // At slope 1 the gain drops out and Q is 0.707.
    return 1 / std::sqrt((1 / slope - 1) * (1 / a + a) + 2);
}

double GainWeightedRatio(double a, double gain)
{
    const double x = a * a;
    const double g = std::pow(10.0, gain / 20.0);
    // Solves the ShelfSlopeToQ relation for the slope, with a as the Q. At 0 dB this is 2a², so
    // 0.5 gives 0.5 and 0.707 gives 1; larger results are clamped to 1.
    double r = x * (1 + g * g) / (g + x * (1 - g) * (1 - g));
    if (r < 0) {
        r = 0;
    }
    return r > 1 ? 1 : r;
}

double DBToAmp(double dB)
{
    return dB < -400.0 ? 0.0 : std::exp(dB * kLn10 / 20.0);
}

double AnalogMagnitude(const AnalogBiquad& s, double f)
{
    const double w = 2 * std::numbers::pi * f;
    // With s = jw, s squared is -w squared, so the even coefficients form the real part and the
    // odd one the imaginary part.
    const double nr = s.n0 - w * w * s.n2, ni = w * s.n1;
    const double dr = s.d0 - w * w * s.d2, di = w * s.d1;
    return std::sqrt((ni * ni + nr * nr) / (di * di + dr * dr));
}

namespace {

void QuadraticRoots(double a, double b, double c, std::vector<std::complex<double>>& roots)
{
    // Two entries come back in every case, a double root twice; a must not be zero.
    roots.resize(2);
    const double d = b * b - 4 * a * c;
    if (d < 0) {
        roots[0] = {-b / (2 * a), std::sqrt(-d) / (2 * a)};
        roots[1] = std::conj(roots[0]);
    } else {
        roots[0] = (-b + std::sqrt(d)) / (2 * a);
        roots[1] = (-b - std::sqrt(d)) / (2 * a);
    }
}

} // namespace

void BiquadRoots(const BiquadCoefficients& s, std::vector<std::complex<double>>& poles,
                 std::vector<std::complex<double>>& zeros)
{
    // Multiplying the section by z squared makes a0 and b0 the leading coefficients, so the roots
    // are in z and both values must be nonzero.
    QuadraticRoots(s.a0, s.a1, s.a2, poles);
    QuadraticRoots(s.b0, s.b1, s.b2, zeros);
}

double MagnitudeFromRoots(std::complex<double> x, const std::vector<std::complex<double>>& poles,
                          const std::vector<std::complex<double>>& zeros)
{
    double num = 1, den = 1;
    for (const auto& z : zeros) {
        // std::norm is the squared distance, so a single square root at the end suffices. The
        // roots carry no overall gain, so the result lacks the section's b0 / a0 factor.
        num *= std::norm(x - z);
    }
    for (const auto& p : poles) {
        den *= std::norm(x - p);
    }
    return std::sqrt(num / den);
}

double PhaseFromRoots(std::complex<double> x, const std::vector<std::complex<double>>& poles,
                      const std::vector<std::complex<double>>& zeros)
{
    double phase = 0;
    for (const auto& z : zeros) {
        const std::complex<double> d = x - z;
        // atan of the ratio cannot tell opposite quadrants apart, so the sum gives the phase only
        // up to multiples of pi.
        phase += std::atan(d.imag() / d.real());
    }
    for (const auto& p : poles) {
        const std::complex<double> d = x - p;
        phase -= std::atan(d.imag() / d.real());
    }
    return phase;
}

void QuadraticFromRoot(double* out, std::complex<double> root)
{
    // Expands (s - r)(s - conj r) in ascending powers, the order AnalogBiquad uses: a root of -1 +
    // 2i gives 5, 2, 1.
    out[0] = std::norm(root);
    out[1] = -2 * root.real();
    out[2] = 1;
}

} // namespace DSP
