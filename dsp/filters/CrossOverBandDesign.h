#pragma once

#include "dsp/fft/IPPVector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Fir;

// Stateless designs of the multi-band crossover: band counts, Analog (Linkwitz-Riley) bands, Hybrid
// two-band stages, Digital linear-phase kernels, latencies and display responses.
// Any thread. The designs allocate only when a record's array must grow; GetBandResponses
// allocates (UI thread).
namespace DSP::CrossOver {

struct BandDesign {
    std::vector<double> coefficients; // 12 (one LR4 filter) or 24 (LR4 low-pass then LR4 high-pass)
    float gain = 0.0f;
    float narrowBandGain = 0.0f;
};

struct StageDesign {
    std::vector<double> coefficients; // 12: two identical unity-gain low-pass sections
    std::int32_t delay = 0;
    std::int32_t outputLatency = 0;
    std::int32_t inputLatency = 0;
};

using Kernel = IPP::Vector<float>;

inline constexpr std::uint32_t kMaxBands = 4;
inline constexpr std::uint32_t kKernelLength = 1024;
inline constexpr std::uint32_t kKernelCentre = 511;
inline constexpr std::uint32_t kMaskLength = kKernelLength / 2 + 1;
inline constexpr std::uint32_t kNoFirFlag = 1u;
inline constexpr std::uint32_t kNoHybridFlag = 2u;
inline constexpr std::array<std::uint32_t, 7> kBlockSizes{128, 256, 512, 1024, 2048, 4096, 8192};

// Valid lists are non-empty, non-decreasing, with a first value above 0; others give 1.
std::uint32_t GetNumBands(std::span<const float> cutoffs, float sampleRate);

void DesignAnalogBands(std::span<BandDesign> bands, std::span<const float> cutoffs, float sampleRate);
void DesignHybridStages(std::span<StageDesign> stages, std::span<const float> cutoffs, float sampleRate);
// False (nothing designed) when flags carry kNoFirFlag. mask: at least kMaskLength floats.
bool DesignDigitalBands(std::span<Kernel, kMaxBands> kernels, std::span<const float> cutoffs, float q,
                        std::uint32_t flags, float sampleRate, float* mask, std::shared_ptr<Fir> designer);

std::uint32_t GetLatency(std::int32_t type, std::span<const float> cutoffs, std::span<StageDesign> scratch,
                         float sampleRate, std::uint32_t blockSizeIndex);
constexpr std::uint32_t GetMaxLatency()
{
    return 8192 + 511;
}
std::uint32_t GetBlockSize(std::uint32_t index);

void GetBandResponses(std::span<const float> frequencies, std::span<const float> cutoffs, std::int32_t type,
                      float q, float sampleRate, const std::shared_ptr<Fir>& designer, std::uint32_t flags,
                      float* mask, std::array<std::vector<float>, kMaxBands>& curves);

// Linear magnitude of a band (or of a stage's low-pass) without its gain, at w radians per sample.
float GetBandMagnitude(std::span<const double> coefficients, float w);
inline float GetBandMagnitude(const BandDesign& band, float w)
{
    return GetBandMagnitude(band.coefficients, w);
}
inline float GetBandMagnitude(const StageDesign& stage, float w)
{
    return GetBandMagnitude(stage.coefficients, w);
}
// |e^(-j w D) - H(w)^2|, the stage's high branch.
float GetStageHighMagnitude(const StageDesign& stage, std::int32_t delay, float w);
float GetStageGroupDelay(const StageDesign& stage, float w);
void SampleSpectrumDb(std::span<const float> frequencies, float* destination, const float* spectrum,
                      std::uint32_t n, float sampleRate);
float LinearMap01(float x, float lo, float hi);

} // namespace DSP::CrossOver
