#pragma once

#include "audio/decode/detail/DecoderBase.h"

#include <cstdint>
#include <memory>

namespace Audio::Decode::FLAC {

class LibFLACStreamDecoder;

// FLAC files through libFLAC, decoded on demand one frame at a time; the rest of the last decoded
// frame waits in a queue for the next read. Samples scale by the file's bits per sample (a 20-bit
// full-scale sample reads as 1.0). The raw read gives 32-bit integers whatever the depth.
// One thread at a time; steady reads of one size allocate nothing once the largest frame was seen.
class Decoder final : public detail::DecoderBase {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::FLAC); }
    DecodeResult<WaveFormat> Open() override;
    // The stream ended before the frame count its header announced.
    bool IsTruncated() const override { return m_truncated; }
    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                             std::uint32_t& framesRead) override;
    DecodeResult<void> ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                          std::uint32_t& framesRead) override;
    DecodeResult<void> Close() override;

    // Frames decoded but not yet delivered (the tail of the last decoded frame).
    std::uint32_t GetPendingFrames() const;

private:
    class PendingQueue;
    // Called with (frames, one pointer per channel to the first sample) one or more times.
    struct Consumer {
        void* context;
        void (*call)(void* context, std::uint32_t frames, const std::int32_t* const* channels);
    };
    // Delivers min(n, what the stream still holds) frames; the count delivered is the value.
    DecodeResult<std::uint32_t> ReadRawAndProcess(std::uint32_t n, Consumer consumer);
    template <class Function> DecodeResult<std::uint32_t> Pump(std::uint32_t n, Function&& function);
    // Every read: the limited count pumped into interleaved values of T made by `convert`.
    template <class T, class Convert>
    DecodeResult<void> ReadConverted(const char* notSyncedFormat, std::uint32_t frames, T* destination,
                                     std::uint32_t& framesRead, Convert convert);

    std::shared_ptr<Util::File> m_file;
    std::unique_ptr<LibFLACStreamDecoder> m_decoder;
    std::unique_ptr<PendingQueue> m_pending;
    WaveFormat m_native;
    std::uint32_t m_bits = 0;
    bool m_truncated = false;
};

} // namespace Audio::Decode::FLAC
