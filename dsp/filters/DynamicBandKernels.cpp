/*
 * Runs gain-dependent filters sample by sample, deriving fresh coefficients from frequency and
 * gain as it goes. Second-order analog designs become SvfCoefficients for SvfTick, the first-order
 * shelf goes through OnePoleTick, and CoupledKernel solves a four-state loop of its own. The ticks
 * read a channel's integrators and write them back, so a channel's samples must arrive in order
 * and once each. The response-section functions touch no kernel state: they build an analog
 * section and pass it to BilinearTransform.
 */
#include "dsp/filters/DynamicBandKernels.h"

#include "dsp/blocks/AmpToDB.h"
#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/AnalogShelfDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP::DynamicBand {

namespace {

// A rate of zero or below gives scale 0 and so g = 0 in the ticks: the integrators then hold their
// values and no division by zero takes place.
double ScaleOf(float sampleRate)
{
    return sampleRate > 0.0f ? std::numbers::pi / sampleRate : 0.0;
}

std::size_t Count(int channels)
{
    return static_cast<std::size_t>(std::max(channels, 0));
}

// Evaluates |s0 + jw s1| / |s2 + jw s3|, constant terms first, with w in rad/s.
double FirstOrderMagnitude(const double* s, double w)
{
    return std::sqrt((s[0] * s[0] + w * w * s[1] * s[1]) / (s[2] * s[2] + w * w * s[3] * s[3]));
}

template <typename Design>
double CircuitTick(SvfKernelState& state, int channel, double x, double f, double gain, double p,
                   Design design)
{
    double analog[6];
    // The design takes decibels and the gain enters squared, so a gain of 2 asks for 12.04 dB. The
    // gain must be above zero, or the logarithm is not finite.
    design(analog, f, 20.0 * std::log10(gain * gain), p);
    return SvfTick(state.state, channel, x, AnalogToSvf(analog, f, state.frequencyScale));
}

template <typename Design>
void CircuitMono(SvfKernelState& state, std::uint32_t frames, float* samples, double f, const float* gains,
                 const float* p, Design design)
{
    for (std::uint32_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(CircuitTick(state, 0, samples[i], f, gains[i], p[i], design));
    }
}

template <typename Design>
void CircuitInterleaved(SvfKernelState& state, std::uint32_t frames, float* x, double f, const float* gains,
                        const float* p, Design design)
{
    // The channel count comes from the state, so x must hold frames times that many samples.
    const int channels = state.state.GetChannelCount();
    for (std::uint32_t i = 0; i < frames; ++i) {
        double analog[6];
        // Designed once per frame and shared by its channels. The square is formed in double, as
        // in CircuitTick, so both block forms see the same decibel value.
        design(analog, f, 20.0 * std::log10(static_cast<double>(gains[i]) * gains[i]), p[i]);
        const DSP::SVFIIRFilter::SvfCoefficients c = AnalogToSvf(analog, f, state.frequencyScale);
        float* frame = x + static_cast<std::size_t>(i) * Count(channels);
        for (int ch = 0; ch < channels; ++ch) {
            frame[ch] = static_cast<float>(SvfTick(state.state, ch, frame[ch], c));
        }
    }
}

} // namespace

SvfKernelState::SvfKernelState(float sampleRate, int channels)
    : frequencyScale(ScaleOf(sampleRate)), state(channels)
{
}

OnePoleKernelState::OnePoleKernelState(float sampleRate, int channels)
    : period(sampleRate > 0.0f ? 1.0 / sampleRate : 0.0), frequencyScale(ScaleOf(sampleRate)),
      s(Count(channels), 0.0)
{
}

void OnePoleKernelState::Reset()
{
    std::fill(s.begin(), s.end(), 0.0);
}

CoupledKernelState::CoupledKernelState(float sampleRate, int channels)
    : frequencyScale(ScaleOf(sampleRate)), s1(Count(channels), 0.0), s2(Count(channels), 0.0),
      s3(Count(channels), 0.0), s4(Count(channels), 0.0)
{
}

void CoupledKernelState::Reset()
{
    for (AlignedDoubles* v : {&s1, &s2, &s3, &s4}) {
        std::fill(v->begin(), v->end(), 0.0);
    }
}

double TanPrewarp(double a)
{
    // The denominator approaches zero at pi/2, so f must stay below half the sample rate. At f =
    // fs/4 the argument is pi/4 and the result is about 1.
    const double a2 = a * a;
    const double a3 = a2 * a;
    return (0.26028726871465285 * a2 - 1.570761257796212 * a + 0.06984410699721913 * a3) /
           (0.26140984646484844 * a - 1.5707963267948966 + 0.5874359341671258 * a2 -
            0.07463401635898298 * a3);
}

double SvfTick(DSP::SVFIIRFilter::ChannelState& state, int channel, double x,
               const DSP::SVFIIRFilter::SvfCoefficients& c)
{
    double& s1 = state.s1[static_cast<std::size_t>(channel)];
    double& s2 = state.s2[static_cast<std::size_t>(channel)];
    // Solves the feedback loop without a delay: hp = x - k bp - lp, with bp = g hp + s1 and lp = g
    // bp + s2 substituted in. For g >= 0 and k > 0 the divisor is at least 1.
    const double hp = (x - (c.g + c.k) * s1 - s2) / (1.0 + c.g * (c.g + c.k));
    const double bp = c.g * hp + s1;
    // Trapezoidal integrator update. It must follow the line that forms bp, which needs the old
    // s1; s2 and lp have the same order below.
    s1 += 2.0 * c.g * hp;
    const double lp = c.g * bp + s2;
    s2 += 2.0 * c.g * bp;
    return c.m0 * hp + c.m1 * bp + c.m2 * lp;
}

double OnePoleTick(double& s, double x, double g, double lowPassMix, double highPassMix)
{
    // v is the high-pass part and v + lp equals x, so equal mixes of 1 pass the input through.
    // With g = 1, s = 0 and x = 1, v and lp are both 0.5 and s becomes 1; a second x = 1 gives v =
    // 0 and lp = 1.
    const double v = (x - s) / (1.0 + g);
    const double lp = g * v + s;
    s += 2.0 * g * v;
    return lowPassMix * lp + highPassMix * v;
}

DSP::SVFIIRFilter::SvfCoefficients AnalogToSvf(const double* a, double f, double frequencyScale)
{
    // These defaults have equal numerator and denominator, so a section whose Q0 or Q2 is
    // practically zero becomes a pass-through instead of dividing by it.
    double c = 1.0;
    double a1 = 2.0;
    double b0 = 1.0;
    double b1 = 2.0;
    double b2 = 1.0;
    if (std::abs(a[5]) >= 1e-15 && std::abs(a[3]) >= 1e-15) {
        c = a[5] / a[3];
        a1 = a[4] / a[3];
        b0 = a[0] / a[3];
        b1 = a[1] / a[3];
        b2 = a[2] / a[3];
    }
    // With Q0 scaled to 1, c is the s^2 coefficient and h the section's natural frequency in
    // rad/s. The floor keeps the root real and the quotient finite.
    const double h = 1.0 / std::sqrt(std::max(c, 1e-15));
    DSP::SVFIIRFilter::SvfCoefficients out;
    out.m0 = h * h * b2;
    // Keeps the damping positive, even when the design yields zero or a negative value.
    out.k = h * a1 > 1e-15 ? h * a1 : 1e-15;
    out.m1 = h * b1;
    out.m2 = b0;
    // The prewarped tangent is exact at the band frequency f and is then scaled by h / (2 pi f) to
    // the section's own natural frequency. f is a divisor and must not be zero.
    out.g = TanPrewarp(frequencyScale * f) * h / (2.0 * std::numbers::pi * f);
    return out;
}

AnalogShelfLinear DesignAnalogShelfLinear(double f, double gain, double minimum, double maximum)
{
    const double g = std::clamp(gain, minimum, maximum);
    // At unity gain the default record has equal numerator and denominator, so the shelf is flat.
    // This exit also leaves only gains whose limit lies on the same side of 1, which keeps t above
    // zero.
    if (g == 1.0) {
        return {};
    }
    constexpr double kR = 100000.0;
    // The factor 1.00001 puts e just past the limit, so b and c stay strictly between 0 and 1 even
    // at the limit itself. Without it m would reach zero there, and AnalogShelfKernel divides by
    // its square root. A cut needs minimum above zero.
    const double e = g > 1.0 ? maximum * 1.00001 : 1.00001 / minimum;
    const double t = (e * e - 1.0) * kR;
    const double u = t + kR;
    const double w = std::sqrt(u) / (std::sqrt(kR) * 2.0 * std::numbers::pi * f * t);
    // b runs from 0 at g = 1/e to 1 at g = e, with 0.5 at unity gain; c is the remainder.
    const double b = (u * g * g - kR) / ((g * g + 1.0) * t);
    const double c = 1.0 - b;
    const double d = c * t + kR;
    const double inverse = 1.0 / d;
    const double n = b * t + kR;
    AnalogShelfLinear out;
    // The constant term works out to g * g. With maximum = gain = 2, t is about 300000, b about 1
    // and c about 0, so n / d is about 400000 / 100000 = 4. The s^2 terms are equal, so the gain
    // far above f is 1.
    out.ml = n * inverse;
    out.m = b * kR * c * t * t * w * w * inverse;
    out.kd = (d * b + c * kR) * w * t * inverse;
    out.mb = w * t * (n * c + b * kR) * inverse;
    return out;
}

OnePoleCoefficients DesignFirstOrderShelf(double period, double f, double gain)
{
    // a would be zero below and is a divisor. The default mixes and divisor make OnePoleTick
    // return its input.
    if (gain == 1.0) {
        return {};
    }
    const double a = gain - 1.0;
    const double e = a * 500000.0 * 570000.0 - (gain + 1.0) * 100000.0 * 1040000.0;
    // Root of a quadratic that is negative at p = 0 and positive at p = 1 for a positive gain. The
    // plus sign picks the root between 0 and 1 for boost and cut alike.
    const double p = (std::sqrt(4.0 * a * gain * 500000.0 * 100000.0 * 570000.0 * 1040000.0 + e * e) + e) /
                     (2.0 * a * 500000.0 * 570000.0);
    const double q = p - 1.0;
    const double hq = q * 14250000.0 * p;
    const double n = (hq - p * 5200000.0) * 74807.69230769231;
    const double d = (q * 2350000.0 + q * 2850000.0 + hq) * 74807.69230769231;
    // Frequency relative to half the sample rate. It makes o the shelf's magnitude at fs/2, while
    // u below is its squared magnitude at f.
    const double m = 2.0 * f * period * (-3.89e11);
    const double o = std::sqrt((m * m + n * n) / (m * m + d * d));
    if (o == 1.0) {
        return {};
    }
    const double u = (n * n + 1.51321e23) / (d * d + 1.51321e23);
    OnePoleCoefficients out;
    // Solves (1 + r^2 o^2) / (1 + r^2) = u for r, which fits a first-order shelf with gain 1 at
    // DC, sqrt(u) at f and o at fs/2. For o = 2 and u = 2, r is 0.707 and the mix 1.414.
    out.divisor = std::sqrt((u - 1.0) / (o * o - u));
    out.highPassMix = out.divisor * o;
    out.lowPassMix = 1.0;
    return out;
}

double AnalogShelfKernel(SvfKernelState& state, int channel, double x, double f, double gain, double minimum,
                         double maximum)
{
    const AnalogShelfLinear s = DesignAnalogShelfLinear(f, gain, minimum, maximum);
    // Same mapping as AnalogToSvf, with r as the natural frequency; m0 comes to 1 because both s^2
    // coefficients are m.
    const double r = 1.0 / std::sqrt(s.m);
    DSP::SVFIIRFilter::SvfCoefficients c;
    c.g = TanPrewarp(state.frequencyScale * f) * r / (2.0 * std::numbers::pi * f);
    c.k = s.kd * r;
    c.m0 = s.m * r * r;
    c.m1 = s.mb * r;
    c.m2 = s.ml;
    return SvfTick(state.state, channel, x, c);
}

double FirstOrderShelfKernel(OnePoleKernelState& state, int channel, double x, double f, double gain)
{
    const OnePoleCoefficients c = DesignFirstOrderShelf(state.period, f, gain);
    // Dividing by the divisor moves the corner to f / r. Dividing the high-pass mix by it as well
    // leaves o as the gain at fs/2.
    const double g = TanPrewarp(state.frequencyScale * f) / c.divisor;
    return OnePoleTick(state.s[static_cast<std::size_t>(channel)], x, g, c.lowPassMix,
                       c.highPassMix / c.divisor);
}

double CircuitBandKernel(SvfKernelState& state, int channel, double x, double f, double gain, double p)
{
    return CircuitTick(state, channel, x, f, gain, p, &DSP::Filter::DesignPassiveLowShelfAnalog);
}

double ScaledCircuitBandKernel(SvfKernelState& state, int channel, double x, double f, double gain, double p)
{
    return CircuitTick(state, channel, x, f, gain, p, &DSP::Filter::DesignPassiveHighShelfAnalog);
}

void CircuitBandKernel(SvfKernelState& state, std::uint32_t frames, float* samples, double f,
                       const float* gains, const float* p)
{
    CircuitMono(state, frames, samples, f, gains, p, &DSP::Filter::DesignPassiveLowShelfAnalog);
}

void ScaledCircuitBandKernel(SvfKernelState& state, std::uint32_t frames, float* samples, double f,
                             const float* gains, const float* p)
{
    CircuitMono(state, frames, samples, f, gains, p, &DSP::Filter::DesignPassiveHighShelfAnalog);
}

void CircuitBandKernelInterleaved(SvfKernelState& state, std::uint32_t frames, float* interleaved, double f,
                                  const float* gains, const float* p)
{
    CircuitInterleaved(state, frames, interleaved, f, gains, p, &DSP::Filter::DesignPassiveLowShelfAnalog);
}

void ScaledCircuitBandKernelInterleaved(SvfKernelState& state, std::uint32_t frames, float* interleaved,
                                        double f, const float* gains, const float* p)
{
    CircuitInterleaved(state, frames, interleaved, f, gains, p, &DSP::Filter::DesignPassiveHighShelfAnalog);
}

double CoupledKernel(CoupledKernelState& state, int channel, double x, double f, double p1, double p2,
                     double p3)
{
    const std::size_t i = static_cast<std::size_t>(channel);
    // p1 and p2 must be above zero: one is a divisor, the other sits under a root that is a
    // divisor.
    const double c = TanPrewarp(state.frequencyScale * f);
    const double a = 1.0 / p1;
    const double b = p3 / std::sqrt(p2);
    const double u = p2;
    const double l = 2.0 * c;
    const double o = b * c;
    const double t = c * c + 1.0;
    // The old states are copied first because m, n and y0 must all be computed from the same
    // sample's starting values.
    const double s1 = state.s1[i];
    const double s2 = state.s2[i];
    const double s3 = state.s3[i];
    const double s4 = state.s4[i];
    // Closed solution of the loop y0 = x - a m - n, where m is a resonator fed by y0 and n a
    // second one fed by m. The divisor equals t^2 + o a t + o^2, so it is at least 1 for positive
    // p1 and p3.
    const double m = (b * c * c * s2 - o * s1 - c * t * s4 + t * (o * x + s3)) /
                     (o * o + o * a + c * c * c * c + c * c * (o * a + 1.0) + t);
    const double n = (o * m - c * s2 + s1) / t;
    const double y0 = x - a * m - n;
    state.s3[i] = s3 + l * (b * y0 - (s4 + c * m));
    state.s4[i] = s4 + l * m;
    state.s1[i] = s1 + l * (b * m - (s2 + c * n));
    state.s2[i] = s2 + l * n;
    // With p2 = 1 this sum is x again. Otherwise the gain tends to p2 squared at f, where both
    // resonators peak, and to 1 far from it: p2 = 2 gives 4 at the centre.
    return y0 + u * a * m + u * u * n;
}

void AnalogShelfResponseSection(double* section, double sampleRate, double f, double gain, double minimum,
                                double maximum)
{
    double analog[6];
    DSP::Filter::DesignToneBassShelfAnalog(analog, f, DSP::AmpToDB(gain), DSP::AmpToDB(minimum),
                                           DSP::AmpToDB(maximum));
    DSP::BilinearTransform(section, analog, 2, sampleRate, DSP::OptionalFrequency(f), {});
}

void FirstOrderShelfResponseSection(double* section, double sampleRate, double f, double gain)
{
    double analog[4];
    DSP::Filter::DesignToneTrebleShelfAnalog(analog, f, DSP::AmpToDB(gain));
    const double corner = FirstOrderMagnitude(analog, 2.0 * std::numbers::pi * f);
    const double nyquist = FirstOrderMagnitude(analog, std::numbers::pi * sampleRate);
    // Zeros stand for a flat section and also avoid the zero divisor that a magnitude of 1 at both
    // frequencies would cause.
    double r = 0.0;
    double t = 0.0;
    if (nyquist != 1.0) {
        // Same fit as in DesignFirstOrderShelf, here from magnitudes measured on the analog design
        // at f and at half the sample rate.
        r = std::sqrt((corner * corner - 1.0) / (nyquist * nyquist - corner * corner));
        t = r * nyquist;
    }
    // Frequency is in units of f here, so the band frequency sits at 1.
    const double normalised[4] = {1.0, t, 1.0, r};
    DSP::BilinearTransform(section, normalised, 1, sampleRate, DSP::OptionalFrequency(f),
                           DSP::OptionalFrequency(1.0));
}

void CircuitBandResponseSection(double* section, double sampleRate, double f, double gain, double p)
{
    double analog[6];
    DSP::Filter::DesignPassiveLowShelfAnalog(analog, f, 20.0 * std::log10(gain), p);
    DSP::BilinearTransform(section, analog, 2, sampleRate, {}, {});
}

void ScaledCircuitBandResponseSection(double* section, double sampleRate, double f, double gain, double p)
{
    // Shares its analog design with ScaledCircuitBandKernel, as CircuitBandResponseSection does
    // with CircuitBandKernel.
    double analog[6];
    DSP::Filter::DesignPassiveHighShelfAnalog(analog, f, 20.0 * std::log10(gain), p);
    DSP::BilinearTransform(section, analog, 2, sampleRate, {}, {});
}

} // namespace DSP::DynamicBand
