#pragma once

#include "audio/decode/detail/ChunkedDecoder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Audio::Decode::WAV {

// RIFF and RF64 WAVE files (PCM, IEEE float, extensible; broadcast extension, cue points and
// labels). All fields are little-endian; every size is checked against the file before it is
// used, so a hostile header costs an error, never a large allocation. One thread at a time.
class Decoder : public detail::ChunkedDecoder {
public:
    // What the decoder reads through: a file, or anything that behaves like one (tests).
    class AbstractFileInterface {
    public:
        virtual ~AbstractFileInterface() = default;
        virtual XqCore::expected<void, Util::File::Error> Open() = 0;
        virtual XqCore::expected<void, Util::File::Error> Close() = 0;
        // File size minus position (0 past the end); empty when not open.
        virtual std::optional<std::uint64_t> GetBytesRemaining() const = 0;
        virtual String GetPath() const = 0;
        virtual XqCore::expected<void, Util::File::Error> Seek(std::uint64_t offset) = 0;
        virtual std::optional<std::uint64_t> Tell() const = 0;
        // Fills the span completely or fails; an empty span succeeds without touching the file.
        virtual XqCore::expected<void, Util::File::Error> Read(std::span<std::uint8_t> bytes) = 0;
    };

    using ChunkRecord = detail::ChunkRecord;

    explicit Decoder(const FilePath& path);
    explicit Decoder(std::unique_ptr<AbstractFileInterface> file);
    ~Decoder() override;

    // At least 12 bytes, "RIFF" or "RF64" at 0 and "WAVE" at 8.
    static bool IsWaveHeader(std::span<const std::uint8_t> header);

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::WAV); }
    DecodeResult<WaveFormat> Open() override;
    bool IsTruncated() const override { return m_truncated; }
    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                             std::uint32_t& framesRead) override;
    DecodeResult<void> ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                          std::uint32_t& framesRead) override;
    bool HasApplicationChunk(std::int32_t identifier) const override { return HasChunk(identifier); }
    DecodeResult<void> ReadApplicationChunk(std::int32_t identifier, std::vector<std::uint8_t>& data) override
    {
        return ReadChunk(identifier, data);
    }
    DecodeResult<void> GetMarkers(std::vector<Marker>& markers) override;
    DecodeResult<void> Close() override;

    // The originator reference of the broadcast extension; empty without one.
    virtual DecodeResult<void> GetOriginatorReference(String& reference) const;
    DecodeResult<void> ReadChunkData(std::uint64_t offset, std::uint32_t size,
                                     std::vector<std::uint8_t>& data) override;

    // The bytes each sample is stored in for a format's width in bits; empty for widths no WAV
    // reader accepts (integers of 1 to 32 bits, floats of 32 or 64).
    static std::optional<std::uint32_t> StoredSampleBytes(bool isFloat, std::uint32_t bits);

    // The subformat GUID as text: Data1/Data2/Data3/Data4 bytes, hexadecimal without leading zeros.
    struct Guid {
        std::uint32_t data1 = 0;
        std::uint16_t data2 = 0;
        std::uint16_t data3 = 0;
        std::uint8_t data4[8] = {};
    };
    static String GuidText(const Guid& guid);

private:
    struct ChunkHeader {
        std::uint32_t id;
        std::uint32_t size;
    };

    // Empty when fewer than 8 bytes remain (the walk ends).
    DecodeResult<std::optional<ChunkHeader>> ReadChunkHeader();
    DecodeResult<void> ReadFormatChunk(std::uint32_t size);
    DecodeResult<void> ReadBroadcastExtension(std::uint32_t size, std::uint64_t offset, bool afterData);
    DecodeResult<void> ReadCuePoints(std::uint32_t size);
    DecodeResult<bool> ReadList(std::uint32_t size);
    std::uint64_t FrameBytes() const
    {
        return static_cast<std::uint64_t>(m_format.bytesPerSample) * m_format.channels;
    }
    DecodeResult<void> SeekToPosition() override;
    // n frames of stored bytes from where the file stands.
    DecodeResult<void> ReadStored(std::uint32_t frames, std::uint8_t* destination);

    std::unique_ptr<AbstractFileInterface> m_file;
    bool m_truncated = false;
    std::optional<std::uint64_t> m_dataOffset;
    std::optional<std::uint64_t> m_dataSize;
    std::map<std::uint32_t, Marker> m_markers;
    std::vector<std::uint8_t> m_broadcastExtension;
};

} // namespace Audio::Decode::WAV
