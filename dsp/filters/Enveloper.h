#pragma once

#include "platform/vector/AlignedMemory.h"

#include <cstdint>
#include <vector>

// Instantaneous amplitude of each channel as the magnitude of its analytic signal: two all-pass
// chains 90 degrees apart over most of the audio band, no attack or release smoothing. Channels
// combine as a root mean square. Construction and copying allocate; processing and Reset: audio
// thread, no allocation, no lock.
namespace DSP {

class Enveloper {
public:
    // One channel's two all-pass chains, four sections each, computed as four float lanes
    // (lane 0 path A, lane 2 path B, lanes 1 and 3 idle).
    struct alignas(16) Impl {
        struct Section {
            float c[4];
            float y1[4];
            float y2[4];
            float x1[4];
            float x2[4];
        };
        Section sections[4];
        float previous = 0.0f;

        Impl();
        float Process(float x);
        void Process(unsigned frames, const float* input, float* magnitude);
        void Process(unsigned frames, const float* input, float* pathA, float* pathB);
        void Reset();

    private:
        void Run(float x, float& a, float& b);
    };

    explicit Enveloper(std::uint32_t channels);

    float ProcessFrame(const float* frame);
    void ProcessBlock(unsigned frames, const float* const* channels, float* output);
    void ProcessQuadrature(unsigned frames, const float* const* input, float* const* pathA,
                           float* const* pathB);
    void Reset();
    std::uint32_t GetChannelCount() const { return m_channels; }

private:
    std::uint32_t m_channels;
    float m_weight;
    std::vector<Impl, XqPlatform::Vector::AlignedAllocator<Impl>> m_impl;
};

} // namespace DSP
