/*
 * Presents a pull-style AudioReader as a decoder of 32-bit floats. Start takes the reader and the
 * declared length; after that, reads and seeks go to the reader and FollowPosition copies its
 * position back. When the position reaches the length, the length either grows by the frames
 * decoded ahead or is fixed by EndHere. Close drops the reader and clears m_synced.
 */
#include "audio/decode/detail/MediaReaderDecoder.h"

#include "platform/media/AudioReader.h"

#include <algorithm>

namespace Audio::Decode::detail {

namespace {

using XqPlatform::Media::AudioReader;

constexpr std::uint64_t kLastFrame = 0xFFFFFFFFu;

// Saturates instead of wrapping: 2^32 + 5 frames become 4294967295, not 5.
std::uint32_t Frames32(std::uint64_t frames)
{
    return static_cast<std::uint32_t>(std::min(frames, kLastFrame));
}

} // namespace

MediaReaderDecoder::MediaReaderDecoder(const FilePath& path) : FloatDecoderBase(path) {}

// Defined here because destroying the unique_ptr needs the complete AudioReader, which the header
// only forward-declares.
MediaReaderDecoder::~MediaReaderDecoder() = default;

WaveFormat MediaReaderDecoder::Start(std::unique_ptr<AudioReader> reader)
{
    m_reader = std::move(reader);
    const auto& info = m_reader->Info();
    m_format = WaveFormat{info.channels, 4, info.sampleRate, true, 0};
    // A negative declared count becomes 0 before the cast, which would otherwise turn it into a
    // huge length.
    m_length = Frames32(static_cast<std::uint64_t>(std::max<std::int64_t>(info.declaredFrames, 0)));
    m_position = 0;
    m_truncated = false;
    m_ended = false;
    m_synced = true;
    // With a declared length of 0 this already looks for decoded frames, so the length can grow
    // before the first read.
    FollowPosition();
    return m_format;
}

std::uint32_t MediaReaderDecoder::Limit(std::uint32_t frames) const
{
    // Cannot underflow, since m_position never exceeds kLastFrame; at position 4294967290 a
    // request for 100 gives 5.
    return std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(kLastFrame - m_position));
}

void MediaReaderDecoder::EndHere(bool failed)
{
    m_ended = true;
    m_length = m_position;
    m_truncated = m_truncated || failed;
}

void MediaReaderDecoder::FollowPosition()
{
    m_position = Frames32(m_reader->Position());
    if (m_ended || m_position < m_length)
        return;
    if (const std::uint64_t ahead = m_reader->Ahead(); ahead > 0) {
        // The sum is taken in 64 bits before saturating: position 1000 with 512 frames ahead gives
        // length 1512.
        m_length = Frames32(m_position + ahead);
        return;
    }
    // At the end a read of nothing tells how the stream ended.
    std::uint32_t none = 0;
    EndHere(m_reader->Read(nullptr, 0, none) == AudioReader::Status::Failed);
}

DecodeResult<void> MediaReaderDecoder::Seek(std::uint32_t frame)
{
    // Tested before m_synced, so seeking to 0 also succeeds after Close, without touching the
    // reader.
    if (frame == m_position)
        return XqCore::success();
    if (!m_synced)
        return MakeError("Seek to %1 when not sync'd").AddArgument(frame);
    const bool landed = m_reader->SeekToFrame(frame);
    if (!landed) {
        // The stream ended first: its real length is known now, and a read of nothing there tells
        // how it ended, as at the end of a read.
        m_position = Frames32(m_reader->Position());
        std::uint32_t none = 0;
        EndHere(m_reader->Read(nullptr, 0, none) == AudioReader::Status::Failed);
        return MakeError("Seek to %1, total sample frames %2").AddArgument(frame).AddArgument(m_length);
    }
    FollowPosition();
    return XqCore::success();
}

DecodeResult<void> MediaReaderDecoder::ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                            std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadFloatInterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    auto status = m_reader->Read(destination, n, framesRead);
    // A short read is the end of the stream; a read of nothing there tells how it ended.
    if (status == AudioReader::Status::Frames && framesRead < n) {
        std::uint32_t none = 0;
        status = m_reader->Read(nullptr, 0, none);
    }
    // Even a failed stream returns success here: framesRead carries what arrived, and the failure
    // shows through IsTruncated.
    if (status != AudioReader::Status::Frames) {
        m_position = Frames32(m_reader->Position());
        EndHere(status == AudioReader::Status::Failed);
        return XqCore::success();
    }
    FollowPosition();
    return XqCore::success();
}

DecodeResult<void> MediaReaderDecoder::Close()
{
    m_reader.reset();
    m_synced = false;
    m_position = 0;
    return XqCore::success();
}

} // namespace Audio::Decode::detail
