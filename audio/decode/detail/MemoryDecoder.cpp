/*
 * Serves seeks and reads from the per-channel float buffers that Open filled. Each read lets
 * BeginRead either settle the call or set n, copies n frames from m_position, then advances it, so
 * consecutive reads continue where the last one stopped.
 */
#include "audio/decode/detail/MemoryDecoder.h"

#include "platform/vector/Interleave.h"

#include <cstring>

namespace Audio::Decode::detail {

DecodeResult<void> MemoryDecoder::Seek(std::uint32_t frame)
{
    if (auto decided = CheckSeek(frame))
        return *decided;
    m_position = frame;
    return XqCore::success();
}

DecodeResult<void> MemoryDecoder::ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                       std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadFloatInterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    std::vector<const float*>& table = m_channelTable;
    // Entries are assigned by index, so the table must already hold one per channel; it is never
    // grown here. Each pointer starts at the current frame.
    for (std::uint32_t c = 0; c < m_format.channels; ++c)
        table[c] = m_channelData[c].data() + m_position;
    XqPlatform::Vector::Interleave(table.data(), static_cast<int>(m_format.channels), static_cast<int>(n),
                                   destination);
    framesRead = n;
    m_position += n;
    return XqCore::success();
}

DecodeResult<void> MemoryDecoder::ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                                         std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadFloatDeinterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    // The layouts already match, so each channel is one plain copy and the pointer table isn't
    // needed.
    for (std::uint32_t c = 0; c < m_format.channels; ++c)
        std::memcpy(channelBuffers[c], m_channelData[c].data() + m_position, std::size_t(n) * sizeof(float));
    framesRead = n;
    m_position += n;
    return XqCore::success();
}

} // namespace Audio::Decode::detail
