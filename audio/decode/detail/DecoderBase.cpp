/*
 * Holds the seek checks and the reads that are built from other reads. Each derived read takes its
 * frame count from BeginRead, fills a scratch block through a virtual interleaved read, then
 * splits or converts the block into the caller's memory. The inner read reports framesRead, and
 * nothing here changes m_position.
 */
#include "audio/decode/detail/DecoderBase.h"

#include "platform/vector/Convert.h"
#include "platform/vector/Interleave.h"

namespace Audio::Decode::detail {

DecoderBase::DecoderBase(const FilePath& path) : m_path(path), m_errorPath(path.ToNativeString()) {}

DecoderBase::DecoderBase(const FilePath& path, String errorPath)
    : m_path(path), m_errorPath(std::move(errorPath))
{
}

BadFormatError DecoderBase::MakeError(const char* format, int code) const
{
    return BadFormatError(format, m_errorPath, code);
}

std::optional<DecodeResult<void>> DecoderBase::CheckSeek(std::uint32_t frame) const
{
    // Tested before the sync'd state, so a seek to frame 0 succeeds on a stream that was never
    // opened.
    if (frame == GetPosition())
        return DecodeResult<void>(XqCore::success());
    if (!m_synced)
        return DecodeResult<void>(MakeError("Seek to %1 when not sync'd").AddArgument(frame));
    // The length itself is a valid target, the end of the stream: with 100 frames, 100 passes and
    // 101 fails.
    if (frame > GetLength())
        return DecodeResult<void>(
            MakeError("Seek to %1, total sample frames %2").AddArgument(frame).AddArgument(GetLength()));
    return std::nullopt;
}

DecodeResult<void> DecoderBase::ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                                       std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    // n is already limited, so an oversized request does not inflate the scratch block.
    if (auto decided = BeginRead("ReadFloatDeinterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    auto* block = reinterpret_cast<float*>(m_interleave.Reserve(Samples(n) * sizeof(float)));
    if (auto read = ReadFloatInterleaved(n, block, framesRead); !read)
        return read;
    // The inner read may deliver fewer than n frames, so only framesRead of them are split.
    if (framesRead > 0)
        XqPlatform::Vector::Deinterleave(block, static_cast<int>(m_format.channels),
                                         static_cast<int>(framesRead), channelBuffers);
    return XqCore::success();
}

DecodeResult<void> DecoderBase::ReadInt16Deinterleaved(std::uint32_t frames, std::int16_t** channelBuffers,
                                                       std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadInt16Deinterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    // This block must stay apart from m_floatBlock: the read below may be ReadInt16FromFloat,
    // which fills m_floatBlock while writing its result here.
    auto* block = reinterpret_cast<std::int16_t*>(m_interleave.Reserve(Samples(n) * sizeof(std::int16_t)));
    if (auto read = ReadInt16Interleaved(n, block, framesRead); !read)
        return read;
    if (framesRead > 0)
        XqPlatform::Vector::Deinterleave(block, static_cast<int>(m_format.channels),
                                         static_cast<int>(framesRead), channelBuffers);
    return XqCore::success();
}

DecodeResult<void> DecoderBase::ReadDoubleFromFloat(std::uint32_t frames, double* destination,
                                                    std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadFloatInterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    auto* block = reinterpret_cast<float*>(m_floatBlock.Reserve(Samples(n) * sizeof(float)));
    if (auto read = ReadFloatInterleaved(n, block, framesRead); !read)
        return read;
    // Convert counts samples, not frames: 3 stereo frames are 6 values.
    if (framesRead > 0)
        XqPlatform::Vector::Convert(block, destination, static_cast<int>(Samples(framesRead)));
    return XqCore::success();
}

DecodeResult<void> DecoderBase::ReadInt16FromFloat(std::uint32_t frames, std::int16_t* destination,
                                                   std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadInt16Interleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    auto* block = reinterpret_cast<float*>(m_floatBlock.Reserve(Samples(n) * sizeof(float)));
    if (auto read = ReadFloatInterleaved(n, block, framesRead); !read)
        return read;
    // The exponent -15 matches a scale of 32768: 0.5 gives 16384, while 1.0 would give 32768 and
    // saturates to 32767.
    if (framesRead > 0)
        XqPlatform::Vector::Convert(block, destination, static_cast<int>(Samples(framesRead)),
                                    XqPlatform::Vector::Rounding::Zero, -15);
    return XqCore::success();
}

} // namespace Audio::Decode::detail
