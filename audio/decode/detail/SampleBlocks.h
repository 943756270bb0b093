#pragma once

#include "platform/vector/AlignedMemory.h"
#include "platform/vector/Convert.h"

#include <cstdint>
#include <vector>

// Pieces the chunk-based decoders share: identifiers and packed samples from bytes, and the
// grow-only scratch buffer that keeps steady block reads free of allocation.
namespace Audio::Decode::detail {

// Four bytes as a chunk identifier: the first byte most significant.
inline std::uint32_t ChunkIdFromBytes(const std::uint8_t* b)
{
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

// One packed 24-bit two's complement sample.
inline std::int32_t Sample24(const std::uint8_t* p, bool bigEndian)
{
    const std::uint32_t v =
        bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8)
                  : (std::uint32_t(p[2]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 8);
    return static_cast<std::int32_t>(v) >> 8;
}

// Little-endian samples (float, or 16-, 24- or 32-bit integers) as doubles in [-1, 1).
inline void LittleEndianSamplesToDouble(const std::uint8_t* source, std::uint32_t bytesPerSample,
                                        bool isFloat, double* destination, int samples)
{
    if (isFloat)
        XqPlatform::Vector::Convert(reinterpret_cast<const float*>(source), destination, samples);
    else if (bytesPerSample == 2)
        XqPlatform::Vector::Convert(reinterpret_cast<const std::int16_t*>(source), destination, samples, 15);
    else if (bytesPerSample == 4)
        XqPlatform::Vector::Convert(reinterpret_cast<const std::int32_t*>(source), destination, samples, 31);
    else
        for (int i = 0; i < samples; ++i)
            destination[i] = static_cast<float>(Sample24(source + 3 * i, false)) * (1.0f / 8388608.0f);
}

class ScratchBuffer {
public:
    // At least the given bytes; the storage only grows, so equal requests never allocate again.
    std::uint8_t* Reserve(std::uint64_t bytes)
    {
        if (m_bytes.size() < bytes)
            m_bytes.resize(bytes);
        return m_bytes.data();
    }

private:
    std::vector<std::uint8_t, XqPlatform::Vector::AlignedAllocator<std::uint8_t>> m_bytes;
};

} // namespace Audio::Decode::detail
