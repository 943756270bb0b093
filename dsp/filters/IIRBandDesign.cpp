// The equalizer's band designs of IIRDesign: analog prototypes sampled on the designer's grid
// and fitted, and the iterative matched bell.
#include "dsp/blocks/AmpToDB.h"
#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/IIRDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace DSP {

namespace {

constexpr int kGridPoints = IIRDesign::kGridSize;
// Two pi rounded to single precision and widened again; the bell designs use the double-precision
// value below instead.
constexpr double kTwoPiFloat = 6.2831854820251465;
constexpr double kTwoPiBell = 6.28318530717959;

void SetUnity(double* s)
{
    s[0] = 1.0;
    s[1] = s[2] = 0.0;
    s[3] = 1.0;
    s[4] = s[5] = 0.0;
}

// p holds numerator then denominator, each in ascending powers of s. At s = jw the squared term
// turns real and negative, so the real part is p[0] - w * w * p[2] and the imaginary part w *
// p[1].
double AnalogMagnitudeAt(const double* p, double w)
{
    const double nr = p[0] - w * w * p[2];
    const double ni = w * p[1];
    const double dr = p[3] - w * w * p[5];
    const double di = w * p[4];
    return std::sqrt((ni * ni + nr * nr) / (di * di + dr * dr));
}

// At 0 Hz the response is the numerator sum over the denominator sum, so this factor makes the
// gain there exactly 1. The numerator must not sum to zero.
void NormaliseDC(double* s)
{
    const double factor = (s[3] + s[4] + s[5]) / (s[0] + s[1] + s[2]);
    s[0] *= factor;
    s[1] *= factor;
    s[2] *= factor;
}

// Level in dB of the normalised analog bell at frequency ratio k.
double AnalogBellDB(double k, double a, double q)
{
    // At k = 1 this term vanishes and the ratio becomes a^4, whose root a * a is the full bell
    // gain when a is 10^(g / 40).
    const double u = (1.0 - k * k) * (1.0 - k * k);
    const double num = u + (a * k / q) * (a * k / q);
    const double den = u + (k / (a * q)) * (k / (a * q));
    return AmpToDB(std::sqrt(num / den));
}

double MagnitudeDB(const double* s, double w)
{
    return AmpToDB(IIRDesign::BiquadMagnitudeAt(s, w));
}

void Peaking(double* s, double fs, double f, double g, double q)
{
    BiquadCoefficients b;
    DesignPeakingBiquad(b, fs, f, g, q);
    std::copy_n(b.data(), 6, s);
}

// One damped pole or zero pair by impulse invariance.
void DampedPair(double damping, double centre, double& c1, double& c2)
{
    if (centre * centre > damping * damping) {
        c1 = -2.0 * std::exp(-damping) * std::cos(std::sqrt(centre * centre - damping * damping));
        c2 = std::exp(-2.0 * damping);
    } else {
        // Overdamped roots are real and come out as the reciprocals e^(damping + r) and e^(damping
        // - r), outside the unit circle. A reciprocal root has the same magnitude curve up to a
        // constant; the caller brings the poles inside and resets the gain at 0 Hz.
        const double r = std::sqrt(damping * damping - centre * centre);
        c1 = -(std::exp(damping + r) + std::exp(damping - r));
        c2 = std::exp(2.0 * damping);
    }
}

// Larger root magnitude of z^2 + s[4] z + s[5], so s[3] has to be 1. The complex square root
// covers real and conjugate pairs alike.
double PoleRadius(const double* s)
{
    const std::complex<double> d = std::sqrt(std::complex<double>(s[4] * s[4] - 4.0 * s[5], 0.0));
    return std::max(std::abs((-s[4] + d) / 2.0), std::abs((-s[4] - d) / 2.0));
}

// The blends with the plain biquad can carry its poles (at radius 1 for a centre near 0 Hz) into
// the result: bring them inside like every fit, keeping the unity DC gain of the matched bell.
void FinishBell(double* s)
{
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(s[i])) {
            SetUnity(s);
            return;
        }
    }
    if (PoleRadius(s) > 0.999999) {
        IIRDesign::StabilizeBiquadPoles(s);
        NormaliseDC(s);
    }
}

} // namespace

void IIRDesign::DesignLowPass(double* result, double f, double q)
{
    // The design rate sets how the grid points spread between 0 and half the sample rate. For f =
    // 1000 at 48000 Hz the rate is 8000 and the middle point falls near 2520 Hz instead of 12000,
    // so about half the points describe the corner region.
    const float rate = std::min(static_cast<float>(m_fs), static_cast<float>(8.0 * f));
    const double w0 = kTwoPiFloat * f;
    for (int i = 0; i < kGridPoints; ++i) {
        const double x = AnalogFrequencyAt(i, rate) / w0;
        const double u = 1.0 - x * x;
        m_target[static_cast<std::size_t>(i)] =
            static_cast<float>(1.0 / std::sqrt(u * u + (x / q) * (x / q)));
    }
    FitBiquad(result, rate);
    // The least-squares fit meets the gain at 0 Hz only approximately, so it is set to 1
    // afterwards.
    NormaliseDC(result);
}

void IIRDesign::DesignHighPass(double* result, double f, double q)
{
    if (!(f > 0.0)) {
        SetUnity(result);
        return;
    }
    // A low design rate crowds the points below the corner: for f = 1000 at 48000 Hz the middle
    // one is near 106 Hz, so the falling slope dominates the fit.
    const float rate = static_cast<float>(f / 3.0);
    const double w0 = kTwoPiFloat * f;
    for (int i = 0; i < kGridPoints; ++i) {
        const double w = AnalogFrequencyAt(i, rate);
        const double u = w0 * w0 - w * w;
        const double v = w * w0 / q;
        m_target[static_cast<std::size_t>(i)] = static_cast<float>(w * w / std::sqrt(u * u + v * v));
    }
    // No scaling at 0 Hz here, because the target is zero there; the fit floors the logarithm of
    // that zero.
    FitBiquad(result, rate);
}

void IIRDesign::DesignLowShelf(double* result, double f, double g, double slope)
{
    const double a = std::pow(10.0, g / 20.0);
    const double s = std::clamp(slope, 0.0, 1.0);
    // Slope 1 leaves k at the square root of 2. Smaller slopes raise it and stretch the
    // transition: a = 2 with slope 0.5 gives sqrt(2.5 + 2), about 2.12.
    const double k = std::sqrt((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0);
    const double w0 = kTwoPiFloat * f;
    const float rate = static_cast<float>(2.0 * f);
    for (int i = 0; i < kGridPoints; ++i) {
        const double w = AnalogFrequencyAt(i, rate);
        const std::complex<double> num(a * a * w0 * w0 - a * w * w, w * std::pow(a, 1.5) * w0 * k);
        const std::complex<double> den(w0 * w0 - a * w * w, w * std::sqrt(a) * w0 * k);
        // The curve goes from a * a at 0 Hz towards 1 far above f, so the result must not be
        // scaled to unity at 0 Hz.
        m_target[static_cast<std::size_t>(i)] = static_cast<float>(std::abs(num) / std::abs(den));
    }
    FitBiquad(result, rate);
}

void IIRDesign::DesignHighShelf(double* result, double f, double g, double slope)
{
    const double a = std::pow(10.0, g / 20.0);
    const double s = std::clamp(slope, 0.0, 1.0);
    const double k = std::sqrt((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0);
    const double w0 = kTwoPiFloat * f;
    const float rate = static_cast<float>(2.0 * f);
    for (int i = 0; i < kGridPoints; ++i) {
        const double w = AnalogFrequencyAt(i, rate);
        const std::complex<double> num(a * w0 * w0 - a * a * w * w, w * std::pow(a, 1.5) * w0 * k);
        const std::complex<double> den(a * w0 * w0 - w * w, w * std::sqrt(a) * w0 * k);
        // Mirror image of the low shelf: 1 at 0 Hz, tending to a * a far above f.
        m_target[static_cast<std::size_t>(i)] = static_cast<float>(std::abs(num) / std::abs(den));
    }
    FitBiquad(result, rate);
}

void IIRDesign::FitAnalogBiquad(double* result, const double* analog, DesignRateOption option)
{
    // Six zeros would make each grid value 0 / 0, so an empty prototype is taken as a
    // pass-through.
    if (std::all_of(analog, analog + 6, [](double v) { return v == 0.0; })) {
        SetUnity(result);
        return;
    }
    const float rate = option.isSet ? option.rate : m_defaultRate;
    for (int i = 0; i < kGridPoints; ++i) {
        m_target[static_cast<std::size_t>(i)] =
            static_cast<float>(AnalogMagnitudeAt(analog, AnalogFrequencyAt(i, rate)));
    }
    FitBiquad(result, rate);
}

// analog and result both hold six values per section. The section magnitudes are multiplied into
// one target and fitted together, so a result section need not match the prototype section of the
// same index.
void IIRDesign::FitAnalogCascade(double* result, const double* analog, int count, DesignRateOption option)
{
    count = std::clamp(count, 1, kMaxOrder / 2);
    const float rate = option.isSet ? option.rate : m_defaultRate;
    for (int i = 0; i < kGridPoints; ++i) {
        const double w = AnalogFrequencyAt(i, rate);
        double t = 1.0;
        for (int m = 0; m < count; ++m) {
            t *= AnalogMagnitudeAt(analog + 6 * m, w);
        }
        m_target[static_cast<std::size_t>(i)] = static_cast<float>(t);
    }
    FitCascade(result, 2 * count, rate);
}

void IIRDesign::BlendTowardsBiquad(double* fitted, const double* analog, const double* plain,
                                   double bias) const
{
    const double h = AnalogMagnitudeAt(analog, std::numbers::pi * m_fs);
    // Magnitude at infinite frequency, from the two s^2 coefficients. Together with the level at
    // half the sample rate it tells whether the curve is still moving where the digital band ends.
    const double l = std::abs(analog[2] / analog[5]);
    const double m = AmpToDB(h + 1e-100) - AmpToDB(l + 1e-100);
    // v is the share of the fit that is kept. With no bias, a remaining difference of 0.001 dB
    // gives atan(10) * 2 / pi, about 0.94, while a difference of 0 gives 0 and the plain biquad
    // replaces the fit.
    const double v = std::clamp(std::atan(10000.0 * std::abs(m)) * 2.0 / std::numbers::pi + bias, 0.0, 1.0);
    for (int i = 0; i < 6; ++i) {
        fitted[i] = plain[i] + (fitted[i] - plain[i]) * v;
    }
}

void IIRDesign::DesignBell(double* result, double f, double g, double q)
{
    if (!(f > 0.0) || !std::isfinite(g) || !(q > 0.0)) {
        // No centre frequency (or no gain or width): nothing to design.
        SetUnity(result);
        return;
    }
    // Narrow bells centred within the band take the iterative route; wide ones, and those centred
    // above half the sample rate, are fitted on the grid.
    if (q >= 1.0 && 2.0 * f <= m_fs) {
        DesignMatchedBell(result, f, g, q);
        FinishBell(result);
        return;
    }
    const double w = kTwoPiBell * f;
    const double a = std::pow(10.0, g / 40.0);
    // At the centre the s^2 and constant terms cancel, leaving (a / q) / (1 / (a * q)) = a * a.
    // For g = 6, a is about 1.41 and the peak about 2.
    const double analog[6] = {w * w, a * w / q, 1.0, w * w, w / (a * q), 1.0};
    FitAnalogBiquad(result, analog,
                    DesignRateOption(std::min(static_cast<float>(m_fs), static_cast<float>(4.0 * f))));
    if (2.0 * f <= m_fs) {
        double plain[6];
        Peaking(plain, m_fs, f, g, q);
        BlendTowardsBiquad(result, analog, plain, -0.07 * std::max(0.0, q - 10.0));
    }
    FinishBell(result);
}

// Starts from damped pole and zero pairs and corrects gain, centre, width and blend each round
// from the peak and flanks it measures. Frequencies are in radians per sample, levels in dB; f is
// expected at or below half the sample rate.
void IIRDesign::DesignMatchedBell(double* result, double f, double g, double q)
{
    if (std::abs(g) < 1e-5 || !(f > 0.0) || !(q > 0.0)) {
        SetUnity(result);
        return;
    }
    const double fs = m_fs;
    const double d = kTwoPiBell * f / fs;
    const double a0 = std::pow(10.0, g / 40.0);
    constexpr double kRatios[4] = {0.25, 0.5, 1.0, 2.0};
    double kc[4];
    double ref[4];
    for (int c = 0; c < 4; ++c) {
        // Frequency ratios below the centre where the curves are compared; q = 2 gives 0.889, 0.8,
        // 0.667 and 0.5. The second one also serves as the flank position in the main loop.
        kc[c] = 1.0 / (kRatios[c] / q + 1.0);
        ref[c] = AnalogBellDB(kc[c], a0, q);
    }
    const double kHalf = kc[1];

    // The plain peaking biquad whose Q matches the analog bell best below the centre.
    double e = q * (d / 2.0) / std::tan(d / 2.0);
    double section[6];
    // The first round tries five Q values a factor e^(1/5), about 1.22, apart; the second narrows
    // this to e^(1/25), about 1.04, around the refined value.
    for (int round = 1; round <= 2; ++round) {
        double candidates[5];
        double errors[5];
        const double spread = std::pow(5.0, round);
        for (int j = 0; j < 5; ++j) {
            candidates[j] = e * std::exp((j - 2) / spread);
            Peaking(section, fs, f, g, candidates[j]);
            double error = 0.0;
            for (int c = 0; c < 4; ++c) {
                error += std::abs(MagnitudeDB(section, d * kc[c]) - ref[c]);
            }
            errors[j] = error;
        }
        int n = 0;
        for (int j = 1; j < 5; ++j) {
            if (errors[j] < errors[n]) {
                n = j;
            }
        }
        double position = n;
        if (n > 0 && n < 4) {
            // Vertex of the parabola through the best error and its neighbours. Errors 3, 1, 2
            // give a denominator of 6 and move the position by 1/6 towards the third; an end
            // candidate has only one neighbour and is used as it is.
            const double denominator = 2.0 * (errors[n - 1] + errors[n + 1] - 2.0 * errors[n]);
            if (denominator > 1e-30) {
                position = n + (errors[n - 1] - errors[n + 1]) / denominator;
            }
        }
        position = std::clamp(position, 0.0, 4.0);
        // Capped at 3 so that whole + 1 stays within the array; position 4 becomes whole 3 with
        // fraction 1.
        const int whole = std::min(static_cast<int>(std::floor(position)), 3);
        const double fraction = position - whole;
        e = candidates[whole] + (candidates[whole + 1] - candidates[whole]) * fraction;
    }
    double plain[6];
    Peaking(plain, fs, f, g, e);

    double gain = g;
    double centre = d;
    double width = q;
    double blend = 0.1;
    // The 17 probes cover the centre plus and minus h in steps of h / 8. For q = 2 that is 0.95 d
    // to 1.05 d, held at pi.
    const double h = 0.1 / q;
    // Latest rounds for starting the blend and for stopping; convergence below can only bring them
    // forward.
    int blendStart = 8;
    int stop = 15;
    const double dev1 = std::abs(AnalogBellDB(kHalf, a0, q) - g);
    double probes[17];
    for (int j = 0; j < 17; ++j) {
        probes[j] = std::min(std::numbers::pi, (1.0 + (j - 8) * h / 8.0) * d);
    }
    // Turns a cut into a peak, so one maximum search serves both.
    const double sign = g >= 0.0 ? 1.0 : -1.0;

    for (int k = 0; k <= 15; ++k) {
        const double a = std::pow(10.0, gain / 40.0);
        const double zeroDamping = 0.5 * (a / width) * centre;
        const double poleDamping = 0.5 * (1.0 / (a * width)) * centre;
        section[0] = 1.0;
        DampedPair(zeroDamping, centre, section[1], section[2]);
        section[3] = 1.0;
        DampedPair(poleDamping, centre, section[4], section[5]);
        StabilizeBiquadPoles(section);
        NormaliseDC(section);
        if (k >= blendStart) {
            for (int i = 0; i < 6; ++i) {
                section[i] += (plain[i] - section[i]) * blend;
            }
            NormaliseDC(section);
        }
        // Leaves after building and before measuring, so the returned section includes the last
        // corrections.
        if (k == stop) {
            break;
        }

        float magnitudes[17];
        int n = 0;
        for (int j = 0; j < 17; ++j) {
            magnitudes[j] = static_cast<float>(BiquadMagnitudeAt(section, probes[j]));
            if (sign * magnitudes[j] > sign * magnitudes[n]) {
                n = j;
            }
        }
        double peakFrequency = probes[n];
        if (n > 0 && n < 16) {
            const double fm = sign * magnitudes[n - 1];
            const double fp = sign * magnitudes[n + 1];
            const double fn = sign * magnitudes[n];
            const double denominator = 2.0 * (2.0 * fn - fm - fp);
            if (denominator > 1e-30) {
                // Parabola through the highest probe and its neighbours; h * d * 0.125 is the
                // probe spacing, turning the fractional index into a frequency.
                peakFrequency += h * d * 0.125 * (fp - fm) / denominator;
            }
        }
        const double peak = AmpToDB(magnitudes[n]);
        const double gainError = g - peak;
        gain += gainError;

        // Only half of the peak's offset is corrected per round, and the centre stays between 0.8
        // d and 2 d without passing pi.
        double nextCentre = std::min(std::numbers::pi, centre + (d - peakFrequency) / 2.0);
        nextCentre = std::clamp(nextCentre, 0.8 * d, std::min(2.0 * d, std::numbers::pi));
        const double centreError = centre - nextCentre;
        centre = nextCentre;

        double below = std::abs(MagnitudeDB(section, peakFrequency * kHalf) - peak);
        const double above = peakFrequency / kHalf;
        // If the upper flank lies below pi, the limit is halfway from it to pi and does not bind:
        // 2.0 gives 2.57. A flank at 3.6 gives a limit of pi, and the analog drop is then taken at
        // that point too.
        const double limit = (std::min(above, std::numbers::pi) + std::numbers::pi) / 2.0;
        double dev2 = dev1;
        const bool beyondNyquist = above > limit;
        if (beyondNyquist) {
            dev2 = std::abs(AnalogBellDB(limit / peakFrequency, a0, q) - g);
        }
        const double upper = std::abs(MagnitudeDB(section, std::min(above, limit)) - peak);

        // Scales the width by wanted over measured drop, with less force in later rounds. A wanted
        // total of 6 dB against 5 measured gives a factor of 1.2 at k = 0 and about 1.16 at k = 8.
        const double qStep =
            width * (std::exp(-k / 32.0) * ((dev2 + dev1 + 1e-6) / (below + upper + 1e-6) - 1.0) + 1.0);
        const double previousWidth = width;
        width = qStep < 0.9 * q ? 0.9 * q : std::min(1.5 * q, qStep);
        const double widthError = previousWidth - width;
        if (beyondNyquist) {
            // Mirrors the limited upper point about the peak, so the two drops compared for the
            // blend lie at equal frequency ratios.
            below = std::abs(MagnitudeDB(section, peakFrequency * peakFrequency / limit) - peak);
        }

        double blendError = 0.0;
        if (k >= blendStart) {
            const double m = std::min(below, upper);
            // Fades the blend correction out when the smaller drop is under 1% of the gain: for g
            // = 6 a drop of 0.03 dB counts half.
            const double weight = m <= 0.0 ? 0.0 : (m >= 0.01 * std::abs(g) ? 1.0 : m / (0.01 * std::abs(g)));
            const double decay = std::exp(-6.0 * std::abs(k - blendStart) / (17.0 - blendStart));
            const double ratio = (below + 1e-6) / (upper + 1e-6);
            const double wanted =
                std::clamp(blend * (decay * (ratio * ratio - 1.0) * 2.0 * weight + 1.0), 0.0, 1.0);
            const double previousBlend = blend;
            // A steeper lower flank raises the blend, a steeper upper one lowers it, by at most
            // 0.2 * weight a round. From 0.1 with drops of 6 and 5 dB at full weight and decay 1,
            // it moves to about 0.188.
            blend =
                wanted < blend - 0.2 * weight ? blend - 0.2 * weight : std::min(blend + 0.2 * weight, wanted);
            blendError = previousBlend - blend;
        }

        // Tolerances widen from 1 to 3 times between k = 4.8 and 9.6, so late rounds settle more
        // easily.
        const double tol = k <= 4.8 ? 1.0 : (k >= 9.6 ? 3.0 : 1.0 + 2.0 * (k - 4.8) / 4.8);
        const bool converged = 0.01 * tol * std::sqrt(std::abs(g)) > std::abs(gainError) &&
                               0.001 * tol * d > std::abs(centreError) &&
                               0.01 * tol * q > std::abs(widthError);
        // The first convergence only starts the blend in the next round. Stopping needs two
        // further rounds with the blend active: converged at k = 4, blending starts at 5 and the
        // earliest stop, set at k = 7, is 8.
        if (converged && k > blendStart + 1 && 0.005 * tol > std::abs(blendError)) {
            stop = k + 1;
        } else if (converged) {
            blendStart = std::min(blendStart, k + 1);
        }
    }
    std::copy_n(section, 6, result);
}

} // namespace DSP
