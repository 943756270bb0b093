#include "audio/decode/WMADecoder.h"

#include "audio/decode/RuntimeModules.h"
#include "platform/media/AudioReader.h"
#include "platform/vector/Convert.h"
#include "platform/vector/Interleave.h"

#include <algorithm>

namespace Audio::Decode::WMA {

namespace {

using XqPlatform::Media::AudioReader;

String Hex(int code)
{
    return String::NumberUInt(static_cast<std::uint32_t>(code), 16).ToUpper();
}

} // namespace

bool IsWindowsMediaData(std::span<const std::uint8_t> header)
{
    auto runtime = RuntimeModules::GetWindowsMediaModule();
    if (!runtime || !runtime->GetFunction(RuntimeModules::GetWindowsMediaEntryPoint()))
        return false;
    return XqPlatform::Media::ProbeContainer(header) == "asf";
}

Decoder::Decoder(const FilePath& path) : DecoderBase(path) {}

Decoder::~Decoder() = default;

DecodeResult<WaveFormat> Decoder::Open()
{
    if (m_synced)
        return m_format;
    auto runtime = RuntimeModules::GetWindowsMediaModule();
    if (!runtime)
        return MakeError("Failed to load WMA library", 3);
    if (!runtime->GetFunction(RuntimeModules::GetWindowsMediaEntryPoint()))
        return MakeError("Failed to load WMCreateSyncReader", 3);
    m_reader.reset();
    AudioReader::OpenError error;
    m_reader = AudioReader::Open(m_path.ToNativeString().c_str(), error);
    if (!m_reader) {
        if (error.kind == AudioReader::OpenError::NoAudio)
            return MakeError("No audio streams found.");
        return MakeError("Unable to open file. 0x%1").AddTextArgument(Hex(error.code));
    }
    const auto& info = m_reader->Info();
    m_format = WaveFormat{info.channels, 4, info.sampleRate, true, 0};
    m_length = static_cast<std::uint32_t>(std::clamp<std::int64_t>(info.declaredFrames, 0, 0xFFFFFFFF));
    m_position = 0;
    m_truncated = false;
    m_synced = true;
    return m_format;
}

std::uint32_t Decoder::GetFramesRemaining() const
{
    return m_synced && m_length > m_position ? m_length - m_position : 0;
}

void Decoder::FollowPosition()
{
    m_position = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_reader->Position(), 0xFFFFFFFF));
    if (m_position > m_length)
        m_length = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(m_position) + 1024, 0xFFFFFFFF));
}

DecodeResult<void> Decoder::Seek(std::uint32_t frame)
{
    if (frame == m_position)
        return XqCore::success();
    if (!m_synced)
        return MakeError("Seek to %1 when not sync'd").AddArgument(frame);
    const bool landed = m_reader->SeekToFrame(frame);
    FollowPosition();
    if (!landed) {
        // The stream ended first: its real length is known now.
        m_length = m_position;
        return MakeError("Seek to %1, total sample frames %2").AddArgument(frame).AddArgument(m_length);
    }
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                 std::uint32_t& framesRead)
{
    framesRead = 0;
    if (!m_synced)
        return NotSynced("ReadFloatInterleaved %1 when not sync'd", frames);
    if (frames == 0)
        return XqCore::success();
    const auto status = m_reader->Read(destination, frames, framesRead);
    if (status == AudioReader::Status::Failed)
        m_truncated = true;
    FollowPosition();
    if (status != AudioReader::Status::Frames)
        m_length = m_position;
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                                  std::uint32_t& framesRead)
{
    framesRead = 0;
    if (!m_synced)
        return NotSynced("ReadFloatInterleaved %1 when not sync'd", frames);
    auto* block = reinterpret_cast<float*>(m_floatBlock.Reserve(Samples(frames) * sizeof(float)));
    if (auto read = ReadFloatInterleaved(frames, block, framesRead); !read || framesRead == 0)
        return read;
    XqPlatform::Vector::Convert(block, destination, static_cast<int>(Samples(framesRead)));
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                                 std::uint32_t& framesRead)
{
    framesRead = 0;
    if (!m_synced)
        return NotSynced("ReadInt16Interleaved %1 when not sync'd", frames);
    auto* block = reinterpret_cast<float*>(m_floatBlock.Reserve(Samples(frames) * sizeof(float)));
    if (auto read = ReadFloatInterleaved(frames, block, framesRead); !read || framesRead == 0)
        return read;
    XqPlatform::Vector::Convert(block, destination, static_cast<int>(Samples(framesRead)),
                                XqPlatform::Vector::Rounding::Zero, -15);
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                                   std::uint32_t& framesRead)
{
    framesRead = 0;
    if (!m_synced)
        return NotSynced("ReadFloatDeinterleaved %1 when not sync'd", frames);
    auto* block = reinterpret_cast<float*>(m_interleave.Reserve(Samples(frames) * sizeof(float)));
    if (auto read = ReadFloatInterleaved(frames, block, framesRead); !read || framesRead == 0)
        return read;
    XqPlatform::Vector::Deinterleave(block, static_cast<int>(m_format.channels), static_cast<int>(framesRead),
                                     channelBuffers);
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadInt16Deinterleaved(std::uint32_t frames, std::int16_t** channelBuffers,
                                                   std::uint32_t& framesRead)
{
    framesRead = 0;
    if (!m_synced)
        return NotSynced("ReadInt16Deinterleaved %1 when not sync'd", frames);
    auto* block = reinterpret_cast<std::int16_t*>(m_interleave.Reserve(Samples(frames) * sizeof(std::int16_t)));
    if (auto read = ReadInt16Interleaved(frames, block, framesRead); !read || framesRead == 0)
        return read;
    XqPlatform::Vector::Deinterleave(block, static_cast<int>(m_format.channels), static_cast<int>(framesRead),
                                     channelBuffers);
    return XqCore::success();
}

DecodeResult<void> Decoder::Close()
{
    m_reader.reset();
    m_synced = false;
    m_position = 0;
    return XqCore::success();
}

} // namespace Audio::Decode::WMA
