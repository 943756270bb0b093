#pragma once

#include "XqBase/Util/File.h"
#include "audio/decode/detail/SampleBlocks.h"
#include "audio/encode/Stream.h"

#include <cstdint>
#include <optional>

namespace Audio::Encode::WAV {

// Writes a RIFF WAVE file, or its RF64 form (64-bit sizes in a ds64 chunk), of 16-, 24- or 32-bit
// integer or 32-bit float samples, with cue markers (labels, notes, region lengths) and chunks the
// caller supplies. Chunks written before the first sample precede the data chunk; after samples
// they end it. Formats with more than two channels or unusual widths get the extensible header.
// One thread at a time.
class Encoder : public Stream {
public:
    Encoder(const FilePath& path, const WaveFormat& format);
    ~Encoder() override;

    // Before Open: write the RF64 form.
    void SetUseRF64(bool useRF64) { m_useRF64 = useRF64; }

    int GetType() const override { return 0; }
    String GetPath() const override { return m_file.GetPath().ToNativeString(); }
    WaveFormat GetFormat() const override { return m_format; }
    EncodeResult Open() override;
    EncodeResult WriteFloat(std::uint32_t frames, const float* const* channels) override;
    EncodeResult WriteFloatInterleaved(std::uint32_t frames, const float* samples) override;
    EncodeResult WriteRawInterleaved(std::uint32_t frames, const std::uint8_t* bytes) override;
    EncodeResult WriteMarkers(const std::vector<Marker>& markers) override;
    using Stream::WriteChunk;
    using Stream::WriteRawChunk;
    EncodeResult WriteChunk(std::int32_t identifier, const std::uint8_t* data, std::uint32_t size) override
    {
        return WriteRawChunk(identifier, data, size);
    }
    EncodeResult WriteRawChunk(std::int32_t identifier, const std::uint8_t* data,
                               std::uint32_t size) override;
    EncodeResult Close() override;
    virtual EncodeResult WriteDouble(std::uint32_t frames, const double* const* channels);
    virtual EncodeResult WriteDoubleInterleaved(std::uint32_t frames, const double* samples);

    // Whether the format needs the 40-byte extensible fmt chunk.
    static bool IsExtensible(const WaveFormat& format);

private:
    EncodeResult BeginWritingData();
    EncodeResult EndWritingData();
    // Starts the data chunk on the first write; the error of a write after it ended.
    EncodeResult PrepareSampleWrite();
    EncodeResult WriteBytes(const void* data, std::uint64_t count);
    EncodeResult WriteU16(std::uint32_t value);
    EncodeResult WriteU32(std::uint32_t value);
    EncodeResult WriteU64(std::uint64_t value);
    EncodeResult WriteTag(const char (&tag)[5]);
    EncodeResult WriteSamples(std::uint32_t frames, const void* bytes);
    std::optional<std::int64_t> Position() const;
    std::uint64_t FramesToBytes(std::uint64_t frames) const
    {
        return frames * m_format.bytesPerSample * m_format.channels;
    }
    EncodeError UnsupportedFormat(std::uint32_t frames) const;

    WaveFormat m_format;
    Util::File m_file;
    bool m_writingData = false;
    bool m_finishedData = false;
    bool m_useRF64 = false;
    std::optional<std::uint64_t> m_framesWritten;
    std::optional<std::int64_t> m_riffSizePos;
    std::optional<std::int64_t> m_dataSizePos;
    std::optional<std::int64_t> m_ds64RiffSizePos;
    std::optional<std::int64_t> m_ds64DataSizePos;
    Decode::detail::ScratchBuffer m_convertBuffer;
    Decode::detail::ScratchBuffer m_interleaveBuffer;
};

} // namespace Audio::Encode::WAV
