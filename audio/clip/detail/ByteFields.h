#pragma once

#include "audio/decode/detail/SampleBlocks.h"

#include <cstdint>

// Unsigned fields of the clip decoders' headers and samples, from bytes in either order.
namespace Neuron::Decode::detail {

inline std::uint16_t Field16(const std::uint8_t* p, bool bigEndian)
{
    return static_cast<std::uint16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

inline std::uint32_t Field32(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian
               ? Audio::Decode::detail::ChunkIdFromBytes(p)
               : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}

inline std::uint64_t Field64LE(const std::uint8_t* p)
{
    return std::uint64_t(Field32(p, false)) | std::uint64_t(Field32(p + 4, false)) << 32;
}

} // namespace Neuron::Decode::detail
