/*
 * Feeds cached audio to an analysis either as single reads at a position or as a run of
 * consecutive blocks. ForEachBlock walks the reader's own length and fills one reused buffer
 * through ReadCyclic or ReadBounded, both of which end in the cache's Read. The cache is only
 * read, and no member changes after construction.
 */
#include "dsp/chain/AudioCacheReader.h"

#include <algorithm>
#include <stdexcept>

namespace Tavi {

// The cache is copied into the delegated call, not moved, because the second argument reads it too
// and argument order is unspecified. A null cache gives length 0 here and is refused by the other
// constructor.
AudioCacheReader::AudioCacheReader(std::shared_ptr<const AudioCache> cache)
    : AudioCacheReader(cache, cache ? cache->GetNumSamples() : 0)
{
}

AudioCacheReader::AudioCacheReader(std::shared_ptr<const AudioCache> cache, std::int64_t length)
    : m_cache(std::move(cache)), m_length(std::max<std::int64_t>(length, 0))
{
    // Tests the member because the parameter has already been moved from.
    if (!m_cache)
        throw std::invalid_argument("AudioCacheReader: no cache");
}

void AudioCacheReader::ReadCyclic(const DSP::MultichannelBufferView<float>& destination, std::int64_t position) const
{
    const std::int64_t count = m_cache->GetNumSamples();
    // Without frames the remainder below would divide by zero.
    if (count == 0) {
        ReadBounded(destination, position);
        return;
    }
    std::int64_t at = position % count;
    // The remainder keeps the sign of the position: with 10 frames, position -3 gives -3, then 7.
    if (at < 0)
        at += count;
    for (std::uint32_t done = 0; done < destination.frames;) {
        // Each pass stops at the end of the audio: 8 frames from frame 7 of 10 are read as 3 from
        // frame 7, then 5 from frame 0.
        const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(destination.frames - done, count - at));
        m_cache->Read(destination.Offset(done).Prefix(n), at);
        done += n;
        at = 0;
    }
}

void AudioCacheReader::ReadBounded(const DSP::MultichannelBufferView<float>& destination, std::int64_t position) const
{
    // No frame at or beyond the frame count was ever written, so they read as silence.
    m_cache->Read(destination, position);
}

void AudioCacheReader::ForEachBlock(std::uint32_t channels, const std::function<CancelTaskStatus()>& cancelStatus,
                                    const BlockConsumer& consumer, Wrap wrap, std::int64_t blockFrames) const
{
    // At least one frame per block, or the loop would never advance.
    blockFrames = std::clamp<std::int64_t>(blockFrames, 1, kBlockFrames * 16);
    DSP::MultichannelBuffer buffer(channels, static_cast<std::uint32_t>(blockFrames));
    const DSP::MultichannelBufferView<float> whole(buffer);
    for (std::int64_t pos = 0; pos < m_length;) {
        // The last block may be shorter: 20000 frames in blocks of 8192 come as 8192, 8192 and
        // 3616.
        const auto n = static_cast<std::uint32_t>(std::min(blockFrames, m_length - pos));
        const DSP::MultichannelBufferView<float> block = whole.Prefix(n);
        if (wrap == Wrap::Cyclic)
            ReadCyclic(block, pos);
        else
            ReadBounded(block, pos);
        if (cancelStatus && cancelStatus() == CancelTaskStatus::Cancel)
            return;
        consumer(block);
        pos += n;
    }
}

} // namespace Tavi
