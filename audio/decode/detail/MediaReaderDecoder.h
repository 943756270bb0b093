#pragma once

#include "audio/decode/detail/DecoderBase.h"

#include <cstdint>
#include <memory>

namespace XqPlatform::Media {
class AudioReader;
}

namespace Audio::Decode::detail {

// A compressed file read through the platform's media decoders, frames pulled as reads need them,
// so that memory stays the same whatever the file's length. The header's length is a hint: the
// length starts as it declares and follows the stream, running ahead of the position by the frames
// already decoded until the stream is seen to end, where it becomes the position. Lengths and
// positions stop at 2^32 - 1 frames. Seek repositions frame-exactly. One thread at a time.
class MediaReaderDecoder : public FloatDecoderBase {
public:
    explicit MediaReaderDecoder(const FilePath& path);
    ~MediaReaderDecoder() override;

    bool IsTruncated() const override { return m_truncated; }
    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> Close() override;

protected:
    // Takes the opened reader as the stream; the format is its own.
    WaveFormat Start(std::unique_ptr<XqPlatform::Media::AudioReader> reader);

private:
    // Reads are not held to the length: the stream decides where it ends.
    std::uint32_t Limit(std::uint32_t frames) const override;
    // The position is the reader's; the length follows it (see the class comment).
    void FollowPosition();
    void EndHere(bool failed);

    std::unique_ptr<XqPlatform::Media::AudioReader> m_reader;
    bool m_truncated = false;
    bool m_ended = false;
};

} // namespace Audio::Decode::detail
