#pragma once

#include "audio/decode/Stream.h"
#include "audio/decode/detail/SampleBlocks.h"

#include <cstdint>
#include <optional>

namespace Audio::Decode::detail {

// What every decoder stream shares: its path, format, sync'd state, frame position and length,
// the shared messages, the checks that open each read and seek, and the reads that other reads
// are made of. A decoder fills in Open, Close, Seek's move and its native reads.
// One thread at a time, as for every stream; the scratch buffers only grow.
class DecoderBase : public Stream {
public:
    explicit DecoderBase(const FilePath& path);
    // A stream over something other than a named file: errors carry `errorPath`.
    DecoderBase(const FilePath& path, String errorPath);

    DecodeResult<WaveFormat> Sync() override { return Open(); }
    WaveFormat GetFormat() const override { return m_format; }
    std::uint32_t GetLength() const override { return m_length; }
    std::uint32_t GetPosition() const override { return m_position; }
    std::uint32_t GetFramesRemaining() const override
    {
        return m_synced && m_length > m_position ? m_length - m_position : 0;
    }

    // The interleaved read, split per channel.
    DecodeResult<void> ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                              std::uint32_t& framesRead) override;
    DecodeResult<void> ReadInt16Deinterleaved(std::uint32_t frames, std::int16_t** channelBuffers,
                                              std::uint32_t& framesRead) override;

protected:
    BadFormatError MakeError(const char* format, int code = 0) const;
    // "<operation> %1 when not sync'd" with the requested count.
    BadFormatError NotSynced(const char* messageFormat, std::uint32_t frames) const
    {
        return MakeError(messageFormat).AddArgument(frames);
    }
    // Steps that precede every move: a seek to the current position succeeds at once, a seek
    // outside the sync'd state or past the length fails. Empty when the decoder must move.
    std::optional<DecodeResult<void>> CheckSeek(std::uint32_t frame) const;
    // How many of the requested frames a read may deliver: min(frames, remaining), unless the
    // decoder's source decides where the stream ends.
    virtual std::uint32_t Limit(std::uint32_t frames) const { return std::min(frames, GetFramesRemaining()); }
    // What opens every read: framesRead = 0, the not-sync'd failure, and success at once when
    // nothing is to be delivered. Empty when the read goes on with `n` frames.
    std::optional<DecodeResult<void>> BeginRead(const char* notSyncedFormat, std::uint32_t frames,
                                                std::uint32_t& framesRead, std::uint32_t& n) const
    {
        framesRead = 0;
        if (!m_synced)
            return DecodeResult<void>(NotSynced(notSyncedFormat, frames));
        n = Limit(frames);
        if (n == 0)
            return DecodeResult<void>(XqCore::success());
        return std::nullopt;
    }

    // For decoders whose native samples are 32-bit floats: the double and 16-bit reads are made
    // from the float read (doubles widened exactly; 16-bit as x * 32768 toward zero, saturated).
    DecodeResult<void> ReadDoubleFromFloat(std::uint32_t frames, double* destination,
                                           std::uint32_t& framesRead);
    DecodeResult<void> ReadInt16FromFloat(std::uint32_t frames, std::int16_t* destination,
                                          std::uint32_t& framesRead);
    std::uint64_t Samples(std::uint32_t frames) const
    {
        return static_cast<std::uint64_t>(frames) * m_format.channels;
    }

    FilePath m_path;
    String m_errorPath; // the native text of the path, as errors carry it
    bool m_synced = false;
    WaveFormat m_format;
    std::uint32_t m_position = 0;
    std::uint32_t m_length = 0;
    ScratchBuffer m_conversion;
    ScratchBuffer m_interleave;
    ScratchBuffer m_floatBlock; // the float read under the double and 16-bit reads
};

// A decoder whose native samples are 32-bit floats: the double, 16-bit and raw reads are made
// from its float read.
class FloatDecoderBase : public DecoderBase {
public:
    using DecoderBase::DecoderBase;

    DecodeResult<void> ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                             std::uint32_t& framesRead) override
    {
        return ReadDoubleFromFloat(frames, destination, framesRead);
    }
    DecodeResult<void> ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                            std::uint32_t& framesRead) override
    {
        return ReadInt16FromFloat(frames, destination, framesRead);
    }
    DecodeResult<void> ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                          std::uint32_t& framesRead) override
    {
        return ReadFloatInterleaved(frames, reinterpret_cast<float*>(destination), framesRead);
    }
};

} // namespace Audio::Decode::detail
