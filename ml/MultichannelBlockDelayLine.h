#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

// A ring of equal blocks per channel, read one block at a time, into which producers on other
// threads mix their results. A producer can promise data for the blocks just behind the read
// head; the reader then waits at exactly those blocks until the promise is kept.
// Threads: every operation takes the line's lock, so the reader and any number of producers may
// act at once; ReadNextBlock may wait (on a promise), Setup allocates, nothing else does except
// making a promise (a hash-map node and the handle). The view that ReadNextBlock returns is used
// without the lock: the reader owns that block until its next read.
namespace SourceSepTFLite {

class MultichannelBlockDelayLine {
public:
    // Fulfils a promise. An empty view releases it without adding anything (a producer that
    // failed); a promise forgotten by Reset or Setup takes nothing.
    using PromiseHandle = std::function<void(DSP::MultichannelBufferView<float const>)>;

    struct ReadResult {
        DSP::MultichannelBufferView<float> block;
        // Whether the head had already gone once round the ring before this read.
        bool wrapped = false;
    };

    explicit MultichannelBlockDelayLine(std::uint32_t channels);
    MultichannelBlockDelayLine(const MultichannelBlockDelayLine&) = delete;
    MultichannelBlockDelayLine& operator=(const MultichannelBlockDelayLine&) = delete;

    // Sizes the ring to blockLength × blockCount frames per channel, then Reset. Both at least 1.
    void Setup(std::int32_t blockLength, std::int32_t blockCount);
    // Head to block 0, zeroes every sample, not wrapped, forgets every pending promise.
    void Reset();

    // Waits while a pending promise covers the head block, then returns it and advances the head.
    ReadResult ReadNextBlock();

    // A promise of frameCount frames (whole blocks of it count) ending just before the head.
    PromiseHandle PromiseDataToBeMixedInBeforeReadHead(std::int32_t frameCount);
    // Mixes the frames in at once, ending just before the head (a producer on the reader's thread).
    void MixInBeforeReadHead(const DSP::MultichannelBufferView<float const>& data);

    std::uint32_t ChannelCount() const { return m_channels; }
    std::int32_t BlockLength() const;
    std::int32_t BlockCount() const;
    std::size_t PendingPromiseCount() const;

private:
    struct Pending {
        std::int32_t span = 0;
        std::int32_t index = 0;
    };

    void Fulfil(std::uint64_t id, const DSP::MultichannelBufferView<float const>& data);
    // Lock held.
    void MixInBeforeBlock(const DSP::MultichannelBufferView<float const>& data, std::int32_t block);
    bool Covered(std::int32_t block) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_promiseFulfilled;
    std::uint64_t m_nextPromiseId = 0;
    std::unordered_map<std::uint64_t, Pending> m_pendingPromises;
    std::uint32_t m_channels;
    std::int32_t m_blockLength = 0;
    std::int32_t m_blockCount = 0;
    std::int32_t m_readIndex = 0;
    DSP::MultichannelBuffer m_ring;
    bool m_wrapped = false;
};

} // namespace SourceSepTFLite
