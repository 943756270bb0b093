/*
 * Keeps one ring of samples per channel and hands it out block by block, while producers add
 * samples to the blocks behind the read head. What they add reaches the reader when the head comes
 * round again; reading a block does not clear it. One mutex guards the ring, the head and the
 * table of promises, and a condition variable wakes the reader when a promise is kept. Setup must
 * run first: until then there are no blocks and a read returns an empty view.
 */
#include "ml/MultichannelBlockDelayLine.h"

#include <algorithm>
#include <stdexcept>

namespace SourceSepTFLite {

MultichannelBlockDelayLine::MultichannelBlockDelayLine(std::uint32_t channels)
    : m_channels(channels), m_ring(channels, 0)
{
}

void MultichannelBlockDelayLine::Setup(std::int32_t blockLength, std::int32_t blockCount)
{
    if (blockLength < 1 || blockCount < 1)
        throw std::invalid_argument("a block delay line needs at least one block of at least one frame");
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    const std::uint64_t frames = static_cast<std::uint64_t>(blockLength) * static_cast<std::uint64_t>(blockCount);
    if (frames > 0x7fffffffu)
        throw std::invalid_argument("a block delay line's ring is limited to 2^31 frames");
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_blockLength = blockLength;
        m_blockCount = blockCount;
        m_ring.Resize(static_cast<std::uint32_t>(frames));
        m_ring.SetFrameCount(static_cast<std::uint32_t>(frames));
    }
    // Reset takes the same lock and std::mutex is not recursive, so the scope above has to end
    // first.
    Reset();
}

void MultichannelBlockDelayLine::Reset()
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_readIndex = 0;
    for (std::uint32_t c = 0; c < m_channels; ++c)
        std::fill_n(m_ring.channelPointers[c], m_ring.frameCount, 0.0f);
    m_wrapped = false;
    m_pendingPromises.clear();
}

std::int32_t MultichannelBlockDelayLine::BlockLength() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_blockLength;
}

std::int32_t MultichannelBlockDelayLine::BlockCount() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_blockCount;
}

std::size_t MultichannelBlockDelayLine::PendingPromiseCount() const
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_pendingPromises.size();
}

// Counts how many blocks the given one lies behind a promise's index, going round the ring. With 4
// blocks, index 1 and span 2, block 0 is 1 behind and block 3 is 1 - 3 + 4 = 2 behind, so both are
// covered; block 2 is 3 behind and free.
bool MultichannelBlockDelayLine::Covered(std::int32_t block) const
{
    for (const auto& [id, pending] : m_pendingPromises) {
        const std::int32_t d = block < pending.index ? pending.index - block : pending.index - block + m_blockCount;
        if (d <= pending.span)
            return true;
    }
    return false;
}

MultichannelBlockDelayLine::ReadResult MultichannelBlockDelayLine::ReadNextBlock()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    m_promiseFulfilled.wait(hold, [this] { return !Covered(m_readIndex); });
    ReadResult result;
    // Taken before the head moves: with 4 blocks the fourth read after a Reset still reports
    // false, the fifth true.
    result.wrapped = m_wrapped;
    if (m_blockCount == 0)
        return result;
    const auto start = static_cast<std::uint32_t>(m_readIndex) * static_cast<std::uint32_t>(m_blockLength);
    const std::uint32_t frames = std::min(static_cast<std::uint32_t>(m_blockLength), m_ring.frameCount - start);
    float* pointers[DSP::kMaxViewChannels];
    const std::uint32_t channels = std::min(m_channels, DSP::kMaxViewChannels);
    for (std::uint32_t c = 0; c < channels; ++c)
        pointers[c] = m_ring.channelPointers[c] + start;
    result.block = DSP::MultichannelBufferView<float>(channels, frames, pointers);
    if (++m_readIndex == m_blockCount) {
        m_readIndex = 0;
        m_wrapped = true;
    }
    return result;
}

MultichannelBlockDelayLine::PromiseHandle MultichannelBlockDelayLine::PromiseDataToBeMixedInBeforeReadHead(
    std::int32_t frameCount)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    // Ids go on counting through Reset, so an old handle cannot match a newer promise.
    const std::uint64_t id = m_nextPromiseId++;
    // Rounds down: 1000 frames in blocks of 512 hold back one block, and 500 hold back none.
    const std::int32_t span = m_blockLength > 0 ? std::max(frameCount, 0) / m_blockLength : 0;
    m_pendingPromises[id] = Pending{span, m_readIndex};
    // The handle keeps a bare pointer to this line, which must outlive it.
    return [this, id](DSP::MultichannelBufferView<float const> data) { Fulfil(id, data); };
}

void MultichannelBlockDelayLine::Fulfil(std::uint64_t id, const DSP::MultichannelBufferView<float const>& data)
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        const auto found = m_pendingPromises.find(id);
        if (found == m_pendingPromises.end())
            return;
        // Uses the head position from when the promise was made, as the head may have moved on
        // since.
        MixInBeforeBlock(data, found->second.index);
        m_pendingPromises.erase(found);
    }
    m_promiseFulfilled.notify_all();
}

void MultichannelBlockDelayLine::MixInBeforeReadHead(const DSP::MultichannelBufferView<float const>& data)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    MixInBeforeBlock(data, m_readIndex);
}

void MultichannelBlockDelayLine::MixInBeforeBlock(const DSP::MultichannelBufferView<float const>& data,
                                                  std::int32_t block)
{
    const std::uint32_t ring = m_ring.frameCount;
    if (ring == 0 || data.frames == 0)
        return;
    // More than a ring: only the frames that end before the block fit.
    const std::uint32_t n = std::min(data.frames, ring);
    const std::uint32_t skip = data.frames - n;
    const std::uint32_t end = static_cast<std::uint32_t>(block) * static_cast<std::uint32_t>(m_blockLength);
    // With ring 8, end 2 and n 5, start is 8 - 5 + 2 = 5: three frames go to 5..7 and the last two
    // to 0..1. Subtracting n from ring first keeps the unsigned value from wrapping.
    const std::uint32_t start = end >= n ? end - n : ring - n + end;
    const std::uint32_t first = std::min(n, ring - start);
    const std::uint32_t channels = std::min(m_channels, data.ChannelCount());
    for (std::uint32_t c = 0; c < channels; ++c) {
        const float* from = data.ChannelPointers()[c];
        if (from == nullptr)
            continue;
        from += skip;
        float* to = m_ring.channelPointers[c];
        for (std::uint32_t i = 0; i < first; ++i)
            to[start + i] += from[i];
        for (std::uint32_t i = first; i < n; ++i)
            to[i - first] += from[i];
    }
}

} // namespace SourceSepTFLite
