#pragma once

#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/SampleConversion.h"
#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Neuron {
class File;
}

namespace Neuron::Decode {

using XqCore::Private::String;

// Result of opening a clip decoder: 0 success, 1 the file was not opened or a read failed,
// 2 the content is not acceptable.
struct OpenResult {
    std::int32_t code = 0;
    String message;
};

// Error numbers of the reads besides the system's own.
enum : int {
    kErrorAIFFRange = 0x08FF7000,
    kErrorWAVPastEnd = 0x08FF7001,
    kErrorWAVNoSegment = 0x08FF7002,
    kErrorOutOfData = 0x08FF7003,
};

// The clip layer's random-access source: frames of any range, interleaved, as floats or doubles.
// Reads return false with an error number (optional) on failure; a request of 0 frames succeeds.
// Threads: see each implementation.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual std::int32_t GetKind() const = 0;
    virtual std::uint32_t GetChannelCount() const = 0;
    virtual float GetSamplingRate() const = 0;
    virtual void GetSampleFormat(int* bits, bool* isFloat) const = 0;
    virtual std::uint64_t GetFileSize() const = 0;
    virtual std::optional<String> GetPath() const = 0;
    virtual std::uint64_t GetFrameCount() const = 0;
    virtual bool IsTruncated() const = 0;
    virtual bool ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                                       int* errorNumber) = 0;
    virtual bool ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                                      int* errorNumber) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    virtual OpenResult Reopen(const String& path) = 0;
    // The same reads for a source that may end before its frame count says (a stream whose length
    // is an estimate until it is read): `delivered` is how many frames it gave, at the start of
    // `destination`, the rest zeroed. These defaults deliver all frames, or none on failure.
    virtual bool ReadDoubleInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                                           std::uint32_t& delivered, int* errorNumber);
    virtual bool ReadFloatInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                                          std::uint32_t& delivered, int* errorNumber);
};

// What the WAV and AIFF decoders share: the file read through a clip file, the format fields and
// the conversions. Reads run under the decoder's lock (they may block on it and on the disk, and
// allocate only when a larger block than before is asked for); construction parses the header
// before the decoder is shared.
class FileDecoder : public Decoder {
public:
    ~FileDecoder() override;

    std::uint32_t GetChannelCount() const override { return m_channels; }
    float GetSamplingRate() const override { return m_samplingRate; }
    std::uint64_t GetFileSize() const override;
    std::optional<String> GetPath() const override;
    std::uint64_t GetFrameCount() const override { return m_frameCount; }
    bool IsTruncated() const override { return m_truncated; }
    bool IsOpen() const override;
    void Close() override;

protected:
    FileDecoder(const FilePath& path, std::vector<std::uint32_t> extraChunks);
    bool OpenFile();
    bool IsExtraChunk(std::uint32_t id) const;
    // The stored samples in `bytes` (count values) as floats or doubles.
    void Convert(const std::uint8_t* bytes, std::uint64_t count, float* destination);
    void Convert(const std::uint8_t* bytes, std::uint64_t count, double* destination);

    template <class T> void ConvertTo(const std::uint8_t* bytes, std::uint64_t count, T* destination);

    mutable Atomic::CriticalSection m_lock;
    FilePath m_path;
    std::unique_ptr<File> m_file;
    bool m_fileOpened = false;
    std::uint32_t m_channels = 0;
    float m_samplingRate = 0.0f;
    bool m_truncated = false;
    std::uint64_t m_frameCount = 0;
    std::uint32_t m_bytesPerSample = 0;
    bool m_isFloat = false;
    bool m_bigEndian = false;
    std::vector<std::uint8_t> m_buffer;
    Util::Xoshiro128PlusState m_dither{0x38F1DC39u, 0xDFE41422u, 0x30C03568u, 0x3E293305u};
    std::vector<std::uint32_t> m_extraChunks;
};

namespace WAV {

// RIFF and RF64 WAVE sources; the sample data may lie in several chunks, read as one range.
class Decoder : public FileDecoder {
public:
    Decoder(const FilePath& path, OpenResult* result, std::vector<std::uint32_t> extraChunks);

    std::int32_t GetKind() const override { return 1; }
    void GetSampleFormat(int* bits, bool* isFloat) const override;
    bool ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                               int* errorNumber) override;
    bool ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                              int* errorNumber) override;
    bool IsOpen() const override;
    void Close() override;
    OpenResult Reopen(const String& path) override;

private:
    struct Segment {
        std::uint64_t position;
        std::uint64_t bytes;
    };
    OpenResult ParseHeader();
    bool FindChunk(std::uint32_t target, bool withExtras, std::uint32_t* found);
    // Fills the read buffer with the frames' bytes; false with the error number on failure.
    bool Fill(std::uint64_t firstFrame, std::uint32_t frames, int* errorNumber);
    template <class T>
    bool ReadInterleaved(std::uint64_t firstFrame, std::uint32_t frames, T* destination, int* errorNumber);

    std::uint32_t m_bitsPerSample = 0;
    std::uint64_t m_ds64DataSize = 0;
    bool m_hasDs64 = false;
    std::vector<Segment> m_segments;
    std::size_t m_segment = 0;
    std::uint64_t m_segmentOffset = 0;
};

} // namespace WAV

namespace AIFF {

// AIFF and AIFC sources (big-endian, "sowt" little-endian, 32-bit float).
class Decoder : public FileDecoder {
public:
    Decoder(const FilePath& path, OpenResult* result, std::vector<std::uint32_t> extraChunks);

    std::int32_t GetKind() const override { return 0; }
    void GetSampleFormat(int* bits, bool* isFloat) const override;
    bool ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                               int* errorNumber) override;
    bool ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                              int* errorNumber) override;
    OpenResult Reopen(const String& path) override;

private:
    OpenResult ParseHeader();
    template <class T>
    bool ReadInterleaved(std::uint64_t firstFrame, std::uint32_t frames, T* destination, int* errorNumber);

    std::uint64_t m_dataStart = 0;
    std::uint64_t m_dataSize = 0;
};

} // namespace AIFF

namespace NoFile {

// Silence of a given length, for a clip without a file. No state changes after construction
// but the open flag: any thread.
class Decoder : public Neuron::Decode::Decoder {
public:
    Decoder(std::int32_t channels, float samplingRate, std::uint64_t frames, OpenResult* result);

    std::int32_t GetKind() const override { return 2; }
    std::uint32_t GetChannelCount() const override { return static_cast<std::uint32_t>(m_channels); }
    float GetSamplingRate() const override { return m_samplingRate; }
    void GetSampleFormat(int* bits, bool* isFloat) const override;
    std::uint64_t GetFileSize() const override { return 0; }
    std::optional<String> GetPath() const override { return std::nullopt; }
    std::uint64_t GetFrameCount() const override { return m_frames; }
    bool IsTruncated() const override { return false; }
    bool ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                               int* errorNumber) override;
    bool ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                              int* errorNumber) override;
    bool IsOpen() const override { return m_open; }
    void Close() override { m_open = false; }
    OpenResult Reopen(const String&) override
    {
        m_open = true;
        return {};
    }

private:
    template <class T>
    bool Fill(std::uint64_t firstFrame, std::uint32_t frames, T* destination, int* errorNumber);

    std::int32_t m_channels;
    float m_samplingRate;
    std::uint64_t m_frames;
    bool m_open = true;
};

} // namespace NoFile

} // namespace Neuron::Decode
