/*
 * Turns the settings of one equalizer band into filter coefficients, six doubles per second-order
 * section. DesignBand first applies the global percentages to frequency, gain and Q, then hands
 * the results to DesignBandShape, which picks the design method by shape. Some shapes are designed
 * directly by the digital designer, while others start from an analog prototype that is then
 * fitted. The predicates at the end classify shapes by the controls they respond to, and IsNeutral
 * tells when a band has no effect.
 */
#include "dsp/eq/BandDesign.h"

#include "dsp/blocks/FilterDesign.h"
#include "dsp/eq/BandShelfDesign.h"
#include "dsp/filters/AnalogShelfDesign.h"
#include "dsp/filters/ButterworthDesign.h"
#include "dsp/filters/EllipticDesign.h"
#include "dsp/filters/IIRDesign.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace DSP::Shared::EqualizerIIR {

namespace {

// With b0 = a0 = 1 and the rest 0, the output equals the input.
void SetPassThroughSection(double* s)
{
    s[0] = 1.0;
    s[1] = s[2] = 0.0;
    s[3] = 1.0;
    s[4] = s[5] = 0.0;
}

// ln with a floor for (near) zero arguments, in single precision.
float SafeLog(float x)
{
    // A large finite number instead of minus infinity keeps later products with a factor of 0 from
    // becoming NaN. Arguments below -1e-36 still give NaN.
    if (x > -1e-36f && x < 1e-36f)
        return -1e35f;
    return std::log(x);
}

float Limit(float v, value_range<float> r)
{
    // A NaN passes through, since both comparisons are false for it.
    if (v < r.min)
        return r.min;
    return std::min(v, r.max);
}

DSP::DesignRateOption Rate(double factor, double f)
{
    return DSP::DesignRateOption(static_cast<float>(factor * f));
}

float ShelfSlope(float q, QRange range, std::int32_t shelfQDirect)
{
    float s = q;
    // Maps the Q range linearly onto 0.1 to 1: with a range of 0.1 to 40, a Q of 20.05 lies
    // halfway and gives 0.55. An empty range gives 0.1, which avoids dividing by zero. A nonzero
    // shelfQDirect skips the mapping and just clamps Q.
    if (shelfQDirect == 0)
        s = range.min == range.max ? 0.1f : 0.1f + 0.9f * (q - range.min) / (range.max - range.min);
    return std::clamp(s, 0.1f, 1.0f);
}

} // namespace

std::uint32_t GetSectionCount(std::uint32_t shape)
{
    switch (shape) {
    case kLowPass24:
    case kHighPass24:
    case kBandShelf:
        return 2;
    case kFlatLowPass:
    case kFlatHighPass:
        return 4;
    case kBrickwallLowPass:
    case kBrickwallHighPass:
        return 6;
    // Unknown shapes count as one section, which DesignBandShape then leaves as pass-through.
    default:
        return 1;
    }
}

DesignResult DesignBandShape(std::uint32_t shape, double fs, double f, double g, double q,
                             IIRDesign& designer, value_range<float> gainRange, QRange qRange,
                             std::int32_t shelfQDirect)
{
    DesignResult result;
    result.valid = true;
    double* out = result.coefficients.data();
    const std::uint32_t sections = GetSectionCount(shape);
    // Filling the sections in use first means that an unknown shape, or a design that writes fewer
    // sections, still yields a working filter.
    for (std::uint32_t s = 0; s < sections; ++s)
        SetPassThroughSection(out + 6 * s);
    // Room for two analog sections; the band shelf uses both, the others just the first six
    // values.
    double analog[12] = {};
    const auto qf = static_cast<float>(q);
    switch (shape) {
    case kBell:
        designer.DesignBell(out, f, g, q);
        break;
    case kLowShelf:
        designer.DesignLowShelf(out, f, g, ShelfSlope(qf, qRange, shelfQDirect));
        break;
    case kHighShelf:
        designer.DesignHighShelf(out, f, g, ShelfSlope(qf, qRange, shelfQDirect));
        break;
    case kLowPass:
        designer.DesignLowPass(out, f, q);
        break;
    case kHighPass:
        designer.DesignHighPass(out, f, q);
        break;
    case kLowPass24:
        // Two equal sections in series multiply their gains. A second-order low-pass has a gain
        // equal to its Q at the cutoff, so a root of q in each gives q overall: 0.5 becomes two
        // sections of about 0.707.
        designer.DesignLowPass(out, f, std::sqrt(q));
        std::copy_n(out, 6, out + 6);
        break;
    case kHighPass24:
        designer.DesignHighPass(out, f, std::sqrt(q));
        std::copy_n(out, 6, out + 6);
        break;
    case kFlatLowPass:
        // Dividing by 6 turns the slope into a whole number, with 24 giving 4, and the cast drops
        // any fraction.
        DSP::Filter::DesignButterworthLowPassMatched(designer, static_cast<int>(QToSlope(qf, qRange) / 6),
                                                     out, f);
        break;
    case kFlatHighPass:
        DSP::Filter::DesignButterworthHighPassMatched(designer, static_cast<int>(QToSlope(qf, qRange) / 6),
                                                      out, f);
        break;
    case kBrickwallLowPass:
        // The span covers the full array of 36 values, which matches the six sections of this
        // shape.
        DSP::Filter::Elliptic::DesignEqualizerSections(DSP::Filter::Elliptic::kLowPass,
                                                       std::span<double>(out, kMaxCoefficients), fs, f);
        break;
    case kBrickwallHighPass:
        DSP::Filter::Elliptic::DesignEqualizerSections(DSP::Filter::Elliptic::kHighPass,
                                                       std::span<double>(out, kMaxCoefficients), fs, f);
        break;
    case kVintageLowShelf:
        DSP::Filter::DesignPassiveLowShelfAnalog(analog, f, g, NormaliseQ(qf, qRange));
        designer.FitAnalogBiquad(out, analog, Rate(24.0, f));
        break;
    case kVintageHighShelf:
        DSP::Filter::DesignPassiveHighShelfAnalog(analog, f, g, NormaliseQ(qf, qRange));
        designer.FitAnalogBiquad(out, analog, Rate(24.0, f));
        break;
    case kVintageBell:
        designer.DesignBell(out, f, g, static_cast<float>(ProportionalQFactor(g, q)));
        break;
    case kBaxandallBass:
        DSP::Filter::DesignToneBassShelfAnalog(analog, f, g, gainRange.min, gainRange.max);
        designer.FitAnalogBiquad(out, analog, Rate(48.0, f));
        break;
    case kBaxandallTreble: {
        double first[4] = {};
        DSP::Filter::DesignToneTrebleShelfAnalog(first, f, g);
        // The first-order shelf has two terms above and two below; a zero third term in each half
        // makes it a section the fit accepts.
        const double section[6] = {first[0], first[1], 0.0, first[2], first[3], 0.0};
        designer.FitAnalogBiquad(out, section, Rate(2.0, f));
        break;
    }
    case kResonantLowShelf: {
        DSP::AnalogBiquad a;
        DSP::AnalogLowShelf(a, f, g, QToResonance(qf, qRange));
        designer.FitAnalogBiquad(out, a.data(), Rate(2.0, f));
        break;
    }
    case kResonantHighShelf: {
        DSP::AnalogBiquad a;
        DSP::AnalogHighShelf(a, f, g, QToResonance(qf, qRange));
        designer.FitAnalogBiquad(out, a.data(), Rate(2.0, f));
        break;
    }
    case kProportionalBell:
        designer.DesignBell(out, f, g, DSP::DBToGain40(q, g));
        break;
    case kBandShelf:
        // One call fills both halves of analog, and each half is then fitted into its own section.
        DSP::BandShelfSections(analog, f, g, std::sqrt(0.5), DSP::QToBandwidthOctaves(q));
        designer.FitAnalogBiquad(out, analog, Rate(4.0, f));
        designer.FitAnalogBiquad(out + 6, analog + 6, Rate(4.0, f));
        break;
    default:
        break;
    }
    result.count = static_cast<std::int32_t>(6 * sections);
    return result;
}

float ScaleFrequency(const BandDesignParams& key, value_range<float> frequencyRange)
{
    // At exactly 100 percent the value is returned untouched, without the rounding of a log and
    // exp round trip.
    if (key.boostFlattenGain == 100.0f)
        return key.frequency;
    const float a = 0.01f * key.boostFlattenGain;
    const ShapeFamily family = ShapeCategory(key.shape);
    float edge = 0.0f;
    // Low-pass shapes move towards the top of the range and high-pass shapes towards the bottom.
    // Other shapes, and percentages of 100 or more, keep their frequency.
    if (family == ShapeFamily::LowPass && a < 1.0f)
        edge = frequencyRange.max;
    else if (family == ShapeFamily::HighPass && a < 1.0f)
        edge = frequencyRange.min;
    else
        return key.frequency;
    const float lnEdge = SafeLog(edge);
    // Interpolates on a logarithmic scale between the edge and the frequency. At 50 percent with
    // an upper edge of 20000, a low-pass at 5000 moves to 10000; at 0 percent it sits on the edge.
    return std::exp((SafeLog(key.frequency) - lnEdge) * a + lnEdge);
}

float ScaleGain(const BandDesignParams& key, value_range<float> gainRange)
{
    if (key.boostFlattenGain == 100.0f)
        return key.gain;
    const ShapeFamily family = ShapeCategory(key.shape);
    if (family == ShapeFamily::LowPass || family == ShapeFamily::HighPass)
        return key.gain;
    // Scales the decibel value: 12 dB at 50 percent becomes 6 dB, and 20 dB at 200 percent stops
    // at 30 in a range of -30 to 30.
    return Limit(0.01f * key.boostFlattenGain * key.gain, gainRange);
}

float ScaleQ(const BandDesignParams& key, QRange qRange)
{
    if (key.narrowWidenQ == 100.0f)
        return key.q;
    const float b = 0.01f * key.narrowWidenQ;
    // The pivot is e^1.5, about 4.48, times the largest Q. As it lies above the whole range,
    // percentages below 100 raise Q and those above 100 lower it. With a maximum of 40, a Q of 1
    // at 50 percent becomes about 13.4.
    const float d = SafeLog(qRange.max) + 1.5f;
    return Limit(std::exp((SafeLog(key.q) - d) * b + d), qRange);
}

void DesignBand(std::vector<double>& dest, const BandDesignParams& key, IIRDesign& designer, QRange qRange,
                value_range<float> gainRange, value_range<float> frequencyRange, std::int32_t shelfQDirect)
{
    const DesignResult r = DesignBandShape(key.shape, designer.GetSampleRate(),
                                           ScaleFrequency(key, frequencyRange), ScaleGain(key, gainRange),
                                           ScaleQ(key, qRange), designer, gainRange, qRange, shelfQDirect);
    // The count is clamped to the array before it is used as an iterator offset.
    const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(r.count, 0, kMaxCoefficients));
    dest.assign(r.coefficients.begin(), r.coefficients.begin() + static_cast<std::ptrdiff_t>(count));
}

bool IsGainShape(std::uint32_t shape)
{
    // The vintage bell and the two Baxandall shapes are absent, so IsNeutral does not report them
    // as neutral at 0 dB.
    switch (shape) {
    case kBell:
    case kProportionalBell:
    case kLowShelf:
    case kHighShelf:
    case kVintageLowShelf:
    case kVintageHighShelf:
    case kResonantLowShelf:
    case kResonantHighShelf:
    case kBandShelf:
        return true;
    default:
        return false;
    }
}

bool IsNeutral(bool enabled, std::uint32_t shape, float gain)
{
    // A disabled band is neutral whatever its shape and gain. For an enabled one the gain must be
    // exactly 0; a NaN does not count.
    if (!enabled)
        return true;
    return IsGainShape(shape) && gain == 0.0f;
}

bool IgnoresGain(std::uint32_t shape)
{
    // Relies on the shape constants from kLowPass to kBrickwallHighPass being consecutive. A
    // constant placed between them would count as ignoring gain, and a number outside them counts
    // as using it.
    return shape >= kLowPass && shape <= kBrickwallHighPass;
}

bool UsesGain(std::uint32_t shape)
{
    return !IgnoresGain(shape);
}

bool IgnoresQ(std::uint32_t shape)
{
    return shape == kBrickwallLowPass || shape == kBrickwallHighPass || shape == kBaxandallBass ||
           shape == kBaxandallTreble;
}

bool UsesSlope(std::uint32_t shape)
{
    return shape == kFlatLowPass || shape == kFlatHighPass;
}

} // namespace DSP::Shared::EqualizerIIR
