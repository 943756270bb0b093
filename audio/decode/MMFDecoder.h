#pragma once

#include "audio/decode/detail/MediaReaderDecoder.h"

#include <cstdint>

namespace Audio::Decode::MMF {

// Any compressed file that the platform's media decoders read (MP3, AAC and M4A, ...), decoded
// as reads need it (see MediaReaderDecoder), so that a long file takes no more memory than a short
// one. Every decoded frame belongs to the stream; a decode that stops early ends the stream there
// and reports it truncated. One thread at a time.
class Decoder final : public detail::MediaReaderDecoder {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    // Whether the platform's decoders read the file as audio (opens it, decodes nothing).
    static bool CanOpen(const FilePath& path);

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::MMF); }
    DecodeResult<WaveFormat> Open() override;
};

} // namespace Audio::Decode::MMF
