#pragma once

#include "audio/decode/detail/MediaReaderDecoder.h"

#include <cstdint>
#include <span>

namespace Audio::Decode::WMA {

// Windows Media files and the compressed files the factory routes here by name, read through the
// platform's media decoders, which the shared runtime module stands for: without that module the
// decoder does not open. Frames are pulled as reads need them (see MediaReaderDecoder).
class Decoder final : public detail::MediaReaderDecoder {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::WMA); }
    DecodeResult<WaveFormat> Open() override;
};

// Whether the first bytes of a file are Windows Media data (needs the runtime module).
bool IsWindowsMediaData(std::span<const std::uint8_t> header);

} // namespace Audio::Decode::WMA
