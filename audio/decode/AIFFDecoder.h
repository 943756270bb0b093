#pragma once

#include "audio/decode/detail/ChunkedDecoder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace Audio::Decode::AIFF {

// AIFF and AIFC files (integer PCM of 16 to 32 bits, big-endian or "sowt" little-endian, and
// 32-bit float), with markers, comments and regions. All fields are big-endian; sizes and counts
// are checked against their chunk and the file before they are used. One thread at a time.
class Decoder : public detail::ChunkedDecoder {
public:
    using ChunkRecord = detail::ChunkRecord;
    struct ApplicationChunkRecord {
        std::uint32_t signature = 0;
        std::uint64_t offset = 0; // after the signature
        std::uint32_t size = 0;   // body size less the signature
    };

    explicit Decoder(const FilePath& path);
    // Chunks with these identifiers are read as sound data too, laid out as "SSND" is.
    Decoder(const FilePath& path, std::vector<std::uint32_t> soundChunkIds);
    ~Decoder() override;

    // At least 12 bytes, "FORM" at 0 and "AIFF" (respectively "AIFC") at 8.
    static bool IsAIFFHeader(std::span<const std::uint8_t> header);
    static bool IsAIFCHeader(std::span<const std::uint8_t> header);
    // Whether a decoder opens the file.
    static bool CanOpen(const FilePath& path);

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::AIFF); }
    DecodeResult<WaveFormat> Open() override;
    bool IsTruncated() const override { return m_truncated; }
    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                             std::uint32_t& framesRead) override;
    DecodeResult<void> ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                            std::uint32_t& framesRead) override;
    // Always little-endian samples, whatever the file stores.
    DecodeResult<void> ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                          std::uint32_t& framesRead) override;
    bool HasApplicationChunk(std::int32_t signature) const override;
    DecodeResult<void> ReadApplicationChunk(std::int32_t signature, std::vector<std::uint8_t>& data) override;
    DecodeResult<void> GetMarkers(std::vector<Marker>& markers) override;
    DecodeResult<void> Close() override;

    DecodeResult<void> ReadChunkData(std::uint64_t offset, std::uint32_t size,
                                     std::vector<std::uint8_t>& data) override;

    // Where the sample data lies (first byte, byte count) and whether its samples are big-endian;
    // meaningful once open.
    std::uint64_t GetDataOffset() const { return m_dataOffset.value_or(0); }
    std::uint64_t GetDataSize() const { return m_dataSize.value_or(0); }
    bool HasBigEndianSamples() const { return m_bigEndianSamples; }

    // The 80-bit extended value of the common chunk: sign and exponent word, then the mantissa.
    static double ExtendedToDouble(std::uint16_t signExponent, std::uint32_t mantissaHigh,
                                   std::uint32_t mantissaLow);

private:
    struct ChunkHeader {
        std::uint32_t id;
        std::uint32_t size;
    };
    struct MarkerEntry {
        std::uint32_t position = 0;
        std::optional<std::uint32_t> end;
        String label;
        String note;
    };

    DecodeResult<std::optional<ChunkHeader>> ReadChunkHeader();
    DecodeResult<void> ReadCommonChunk(std::uint32_t size, bool isAIFC);
    DecodeResult<void> ReadSoundDataChunk(std::uint32_t size);
    DecodeResult<void> ReadBascChunk(std::uint64_t offset, std::uint32_t size);
    DecodeResult<void> ReadTrnsChunk(std::uint64_t offset, std::uint32_t size);
    DecodeResult<void> ReadMarkerChunk(const ChunkRecord& chunk);
    DecodeResult<void> ReadCommentChunk(const ChunkRecord& chunk);
    DecodeResult<void> ReadRegionChunk(const ApplicationChunkRecord& chunk);
    DecodeResult<String> ReadText(std::uint32_t length);

    std::uint64_t FramesToBytes(std::uint64_t frames) const
    {
        return frames * m_format.bytesPerSample * m_format.channels;
    }
    std::uint64_t BytesToFrames(std::uint64_t bytes) const
    {
        const std::uint64_t frame = FramesToBytes(1);
        return frame == 0 ? 0 : bytes / frame;
    }
    DecodeResult<void> SetPosition(std::uint32_t frame);
    DecodeResult<void> SeekToPosition() override;
    // Reads n frames of stored bytes and turns them little-endian.
    DecodeResult<void> ReadLittleEndian(std::uint32_t frames, std::uint8_t* destination);
    // n frames of 24-bit samples widened to floats in place (the destination holds 4n bytes).
    DecodeResult<void> Read24AsFloat(std::uint32_t frames, float* destination);

    bool IsSoundChunk(std::uint32_t id) const;
    // Bytes from the read position to the end of the file as it was when opened.
    std::uint64_t BytesRemaining() const;

    Util::File m_file;
    // Taken at Open: asking the system before every chunk header made a file of a million
    // chunks take seconds to open.
    std::uint64_t m_fileSize = 0;
    std::vector<std::uint32_t> m_soundChunkIds;
    std::uint32_t m_bitsPerSample = 0;
    bool m_bigEndianSamples = false;
    bool m_truncated = false;
    std::optional<std::uint64_t> m_dataOffset;
    std::optional<std::uint64_t> m_dataSize;
    std::vector<ApplicationChunkRecord> m_applicationChunks;
    std::optional<std::uint32_t> m_bascValues[3];
    std::vector<std::uint32_t> m_trnsPositions;
    std::map<std::uint16_t, MarkerEntry> m_markers;
};

} // namespace Audio::Decode::AIFF
