#pragma once

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "platform/memory/WriteAhead.h"
#include "platform/memory/ZeroedPages.h"
#include "platform/tempfile/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Recorded or decoded audio held in fixed blocks of at most 16,000,000 samples (planar inside
// each block: all frames of channel 0, then channel 1, ...), with its sampling rate, channel
// layout and the number of frames written. Always owned by a shared pointer; shared between a
// producer and whoever keeps the recording. The whole capacity is reserved at construction but
// reads as silence and takes physical memory only where frames are written, so a cache prepared
// for a long recording costs little until it is filled. A cache made by InTemporaryFile keeps the
// same blocks in a private temporary file instead, for audio too long to hold in memory: only
// what a reader copies out takes memory.
// Threads: construction, Serialize, Deserialize and destruction allocate (never on the audio
// thread); Append writes without allocating or locking, on whichever single thread fills the cache
// (a recorder's audio thread); once handed on, any number of threads may Read, ViewAt and the
// getters at once, while no one writes. In a file, Append and Read block on the file system (never
// on the audio thread).
namespace Tavi {

class AudioCache : public std::enable_shared_from_this<AudioCache> {
public:
    static constexpr std::int64_t kSamplesPerBlock = 16000000;

    // An empty cache (no frames written) with room for at least `frames` frames, rounded up to
    // whole blocks. Throws std::invalid_argument for a layout without channels, std::bad_alloc
    // when the storage cannot be reserved.
    AudioCache(float samplingRate, DSP::ChannelConfig config, std::int64_t frames);
    // The same, its blocks kept in a new private file in the user's folder for large temporary
    // files, with the disk space for `frames` frames taken at once and the file gone with the
    // cache (it has no name). Null, with the errno in `error`, when no such file can be made or
    // that room cannot be had. Throws std::invalid_argument as the constructor.
    static std::shared_ptr<AudioCache> InTemporaryFile(float samplingRate, DSP::ChannelConfig config,
                                                       std::int64_t frames, int& error);
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    DSP::ChannelConfig GetChannelConfig() const { return m_config; }
    std::int64_t GetNumSamples() const { return m_numSamples; }
    float GetSamplingRate() const { return m_samplingRate; }
    std::uint32_t GetNumChannels() const { return m_channels; }
    std::int64_t GetFramesPerBlock() const { return m_framesPerBlock; }
    std::size_t GetNumBlocks() const { return m_blockCount; }
    // Frames addressable: blocks x frames per block.
    std::int64_t GetCapacity() const { return static_cast<std::int64_t>(m_blockCount) * m_framesPerBlock; }
    bool IsInFile() const { return static_cast<bool>(m_file); }
    // The first errno that a write to the file met (its frames then read as silence); 0 when every
    // write was kept, and always in memory. After the writer is done.
    int GetWriteError() const { return m_writeError; }

    // Writes the source's frames from `position` on and raises the frame count to the end of what
    // lies inside the capacity; frames outside it are dropped. A source of another channel count
    // writes nothing but still raises the count. Audio thread safe in memory: no allocation, no lock.
    void Append(const DSP::MultichannelBufferView<const float>& source, std::int64_t position);
    // Keeps the pages of the frames just past the last Append resident before they are written,
    // off the writer's thread, so that Append takes no page faults: the first `frames` frames
    // at once, then as far ahead of each Append. Does nothing once begun, or for frames <= 0.
    // Before the writer starts; never on the audio thread (registers, touches memory). Throws
    // std::bad_alloc, leaving write-ahead off. Nothing to do for a cache in a file.
    void BeginWriteAhead(std::int64_t frames);
    // Ends that once the writer is done (the writer must not Append any more). Same threads.
    void EndWriteAhead();

    // Fills the destination from `position` on; frames outside the capacity read as zeros, frames
    // never written as silence. A destination of another channel count is left as it is. Throws
    // std::system_error when the file cannot be read.
    void Read(const DSP::MultichannelBufferView<float>& destination, std::int64_t position) const;
    // One block's frames from `position` to the block's end; empty outside the capacity and for a
    // cache in a file, which has no frames in memory to view (Read serves both).
    DSP::MultichannelBufferView<const float> ViewAt(std::int64_t position) const;

    // The msgpack form {"channelConfig", "numSamples", "samplingRate", "blocks"}, each block a
    // {"numChannels", "rawData"} buffer record carrying only the frames written. Empty (refused)
    // when the frame count ends before the last block or does not fit 31 bits. Throws std::bad_alloc,
    // and std::system_error as Read.
    std::vector<char> Serialize() const;
    // A new cache from that form; empty for bytes that do not decode or describe more audio than
    // they carry. Never throws.
    static std::shared_ptr<AudioCache> Deserialize(const void* data, std::size_t size);

private:
    // The blocks' pages are the cache's contents, not its identity: const readers get const views.
    float* Channel(std::size_t block, std::uint32_t channel) const;
    // Where a block's channel starts in the file.
    std::uint64_t FileOffset(std::size_t block, std::uint32_t channel) const;
    // f(write-ahead of the block, bytes of each channel of it before `end`) for the blocks from
    // the one holding frame `from` to the one holding frame `end` - 1.
    template <typename F>
    void ForBlocksBefore(std::int64_t from, std::int64_t end, F&& f);

    DSP::ChannelConfig m_config;
    std::int64_t m_numSamples = 0;
    float m_samplingRate;
    std::uint32_t m_channels;
    std::int64_t m_framesPerBlock;
    std::size_t m_blockCount = 0;
    // Either the blocks in memory or the file that holds them.
    std::vector<XqPlatform::Memory::ZeroedPages> m_blocks;
    XqPlatform::ScratchFile m_file;
    int m_writeError = 0;
    // One per block while write-ahead runs; declared after the blocks, whose pages they reach.
    std::int64_t m_aheadFrames = 0;
    std::vector<std::unique_ptr<XqPlatform::Memory::WriteAhead>> m_writeAhead;
};

// A producer's handle while it fills a new cache: the frames asked for and the cache, which the
// producer moves out when it is done. Same threads as the cache's construction.
struct AudioCacheWriter {
    // A handle with nothing to write to.
    AudioCacheWriter() = default;
    AudioCacheWriter(float samplingRate, DSP::ChannelConfig config, std::int64_t frames)
        : frames(frames), cache(std::make_shared<AudioCache>(samplingRate, config, frames))
    {
    }

    std::int64_t frames = 0;
    std::shared_ptr<AudioCache> cache;
};

// The first frame at which any channel's magnitude is strictly above `threshold`; none when no
// sample is (NaN never is). Any thread; no allocation, no lock.
std::optional<std::int64_t> FindFirstSampleAbove(const DSP::MultichannelBufferView<const float>& view,
                                                 float threshold);

// Frames a recorder keeps resident ahead of its writes: 256 KiB of each channel, a third of a
// second at 192 kHz, far more than the write-ahead thread lags behind a writer in real time.
inline constexpr std::int64_t kWriteAheadFrames = 65536;
// What a recorder that runs from its construction on makes resident at once, before any write:
// 64 KiB of each channel, 85 ms at 192 kHz, longer than the write-ahead thread sleeps when idle.
inline constexpr std::int64_t kWriteAheadFirstFrames = 16384;

// Seconds to frames in single precision, half away from zero; dB to the linear level (0 below
// -400 dB). Shared by the recorders.
std::int64_t SecondsToFrames(float seconds, float samplingRate);
float ThresholdFromDB(float thresholdDb);

} // namespace Tavi
