#pragma once

#include "audio/decode/detail/ChunkTable.h"
#include "audio/decode/detail/DecoderBase.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode::detail {

// A decoder of a chunk-based file (WAV, AIFF): the chunk operations over the table its Open walk
// fills. Chunks are known only while the stream is sync'd. One thread at a time.
class ChunkedDecoder : public DecoderBase {
public:
    using DecoderBase::DecoderBase;

    std::size_t GetChunkCount() const override { return m_chunks.Size(); }
    void GetChunkInfo(std::uint32_t index, std::int32_t& identifier, bool& afterData) const override;
    // An index out of range leaves the bytes untouched.
    DecodeResult<void> ReadChunkAt(std::uint32_t index, std::vector<std::uint8_t>& data) override;
    bool HasChunk(std::int32_t identifier) const override;
    // The first chunk with the identifier; no such chunk empties the bytes.
    DecodeResult<void> ReadChunk(std::int32_t identifier, std::vector<std::uint8_t>& data) override;

    // The bytes of a chunk body; the stream's read position is kept.
    virtual DecodeResult<void> ReadChunkData(std::uint64_t offset, std::uint32_t size,
                                             std::vector<std::uint8_t>& data) = 0;

protected:
    // The frame read every chunked decoder shares: the common opening (BeginRead), a seek to the
    // current frame, `transfer(n)` moving n stored frames into place, and the position moved on.
    template <class Transfer>
    DecodeResult<void> ReadAtPosition(const char* notSyncedFormat, std::uint32_t frames,
                                      std::uint32_t& framesRead, Transfer transfer)
    {
        std::uint32_t n = 0;
        if (auto decided = BeginRead(notSyncedFormat, frames, framesRead, n))
            return *decided;
        if (auto seek = SeekToPosition(); !seek)
            return seek;
        if (auto moved = transfer(n); !moved)
            return moved;
        framesRead = n;
        m_position += n;
        return XqCore::success();
    }
    // Places the file at the first stored byte of the current frame.
    virtual DecodeResult<void> SeekToPosition() = 0;

    ChunkTable m_chunks;
};

} // namespace Audio::Decode::detail
