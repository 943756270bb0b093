#include "audio/decode/MMFDecoder.h"

#include "platform/media/AudioReader.h"

#include <algorithm>
#include <cstring>

namespace Audio::Decode::MMF {

namespace {

// What a declared duration may reserve up front: a header can claim anything.
constexpr std::int64_t kMaxReservedFrames = 48000LL * 60 * 20;
constexpr std::uint32_t kBlockFrames = 4096;

} // namespace

Decoder::Decoder(const FilePath& path) : MemoryDecoder(path) {}

Decoder::~Decoder() = default;

bool Decoder::CanOpen(const FilePath& path)
{
    XqPlatform::Media::AudioReader::OpenError error;
    return XqPlatform::Media::AudioReader::Open(path.ToNativeString().c_str(), error) != nullptr;
}

DecodeResult<WaveFormat> Decoder::Open()
{
    if (m_synced)
        return m_format;
    XqPlatform::Media::AudioReader::OpenError error;
    auto reader = XqPlatform::Media::AudioReader::Open(m_path.ToNativeString().c_str(), error);
    if (!reader && error.kind == XqPlatform::Media::AudioReader::OpenError::Runtime)
        return MakeError("MFStartup was unable to Initialize");
    if (!reader)
        return error.kind == XqPlatform::Media::AudioReader::OpenError::File
                   ? MakeError("Unable to create a reader")
                   : MakeError("Unable to create the audio type");
    const auto& info = reader->Info();
    if (!IsSupportedSampleRate(info.sampleRate))
        return MakeError("Bad sampling rate: %1").AddArgument(info.sampleRate);
    m_format = WaveFormat{info.channels, 4, info.sampleRate, true, 0};
    m_length = 0;
    m_position = 0;
    m_truncated = false;
    m_channelData.assign(info.channels, {});
    const auto reserve =
        static_cast<std::size_t>(std::clamp<std::int64_t>(info.declaredFrames, 0, kMaxReservedFrames));
    for (auto& channel : m_channelData)
        channel.reserve(reserve);

    std::vector<float> block(std::size_t(kBlockFrames) * info.channels);
    for (;;) {
        std::uint32_t got = 0;
        const auto status = reader->Read(block.data(), kBlockFrames, got);
        // Lengths are 32-bit: what lies past that cannot be addressed.
        got = std::min<std::uint32_t>(got, 0xFFFFFFFFu - m_length);
        for (std::uint32_t c = 0; c < info.channels; ++c) {
            auto& channel = m_channelData[c];
            const std::size_t at = channel.size();
            channel.resize(at + got);
            for (std::uint32_t i = 0; i < got; ++i)
                channel[at + i] = block[std::size_t(i) * info.channels + c];
        }
        m_length += got;
        if (status == XqPlatform::Media::AudioReader::Status::Failed)
            m_truncated = true;
        if (status != XqPlatform::Media::AudioReader::Status::Frames || m_length == 0xFFFFFFFFu)
            break;
    }
    m_channelTable.resize(info.channels);
    for (std::uint32_t c = 0; c < info.channels; ++c)
        m_channelTable[c] = m_channelData[c].data();
    m_synced = true;
    return m_format;
}

DecodeResult<void> Decoder::Close()
{
    m_synced = false;
    return XqCore::success();
}

} // namespace Audio::Decode::MMF
