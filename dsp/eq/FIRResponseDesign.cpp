/*
 * Designs the FIR equalizer's impulse responses from a set of bands. DesignFIR splits the enabled
 * bands in two: surgical shapes become records for the Fir engine, while the others go through
 * DesignBandSections, whose analog sections are then sampled on the FFT bins. Both kinds are
 * combined bin by bin, as a product of amplitudes in the output list or, for mixed phase, as
 * decibel sums in the three parts of DesignWork. The matching curve is applied to that combined
 * response, and the engine turns the result into a kernel. The smaller functions classify shapes
 * by number and map between Q, control positions, slopes and FFT lengths.
 */
#include "dsp/eq/FIRResponseDesign.h"

#include "dsp/blocks/FilterDesign.h"
#include "dsp/eq/BandShelfDesign.h"
#include "dsp/eq/ShapeMappings.h"
#include "dsp/eq/detail/Decibels.h"
#include "dsp/fft/Fir.h"
#include "dsp/filters/AnalogShelfDesign.h"
#include "dsp/filters/ButterworthDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP::Shared::EqualizerFIR {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kBeta = 9.0f;
constexpr float kMixedBandBeta = 18.0f;
constexpr std::uint32_t kMaxLength = 65536;

const char* const kShapeLabels[kShapeCount] = {
    "Bell",
    "Low Shelf",
    "High Shelf",
    "Low-Pass",
    "High-Pass",
    "Low-Pass 24dB",
    "High-Pass 24dB",
    "Flat Low-Pass",
    "Flat High-Pass",
    "Vintage Low Shelf",
    "Vintage High Shelf",
    "Vintage Bell",
    "Baxandall Bass",
    "Baxandall Treble",
    "Resonant Low Shelf",
    "Resonant High Shelf",
    "Bell (Proportional Q)",
    "Band Shelf",
    "Surgical Bell",
    "Surgical Low Shelf",
    "Surgical High Shelf",
    "Surgical Low-Pass",
    "Surgical High-Pass",
    "Brickwall Low-Pass",
    "Brickwall High-Pass",
};

// The floor keeps the result finite for a Q of 0. With minus infinity, an amount of 0 percent in
// EffectiveQ would multiply infinity by zero and give NaN.
double LnG(double x)
{
    return std::abs(x) < 1e-36 ? -1e35 : std::log(x);
}

// A section is six values in rising powers of s, numerator first: (b0 + b1 s + b2 s^2) / (a0 + a1
// s + a2 s^2). A following section starts six values on.
void Set(double* s, double b0, double b1, double b2, double a0, double a1, double a2)
{
    s[0] = b0;
    s[1] = b1;
    s[2] = b2;
    s[3] = a0;
    s[4] = a1;
    s[5] = a2;
}

// At s = jw the outer terms cancel and the middle ones leave a * a, hence 40 rather than 20 in the
// exponent: g = 12 dB gives a of about 2 and a peak of about 4. Far from w the response tends to
// 1.
void Bell(double* s, double w, double g, double q)
{
    const double a = std::pow(10.0, g / 40.0);
    Set(s, w * w, a * w / q, 1.0, w * w, w / (a * q), 1.0);
}

void SecondOrderLowPass(double* s, double w, double q)
{
    Set(s, 1.0, 0.0, 0.0, 1.0, 1.0 / (q * w), 1.0 / (w * w));
}

void SecondOrderHighPass(double* s, double w, double q)
{
    Set(s, 0.0, 0.0, 1.0, w * w, w / q, 1.0);
}

std::uint32_t OrderOfSlope(std::uint32_t slope)
{
    return slope == 6 ? 1 : slope == 12 ? 2 : slope == 24 ? 4 : 8;
}

using EqualizerDetail::AmplitudeToDB;
using EqualizerDetail::DBToAmplitude;

Fir::Band ToEngineBand(const SurgicalBand& record)
{
    return Fir::Band(record.frequency, record.gain, record.q, static_cast<std::int32_t>(record.kind), record.weight,
                     record.phase);
}

// phase runs from -1 (minimum) through 0 (linear) to 1 (maximum), and the three shares add up to
// 1. As they split decibels, the parts multiplied together give back the full gain: 12 dB at phase
// -0.25 puts 9 dB into the linear part and 3 dB into the minimum one.
void AddLevel(DesignWork& work, std::uint32_t k, float d, float phase)
{
    work.linearPart[k] += (1.0f - std::abs(phase)) * d;
    work.minimumPart[k] += std::max(0.0f, -phase) * d;
    work.maximumPart[k] += std::max(0.0f, phase) * d;
}

} // namespace

const char* const* GetShapeLabels()
{
    return kShapeLabels;
}

ShapeFamily ShapeCategory(std::uint32_t shape)
{
    switch (shape) {
    case kBell:
    case kVintageBell:
    case kProportionalBell:
    case kBandShelf:
    case kSurgicalBell:
        return ShapeFamily::Bell;
    case kLowPass:
    case kLowPass24:
    case kFlatLowPass:
    case kSurgicalLowPass:
    case kBrickwallLowPass:
        return ShapeFamily::LowPass;
    case kHighPass:
    case kHighPass24:
    case kFlatHighPass:
    case kSurgicalHighPass:
    case kBrickwallHighPass:
        return ShapeFamily::HighPass;
    case kLowShelf:
    case kVintageLowShelf:
    case kBaxandallBass:
    case kResonantLowShelf:
    case kSurgicalLowShelf:
        return ShapeFamily::LowShelf;
    case kHighShelf:
    case kVintageHighShelf:
    case kBaxandallTreble:
    case kResonantHighShelf:
    case kSurgicalHighShelf:
        return ShapeFamily::HighShelf;
    default:
        return ShapeFamily::None;
    }
}

bool IsFlatAtZeroDB(std::uint32_t shape)
{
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

// The range tests here and in the functions below rely on the numeric order of the shapes;
// inserting a shape into the numbering can change their answers without an error.
bool AmountScalesGain(std::uint32_t shape)
{
    return shape <= kHighShelf || (shape >= kVintageLowShelf && shape <= kSurgicalHighShelf);
}

bool IsPassShape(std::uint32_t shape)
{
    return (shape >= kLowPass && shape <= kFlatHighPass) || (shape >= kSurgicalLowPass && shape < kShapeCount);
}

bool IsSlopeShape(std::uint32_t shape)
{
    return shape == kFlatLowPass || shape == kFlatHighPass;
}

bool HasNoQControl(std::uint32_t shape)
{
    return shape == kBaxandallBass || shape == kBaxandallTreble || shape == kBrickwallLowPass ||
           shape == kBrickwallHighPass;
}

// Hidden does not mean ignored: DesignBandSections still reads q for the 24 dB shapes as resonance
// and for the flat passes as slope.
bool ShowsQControl(std::uint32_t shape)
{
    return !((shape >= kLowPass24 && shape <= kFlatHighPass) || (shape >= kSurgicalLowPass && shape < kShapeCount));
}

bool IsSurgicalShape(std::uint32_t shape)
{
    return shape >= kSurgicalBell;
}

float NormalisedQ(float q, value_range<float> r)
{
    return EqualizerIIR::NormaliseQ(q, r);
}

float QFromNormalised(float position, value_range<float> r)
{
    return EqualizerIIR::DenormaliseQ(position, r);
}

// Spreads the normalised position over 1 to 24 along a square root: position 0.25 gives 1 + 23 *
// 0.5 = 12.5. QFromShelfControl squares to undo it.
float ShelfControlFromQ(float q, value_range<float> r)
{
    return 1.0f + 23.0f * std::sqrt(std::max(0.0f, NormalisedQ(q, r)));
}

float QFromShelfControl(float control, value_range<float> r)
{
    const float root = (control - 1.0f) / 23.0f;
    return QFromNormalised(root * root, r);
}

float ResonanceFromQ(float q, value_range<float> r)
{
    return EqualizerIIR::QToResonance(q, r);
}

float QFromResonance(float resonance, value_range<float> r)
{
    return QFromNormalised((resonance - 0.2f) / 2.3f, r);
}

std::uint32_t SlopeFromQ(float q, value_range<float> r)
{
    return EqualizerIIR::QToSlope(q, r);
}

// The position is linear in the slope: 6 gives 0, 24 gives 18 / 42, about 0.43, and 48 gives 1.
float QFromSlope(std::uint32_t slope, value_range<float> r)
{
    return QFromNormalised((static_cast<float>(slope) - 6.0f) / 42.0f, r);
}

// Cycles through 6, 12, 24, 48 and back to 6. A value between two steps counts as the upper one,
// here and in PreviousSlope, so 10 goes on to 24 as 12 does.
std::uint32_t NextSlope(std::uint32_t slope)
{
    return slope <= 6 ? 12 : slope <= 12 ? 24 : slope <= 24 ? 48 : 6;
}

std::uint32_t PreviousSlope(std::uint32_t slope)
{
    return slope <= 6 ? 48 : slope <= 12 ? 6 : slope <= 24 ? 12 : 24;
}

float ResolutionHz(std::uint32_t resolution)
{
    static const float kHz[kResolutionCount] = {48.0f, 24.0f, 12.0f, 6.0f, 3.0f};
    return kHz[std::min(resolution, kResolutionCount - 1)];
}

// Rounds the wanted length up to a power of two, at least 8: 48000 Hz at a resolution of 12 Hz
// wants 2800 and gets 4096. The bound on n ends the doubling when a resolution of 0 makes the
// wanted length infinite.
std::uint32_t FFTLength(float samplingRate, float resolutionHz)
{
    const float wanted = (1.0f / resolutionHz) * 0.7f * samplingRate;
    std::uint32_t n = 8;
    while (wanted > static_cast<float>(n) && n < (1u << 30))
        n *= 2;
    return n;
}

std::uint32_t FFTLengthForResolution(float samplingRate, std::uint32_t resolution)
{
    return std::min(FFTLength(samplingRate, ResolutionHz(resolution)), kMaxLength);
}

// In mixed phase DesignFIR assigns N/2 + 1 values to each part; reserving that many for the
// longest N keeps those assigns from allocating.
void DesignWork::Reserve(std::size_t values)
{
    minimumPart.reserve(values);
    linearPart.reserve(values);
    maximumPart.reserve(values);
}

float EffectiveGain(const DesignParams& p, const DesignBand& band)
{
    if (p.amountConfig == 0 && AmountScalesGain(band.shape))
        return std::clamp(p.amountPercent * 0.01f * band.gain, p.gainRange.min, p.gainRange.max);
    return band.gain;
}

float EffectiveQ(const DesignParams& p, const DesignBand& band)
{
    if (p.amountConfig != 1)
        return band.q;
    // The amount scales the logarithmic distance to a pivot above the largest Q. At 100 percent q
    // stays as it is, and smaller amounts push it up: with qRange.max = 10 and q = 1, 50 percent
    // gives about 6.7, while 0 percent overshoots and is clamped to 10.
    const double pivot = LnG(p.qRange.max) + 1.5;
    const double q = std::exp((LnG(band.q) - pivot) * p.amountPercent * 0.01 + pivot);
    return std::clamp(static_cast<float>(q), p.qRange.min, p.qRange.max);
}

// Writes six values per section to s, which the caller must size for the largest count, and
// returns the number of sections. Numbers without a case, the surgical shapes among them, write
// nothing and return 0.
std::uint32_t DesignBandSections(std::uint32_t shape, float frequency, float gain, float q,
                                 value_range<float> gainRange, value_range<float> qRange, float, double* s)
{
    const double f = frequency;
    const double g = gain;
    const double w = kTwoPi * f;
    const double normalised = NormalisedQ(q, qRange);
    switch (shape) {
    case kBell:
        Bell(s, w, g, q);
        return 1;
    case kLowShelf:
    case kHighShelf: {
        // The plateau is a * a, so the shelf reaches twice the band's gain: g = 6 dB gives a of
        // about 2 and a plateau of about 4, or 12 dB. The opposite end stays at 1.
        const double a = std::pow(10.0, g / 20.0);
        // The offset of 0.1 keeps 1 / slope finite at the lowest Q. At a slope of 1 the first term
        // of u vanishes and u is sqrt(2).
        const double slope = std::sqrt(std::max(0.0, normalised)) * 0.9 + 0.1;
        const double u = std::sqrt(std::max(0.0, (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0));
        const double ra = std::sqrt(a);
        if (shape == kLowShelf)
            Set(s, a * a * w * w, a * ra * u * w, a, w * w, ra * u * w, a);
        else
            Set(s, a * w * w, a * ra * u * w, a * a, a * w * w, ra * u * w, 1.0);
        return 1;
    }
    case kLowPass:
        SecondOrderLowPass(s, w, q);
        return 1;
    case kHighPass:
        SecondOrderHighPass(s, w, q);
        return 1;
    case kLowPass24:
        // The two sections multiply, so sqrt(q) in each gives a gain of q at the corner.
        SecondOrderLowPass(s, w, std::sqrt(q));
        SecondOrderLowPass(s + 6, w, std::sqrt(q));
        return 2;
    case kHighPass24:
        SecondOrderHighPass(s, w, std::sqrt(q));
        SecondOrderHighPass(s + 6, w, std::sqrt(q));
        return 2;
    case kFlatLowPass: {
        // q selects a slope here, not a resonance. A slope of 48 means order 8, which takes four
        // second-order sections in s.
        const int order = static_cast<int>(OrderOfSlope(SlopeFromQ(q, qRange)));
        DSP::Filter::DesignButterworthLowPassAnalog(order, s, f);
        return static_cast<std::uint32_t>(DSP::Filter::GetSectionCount(order));
    }
    case kFlatHighPass: {
        const int order = static_cast<int>(OrderOfSlope(SlopeFromQ(q, qRange)));
        if (order == 1) {
            const double t = 1.0 / w;
            Set(s, 0.0, t, 0.0, 1.0, t, 0.0);
            return 1;
        }
        DSP::Filter::DesignButterworthHighPassAnalog(order, s, f);
        return static_cast<std::uint32_t>(DSP::Filter::GetSectionCount(order));
    }
    case kVintageLowShelf:
        DSP::Filter::DesignPassiveLowShelfAnalog(s, f, g, normalised);
        return 1;
    case kVintageHighShelf:
        DSP::Filter::DesignPassiveHighShelfAnalog(s, f, g, normalised);
        return 1;
    case kVintageBell:
        // The analog bell, widened for cuts as the IIR equalizer widens its vintage bell.
        Bell(s, w, g, EqualizerIIR::ProportionalQFactor(g, q));
        return 1;
    case kBaxandallBass:
        DSP::Filter::DesignToneBassShelfAnalog(s, f, g, gainRange.min, gainRange.max);
        return 1;
    case kBaxandallTreble: {
        double first[4] = {1.0, 0.0, 1.0, 0.0};
        DSP::Filter::DesignToneTrebleShelfAnalog(first, f, g);
        // The treble shelf is first order, numerator pair before denominator pair; zeros in the
        // s^2 places make it a full section.
        Set(s, first[0], first[1], 0.0, first[2], first[3], 0.0);
        return 1;
    }
    case kResonantLowShelf:
    case kResonantHighShelf: {
        DSP::AnalogBiquad a;
        const double resonance = ResonanceFromQ(q, qRange);
        if (shape == kResonantLowShelf)
            DSP::AnalogLowShelf(a, f, g, resonance);
        else
            DSP::AnalogHighShelf(a, f, g, resonance);
        std::copy(a.data(), a.data() + 6, s);
        return 1;
    }
    case kProportionalBell:
        Bell(s, w, g, DSP::DBToGain40(q, g));
        return 1;
    case kBandShelf:
        DSP::BandShelfSections(s, f, g, std::sqrt(0.5), DSP::QToBandwidthOctaves(q));
        return 2;
    default:
        return 0;
    }
}

namespace {

void SurgicalImpulse(Fir& engine, const SurgicalBand& record, std::vector<float>& list, std::uint32_t n,
                     std::uint32_t m, float rate, float beta)
{
    // The list holds the bin grid first and the impulse afterwards, so it needs n * m values
    // before it is cut to n. As n is even, a kernel of n - 1 values has a middle sample, index 511
    // for n = 1024, and the spare last value is zeroed.
    list.resize(static_cast<std::size_t>(n) * m);
    const Fir::Band band = ToEngineBand(record);
    Fir::BandResponse(&band, 1, list.data(), n * m, rate, false, static_cast<int>(m));
    engine.DesignLinearPhase(list.data(), n * m, beta, list.data(), n - 1);
    list.resize(n);
    list[n - 1] = 0.0f;
}

} // namespace

// The output list serves as scratch and magnitude grid before it holds the kernel. perBand may be
// null, as may its entries; a list that is given receives its band's own linear-phase impulse in
// every phase mode, without the matching curve, or zeros if the band is skipped.
void DesignFIR(std::vector<float>& out, std::array<std::vector<float>*, kDesignBandCount>* perBand, Fir& engine,
               DesignWork& work, const DesignParams& p, const DesignBands& bands)
{
    const float rate = p.samplingRate;
    const std::uint32_t n = FFTLengthForResolution(rate, static_cast<std::uint32_t>(std::max(p.resolution, 0)));
    const std::uint32_t m = std::max<std::uint32_t>(p.designMultiplier, 1);
    const std::uint32_t grid = n * m;
    const std::uint32_t half = n / 2;
    const bool mixed = p.phaseMode == 2;
    const bool withAmount = p.withAmount == 1;
    const float beta = kBeta;
    const float bandBeta = mixed ? kMixedBandBeta : kBeta;

    out.resize(grid);
    if (mixed) {
        // The parts hold decibel sums until the last band is in, so 0 stands for a gain of 1.
        work.minimumPart.assign(half + 1, 0.0f);
        work.linearPart.assign(half + 1, 0.0f);
        work.maximumPart.assign(half + 1, 0.0f);
    }
    if (perBand)
        for (std::vector<float>* list : *perBand)
            if (list)
                list->assign(n, 0.0f);
    const auto bandList = [&](std::uint32_t j) -> std::vector<float>* { return perBand ? (*perBand)[j] : nullptr; };

    // Surgical records, in band order.
    std::array<SurgicalBand, kDesignBandCount> records{};
    // Disabled and analog bands leave no record, so record i need not be band i; owners leads back
    // to the right list.
    std::array<std::uint32_t, kDesignBandCount> owners{};
    std::uint32_t count = 0;
    for (std::uint32_t j = 0; j < kDesignBandCount; ++j) {
        const DesignBand& band = bands[j];
        if (!band.enabled || band.shape < kSurgicalBell || band.shape >= kShapeCount)
            continue;
        SurgicalBand r;
        r.frequency = band.frequency;
        r.gain = withAmount ? EffectiveGain(p, band) : band.gain;
        r.q = withAmount ? EffectiveQ(p, band) : band.q;
        r.weight = 1.0f;
        r.phase = band.phase;
        switch (band.shape) {
        case kSurgicalBell:
            r.kind = Fir::Bell;
            break;
        case kSurgicalLowShelf:
            r.kind = Fir::LowShelf;
            // Twice the gain, the same factor by which the plateau of kLowShelf exceeds its band's
            // gain.
            r.gain *= 2.0f;
            break;
        case kSurgicalHighShelf:
            r.kind = Fir::HighShelf;
            r.gain *= 2.0f;
            break;
        case kSurgicalLowPass:
            r.kind = Fir::HighCut;
            break;
        case kSurgicalHighPass:
            r.kind = Fir::LowCut;
            break;
        case kBrickwallLowPass:
            r.kind = Fir::HighCut;
            r.q = 100.0f;
            break;
        default:
            r.kind = Fir::LowCut;
            r.q = 100.0f;
            break;
        }
        records[count] = r;
        owners[count] = j;
        ++count;
    }

    // Records are evaluated one at a time, since each has its own phase to share out. The output
    // list is scratch here and is read as decibels, so its values go to AddLevel without the
    // AmplitudeToDB that the analog bands need.
    if (mixed) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (std::vector<float>* list = bandList(owners[i]))
                SurgicalImpulse(engine, records[i], *list, n, m, rate, bandBeta);
            const Fir::Band band = ToEngineBand(records[i]);
            Fir::BandResponse(&band, 1, out.data(), n, rate, true, 1);
            for (std::uint32_t k = 0; k <= half; ++k)
                AddLevel(work, k, out[k] * records[i].weight, records[i].phase);
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i)
            if (std::vector<float>* list = bandList(owners[i]))
                SurgicalImpulse(engine, records[i], *list, n, m, rate, bandBeta);
        std::array<Fir::Band, kDesignBandCount> engineBands{};
        for (std::uint32_t i = 0; i < count; ++i)
            engineBands[i] = ToEngineBand(records[i]);
        // Comes before the analog bands, and runs even when count is 0, because they multiply into
        // this response.
        Fir::BandResponse(engineBands.data(), count, out.data(), grid, rate, false, static_cast<int>(m));
    }

    // The analog bands; with a design multiplier they are evaluated on the same grid as the
    // surgical records, so the two combine bin for bin.
    double sections[6 * kMaxBandSections];
    for (std::uint32_t j = 0; j < kDesignBandCount; ++j) {
        const DesignBand& band = bands[j];
        if (!band.enabled || band.shape >= kSurgicalBell)
            continue;
        const float gain = withAmount ? EffectiveGain(p, band) : band.gain;
        const float q = withAmount ? EffectiveQ(p, band) : band.q;
        const std::uint32_t sectionCount =
            DesignBandSections(band.shape, band.frequency, gain, q, p.gainRange, p.qRange, rate, sections);
        if (std::vector<float>* list = bandList(j)) {
            Fir::AnalogResponse(sections, sectionCount, list->data(), n, rate, false);
            if (mixed) {
                for (std::uint32_t k = 0; k <= half; ++k)
                    AddLevel(work, k, AmplitudeToDB((*list)[k]), band.phase);
            } else if (m == 1) {
                for (std::uint32_t k = 0; k <= half; ++k)
                    out[k] *= (*list)[k];
            } else {
                // The list's n-point grid is too coarse for a multiplied design, so the sections
                // are evaluated again on the finer grid and multiplied in.
                Fir::AnalogResponse(sections, sectionCount, out.data(), grid, rate, true);
            }
            // Has to come last: it replaces the band's magnitudes in the list, which the combined
            // response has read by now, with the impulse.
            engine.DesignLinearPhase(list->data(), n, bandBeta, list->data(), 0);
            (*list)[n - 1] = 0.0f;
        } else if (mixed) {
            Fir::AnalogResponse(sections, sectionCount, out.data(), n, rate, false);
            for (std::uint32_t k = 0; k <= half; ++k)
                AddLevel(work, k, AmplitudeToDB(out[k]), band.phase);
        } else {
            Fir::AnalogResponse(sections, sectionCount, out.data(), grid, rate, true);
        }
    }

    // Converted after the last band has been added and before the matching curve, which multiplies
    // amplitudes.
    if (mixed) {
        for (std::uint32_t k = 0; k <= half; ++k) {
            work.minimumPart[k] = DBToAmplitude(work.minimumPart[k]);
            work.linearPart[k] = DBToAmplitude(work.linearPart[k]);
            work.maximumPart[k] = DBToAmplitude(work.maximumPart[k]);
        }
    }

    // A curve made for another FFT length (a resolution change not yet followed) is left out.
    if (p.matchingCurve && p.matchingCurve->size() == static_cast<std::size_t>(half) + 1) {
        const float c = withAmount ? 1.0f : (p.amountConfig == 0 ? p.amountPercent * 0.01f : 1.0f);
        const float scale = 0.01f * p.matchingAmount * c;
        const std::vector<float>& curve = *p.matchingCurve;
        float* target = mixed ? work.linearPart.data() : out.data();
        const std::uint32_t bins = mixed ? half : grid / 2;
        for (std::uint32_t k = 0; k <= bins; ++k) {
            // On the n * m grid the index is rounded to the nearest curve bin: with m = 4, bins 2
            // to 5 read value 1 and bin 6 reads value 2.
            const float v = curve[std::min<std::uint32_t>((k + m / 2) / m, half)] * scale;
            target[k] *= DBToAmplitude(v);
        }
    }

    switch (p.phaseMode) {
    case 2:
        engine.DesignMixedPhase(work.minimumPart.data(), work.linearPart.data(), work.maximumPart.data(), n, beta,
                                out.data());
        break;
    case 0:
        // Minimum phase is derived from the finished linear-phase kernel, so window and length are
        // settled before the conversion, which works in place on n - 1 values.
        engine.DesignLinearPhase(out.data(), grid, beta, out.data(), n - 1);
        engine.MinimumPhase(out.data(), n - 1, 4 * n, 120.0f);
        break;
    default:
        engine.DesignLinearPhase(out.data(), grid, beta, out.data(), n - 1);
        break;
    }
    // Drops what the finer grid needed beyond the kernel. The last value is 0 in each phase mode,
    // so at most n - 1 taps carry signal.
    out.resize(n);
    out[n - 1] = 0.0f;
}

} // namespace DSP::Shared::EqualizerFIR
