#pragma once

#include "dsp/chain/AudioCache.h"
#include "tasks/CancelTaskStatus.h"

#include <cstdint>
#include <functional>
#include <memory>

// Reads a finished audio cache for an analysis: over a length of its own, which may exceed the
// cache's frame count (the cyclic reads then repeat the audio from its start). Shared by pointer
// among tasks. Threads: any; the cache is only read, so any number of readers run at once.
// ForEachBlock allocates its block buffer once per call.
namespace Tavi {

class AudioCacheReader {
public:
    using BlockConsumer = std::function<void(const DSP::MultichannelBufferView<float>&)>;
    enum class Wrap { Cyclic, Bounded };

    static constexpr std::int64_t kBlockFrames = 8192;

    // Over the cache's own frame count.
    explicit AudioCacheReader(std::shared_ptr<const AudioCache> cache);
    AudioCacheReader(std::shared_ptr<const AudioCache> cache, std::int64_t length);

    const AudioCache& GetCache() const { return *m_cache; }
    const std::shared_ptr<const AudioCache>& GetCachePointer() const { return m_cache; }
    DSP::ChannelConfig GetChannelConfig() const { return m_cache->GetChannelConfig(); }
    float GetSamplingRate() const { return m_cache->GetSamplingRate(); }
    std::int64_t GetLength() const { return m_length; }

    // Frame position + i of the destination is the cache's frame (position + i) modulo its frame
    // count; silence when the cache holds no frames.
    void ReadCyclic(const DSP::MultichannelBufferView<float>& destination, std::int64_t position) const;
    // Only frames inside [0, frame count) are copied; the rest of the destination reads as zeros.
    void ReadBounded(const DSP::MultichannelBufferView<float>& destination, std::int64_t position) const;

    // Hands the reader's length to the consumer in blocks of at most blockFrames frames of
    // `channels` channels, in order; after each read it asks cancelStatus and on Cancel stops
    // before that block is used. The consumer may change the block's samples.
    void ForEachBlock(std::uint32_t channels, const std::function<CancelTaskStatus()>& cancelStatus,
                      const BlockConsumer& consumer, Wrap wrap = Wrap::Cyclic,
                      std::int64_t blockFrames = kBlockFrames) const;

private:
    std::shared_ptr<const AudioCache> m_cache;
    std::int64_t m_length;
};

} // namespace Tavi
