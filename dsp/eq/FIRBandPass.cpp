/*
 * Turns equalizer bands and their gain curves into one linear-phase FIR kernel and filters the
 * channels with it. A band with sections gets one amplitude per block, the geometric mean of its
 * curve; the section powers are multiplied per bin, and their square root is the magnitude the
 * kernel is designed from. FIRDesignState remembers what the last kernel was made from, so a block
 * whose bands barely moved runs on with it. Reuse needs FIRDesignState::Setup with the same band
 * count beforehand.
 */
#include "dsp/eq/FIRBandPass.h"

#include "dsp/blocks/AmpToDB.h"
#include "dsp/eq/BandMagnitude.h"
#include "dsp/fft/ScratchArray.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>

namespace DSP::Shared::DynamicEQ {

// Returns the geometric mean of the absolute values, which is their average in dB. For {4, 1} both
// mantissas are 1 and the exponents add up to 2, so logSum is about 1.386, db about 12.04 and the
// result 2, where a plain mean gives 2.5. An empty curve counts as unity gain.
float BlockAmplitude(std::span<const float> curve)
{
    if (curve.empty())
        return 1.0f;
    // The sum of the logarithms as the logarithm of a product: mantissas multiplied, exponents
    // added, one logarithm per block instead of one per value.
    double product = 1.0;
    std::int64_t exponent = 0;
    std::size_t run = 0;
    bool finite = true;
    for (const float g : curve) {
        // The floor keeps a zero from making the logarithm infinite and keeps the value a normal
        // float, whose exponent field can be read directly. A NaN passes through std::max in this
        // argument order and then fails the finite test, as infinity does.
        const float a = std::max(std::fabs(g), 1e-10f);
        finite = finite && a <= std::numeric_limits<float>::max();
        const auto bits = std::bit_cast<std::uint32_t>(a);
        exponent += static_cast<std::int32_t>(bits >> 23) - 127;
        product *= static_cast<double>(std::bit_cast<float>((bits & 0x7fffffu) | 0x3f800000u));
        // Mantissas below 2: 512 of them stay far inside the double range.
        if (++run == 512) {
            int e = 0;
            product = std::frexp(product, &e);
            exponent += e;
            run = 0;
        }
    }
    double db = 0.0;
    if (finite) {
        const double logSum = std::log(product) + 0.6931471805599453 * static_cast<double>(exponent);
        db = 2.0 * 8.685889638065037 * logSum / static_cast<double>(curve.size());
    } else {
        for (const float g : curve) {
            const double p = static_cast<double>(g) * static_cast<double>(g);
            db += DSP::AmpToDB(p);
        }
        db /= static_cast<double>(curve.size());
    }
    return static_cast<float>(std::sqrt(std::exp(db * 0.115129254758358)));
}

namespace {

float AmplitudeOf(std::size_t b, BandCurves curves)
{
    if (curves.curves && curves.curves[b])
        return BlockAmplitude(std::span<const float>(curves.curves[b], curves.frames));
    return 1.0f;
}

bool HasSections(const BandRecord& r)
{
    return r.enable && SectionCountOfShape(r.filter.shape) != 0;
}

// amplitudes: one per band, read for the bands with sections.
void AccumulateResponse(std::span<float> magnitude, std::span<const BandRecord> bands, const float* amplitudes,
                        const float* grid)
{
    std::fill(magnitude.begin(), magnitude.end(), 1.0f);
    // Designs of several bands, then one pass over the bins for all their sections.
    constexpr std::size_t kGroup = 8;
    BandSections designs[kGroup];
    // Two slots per band, so a shape may have at most two sections. The pointers lead into
    // designs, so a full group is multiplied in before its entries are overwritten: of ten bands
    // with sections, eight go in the loop and two in the call after it.
    const double* sections[2 * kGroup] = {};
    std::size_t designed = 0, sectionCount = 0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const BandRecord& r = bands[b];
        if (!HasSections(r))
            continue;
        const std::uint32_t count = SectionCountOfShape(r.filter.shape);
        designs[designed] = DesignBandSections(r.filter, r.effectiveFrequency, r.q, amplitudes[b]);
        for (std::uint32_t i = 0; i < count; ++i)
            sections[sectionCount++] = designs[designed].Section(i);
        if (++designed == kGroup) {
            MultiplyBandPowers(magnitude, grid, sections, sectionCount);
            designed = sectionCount = 0;
        }
    }
    MultiplyBandPowers(magnitude, grid, sections, sectionCount);
    // The product of the bands' powers, then one square root per bin.
    for (float& v : magnitude)
        v = std::sqrt(v);
}

// Whether the last kernel serves: every band as it was designed, amplitudes within the step.
bool KernelStillServes(std::span<const BandRecord> bands, const float* amplitudes, const FIRDesignState& state)
{
    // A step of zero or less turns reuse off.
    if (!state.designed || state.gainStepDb <= 0.0f || state.active.size() != bands.size())
        return false;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const BandRecord& r = bands[b];
        const bool active = HasSections(r);
        if (active != (state.active[b] != 0))
            return false;
        if (!active)
            continue;
        // Measured from the amplitude the kernel was designed with, not from the previous block,
        // so slow drift adds up: with a step of 0.5 dB, a first move of 0.3 dB is tolerated and a
        // second, at 0.6 dB, brings a new design. The negated comparison also rejects NaN.
        const float moved = 20.0f * std::log10(amplitudes[b] / state.amplitudes[b]);
        if (!(std::abs(moved) <= state.gainStepDb))
            return false;
        // Any other change of the band (frequency, Q, shape, static gain) changes its sections.
        const BandSections again = DesignBandSections(r.filter, r.effectiveFrequency, r.q, state.amplitudes[b]);
        if (again.coefficients != state.sections[b].coefficients)
            return false;
    }
    return true;
}

void Remember(std::span<const BandRecord> bands, const float* amplitudes, FIRDesignState& state)
{
    // With a band count other than the one given to Setup nothing is stored, and the next block
    // designs again.
    state.designed = state.active.size() == bands.size();
    if (!state.designed)
        return;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const BandRecord& r = bands[b];
        state.active[b] = HasSections(r) ? 1 : 0;
        if (state.active[b]) {
            state.amplitudes[b] = amplitudes[b];
            state.sections[b] = DesignBandSections(r.filter, r.effectiveFrequency, r.q, amplitudes[b]);
        }
    }
}

} // namespace

void FIRDesignState::Setup(std::size_t bands)
{
    designed = false;
    sections.assign(bands, BandSections{});
    amplitudes.assign(bands, 1.0f);
    active.assign(bands, 0);
}

void AccumulateBandResponse(std::span<float> magnitude, std::span<const BandRecord> bands, BandCurves curves,
                            const float* grid)
{
    // Amplitudes on the stack for the band counts the equalizer has.
    constexpr std::size_t kMaxBands = 64;
    float amplitudes[kMaxBands] = {};
    std::vector<float> many;
    float* a = amplitudes;
    if (bands.size() > kMaxBands) {
        many.resize(bands.size());
        a = many.data();
    }
    for (std::size_t b = 0; b < bands.size(); ++b)
        a[b] = HasSections(bands[b]) ? AmplitudeOf(b, curves) : 1.0f;
    AccumulateResponse(magnitude, bands, a, grid);
}

void ProcessBandsFIR(float* const* channels, std::span<const BandRecord> bands, BandCurves curves,
                     CrossfadeConvolver& convolver, Fir& designer, const float* grid, ProcessingMemoryPool& pool,
                     FIRDesignState& state)
{
    const std::uint32_t L = convolver.GetKernelLength();
    if (L == 0)
        return;
    const std::uint32_t bins = L / 2 + 1;
    ScratchArray<float, 4> amplitudes(&pool, static_cast<std::uint32_t>(bands.size()));
    if (!bands.empty() && !amplitudes.data())
        return;
    for (std::size_t b = 0; b < bands.size(); ++b)
        amplitudes.data()[b] = HasSections(bands[b]) ? AmplitudeOf(b, curves) : 1.0f;
    if (convolver.HasKernel() && KernelStillServes(bands, amplitudes.data(), state)) {
        convolver.Process(channels, nullptr);
        return;
    }
    ScratchArray<float, 4> magnitude(&pool, bins);
    if (!magnitude.data())
        return;
    AccumulateResponse(std::span<float>(magnitude.data(), bins), bands, amplitudes.data(), grid);
    ScratchArray<float, 4> kernel(&pool, L);
    if (!kernel.data())
        return;
    designer.DesignLinearPhase(magnitude.data(), L, kFIRKernelBeta, kernel.data(), 0);
    convolver.Process(channels, kernel.data());
    // Stored only once the convolver has the kernel; the early returns above leave state
    // describing the one it already holds.
    Remember(bands, amplitudes.data(), state);
}

// Bytes for the scratch arrays that are alive at the same time, hence a sum: four per float plus
// four per array. For L = 1024 and 8 bands that is 36 + 2056 + 4100 + 4100 + 4108 = 14400. A new
// scratch array in ProcessBandsFIR needs its own term here.
std::uint32_t GetFIRBandPassMemory(std::uint32_t L, std::uint32_t bands)
{
    if (L == 0)
        return 0;
    // Amplitudes, magnitude and kernel here, then the designer's time and spectrum scratch.
    return (4 * bands + 4) + (4 * (L / 2 + 1) + 4) + (4 * L + 4) + (4 * L + 4) + (4 * (L + 2) + 4);
}

} // namespace DSP::Shared::DynamicEQ
