#include "audio/decode/WMADecoder.h"

#include "audio/decode/RuntimeModules.h"
#include "platform/media/AudioReader.h"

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

Decoder::Decoder(const FilePath& path) : FloatDecoderBase(path) {}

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
    if (!IsSupportedSampleRate(info.sampleRate)) {
        const std::uint32_t rate = info.sampleRate;
        m_reader.reset();
        return MakeError("Bad sampling rate: %1").AddArgument(rate);
    }
    m_format = WaveFormat{info.channels, 4, info.sampleRate, true, 0};
    m_length = static_cast<std::uint32_t>(std::clamp<std::int64_t>(info.declaredFrames, 0, 0xFFFFFFFF));
    m_position = 0;
    m_truncated = false;
    m_synced = true;
    return m_format;
}

void Decoder::FollowPosition()
{
    m_position = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_reader->Position(), 0xFFFFFFFF));
    if (m_position > m_length)
        m_length =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(m_position) + 1024, 0xFFFFFFFF));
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
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadFloatInterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    const auto status = m_reader->Read(destination, n, framesRead);
    if (status == AudioReader::Status::Failed)
        m_truncated = true;
    FollowPosition();
    if (status != AudioReader::Status::Frames)
        m_length = m_position;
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
