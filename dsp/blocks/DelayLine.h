#pragma once

#include <cstdint>
#include <vector>

// Delays one channel by a settable number of samples, up to a maximum fixed at construction.
// Set-up thread (or between blocks): the setters; processing thread: Process and Clear, which
// never allocate once the maximum is reserved.
namespace DSP {

class DelayLine {
public:
    DelayLine(float sampleRate, float maxDelayMs);

    void SetMaxDelaySamples(std::uint32_t samples);
    void SetMaxDelayMs(float ms);
    void SetDelayMs(float ms);
    void SetDelaySamples(std::uint32_t samples);
    void Clear();
    void Process(std::uint32_t frames, float* samples);

    float GetDelayMs() const { return m_delayMs; }
    std::uint32_t GetDelaySamples() const { return m_delaySamples; }
    std::uint32_t GetMaxDelaySamples() const { return m_maxDelaySamples; }
    bool IsActive() const { return m_active; }

private:
    void SetRingLength(std::uint32_t length);
    std::uint32_t MsToSamplesCeil(float ms) const;

    float m_sampleRate;
    float m_maxDelayMs;
    std::vector<float> m_ring;
    std::uint32_t m_position = 0;
    bool m_active = false;
    std::uint32_t m_maxDelaySamples = 0;
    float m_delayMs = 0.0f;
    std::uint32_t m_delaySamples = 0;
};

} // namespace DSP
