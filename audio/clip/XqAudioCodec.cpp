/*
 * Gives one object for reading or writing an audio file: it holds either a decoder or an encoder
 * and passes calls on to it under one lock. Open and Reopen install a decoder, Create an encoder;
 * Commit closes the encoder and opens the same path, so that what was written can be read. Open
 * and Create refuse to run while either is set, so a Close must come first. Commit and Reopen call
 * other locking methods while they hold the lock, so it must be re-entrant.
 */
#include "audio/clip/XqAudioCodec.h"

#include "XqBase/Util/File.h"
#include "audio/decode/DecoderFactory.h"

#include <algorithm>
#include <mutex>

namespace Neuron::Codec {

namespace {

const char kNotWriting[] = "Call to WriteFloatInterleaved() in a file not open for writing.";

template <class E> std::shared_ptr<Util::Error> Share(const E& error)
{
    return std::make_shared<E>(error);
}

} // namespace

XqAudioCodecBase::XqAudioCodecBase() : m_lock(String("XqAudioCodecBase")) {}

XqAudioCodecBase::~XqAudioCodecBase() = default;

// Call with m_lock held. With neither set, the format is a default one.
Audio::WaveFormat XqAudioCodecBase::FormatLocked() const
{
    if (m_encoder)
        return m_encoder->GetFormat();
    if (m_decoder)
        return m_decoder->GetFormat();
    return {};
}

Audio::WaveFormat XqAudioCodecBase::GetFormat() const
{
    std::lock_guard guard(m_lock);
    return FormatLocked();
}

std::uint32_t XqAudioCodecBase::GetChannelCount() const
{
    return GetFormat().channels;
}

float XqAudioCodecBase::GetSamplingRate() const
{
    return static_cast<float>(GetFormat().sampleRate);
}

void XqAudioCodecBase::GetSampleFormat(int* bits, bool* isFloat) const
{
    const Audio::WaveFormat format = GetFormat();
    // The bits come from the stored width, so 3 bytes per sample give 24.
    if (bits)
        *bits = static_cast<int>(format.bytesPerSample * 8);
    if (isFloat)
        *isFloat = format.isFloat;
}

std::uint64_t XqAudioCodecBase::GetFileSize() const
{
    std::lock_guard guard(m_lock);
    if (m_path.IsEmpty())
        return 0;
    // Asks for the size of the file at m_path on each call, so it does not depend on an open
    // codec; Close keeps m_path.
    return Util::File(m_path).GetSize().value_or(0);
}

std::optional<String> XqAudioCodecBase::GetPath() const
{
    std::lock_guard guard(m_lock);
    if (m_path.IsEmpty())
        return std::nullopt;
    return m_path.GetString();
}

std::uint64_t XqAudioCodecBase::GetFrameCount() const
{
    std::lock_guard guard(m_lock);
    if (m_encoder)
        return m_framesWritten;
    return m_decoder ? m_decoder->GetLength() : 0;
}

// `delivered`, where asked: the frames the stream gave, the rest of the destination zeroed.
template <class T>
bool XqAudioCodecBase::Read(std::uint64_t firstFrame, std::uint32_t frames, T* destination, int* errorNumber,
                            std::uint32_t* delivered)
{
    std::lock_guard guard(m_lock);
    if (delivered)
        *delivered = 0;
    // Cleared on each read, so GetLastReadError speaks of the latest one.
    m_lastReadError.reset();
    if (!m_decoder) {
        // Without a decoder the caller gets silence and success; a delivered count of 0 tells it
        // from real frames.
        std::fill(destination, destination + std::uint64_t(frames) * FormatLocked().channels, T(0));
        return true;
    }
    // Stream positions are 32-bit; a frame beyond them cannot be reached.
    if (firstFrame > UINT32_MAX) {
        // No stream error exists for this case, so the number is 0 and m_lastReadError stays
        // empty; only the false result shows the failure.
        if (errorNumber)
            *errorNumber = 0;
        return false;
    }
    if (auto moved = m_decoder->Seek(static_cast<std::uint32_t>(firstFrame)); !moved) {
        if (errorNumber)
            *errorNumber = moved.error().GetCode();
        m_lastReadError = moved.error();
        return false;
    }
    std::uint32_t read = 0;
    auto result = [&] {
        if constexpr (std::is_same_v<T, float>)
            return m_decoder->ReadFloatInterleaved(frames, destination, read);
        else
            return m_decoder->ReadDoubleInterleaved(frames, destination, read);
    }();
    if (!result) {
        if (errorNumber)
            *errorNumber = result.error().GetCode();
        m_lastReadError = result.error();
        return false;
    }
    if (delivered) {
        *delivered = std::min(read, frames);
        // A short read is filled up with zeros: 1000 of 1024 stereo frames leave samples 2000 to
        // 2047 at 0. The min above keeps the start of the fill inside the buffer should the stream
        // report more than was asked.
        const std::uint64_t channels = FormatLocked().channels;
        std::fill(destination + std::uint64_t(*delivered) * channels, destination + std::uint64_t(frames) * channels,
                  T(0));
    }
    return true;
}

// Passes no place for a delivered count; a caller that has to know about a short read uses the
// UpTo form, which also zeroes the rest.
bool XqAudioCodecBase::ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames,
                                             double* destination, int* errorNumber)
{
    return Read(firstFrame, frames, destination, errorNumber, nullptr);
}

bool XqAudioCodecBase::ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames,
                                            float* destination, int* errorNumber)
{
    return Read(firstFrame, frames, destination, errorNumber, nullptr);
}

bool XqAudioCodecBase::ReadDoubleInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames,
                                                 double* destination, std::uint32_t& delivered, int* errorNumber)
{
    return Read(firstFrame, frames, destination, errorNumber, &delivered);
}

bool XqAudioCodecBase::ReadFloatInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames,
                                                float* destination, std::uint32_t& delivered, int* errorNumber)
{
    return Read(firstFrame, frames, destination, errorNumber, &delivered);
}

std::optional<Audio::Decode::DecodeError> XqAudioCodecBase::GetLastReadError() const
{
    std::lock_guard guard(m_lock);
    return m_lastReadError;
}

bool XqAudioCodecBase::IsOpen() const
{
    std::lock_guard guard(m_lock);
    return m_encoder || m_decoder;
}

// Leaves m_path in place: Commit opens it again, and GetPath still answers. A second call does
// nothing.
void XqAudioCodecBase::Close()
{
    std::lock_guard guard(m_lock);
    if (m_encoder) {
        (void)m_encoder->Close();
        m_encoder.reset();
    } else if (m_decoder) {
        (void)m_decoder->Close();
        m_decoder.reset();
    }
}

Decode::OpenResult XqAudioCodecBase::Reopen(const String& path)
{
    std::lock_guard guard(m_lock);
    // The old file is closed before the new path is tried, so a failure does not bring it back. An
    // empty path just closes and returns 1, the code that other failures here give too, without a
    // message.
    Close();
    m_path = FilePath(path);
    m_decoder = nullptr;
    if (!path.empty())
        if (auto made = MakeDecoder(m_path))
            m_decoder = made.value();
    if (m_decoder && m_decoder->Sync())
        return {0, String()};
    return {1, String()};
}

CodecResult XqAudioCodecBase::Open(const FilePath& path)
{
    std::lock_guard guard(m_lock);
    if (m_encoder || m_decoder)
        return Share(CodecError(2, "Open(): Codec already open"));
    auto made = MakeDecoder(path);
    if (!made)
        return Share(made.error());
    m_decoder = made.value();
    if (!m_decoder)
        return Share(CodecError(1, "Open(): Codec could not find a suitable decoder."));
    // The decoder is set already, so after a failed Sync a new Open needs a Close first.
    m_path = path;
    if (auto synced = m_decoder->Sync(); !synced)
        return Share(synced.error());
    return XqCore::success();
}

CodecResult XqAudioCodecBase::Create(const FilePath& path, const Audio::WaveFormat& format)
{
    std::lock_guard guard(m_lock);
    if (m_encoder || m_decoder)
        return Share(CodecError(2, "Create(): Codec already open"));
    m_encoder = MakeEncoder(path, format);
    if (!m_encoder)
        return Share(CodecError(0, "Create(): Codec could not create a suitable encoder."));
    m_path = path;
    if (auto opened = m_encoder->Open(); !opened)
        return Share(opened.error());
    return XqCore::success();
}

CodecResult XqAudioCodecBase::WriteFloatInterleaved(std::uint32_t frames, const float* samples)
{
    std::lock_guard guard(m_lock);
    if (!m_encoder)
        return Share(CodecError(0, kNotWriting));
    if (auto written = m_encoder->WriteFloatInterleaved(frames, samples); !written)
        return Share(written.error());
    // Counted only after success; GetFrameCount reports this number while the encoder is set.
    m_framesWritten += frames;
    return XqCore::success();
}

CodecResult XqAudioCodecBase::Commit()
{
    std::lock_guard guard(m_lock);
    if (!m_encoder)
        return Share(CodecError(0, kNotWriting));
    // Close must run first, as Open refuses while the encoder is set. Open gets a reference to
    // m_path itself, so Close must not clear it. The lock is held over both, so no other locked
    // call finds the codec closed in between.
    Close();
    return Open(m_path);
}

// Has three outcomes: a stream, an error from opening, or null for a file that is not identified.
// Reopen treats the last two alike, while Open gives each its own error.
Audio::Decode::DecodeResult<std::shared_ptr<Audio::Decode::Stream>>
XqAudioDecoder::MakeDecoder(const FilePath& path)
{
    // The same way in as every other reader of audio files, so a file that the identified
    // decoder refuses but another kind reads opens here too; an unidentified file has none.
    if (!Audio::Decode::IdentifyDecoder(path, true))
        return nullptr;
    auto opened = Audio::Decode::OpenDecoderWithFallback(path);
    if (!opened)
        return opened.error();
    return opened.value().stream;
}

} // namespace Neuron::Codec
