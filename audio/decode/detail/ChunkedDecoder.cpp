/*
 * Answers chunk queries from the table in m_chunks and leaves fetching the bodies to the derived
 * decoder's ReadChunkData.
 */
#include "audio/decode/detail/ChunkedDecoder.h"

namespace Audio::Decode::detail {

void ChunkedDecoder::GetChunkInfo(std::uint32_t index, std::int32_t& identifier, bool& afterData) const
{
    // An index out of range leaves both outputs as the caller set them.
    if (const ChunkRecord* chunk = m_chunks.At(index)) {
        identifier = static_cast<std::int32_t>(chunk->id);
        afterData = chunk->afterData;
    }
}

DecodeResult<void> ChunkedDecoder::ReadChunkAt(std::uint32_t index, std::vector<std::uint8_t>& data)
{
    const ChunkRecord* chunk = m_chunks.At(index);
    return chunk ? ReadChunkData(chunk->offset, chunk->size, data) : DecodeResult<void>(XqCore::success());
}

bool ChunkedDecoder::HasChunk(std::int32_t identifier) const
{
    // Records alone are not enough: outside the sync'd state the answer is false even if the table
    // still holds a match.
    return m_synced && m_chunks.Find(static_cast<std::uint32_t>(identifier)) != nullptr;
}

DecodeResult<void> ChunkedDecoder::ReadChunk(std::int32_t identifier, std::vector<std::uint8_t>& data)
{
    if (const ChunkRecord* chunk = m_chunks.Find(static_cast<std::uint32_t>(identifier)))
        return ReadChunkData(chunk->offset, chunk->size, data);
    data.clear();
    return XqCore::success();
}

} // namespace Audio::Decode::detail
