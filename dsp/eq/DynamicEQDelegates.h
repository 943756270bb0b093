#pragma once

#include "controller/ValueRange.h"
#include "dsp/eq/NonAllocatingIIRCoefficients.h"

#include <cstdint>
#include <optional>
#include <span>

namespace DSP {
class ProcessingMemoryPool;
}

// Observers and helpers that the dynamic equalizer calls from its block processing. Every
// operation runs on the audio thread inside the element's block; scratch comes from the given
// pool and goes back within the call.
namespace DSP::Shared::DynamicEQ {

class AppliedGainDelegate {
public:
    virtual ~AppliedGainDelegate() = default;
    virtual void OnAppliedGain(std::uint32_t band, std::span<const float> gains,
                               DSP::ProcessingMemoryPool* memory) = 0;
    // Scratch bytes one call with n samples needs.
    virtual std::uint32_t GetRequiredMemory(std::uint32_t numSamples) const
    {
        return numSamples ? 4u * numSamples + 4u : 0u;
    }
};

class DetectedLevelDelegate {
public:
    virtual ~DetectedLevelDelegate() = default;
    virtual void OnDetectedLevel(std::uint32_t band, std::span<const float> levels) = 0;
};

class EffectiveFrequencyDelegate {
public:
    virtual ~EffectiveFrequencyDelegate() = default;
    virtual void OnEffectiveFrequency(std::uint32_t band, float frequency, std::uint32_t numSamples,
                                      DSP::ProcessingMemoryPool* memory) = 0;
    virtual std::uint32_t GetRequiredMemory(std::uint32_t numSamples) const
    {
        return numSamples ? 4u * numSamples + 4u : 0u;
    }
};

// Designs the fixed coefficients of a shape-overridden band (audio thread: bounded, no
// allocation).
class OverrideShapeDelegate {
public:
    virtual ~OverrideShapeDelegate() = default;
    virtual void Design(DSP::Filter::NonAllocatingIIRCoefficients<36>& out, std::uint32_t shape,
                        float frequency, float gainDb, float q, value_range<float> gainRange,
                        value_range<float> qRange) = 0;
    virtual std::uint32_t GetSectionCount(std::uint32_t shape) const = 0;
};

} // namespace DSP::Shared::DynamicEQ
