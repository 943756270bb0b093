#include "dsp/eq/FIRBandPass.h"

#include "dsp/blocks/AmpToDB.h"
#include "dsp/eq/BandMagnitude.h"
#include "dsp/fft/ScratchArray.h"

#include <algorithm>
#include <cmath>

namespace DSP::Shared::DynamicEQ {

float BlockAmplitude(std::span<const float> curve)
{
    if (curve.empty())
        return 1.0f;
    double sum = 0.0;
    for (const float g : curve) {
        const double p = static_cast<double>(g) * static_cast<double>(g);
        sum += DSP::AmpToDB(p);
    }
    const double db = sum / static_cast<double>(curve.size());
    return static_cast<float>(std::sqrt(std::exp(db * 0.115129254758358)));
}

void AccumulateBandResponse(std::span<float> magnitude, std::span<const BandRecord> bands, BandCurves curves,
                            const float* grid)
{
    std::fill(magnitude.begin(), magnitude.end(), 1.0f);
    // Designs of several bands, then one pass over the bins for all their sections.
    constexpr std::size_t kGroup = 8;
    BandSections designs[kGroup];
    const double* sections[2 * kGroup] = {};
    std::size_t designed = 0, sectionCount = 0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const BandRecord& r = bands[b];
        if (!r.enable)
            continue;
        const std::uint32_t count = SectionCountOfShape(r.filter.shape);
        if (count == 0)
            continue;
        float a = 1.0f;
        if (curves.curves && curves.curves[b])
            a = BlockAmplitude(std::span<const float>(curves.curves[b], curves.frames));
        designs[designed] = DesignBandSections(r.filter, r.effectiveFrequency, r.q, a);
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

void ProcessBandsFIR(float* const* channels, std::span<const BandRecord> bands, BandCurves curves,
                     CrossfadeConvolver& convolver, Fir& designer, const float* grid, ProcessingMemoryPool& pool)
{
    const std::uint32_t L = convolver.GetKernelLength();
    if (L == 0)
        return;
    const std::uint32_t bins = L / 2 + 1;
    ScratchArray<float, 4> magnitude(&pool, bins);
    if (!magnitude.data())
        return;
    AccumulateBandResponse(std::span<float>(magnitude.data(), bins), bands, curves, grid);
    ScratchArray<float, 4> kernel(&pool, L);
    if (!kernel.data())
        return;
    designer.DesignLinearPhase(magnitude.data(), L, kFIRKernelBeta, kernel.data(), 0);
    convolver.Process(channels, kernel.data());
}

std::uint32_t GetFIRBandPassMemory(std::uint32_t L)
{
    if (L == 0)
        return 0;
    // Magnitude and kernel here, then the designer's time and spectrum scratch.
    return (4 * (L / 2 + 1) + 4) + (4 * L + 4) + (4 * L + 4) + (4 * (L + 2) + 4);
}

} // namespace DSP::Shared::DynamicEQ
