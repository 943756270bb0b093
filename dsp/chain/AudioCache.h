#pragma once

#include "XqBase/Util/ChannelConfig.h"
#include "platform/memory/ZeroedPages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Recorded audio held in blocks of at most 16,000,000 samples, with its sampling rate, channel
// layout and sample count (frames). Shared by shared pointer between a recorder and whoever keeps
// the recording. The whole capacity is reserved at construction but reads as silence and takes
// physical memory only where frames are written, so a cache prepared for a long recording costs
// little until it is filled.
// Threads: construction and destruction allocate (never on the audio thread); Append writes
// without allocating or locking, on whichever single thread owns the cache at the time (a
// recorder's buffer on the audio thread); readers run once no one writes.
namespace Tavi {

class AudioCache : public std::enable_shared_from_this<AudioCache> {
public:
    static constexpr std::int64_t kSamplesPerBlock = 16000000;

    // An empty cache (sample count 0) whose storage for `capacity` frames exists at once;
    // std::bad_alloc when it cannot be reserved.
    AudioCache(float samplingRate, DSP::ChannelConfig config, std::int64_t capacity);

    float GetSamplingRate() const { return m_samplingRate; }
    DSP::ChannelConfig GetChannelConfig() const { return m_config; }
    std::uint32_t GetNumChannels() const { return m_channels; }
    std::int64_t GetCapacity() const { return m_capacity; }
    std::int64_t GetSampleCount() const { return m_sampleCount; }

    // Copies `frames` frames of `channels` (one pointer per channel of the cache) to the frame
    // `offset`, raising the sample count to the end of the range; never grows the storage, so
    // frames beyond the capacity (and a negative offset) are not written.
    void Append(const float* const* channels, std::int64_t frames, std::int64_t offset);
    // One sample; 0 outside the recorded range.
    float GetSample(std::uint32_t channel, std::int64_t frame) const;
    // The frames [start, start + count) of one channel, clipped to the recorded range.
    std::vector<float> ReadChannel(std::uint32_t channel, std::int64_t start, std::int64_t count) const;

private:
    float m_samplingRate;
    DSP::ChannelConfig m_config;
    std::uint32_t m_channels;
    std::int64_t m_capacity;
    std::int64_t m_framesPerBlock;
    std::int64_t m_sampleCount = 0;
    float* Block(std::size_t index) const { return static_cast<float*>(m_blocks[index].Data()); }

    // Interleaved frames, block by block.
    std::vector<XqPlatform::Memory::ZeroedPages> m_blocks;
};

// The first frame at which any channel's magnitude is strictly above `threshold`; none when no
// sample is. Any thread; no allocation.
std::optional<std::uint32_t> FindFirstFrameAboveThreshold(const float* const* channels,
                                                          std::uint32_t channelCount, std::uint32_t frames,
                                                          float threshold);

// Seconds to frames in single precision, half away from zero; dB to the linear level (0 below
// -400 dB). Shared by the recorders.
std::int64_t SecondsToFrames(float seconds, float samplingRate);
float ThresholdFromDB(float thresholdDb);

} // namespace Tavi
