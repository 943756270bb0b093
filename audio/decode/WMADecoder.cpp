/*
 * Opens compressed audio through the platform's media reader, but only once the runtime module
 * loads and exposes its entry point. Open then passes the checked reader to the inherited Start.
 */
#include "audio/decode/WMADecoder.h"

#include "audio/decode/RuntimeModules.h"
#include "platform/media/AudioReader.h"

#include <algorithm>

namespace Audio::Decode::WMA {

namespace {

using XqPlatform::Media::AudioReader;

String Hex(int code)
{
    // The unsigned cast prints a negative code as its 32-bit pattern: -1 becomes FFFFFFFF.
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

Decoder::Decoder(const FilePath& path) : MediaReaderDecoder(path) {}

Decoder::~Decoder() = default;

DecodeResult<WaveFormat> Decoder::Open()
{
    // A repeated Open, or a Sync, which calls it, returns the known format and keeps the current
    // reader.
    if (m_synced)
        return m_format;
    auto runtime = RuntimeModules::GetWindowsMediaModule();
    if (!runtime)
        return MakeError("Failed to load WMA library", 3);
    if (!runtime->GetFunction(RuntimeModules::GetWindowsMediaEntryPoint()))
        return MakeError("Failed to load WMCreateSyncReader", 3);
    AudioReader::OpenError error;
    auto reader = AudioReader::Open(m_path.ToNativeString().c_str(), error);
    if (!reader) {
        if (error.kind == AudioReader::OpenError::NoAudio)
            return MakeError("No audio streams found.");
        return MakeError("Unable to open file. 0x%1").AddTextArgument(Hex(error.code));
    }
    // Checked before Start takes ownership, so a rejected rate destroys the reader on return and
    // leaves m_synced false.
    if (const std::uint32_t rate = reader->Info().sampleRate; !IsSupportedSampleRate(rate))
        return MakeError("Bad sampling rate: %1").AddArgument(rate);
    return Start(std::move(reader));
}

} // namespace Audio::Decode::WMA
