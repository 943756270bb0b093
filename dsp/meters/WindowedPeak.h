#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <optional>
#include <vector>

// The highest absolute sample over all channels during the last N seconds, in dB, with block
// granularity: one {peak, frames} entry per measured block of at least 32 frames in a ring.
// Owned by one thread (the meter's processing thread). Construction allocates; Process, GetLevel
// and Reset never allocate while blocks stay within the maximum block size (longer blocks are
// taken in chunks of it).
namespace DSP::Meter {

class WindowedPeak {
public:
    struct Entry {
        float peak = 0.0f;
        std::int32_t frames = 0;
    };

    WindowedPeak(float samplingRate, std::uint32_t channels, std::uint32_t maxBlockSize,
                 std::int64_t seconds);

    void Process(const MultichannelBufferView<const float>& view);
    void Process(std::uint32_t frames, const float* const* channels, std::uint32_t channelCount);
    // dB; -400 while nothing was measured.
    float GetLevel();
    float GetLevelDB() { return GetLevel(); }
    void Reset();
    void AddEntry(float peak, std::int32_t frames);

    std::int32_t GetWindowFrames() const { return m_windowFrames; }
    std::int32_t GetTotalFrames() const { return m_totalFrames; }
    std::uint32_t GetEntryCount() const { return m_count; }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_ring.size()); }

private:
    void ProcessChunk(std::uint32_t frames, const float* const* channels, std::uint32_t channelCount);
    void PopFront();

    std::int32_t m_windowFrames;
    std::int32_t m_totalFrames = 0;
    std::int64_t m_seconds;
    std::vector<Entry> m_ring;
    std::uint32_t m_front = 0;
    std::uint32_t m_count = 0;
    std::optional<float> m_cachedMaximum;
    std::uint32_t m_maxBlockSize;
    MultichannelBuffer m_accumulation;
};

} // namespace DSP::Meter
