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
class Decoder final : public detail::FloatDecoderBase {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::WMA); }
    DecodeResult<WaveFormat> Open() override;
    bool IsTruncated() const override { return m_truncated; }
    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> Close() override;

private:
    // Reads are not held to the length: the runtime decides where the stream ends.
    std::uint32_t Limit(std::uint32_t frames) const override { return frames; }
    // The position is the reader's; reading past the length moves the length on.
    void FollowPosition();

    std::unique_ptr<XqPlatform::Media::AudioReader> m_reader;
    bool m_truncated = false;
};

// Whether the first bytes of a file are Windows Media data (needs the runtime module).
bool IsWindowsMediaData(std::span<const std::uint8_t> header);

} // namespace Audio::Decode::WMA
