/*
 * Opens a compressed audio file through the platform's AudioReader and hands the reader to the
 * base class's Start, which produces Open's result. While m_synced is set, Open answers with the
 * stored format and opens nothing.
 */
#include "audio/decode/MMFDecoder.h"

#include "platform/media/AudioReader.h"

namespace Audio::Decode::MMF {

Decoder::Decoder(const FilePath& path) : MediaReaderDecoder(path) {}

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
    // A null reader has its reason in error.kind: Runtime, File, or anything else, which is
    // reported as a failed audio type.
    if (!reader && error.kind == XqPlatform::Media::AudioReader::OpenError::Runtime)
        return MakeError("MFStartup was unable to Initialize");
    if (!reader)
        return error.kind == XqPlatform::Media::AudioReader::OpenError::File
                   ? MakeError("Unable to create a reader")
                   : MakeError("Unable to create the audio type");
    if (const std::uint32_t rate = reader->Info().sampleRate; !IsSupportedSampleRate(rate))
        return MakeError("Bad sampling rate: %1").AddArgument(rate);
    return Start(std::move(reader));
}

} // namespace Audio::Decode::MMF
