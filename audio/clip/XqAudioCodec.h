#pragma once

#include "XqBase/Util/Error.h"
#include "XqBase/Util/Expected.h"
#include "audio/clip/ClipDecoder.h"
#include "audio/decode/Stream.h"
#include "audio/encode/Stream.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Neuron::Codec {

using XqCore::Private::String;

// A failure of the codec itself (category "XqAudioCodec Error").
class CodecError : public Util::BasicError<CodecError> {
public:
    CodecError(int code, const char* message) : BasicError("XqAudioCodec Error", code, message) {}
};

// Success, or the codec's or a stream's error.
using CodecResult = XqCore::expected<void, std::shared_ptr<Util::Error>>;

// A clip decoder that can also write a file and read it back.
class Codec : public Decode::Decoder {
public:
    virtual Audio::WaveFormat GetFormat() const = 0;
    virtual CodecResult WriteFloatInterleaved(std::uint32_t frames, const float* samples) = 0;
    virtual CodecResult Commit() = 0;
};

// The clip decoder interface over one decoder stream (or, for writing, one encoder stream).
// Every operation but GetKind holds the codec's lock for its whole duration, stream calls
// included, so one codec may be shared between threads (callers may block on it; reads allocate
// only what the stream does).
class XqAudioCodecBase : public Codec {
public:
    XqAudioCodecBase();
    ~XqAudioCodecBase() override;

    std::int32_t GetKind() const override { return 4; }
    std::uint32_t GetChannelCount() const override;
    float GetSamplingRate() const override;
    void GetSampleFormat(int* bits, bool* isFloat) const override;
    std::uint64_t GetFileSize() const override;
    std::optional<String> GetPath() const override;
    std::uint64_t GetFrameCount() const override;
    bool IsTruncated() const override { return false; }
    bool ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                               int* errorNumber) override;
    bool ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                              int* errorNumber) override;
    bool ReadDoubleInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                                   std::uint32_t& delivered, int* errorNumber) override;
    bool ReadFloatInterleavedUpTo(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                                  std::uint32_t& delivered, int* errorNumber) override;
    bool IsOpen() const override;
    void Close() override;
    Decode::OpenResult Reopen(const String& path) override;
    Audio::WaveFormat GetFormat() const override;
    CodecResult WriteFloatInterleaved(std::uint32_t frames, const float* samples) override;
    CodecResult Commit() override;

    CodecResult Open(const FilePath& path);
    CodecResult Create(const FilePath& path, const Audio::WaveFormat& format);
    // Why the last read failed, as its stream said; none after a read that succeeded or failed
    // without the stream's word. The error number of a failed read is only the error's code.
    std::optional<Audio::Decode::DecodeError> GetLastReadError() const;

    virtual std::shared_ptr<Audio::Encode::Stream> MakeEncoder(const FilePath& path,
                                                               const Audio::WaveFormat& format) = 0;
    // The stream for the path, or why there is none.
    virtual Audio::Decode::DecodeResult<std::shared_ptr<Audio::Decode::Stream>>
    MakeDecoder(const FilePath& path) = 0;

private:
    Audio::WaveFormat FormatLocked() const;
    template <class T>
    bool Read(std::uint64_t firstFrame, std::uint32_t frames, T* destination, int* errorNumber,
              std::uint32_t* delivered);

    mutable Atomic::CriticalSection m_lock;
    FilePath m_path;
    std::uint64_t m_framesWritten = 0;
    std::shared_ptr<Audio::Encode::Stream> m_encoder;
    std::shared_ptr<Audio::Decode::Stream> m_decoder;
    std::optional<Audio::Decode::DecodeError> m_lastReadError;
};

// Reads any file the decoder factory opens (with its fallback to every kind); never writes.
class XqAudioDecoder : public XqAudioCodecBase {
public:
    std::shared_ptr<Audio::Encode::Stream> MakeEncoder(const FilePath&, const Audio::WaveFormat&) override
    {
        return nullptr;
    }
    Audio::Decode::DecodeResult<std::shared_ptr<Audio::Decode::Stream>>
    MakeDecoder(const FilePath& path) override;
};

} // namespace Neuron::Codec
