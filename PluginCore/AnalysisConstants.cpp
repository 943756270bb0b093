/*
 * Converts between hertz and Slaney mels, spaces band edges evenly in mels and blends a stem
 * separator setting by level. The two conversions share one knee and one log step, so
 * SlaneyMelBandEdges can interpolate in mels and convert each result back.
 */
#include "PluginCore/AnalysisConstants.h"

#include <cmath>

namespace PluginCore {

const float kMelLogStep = std::log(6.4f) / 27.0f;
const float kStemSeparatorLevelThreshold = std::exp(-5.7564626f);

namespace {
constexpr float kMelLinearHzPerMel = 66.666664f;
constexpr float kMelAt1000Hz = 15.000001f;
} // namespace

float SlaneyHzToMel(float hz) noexcept
{
    if (hz < 1000.0f)
        return hz / kMelLinearHzPerMel;
    // At 6400 Hz the logarithm is 27 steps, giving about 42 mels.
    return kMelAt1000Hz + std::log(hz / 1000.0f) / kMelLogStep;
}

float SlaneyMelToHz(float mel) noexcept
{
    if (mel < kMelAt1000Hz)
        return mel * kMelLinearHzPerMel;
    return 1000.0f * std::exp((mel - kMelAt1000Hz) * kMelLogStep);
}

std::vector<float> SlaneyMelBandEdges(float lowHz, float highHz, std::uint32_t count)
{
    std::vector<float> edges;
    if (count == 0)
        return edges;
    edges.reserve(count);
    const float low = SlaneyHzToMel(lowHz);
    const float high = SlaneyHzToMel(highHz);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A single edge is the low one; the general formula would divide by zero.
        const float mel =
            count == 1 ? low : low + (high - low) * static_cast<float>(i) / static_cast<float>(count - 1);
        edges.push_back(SlaneyMelToHz(mel));
    }
    return edges;
}

float StemSeparatorSetting(float level, float normal, float alternative) noexcept
{
    if (level > kStemSeparatorLevelThreshold)
        return normal;
    // The threshold gives t = 0 and level 0 gives t = 1.
    const float t = (level - kStemSeparatorLevelThreshold) / (0.0f - kStemSeparatorLevelThreshold);
    return normal + (alternative - normal) * t;
}

} // namespace PluginCore
