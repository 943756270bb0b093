#pragma once

#include <cstdint>

namespace DSP {

// Block processor base of the convolvers and the crossover. Prepare / SetMaxBlockSize allocate
// (set-up, or the processing thread when a block is larger than announced); Process and Reset:
// the owner's processing thread.
class AudioProcessor {
public:
    virtual ~AudioProcessor() = default;
    virtual void Prepare(std::int32_t numChannels, std::int32_t sampleRate, std::int32_t maxBlockSize)
    {
        m_numChannels = numChannels;
        m_sampleRate = sampleRate;
        m_maxBlockSize = maxBlockSize;
    }
    // Re-prepares with a larger maximum when numFrames exceeds it.
    virtual void Process(const float* const* input, std::int32_t numFrames, float* const* output)
    {
        (void)input;
        (void)output;
        if (numFrames > m_maxBlockSize) {
            SetMaxBlockSize(numFrames);
        }
    }
    virtual void Reset() {}
    virtual void SetMaxBlockSize(std::int32_t numFrames) { Prepare(m_numChannels, m_sampleRate, numFrames); }

    std::int32_t GetLatency() const { return m_latency; }
    std::int32_t GetMaxBlockSize() const { return m_maxBlockSize; }
    std::int32_t GetNumChannels() const { return m_numChannels; }
    std::int32_t GetSampleRate() const { return m_sampleRate; }

protected:
    std::int32_t m_maxBlockSize = 0;
    std::int32_t m_numChannels = 0;
    std::int32_t m_sampleRate = 0;
    std::int32_t m_latency = 0;
};

} // namespace DSP
