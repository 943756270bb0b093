#pragma once

#include "audio/decode/detail/MemoryDecoder.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode::MMF {

// Any compressed file that the platform's media decoders read (MP3, AAC and M4A, ...), decoded
// whole into memory by Open as 32-bit floats, one buffer per channel; reads and seeks then only
// copy. Every decoded frame belongs to the stream; a decode that stops early opens with the frames
// before the stop and reports itself truncated. One thread at a time.
class Decoder final : public detail::MemoryDecoder {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    // Whether the platform's decoders read the file as audio (opens it, decodes nothing).
    static bool CanOpen(const FilePath& path);

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::MMF); }
    DecodeResult<WaveFormat> Open() override;
    bool IsTruncated() const override { return m_truncated; }
    DecodeResult<void> Close() override;

private:
    bool m_truncated = false;
};

} // namespace Audio::Decode::MMF
