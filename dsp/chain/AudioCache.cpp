/*
 * Stores audio in blocks that hold one contiguous lane of floats per channel, either in mapped
 * memory (the constructor) or in a scratch file (InTemporaryFile). Append writes frames at a
 * position and raises the sample count; Read copies frames out across blocks, while ViewAt hands
 * out pointers into the memory form. Once write-ahead has begun, Append also prepares the blocks
 * in front of the write position. Serialize turns either form into a msgpack record, and
 * Deserialize checks such a record and rebuilds the memory form. The free functions search a view
 * for a loud sample and convert seconds and decibels.
 */
#include "dsp/chain/AudioCache.h"

#include "XqBase/Util/MsgpackRecord.h"
#include "platform/shell/KnownFolders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

namespace Tavi {

namespace Mp = Util::Msgpack;

// The byte form stores little-endian floats as they lie in memory.
static_assert(std::endian::native == std::endian::little);

// The initializer guards the division so that a layout without channels reaches the throw below. A
// frame count of zero or less gives a cache without blocks, which InTemporaryFile relies on.
AudioCache::AudioCache(float samplingRate, DSP::ChannelConfig config, std::int64_t frames)
    : m_config(config), m_samplingRate(samplingRate), m_channels(DSP::GetNumChannels(config)),
      m_framesPerBlock(m_channels == 0 ? 0 : kSamplesPerBlock / m_channels)
{
    if (m_channels == 0)
        throw std::invalid_argument("AudioCache: a channel layout without channels");
    // Rounds up without adding to frames, so a huge count cannot overflow: at 1000 frames a block,
    // 2000 frames give 1999 / 1000 + 1 = 2 blocks and 2001 give 3.
    const std::int64_t blocks = frames > 0 ? (frames - 1) / m_framesPerBlock + 1 : 0;
    const auto bytes = static_cast<std::size_t>(m_framesPerBlock) * m_channels * sizeof(float);
    m_blocks.reserve(static_cast<std::size_t>(blocks));
    for (std::int64_t b = 0; b < blocks; ++b) {
        auto block = XqPlatform::Memory::ZeroedPages::Map(bytes);
        if (!block)
            throw std::bad_alloc();
        m_blocks.push_back(std::move(block));
    }
    m_blockCount = m_blocks.size();
}

// Returns null with error set when the folder, the file or its space cannot be had. In this form
// m_blocks stays empty and m_blockCount alone tells the size, so samples must be reached through
// FileOffset, not Channel.
std::shared_ptr<AudioCache> AudioCache::InTemporaryFile(float samplingRate, DSP::ChannelConfig config,
                                                        std::int64_t frames, int& error)
{
    auto cache = std::make_shared<AudioCache>(samplingRate, config, 0);
    const std::optional<std::string> folder = XqPlatform::LargeTemporaryFolder();
    if (!folder) {
        error = ENOENT;
        return nullptr;
    }
    if ((error = XqPlatform::ScratchFile::Create(*folder, cache->m_file)) != 0)
        return nullptr;
    const std::int64_t perBlock = cache->m_framesPerBlock;
    cache->m_blockCount = static_cast<std::size_t>(frames > 0 ? (frames - 1) / perBlock + 1 : 0);
    // Only the frames asked for: the rest of the last block stays a hole that reads as silence.
    for (std::size_t b = 0; b < cache->m_blockCount; ++b) {
        const std::int64_t inBlock = std::min(perBlock, frames - static_cast<std::int64_t>(b) * perBlock);
        for (std::uint32_t c = 0; c < cache->m_channels; ++c)
            if ((error = cache->m_file.Reserve(cache->FileOffset(b, c),
                                               static_cast<std::uint64_t>(inBlock) * sizeof(float))) != 0)
                return nullptr;
    }
    error = 0;
    return cache;
}

// Lanes lie m_framesPerBlock floats apart even in a partly filled block. Nothing is checked here:
// the block must exist in m_blocks, which rules out the file form.
float* AudioCache::Channel(std::size_t block, std::uint32_t channel) const
{
    return static_cast<float*>(m_blocks[block].Data()) + static_cast<std::size_t>(channel) * m_framesPerBlock;
}

// The file repeats the memory layout, lane after lane: with 2 channels and 1000 frames a block,
// channel 1 of block 1 starts at (1 * 2 + 1) * 1000 * 4 = 12000 bytes.
std::uint64_t AudioCache::FileOffset(std::size_t block, std::uint32_t channel) const
{
    const auto perBlock = static_cast<std::uint64_t>(m_framesPerBlock);
    return (block * m_channels + channel) * perBlock * sizeof(float);
}

// Calls f for the blocks that overlap the range, with a byte count measured from the start of a
// lane, not from the frame the range begins at. At 1000 frames a block, 900 to 2300 gives blocks
// 0, 1 and 2 with 4000, 4000 and 1200 bytes, capacity permitting. The first frame must not be
// negative, as it becomes an unsigned index.
template <typename F>
void AudioCache::ForBlocksBefore(std::int64_t from, std::int64_t end, F&& f)
{
    end = std::min(end, GetCapacity());
    for (auto b = static_cast<std::size_t>(from / m_framesPerBlock);
         b < m_writeAhead.size() && static_cast<std::int64_t>(b) * m_framesPerBlock < end; ++b) {
        const std::int64_t inBlock = std::min(end - static_cast<std::int64_t>(b) * m_framesPerBlock, m_framesPerBlock);
        f(*m_writeAhead[b], static_cast<std::size_t>(inBlock) * sizeof(float));
    }
}

// Does nothing for the file form or while write-ahead is already on, so a new distance needs
// EndWriteAhead first. The opening frames are touched here because Append looks ahead only after
// it has written.
void AudioCache::BeginWriteAhead(std::int64_t frames)
{
    if (frames <= 0 || !m_writeAhead.empty() || m_file)
        return;
    const auto laneBytes = static_cast<std::size_t>(m_framesPerBlock) * sizeof(float);
    // Built aside and moved in when complete, so an exception halfway leaves write-ahead off
    // instead of covering some of the blocks.
    std::vector<std::unique_ptr<XqPlatform::Memory::WriteAhead>> writeAhead;
    writeAhead.reserve(m_blocks.size());
    for (const auto& block : m_blocks)
        writeAhead.push_back(std::make_unique<XqPlatform::Memory::WriteAhead>(block, m_channels, laneBytes, laneBytes));
    m_writeAhead = std::move(writeAhead);
    m_aheadFrames = frames;
    ForBlocksBefore(0, frames, [](XqPlatform::Memory::WriteAhead& block, std::size_t bytes) { block.Touch(bytes); });
}

// The empty list lets BeginWriteAhead start again, and the zero distance makes Append skip its
// look-ahead.
void AudioCache::EndWriteAhead()
{
    m_writeAhead.clear();
    m_aheadFrames = 0;
}

// Splits the source at block borders and writes each piece lane by lane. A file error is not
// reported to the caller here: the first one is kept in m_writeError and the remaining pieces are
// still tried.
void AudioCache::Append(const DSP::MultichannelBufferView<const float>& source, std::int64_t position)
{
    // Only the part of [position, position + frames) inside the capacity is written or counted.
    if (position >= GetCapacity())
        return;
    const std::int64_t end = std::min<std::int64_t>(position + source.frames, GetCapacity());
    if (end <= 0 || end <= position)
        return;
    // Source frames that fall before 0 are dropped: position -100 with 300 frames gives end 200,
    // skip 100 and begin 0, so source frames 100 to 299 land at 0 to 199.
    std::int64_t skip = position < 0 ? -position : 0;
    const std::int64_t begin = position + skip;
    // A high-water mark: rewriting earlier frames does not lower it. It is raised before the
    // channel check, so a source with another channel count still moves it, though no samples are
    // written.
    m_numSamples = std::max(m_numSamples, end);
    if (source.ChannelCount() != m_channels)
        return;
    for (std::int64_t at = begin; at < end;) {
        const auto block = static_cast<std::size_t>(at / m_framesPerBlock);
        const std::int64_t offset = at % m_framesPerBlock;
        const std::int64_t n = std::min(end - at, m_framesPerBlock - offset);
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            if (!m_file) {
                std::memcpy(Channel(block, c) + offset, source.pointers[c] + skip, bytes);
            } else if (const int error = m_file.Write(FileOffset(block, c) +
                                                          static_cast<std::uint64_t>(offset) * sizeof(float),
                                                      source.pointers[c] + skip, bytes);
                       error != 0 && m_writeError == 0) {
                m_writeError = error;
            }
        }
        at += n;
        skip += n;
    }
    if (m_aheadFrames > 0) {
        ForBlocksBefore(end, end + m_aheadFrames,
                        [](XqPlatform::Memory::WriteAhead& block, std::size_t bytes) { block.Ahead(bytes); });
    }
}

// The view ends with its block, so a caller walking the cache must advance by the frames it got
// and ask again: offset 900 in a block of 1000 gives 100 frames. It can reach past m_numSamples,
// since only the capacity is checked. The file form has no memory to point to and gives an empty
// view.
DSP::MultichannelBufferView<const float> AudioCache::ViewAt(std::int64_t position) const
{
    if (position < 0 || position >= GetCapacity() || m_file)
        return {};
    const auto block = static_cast<std::size_t>(position / m_framesPerBlock);
    const std::int64_t offset = position % m_framesPerBlock;
    std::array<const float*, DSP::kMaxViewChannels> pointers{};
    for (std::uint32_t c = 0; c < m_channels; ++c)
        pointers[c] = Channel(block, c) + offset;
    return DSP::MultichannelBufferView<const float>(m_channels, static_cast<std::uint32_t>(m_framesPerBlock - offset),
                                                    pointers.data());
}

// Leaves a destination with another channel count untouched. A failed file read throws, with the
// pieces before it already copied.
void AudioCache::Read(const DSP::MultichannelBufferView<float>& destination, std::int64_t position) const
{
    if (destination.ChannelCount() != m_channels)
        return;
    std::int64_t done = 0;
    const std::int64_t frames = destination.frames;
    // Before the first frame and after the capacity there is nothing but silence.
    const auto silence = [&](std::int64_t count) {
        for (std::uint32_t c = 0; c < m_channels; ++c)
            std::fill_n(destination.pointers[c] + done, count, 0.0f);
        done += count;
    };
    // Position -100 with 256 frames writes 100 zeros and goes on at frame 0; position -1000 writes
    // 256 zeros and the loop below does not run. Comparing first also avoids negating the lowest
    // 64-bit value.
    if (position < 0)
        silence(position < -frames ? frames : -position);
    while (done < frames) {
        const std::int64_t at = position + done;
        if (at >= GetCapacity()) {
            silence(frames - done);
            break;
        }
        const auto block = static_cast<std::size_t>(at / m_framesPerBlock);
        const std::int64_t offset = at % m_framesPerBlock;
        const std::int64_t n = std::min(frames - done, m_framesPerBlock - offset);
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            if (!m_file) {
                std::memcpy(destination.pointers[c] + done, Channel(block, c) + offset, bytes);
            } else if (const int error = m_file.Read(FileOffset(block, c) +
                                                         static_cast<std::uint64_t>(offset) * sizeof(float),
                                                     destination.pointers[c] + done, bytes);
                       error != 0) {
                throw std::system_error(error, std::generic_category(),
                                        "AudioCache: its file cannot be read");
            }
        }
        done += n;
    }
}

// Packs the channels of each block back to back, cut to the frames in use. An empty result means
// the count cannot be encoded; a failed read of the file form throws instead.
std::vector<char> AudioCache::Serialize() const
{
    const std::int64_t blocks = static_cast<std::int64_t>(m_blockCount);
    // The form carries every block; a count that ends before the last one has no encoding, and a
    // count beyond 31 bits would be cut.
    if (m_numSamples > std::numeric_limits<std::int32_t>::max() ||
        (blocks > 0 && m_numSamples < (blocks - 1) * m_framesPerBlock))
        return {};
    std::vector<char> out;
    Mp::Writer w(out);
    // The samples, and a little for the keys and headers.
    w.Reserve(static_cast<std::size_t>(m_numSamples) * m_channels * sizeof(float) + 128 + 32 * m_blockCount);
    w.MapHeader(4);
    w.Key("channelConfig");
    w.Unsigned(m_config);
    w.Key("numSamples");
    w.Signed(m_numSamples);
    w.Key("samplingRate");
    w.Float(m_samplingRate);
    w.Key("blocks");
    w.ArrayHeader(m_blockCount);
    for (std::int64_t b = 0; b < blocks; ++b) {
        // Blocks before the last are written full: 2300 samples at 1000 frames a block give 1000,
        // 1000 and 300.
        const std::int64_t frames = b + 1 < blocks ? m_framesPerBlock : m_numSamples - b * m_framesPerBlock;
        const std::size_t channelBytes = static_cast<std::size_t>(frames) * sizeof(float);
        w.MapHeader(2);
        w.Key("numChannels");
        w.Signed(m_channels);
        w.Key("rawData");
        w.BinHeader(channelBytes * m_channels);
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            if (!m_file) {
                w.BinBody(Channel(static_cast<std::size_t>(b), c), channelBytes);
                continue;
            }
            // File lanes pass through a buffer of at most 1 MiB instead of being loaded whole. The
            // header above has already announced the total, so the parts must add up to
            // channelBytes for each channel.
            std::vector<char> part(std::min<std::size_t>(channelBytes, std::size_t{1} << 20));
            for (std::size_t done = 0; done < channelBytes; done += part.size()) {
                const std::size_t n = std::min(part.size(), channelBytes - done);
                if (const int error =
                        m_file.Read(FileOffset(static_cast<std::size_t>(b), c) + done, part.data(), n))
                    throw std::system_error(error, std::generic_category(),
                                            "AudioCache: its file cannot be read");
                w.BinBody(part.data(), n);
            }
        }
    }
    w.Finish();
    return out;
}

// Returns null both for a record it refuses and for any exception, a failed allocation included.
// Absent keys keep their zero defaults and then face the same checks as stored values.
std::shared_ptr<AudioCache> AudioCache::Deserialize(const void* data, std::size_t size)
{
    struct StoredBlock {
        std::uint32_t channels;
        std::int64_t frames;
        // Points into the record's bytes, so the unpacked record must outlive the copy at the end.
        const char* raw;
    };
    try {
        const Mp::Unpacked unpacked(static_cast<const char*>(data), size);
        Mp::KeyIndex record(unpacked.Get());
        std::uint32_t config = 0;
        std::int32_t numSamples = 0;
        float samplingRate = 0.0f;
        std::span<const msgpack::object> blocks;
        if (const msgpack::object* v = record.Find("channelConfig"))
            config = Mp::ReadInteger<std::uint32_t>(*v);
        if (const msgpack::object* v = record.Find("numSamples"))
            numSamples = Mp::ReadInteger<std::int32_t>(*v);
        if (const msgpack::object* v = record.Find("samplingRate"))
            samplingRate = Mp::ReadFloat(*v);
        if (const msgpack::object* v = record.Find("blocks"))
            blocks = Mp::ReadArray(*v);

        const std::uint32_t channels = DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(config));
        if (channels == 0 || numSamples < 0 || !std::isfinite(samplingRate))
            return {};
        const std::int64_t framesPerBlock = kSamplesPerBlock / channels;
        const std::int64_t blockCount = (numSamples + framesPerBlock - 1) / framesPerBlock;
        if (static_cast<std::int64_t>(blocks.size()) > blockCount)
            return {};
        // Everything is checked before the cache is made: its size follows the announced count,
        // which must not exceed the frames the bytes actually carry.
        std::vector<StoredBlock> stored;
        stored.reserve(blocks.size());
        std::int64_t carried = 0;
        for (const msgpack::object& block : blocks) {
            Mp::KeyIndex fields(block);
            std::int32_t blockChannels = 0;
            std::span<const char> raw;
            if (const msgpack::object* v = fields.Find("numChannels"))
                blockChannels = Mp::ReadInteger<std::int32_t>(*v);
            if (const msgpack::object* v = fields.Find("rawData"))
                raw = Mp::ReadBin(*v);
            if (blockChannels < 1)
                return {};
            // The length decides the frame count: 2400 bytes with 2 channels are 2400 / 4 / 2 =
            // 300 frames. Leftover bytes that do not fill a frame are dropped.
            const auto frames = static_cast<std::int64_t>(raw.size() / sizeof(float) / static_cast<std::uint32_t>(blockChannels));
            // Frames past the count would be audio that no reader is meant to see.
            const std::int64_t start = static_cast<std::int64_t>(stored.size()) * framesPerBlock;
            if (frames > framesPerBlock || start + frames > numSamples)
                return {};
            stored.push_back({static_cast<std::uint32_t>(blockChannels), frames, raw.data()});
            carried += frames;
        }
        // No block may exceed framesPerBlock or end past numSamples, so the sum gets there only if
        // the blocks before the last are full. At 1000 frames a block and a count of 2300, 1000 +
        // 900 + 300 = 2200 is refused, which keeps gaps out.
        if (carried < numSamples)
            return {};

        auto cache = std::make_shared<AudioCache>(samplingRate, static_cast<DSP::ChannelConfig>(config), numSamples);
        cache->m_numSamples = numSamples;
        for (std::size_t b = 0; b < stored.size(); ++b) {
            // Stored lanes are packed, cache lanes are not: for a last block of 300 frames at 1000
            // a block, channel 1 moves from byte 1200 to byte 4000.
            const std::size_t channelBytes = static_cast<std::size_t>(stored[b].frames) * sizeof(float);
            const std::size_t channelStride = static_cast<std::size_t>(framesPerBlock) * sizeof(float);
            // Lanes the stored block lacks stay zeroed, and surplus stored channels are ignored.
            for (std::uint32_t c = 0; c < std::min(channels, stored[b].channels); ++c) {
                cache->m_blocks[b].Populate(c * channelStride, channelBytes);
                std::memcpy(cache->Channel(b, c), stored[b].raw + c * channelBytes, channelBytes);
            }
        }
        return cache;
    } catch (...) {
        return {};
    }
}

// The result counts from the start of the view, not of the cache. The frame count doubles as the
// mark for no hit. The comparison is strict, so a sample equal to the threshold does not count,
// nor does NaN.
std::optional<std::int64_t> FindFirstSampleAbove(const DSP::MultichannelBufferView<const float>& view,
                                                 float threshold)
{
    std::uint32_t best = view.frames;
    for (std::uint32_t c = 0; c < view.ChannelCount(); ++c) {
        const float* samples = view.pointers[c];
        if (!samples)
            continue;
        // Only an earlier hit than the best so far can change the answer.
        for (std::uint32_t i = 0; i < best; ++i) {
            if (static_cast<float>(std::fabs(static_cast<double>(samples[i]))) > threshold) {
                best = i;
                break;
            }
        }
    }
    if (best == view.frames)
        return std::nullopt;
    return best;
}

// Rounds halves away from zero by adding half and letting the cast cut toward zero: a product of
// 2.5 gives 3, and -2.5 gives -3.
std::int64_t SecondsToFrames(float seconds, float samplingRate)
{
    const float product = seconds * samplingRate;
    const float rounded = product + (product >= 0.0f ? 0.5f : -0.5f);
    // The negated comparison also catches NaN, which fails every ordering test. The limit lies
    // below 2^63, where the cast would become undefined.
    if (!(std::fabs(rounded) < 9.0e18f))
        return 0;
    return static_cast<std::int64_t>(rounded);
}

// Turns decibels into linear amplitude: -20 gives exp(-2.3025851), about 0.1. Below -400 the
// result is exactly 0, with which FindFirstSampleAbove finds the first sample that is not zero.
float ThresholdFromDB(float thresholdDb)
{
    return thresholdDb < -400.0f ? 0.0f : std::exp(thresholdDb * 0.115129255f);
}

} // namespace Tavi
