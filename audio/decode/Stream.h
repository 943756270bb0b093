#pragma once

#include "XqBase/Util/ErrorVariant.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/Util/File.h"
#include "XqBase/common/String.h"
#include "audio/decode/BadFormatError.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Audio {

using XqCore::Private::String;

// The sample format of a decoder's native data (and of the encoders).
struct WaveFormat {
    std::uint32_t channels = 0;
    std::uint32_t bytesPerSample = 0;
    std::uint32_t sampleRate = 0;
    bool isFloat = false;
    std::uint32_t channelMask = 0; // speaker mask of an extensible WAVE header, else 0

    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

// A point (no end) or a region (inclusive end frame) of a file.
struct Marker {
    std::uint32_t position = 0;
    std::optional<std::uint32_t> end;
    String label;
    String note;
};

namespace Decode {

// What GetType answers; the factory makes decoders by these numbers.
enum class DecoderKind : std::uint32_t {
    None = 0,
    WMA = 1,
    WAV = 2,
    AIFF = 3,
    FLAC = 4,
    WMAAlias = 5,
    Ogg = 6,
    REX = 7,
    MMF = 11,
};

constexpr bool IsCompressedKind(DecoderKind kind)
{
    return kind != DecoderKind::WAV && kind != DecoderKind::AIFF && kind != DecoderKind::REX;
}

// The sampling rates every reader accepts, in Hz. Checked where a header is read, so that no
// buffer is ever sized from a rate outside it; a rate from a float field (AIFF) is checked as a
// double, so NaN and infinities fail too.
constexpr double kMinSampleRate = 1000.0;
constexpr double kMaxSampleRate = 1000000.0;
constexpr bool IsSupportedSampleRate(double rate)
{
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

// How every decoder opens its file: reading, regular files only.
constexpr Util::File::OpenMode kAudioFileOpenMode = Util::File::OpenMode::Read | Util::File::OpenMode::RegularFile;

using DecodeError = Util::ErrorVariant<BadFormatError, Util::File::Error>;
template <class T> using DecodeResult = XqCore::expected<T, DecodeError>;

// One audio input, read as sample frames from its start. Constructed from a path without touching
// the file; "sync'd" from a successful Open until Close; reads and seeks outside that state fail
// (a seek to the current position always succeeds). Frame counts and positions are 32-bit.
// No locks: one thread at a time (usually a background task) uses a stream; reads may allocate
// scratch space the first time a block size is seen and never after.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual std::uint32_t GetType() const = 0;
    virtual DecodeResult<WaveFormat> Open() = 0;
    virtual DecodeResult<WaveFormat> Sync() = 0;
    virtual WaveFormat GetFormat() const = 0;
    virtual std::uint32_t GetLength() const = 0;
    virtual bool IsTruncated() const { return false; }
    virtual std::uint32_t GetPosition() const = 0;
    virtual std::uint32_t GetFramesRemaining() const = 0;
    virtual DecodeResult<void> Seek(std::uint32_t frame) = 0;
    // No decoder gives these a meaning.
    virtual void Touch() {}
    virtual bool QueryFlag() const { return false; }
    virtual double QueryValue() const { return 0.0; }
    virtual DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                    std::uint32_t& framesRead) = 0;
    virtual DecodeResult<void> ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                                     std::uint32_t& framesRead) = 0;
    virtual DecodeResult<void> ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                                      std::uint32_t& framesRead) = 0;
    virtual DecodeResult<void> ReadInt16Deinterleaved(std::uint32_t frames, std::int16_t** channelBuffers,
                                                      std::uint32_t& framesRead) = 0;
    virtual DecodeResult<void> ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                                    std::uint32_t& framesRead) = 0;
    // Interleaved frames in the layout GetFormat names: channels x bytesPerSample bytes a frame,
    // little-endian, nothing written past the frames asked for.
    virtual DecodeResult<void> ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                                  std::uint32_t& framesRead) = 0;
    // Chunk identifiers are four-character codes with the first character most significant.
    virtual std::size_t GetChunkCount() const { return 0; }
    virtual void GetChunkInfo(std::uint32_t /*index*/, std::int32_t& /*identifier*/, bool& /*flag*/) const {}
    virtual DecodeResult<void> ReadChunkAt(std::uint32_t /*index*/, std::vector<std::uint8_t>& /*data*/)
    {
        return XqCore::success();
    }
    virtual bool HasChunk(std::int32_t /*identifier*/) const { return false; }
    virtual DecodeResult<void> ReadChunk(std::int32_t /*identifier*/, std::vector<std::uint8_t>& data)
    {
        data.clear();
        return XqCore::success();
    }
    virtual bool HasApplicationChunk(std::int32_t /*signature*/) const { return false; }
    virtual DecodeResult<void> ReadApplicationChunk(std::int32_t /*signature*/,
                                                    std::vector<std::uint8_t>& data)
    {
        data.clear();
        return XqCore::success();
    }
    virtual DecodeResult<void> GetMarkers(std::vector<Marker>& markers)
    {
        markers.clear();
        return XqCore::success();
    }
    virtual DecodeResult<void> Close() = 0;
    virtual ~Stream() = default;
};

// The four-character code of a chunk identifier ("data" is 0x64617461).
constexpr std::uint32_t FourCC(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

} // namespace Decode
} // namespace Audio
