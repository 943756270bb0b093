#pragma once

#include "audio/decode/detail/DecoderBase.h"

#include <cstdint>
#include <memory>

namespace Audio::Decode::FLAC {

class LibFLACStreamDecoder;

// FLAC files through libFLAC, decoded on demand one frame at a time; the rest of the last decoded
// frame waits in a queue for the next read. Samples scale by the file's bits per sample (a 20-bit
// full-scale sample reads as 1.0). The raw read fills the layout GetFormat names: little-endian
// integers of its bytes per sample, each sample in the top bits (an 8-bit file's in 16, a 20-bit
// file's in 24), so that raw samples scale as the other reads do.
// The header's total is a hint (0 says the length is unknown, as an encoder writing to a pipe
// leaves it): the length starts as the total, or the first frame's length without one, and follows
// the stream, running ahead of the position by the frames decoded, until the stream is seen to end,
// where it becomes the position; reads go on to the end of the audio that is there. Lengths and
// positions stop at 2^32 - 1 frames.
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
    // Reads are not held to a length that is still a hint: the stream decides where it ends.
    std::uint32_t Limit(std::uint32_t frames) const override;
    // Once the position reaches the length, the next frame is decoded into the queue: the length
    // runs on by its frames, or the stream ends at the position.
    void FollowLength();
    void EndHere();
    template <class Function> DecodeResult<std::uint32_t> Pump(std::uint32_t n, Function&& function);
    // Every read: the limited count pumped, each sample handed to `store` with its interleaved index.
    template <class Store>
    DecodeResult<void> ReadInterleaved(const char* notSyncedFormat, std::uint32_t frames,
                                       std::uint32_t& framesRead, Store store);

    std::shared_ptr<Util::File> m_file;
    std::unique_ptr<LibFLACStreamDecoder> m_decoder;
    std::unique_ptr<PendingQueue> m_pending;
    WaveFormat m_native;
    std::uint32_t m_bits = 0;
    std::uint64_t m_declared = 0; // the header's total, 0 when unknown
    bool m_truncated = false;
    bool m_ended = false;
};

} // namespace Audio::Decode::FLAC
