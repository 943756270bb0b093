/*
 * Turns a list of cutoffs into filter data for the three crossover types, and into latencies and
 * decibel curves. GetNumBands comes first in nearly every path: it validates the list and drops
 * cutoffs at or above Nyquist, and the array sizes and loop bounds follow from it. Analog and
 * Hybrid designs share MakeSection and AppendTwice, while Digital builds a frequency mask per band
 * and passes it to the FIR designer. GetBandResponses runs these same designs and evaluates them,
 * so the curves follow the filters that are heard. No state is kept between calls; callers supply
 * the scratch space.
 */
#include "dsp/filters/CrossOverBandDesign.h"

#include "dsp/blocks/AmpToDB.h"
#include "dsp/fft/Fir.h"
#include "dsp/filters/Crossover2band.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace DSP::CrossOver {
namespace {

// b0 b1 b2 a0 a1 a2 of a crossover section, each rounded to single precision.
struct Section {
    double c[6];
    // Kept out of the coefficients, so the caller decides where to apply it: Analog bands store it
    // as a gain, Hybrid stages fold it into the numerators.
    double gainFactor;
};

// Reverses the order of the design's coefficients and negates its feedback terms, giving the usual
// form with a0 = 1 that SectionResponse expects. Callers pass kind 0 for low-pass and 2 for
// high-pass. The scale multiplies before rounding, so it costs no second rounding step.
Section MakeSection(std::int32_t kind, double normalisedCutoff, double numeratorScale = 1.0)
{
    ButterworthCoefficients design;
    DesignSection(design, kind, normalisedCutoff, 0.0);
    Section s{};
    s.c[0] = static_cast<float>(design.numerator[2] * numeratorScale);
    s.c[1] = static_cast<float>(design.numerator[1] * numeratorScale);
    s.c[2] = static_cast<float>(design.numerator[0] * numeratorScale);
    s.c[3] = 1.0;
    s.c[4] = static_cast<float>(-design.denominator[1]);
    s.c[5] = static_cast<float>(-design.denominator[0]);
    s.gainFactor = design.gainFactor;
    return s;
}

// Two equal Butterworth sections in series make one fourth-order Linkwitz-Riley filter, 12 numbers
// in all. GetBandMagnitude depends on the pair being identical.
void AppendTwice(std::vector<double>& out, const Section& s)
{
    out.insert(out.end(), s.c, s.c + 6);
    out.insert(out.end(), s.c, s.c + 6);
}

// Gives a huge negative but finite value near zero, so that later subtractions of logarithms do
// not meet infinities.
double Log(double x)
{
    return std::fabs(x) < 1e-36 ? -1e35 : std::log(x);
}

// Evaluates the section on the unit circle at w radians per sample, with z1 standing for one
// sample of delay.
std::complex<double> SectionResponse(const double* c, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (c[0] + c[1] * z1 + c[2] * z2) / (c[3] + c[4] * z1 + c[5] * z2);
}

std::int32_t RoundHalfAway(double x)
{
    return static_cast<std::int32_t>(std::lround(x));
}

} // namespace

std::uint32_t GetNumBands(std::span<const float> cutoffs, float sampleRate)
{
    // The negated comparison also rejects NaN, which a plain "<= 0" would let through; the same
    // holds for the order test below.
    if (cutoffs.empty() || !(cutoffs[0] > 0.0f)) {
        return 1;
    }
    for (std::size_t i = 1; i < cutoffs.size(); ++i) {
        if (!(cutoffs[i] >= cutoffs[i - 1])) {
            return 1;
        }
    }
    std::uint32_t bands = 1;
    // A cutoff exactly at Nyquist adds no band. With 120, 2000 and 10000 Hz the result is 4 at
    // 44100 Hz, but 3 at 16000 Hz, because 2 * 10000 exceeds 16000.
    for (float c : cutoffs) {
        bands += sampleRate > 2.0f * c ? 1u : 0u;
    }
    return bands;
}

std::uint32_t GetBlockSize(std::uint32_t index)
{
    // Indices past the end select the largest block, so 7 or more gives 8192.
    return kBlockSizes[std::min<std::uint32_t>(index, kBlockSizes.size() - 1)];
}

void DesignAnalogBands(std::span<BandDesign> bands, std::span<const float> cutoffs, float sampleRate)
{
    const std::uint32_t count = GetNumBands(cutoffs, sampleRate);
    // Too small an array leaves the caller's records as they were; nothing is partly written.
    if (bands.size() < count) {
        return;
    }
    if (count == 1) {
        if (!bands.empty()) {
            // A single band passes the signal unchanged through two identity sections, keeping the
            // 12-number layout.
            bands[0].coefficients.assign({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0});
        }
        return;
    }
    const double step = static_cast<double>(1.0f / sampleRate);
    const auto lowPass = [&](std::uint32_t i) {
        return MakeSection(0, static_cast<double>(cutoffs[i]) * step);
    };
    const auto highPass = [&](std::uint32_t i) {
        return MakeSection(2, static_cast<double>(cutoffs[i]) * step);
    };

    const Section first = lowPass(0);
    bands[0].coefficients.clear();
    AppendTwice(bands[0].coefficients, first);
    bands[0].gain = bands[0].narrowBandGain = static_cast<float>(first.gainFactor);

    // Middle bands hold the low-pass at their upper cutoff first and the high-pass at their lower
    // cutoff second, 24 numbers. With two bands this loop does not run.
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        const Section lp = lowPass(i);
        const Section hp = highPass(i - 1);
        BandDesign& band = bands[i];
        band.coefficients.clear();
        AppendTwice(band.coefficients, lp);
        AppendTwice(band.coefficients, hp);
        band.gain = static_cast<float>(lp.gainFactor * hp.gainFactor);
        // The closer the two cutoffs, the larger the compensation: one octave (r = 2) gives 6 / 8
        // + 1 = 1.75 times the gain, while r = 10 gives only 1.006.
        const float r = cutoffs[i] / cutoffs[i - 1];
        band.narrowBandGain = (6.0f / (r * r * r) + 1.0f) * band.gain;
    }

    // Uses the last cutoff below Nyquist, the same one as the low-pass of the band beneath it, so
    // the two meet there.
    const Section last = highPass(count - 2);
    BandDesign& band = bands[count - 1];
    band.coefficients.clear();
    AppendTwice(band.coefficients, last);
    band.gain = band.narrowBandGain = static_cast<float>(last.gainFactor);
}

void DesignHybridStages(std::span<StageDesign> stages, std::span<const float> cutoffs, float sampleRate)
{
    const std::uint32_t count = GetNumBands(cutoffs, sampleRate);
    if (count < 2 || stages.size() < count - 1) {
        return;
    }
    const float step = 1.0f / sampleRate;
    const std::uint32_t stageCount = count - 1;
    for (std::uint32_t i = 0; i < stageCount; ++i) {
        StageDesign& stage = stages[i];
        ButterworthCoefficients probe;
        // Designed once only to learn the gain factor, which covers both sections of the pair.
        // Giving each section its square root makes the product come out right and leaves no
        // separate gain to apply.
        DesignSection(probe, 0, static_cast<double>(cutoffs[i] * step), 0.0);
        const Section lp =
            MakeSection(0, static_cast<double>(cutoffs[i] * step), std::sqrt(probe.gainFactor));
        stage.coefficients.clear();
        AppendTwice(stage.coefficients, lp);

        // The delay is matched at one frequency inside the stage's low band: half the first
        // cutoff, or the geometric mean of the two cutoffs. For 120 and 2000 Hz that is about 490
        // Hz.
        const float reference = i == 0 ? cutoffs[0] / 2.0f : std::sqrt(cutoffs[i - 1] * cutoffs[i]);
        const float position =
            reference <= 0.0f ? 0.0f : std::clamp(reference / (sampleRate / 2.0f), 0.0f, 1.0f);
        const float w = reference * 2.0f * static_cast<float>(std::numbers::pi) / sampleRate;
        // The factor falls from 0.95 at the bottom of the spectrum to 0.45 at Nyquist. The result
        // is rounded because the delay is a whole number of samples.
        stage.delay = RoundHalfAway(GetStageGroupDelay(stage, w) * (0.95f - 0.5f * position));
        stage.inputLatency = 0;
    }
    stages[stageCount - 1].outputLatency = 0;
    // Runs from last to first because each value needs the one after it. Delays of 100, 40 and 10
    // give output latencies of 50, 10 and 0, the time a stage's low band must wait for the later
    // stages. A single stage skips the loop.
    for (std::uint32_t k = stageCount - 1; k-- > 0;) {
        stages[k].outputLatency = stages[k + 1].outputLatency + stages[k + 1].delay;
    }
    // The whole chain lasts at least 8 ms, 384 samples at 48000 Hz. A total of 150 would put the
    // missing 234 in front of the first stage, where it delays all bands equally.
    const std::int32_t minimum = RoundHalfAway(sampleRate * 0.008f);
    const std::int32_t total = stages[0].delay + stages[0].outputLatency;
    if (total < minimum) {
        stages[0].inputLatency = minimum - total;
    }
}

bool DesignDigitalBands(std::span<Kernel, kMaxBands> kernels, std::span<const float> cutoffs, float q,
                        std::uint32_t flags, float sampleRate, float* mask, std::shared_ptr<Fir> designer)
{
    if ((flags & kNoFirFlag) != 0) {
        return false;
    }
    const auto n = static_cast<std::uint32_t>(cutoffs.size());
    const bool valid = GetNumBands(cutoffs, 1e30f) > 1; // validity only: every cutoff below "Nyquist"
    // A higher q narrows the transitions: 5 gives about 0.35, and 40 or more gives 1, which leaves
    // only the one-bin minimum width applied below.
    const double w =
        std::min(static_cast<double>(static_cast<float>(std::sqrt(static_cast<double>(q) / 40.0))), 1.0);
    const double nyquist = Log(sampleRate / 2.0);
    const double bin = sampleRate / 1024.0;
    const auto c = [&](std::uint32_t i) { return static_cast<double>(cutoffs[i]); };

    // Edges and centres are natural logarithms of frequency, so transitions are symmetric on a
    // logarithmic axis. Kernels past the last band become a unit impulse.
    for (std::uint32_t b = 0; b < kMaxBands; ++b) {
        Kernel& kernel = kernels[b];
        kernel.resize(kKernelLength);
        if (!valid || b > n) {
            std::fill(kernel.begin(), kernel.end(), 0.0f);
            kernel[0] = 1.0f;
            continue;
        }
        // -10 stands for the bottom of the axis and is also used for bin 0, since zero has no
        // logarithm. The lowest band thus has a zero-width lower ramp and passes DC fully.
        const double lowEdge = b == 0 ? -10.0 : Log(c(b - 1));
        const double belowCentre =
            b == 0 ? -10.0 : (b == 1 ? Log(c(0) / 2.0) : (Log(c(b - 2)) + Log(c(b - 1))) / 2.0);
        const double centre =
            b == 0 ? Log(c(0) / 2.0)
                   : (b < n ? (Log(c(b - 1)) + Log(c(b))) / 2.0 : (Log(c(n - 1)) + nyquist) / 2.0);
        // The half-width reaches at most to the nearer band centre. The band below computes its
        // upper ramp from the same edge and centres, so the two raised cosines add up to 1 across
        // the crossover as long as neighbouring ramps stay apart.
        double lowHalf = (1.0 - w) * std::min(lowEdge - belowCentre, centre - lowEdge);
        if (b > 0) {
            // Widens the ramp to at least one bin, without which it could fall between two mask
            // points. At 48000 Hz a bin is 46.875 Hz, so an edge at 120 Hz reaches up to at least
            // 166.875 Hz.
            lowHalf = std::max(lowHalf, Log(std::exp(lowEdge) + bin) - lowEdge);
        }
        const double highEdge = b < n ? Log(c(b)) : nyquist;
        const double upperCentre = b < n ? centre : nyquist;
        const double aboveCentre = b + 1 < n ? (Log(c(b)) + Log(c(b + 1))) / 2.0
                                             : (b + 1 == n ? (nyquist + Log(c(b))) / 2.0 : nyquist);
        double highHalf = (1.0 - w) * std::min(highEdge - upperCentre, aboveCentre - highEdge);
        if (b < n) {
            highHalf = std::max(highHalf, Log(std::exp(highEdge) + bin) - highEdge);
        }
        const double lowStart = lowEdge - lowHalf;
        const double lowEnd = lowEdge + lowHalf;
        const double highStart = highEdge - highHalf;
        const double highEnd = highEdge + highHalf;
        for (std::uint32_t k = 0; k < kMaskLength; ++k) {
            const double lf = k == 0 ? -10.0 : Log(k * sampleRate / 1024.0);
            double v;
            // Tested before the stop band so that zero-width ramps at DC and Nyquist count as
            // passed, not blocked.
            if (lf >= lowEnd && lf <= highStart) {
                v = 1.0;
            } else if (lf <= lowStart || lf >= highEnd) {
                v = 0.0;
            } else if (lf < lowEnd) {
                v = 0.5 - 0.5 * std::cos(std::numbers::pi * (lf - lowStart) / (lowEnd - lowStart));
            } else {
                v = 0.5 + 0.5 * std::cos(std::numbers::pi * (lf - highStart) / (highEnd - highStart));
            }
            mask[k] = static_cast<float>(v);
        }
        // The mask is reused, so each kernel must be made before the next band overwrites it.
        if (designer) {
            designer->DesignLinearPhase(mask, kKernelLength, 9.0f, kernel.data(), 0);
        }
    }
    return true;
}

std::uint32_t GetLatency(std::int32_t type, std::span<const float> cutoffs, std::span<StageDesign> scratch,
                         float sampleRate, std::uint32_t blockSizeIndex)
{
    const std::uint32_t count = GetNumBands(cutoffs, sampleRate);
    if (count <= 1) {
        return 0;
    }
    if (type == 1) {
        // The block must fill before it is convolved, and the kernel's centre adds its own delay:
        // index 3 gives 1024 + 511 = 1535.
        return GetBlockSize(blockSizeIndex) + kKernelCentre;
    }
    if (type == 2 && scratch.size() >= count - 1) {
        // Overwrites the caller's scratch. The first stage's three figures already include the
        // later stages, so no sum over stages is needed.
        DesignHybridStages(scratch, cutoffs, sampleRate);
        return static_cast<std::uint32_t>(scratch[0].delay + scratch[0].outputLatency +
                                          scratch[0].inputLatency);
    }
    return 0;
}

float GetBandMagnitude(std::span<const double> coefficients, float w)
{
    if (coefficients.size() < 6) {
        return 1.0f;
    }
    double m = std::abs(SectionResponse(coefficients.data(), w));
    // Only the first section of each equal pair is evaluated; squaring at the end accounts for the
    // second. Offset 12 is where the high-pass pair of a middle band begins.
    if (coefficients.size() == 24) {
        m *= std::abs(SectionResponse(coefficients.data() + 12, w));
    }
    return static_cast<float>(m * m);
}

float GetStageHighMagnitude(const StageDesign& stage, std::int32_t delay, float w)
{
    if (stage.coefficients.size() < 6) {
        return 0.0f;
    }
    const std::complex<double> h = SectionResponse(stage.coefficients.data(), w);
    return static_cast<float>(std::abs(std::polar(1.0, -static_cast<double>(w) * delay) - h * h));
}

float GetStageGroupDelay(const StageDesign& stage, float w)
{
    if (stage.coefficients.size() < 6) {
        return 0.0f;
    }
    // Takes the phase change over a tiny step of frequency. The argument of the ratio b / a avoids
    // phase wrapping, and the factor 2 stands for the second identical section.
    constexpr double step = 1e-4;
    const std::complex<double> a = SectionResponse(stage.coefficients.data(), w);
    const std::complex<double> b = SectionResponse(stage.coefficients.data(), static_cast<double>(w) + step);
    return static_cast<float>(-std::arg(b / a) / step * 2.0);
}

void SampleSpectrumDb(std::span<const float> frequencies, float* destination, const float* spectrum,
                      std::uint32_t n, float sampleRate)
{
    const auto top = static_cast<std::int64_t>(n / 2) - 1;
    for (std::size_t k = 0; k < frequencies.size(); ++k) {
        const double d = static_cast<double>(frequencies[k]) / sampleRate * n;
        // Clamping to n / 2 - 1 keeps i + 1 inside the n / 2 + 1 values. For 1000 Hz at 48000 Hz
        // and n = 4096, d is 85.33, so bin 85 weighs 0.67 and bin 86 weighs 0.33. At Nyquist the
        // weight falls wholly on the last bin.
        const auto i =
            static_cast<std::int64_t>(std::clamp<double>(std::trunc(d), 0.0, static_cast<double>(top)));
        const double m = (d - i) * spectrum[i + 1] + (i + 1 - d) * spectrum[i];
        destination[k] = AmpToDB(static_cast<float>(m));
    }
}

// The two early returns also cover lo == hi, so the division cannot be by zero.
float LinearMap01(float x, float lo, float hi)
{
    if (x <= lo) {
        return 0.0f;
    }
    if (x >= hi) {
        return 1.0f;
    }
    return (x - lo) / (hi - lo);
}

void GetBandResponses(std::span<const float> frequencies, std::span<const float> cutoffs, std::int32_t type,
                      float q, float sampleRate, const std::shared_ptr<Fir>& designer, std::uint32_t flags,
                      float* mask, std::array<std::vector<float>, kMaxBands>& curves)
{
    // Bands that are not filled in, and the early returns below, therefore show as a flat 0 dB
    // line.
    for (auto& curve : curves) {
        curve.assign(frequencies.size(), 0.0f);
    }
    const std::uint32_t count = GetNumBands(cutoffs, sampleRate);
    const float toOmega = 2.0f * static_cast<float>(std::numbers::pi) / sampleRate;
    if (type == 0) {
        std::array<BandDesign, kMaxBands> bands{};
        DesignAnalogBands(std::span<BandDesign>(bands.data(), count), cutoffs, sampleRate);
        for (std::uint32_t b = 0; b < count; ++b) {
            if (bands[b].coefficients.empty()) {
                continue;
            }
            // One band is the identity at unity gain.
            const float gain = count == 1 ? 1.0f : bands[b].gain;
            for (std::size_t k = 0; k < frequencies.size(); ++k) {
                curves[b][k] = AmpToDB(GetBandMagnitude(bands[b], frequencies[k] * toOmega) * gain);
            }
        }
    } else if (type == 1) {
        std::array<Kernel, kMaxBands> kernels;
        if (!designer || !DesignDigitalBands(kernels, cutoffs, q, flags, sampleRate, mask, designer)) {
            return;
        }
        // Padding the kernel to four times its length gives a finer grid, about 11.7 Hz per bin at
        // 48000 Hz, which matters for low frequencies on a logarithmic display.
        constexpr std::uint32_t n = 4 * kKernelLength;
        designer->Prepare(n);
        std::vector<float> spectrum(n / 2 + 1);
        for (std::uint32_t b = 0; b < kMaxBands; ++b) {
            designer->MagnitudeSpectrum(kernels[b].data(), kKernelLength, n, spectrum.data());
            SampleSpectrumDb(frequencies, curves[b].data(), spectrum.data(), n, sampleRate);
        }
    } else if (type == 2) {
        if (count < 2) {
            return;
        }
        std::array<StageDesign, kMaxBands - 1> stages{};
        DesignHybridStages(std::span<StageDesign>(stages.data(), count - 1), cutoffs, sampleRate);
        for (std::uint32_t b = 0; b < count; ++b) {
            for (std::size_t k = 0; k < frequencies.size(); ++k) {
                const float w = frequencies[k] * toOmega;
                float m = 1.0f;
                // Band b is what remains after the high branches of stages 0 to b - 1, followed by
                // the low branch of stage b. The last band has no low branch. Pure delays are left
                // out because they do not change magnitude.
                for (std::uint32_t s = 0; s < b; ++s) {
                    m *= GetStageHighMagnitude(stages[s], stages[s].delay, w);
                }
                if (b + 1 < count) {
                    m *= GetBandMagnitude(stages[b], w);
                }
                curves[b][k] = AmpToDB(m);
            }
        }
    }
}

} // namespace DSP::CrossOver
