#pragma once

#include <cstdint>
#include <vector>

namespace DSP {

// Delays an element's dry signal by its current latency; a change of delay crossfades linearly
// from the old to the new read position over 128 samples. Processing thread; no allocation after
// construction.
class DryDelayLine {
public:
    explicit DryDelayLine(std::uint32_t length);

    std::uint32_t GetLength() const { return m_length; }
    std::uint32_t GetDelay() const;
    std::uint32_t GetTargetDelay() const { return m_changePending ? m_pendingDelay : GetDelay(); }
    // Ignored when d does not fit; applied at once on a line that has not run.
    void SetDelay(std::uint32_t d);
    void Clear();
    void ProcessInPlace(std::uint32_t count, float* samples);
    void ProcessBlock(const float* input, float* output, std::uint32_t count);
    void SkipSample();

private:
    void StartPendingChange();
    std::uint32_t Wrap(std::uint64_t position) const
    {
        return static_cast<std::uint32_t>(position % m_length);
    }
    void Advance();

    std::uint32_t m_length;
    std::vector<float> m_ring;
    float m_fadePosition = 0.0f;
    float m_fadeStep = 0.0078125f;
    std::uint32_t m_pendingDelay = 0;
    bool m_changePending = false;
    bool m_crossfading = false;
    std::uint32_t m_write = 0;
    std::uint32_t m_read = 0;
    std::uint32_t m_oldRead;
};

} // namespace DSP
