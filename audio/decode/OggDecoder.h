#pragma once

#include "audio/decode/detail/DecoderBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Audio::Decode::Ogg {

// Ogg Vorbis files through libvorbisfile, which reads the file through callbacks over Util::File.
// Native samples are 32-bit floats; the format and length are those of the first logical
// bitstream of a chained file. Frames remaining count from the decoder's own position: right after
// a chained file opens, vorbisfile's position reads the end of the first link. One thread at a
// time; scratch only grows.
class Decoder final : public detail::FloatDecoderBase {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::Ogg); }
    DecodeResult<WaveFormat> Open() override;
    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    // Straight from the decoder's buffers into the caller's.
    DecodeResult<void> ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                              std::uint32_t& framesRead) override;
    DecodeResult<void> Close() override;

    // The vorbisfile status names of the open error ("OV_ENOTVORBIS"); empty for other values.
    static const char* StatusName(int status);

private:
    struct State;

    std::unique_ptr<Util::File> m_file;
    std::unique_ptr<State> m_state;
    std::vector<std::vector<float>> m_channelScratch;
    std::vector<float*> m_channelTable;
};

} // namespace Audio::Decode::Ogg
