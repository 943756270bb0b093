#pragma once

#include "audio/decode/detail/DecoderBase.h"

#include <cstdint>
#include <memory>
#include <span>

namespace XqPlatform::Media {
class AudioReader;
}

namespace Audio::Decode::WMA {

// Windows Media files and the compressed files the factory routes here by name, read through the
// platform's media decoders, which the shared runtime module stands for: without that module the
// decoder does not open. Frames are pulled as reads need them; the length starts as the header
// declares and grows as reading passes it. Seek repositions frame-exactly. One thread at a time.
class Decoder final : public detail::DecoderBase {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::WMA); }
    DecodeResult<WaveFormat> Open() override;
    bool IsTruncated() const override { return m_truncated; }
    std::uint32_t GetFramesRemaining() const override;
    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                             std::uint32_t& framesRead) override;
    DecodeResult<void> ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                              std::uint32_t& framesRead) override;
    DecodeResult<void> ReadInt16Deinterleaved(std::uint32_t frames, std::int16_t** channelBuffers,
                                              std::uint32_t& framesRead) override;
    DecodeResult<void> ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                          std::uint32_t& framesRead) override
    {
        return ReadFloatInterleaved(frames, reinterpret_cast<float*>(destination), framesRead);
    }
    DecodeResult<void> Close() override;

private:
    // The position is the reader's; reading past the length moves the length on.
    void FollowPosition();

    std::unique_ptr<XqPlatform::Media::AudioReader> m_reader;
    bool m_truncated = false;
};

// Whether the first bytes of a file are Windows Media data (needs the runtime module).
bool IsWindowsMediaData(std::span<const std::uint8_t> header);

} // namespace Audio::Decode::WMA
