#pragma once

#include "audio/decode/detail/DecoderBase.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode::detail {

// A decoder whose Open leaves the whole stream in memory as 32-bit floats, one buffer per channel
// of at least the length: seeks and reads only copy, and reads advance the position.
// One thread at a time; reads allocate nothing.
class MemoryDecoder : public FloatDecoderBase {
public:
    using FloatDecoderBase::FloatDecoderBase;

    DecodeResult<void> Seek(std::uint32_t frame) override;
    DecodeResult<void> ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                            std::uint32_t& framesRead) override;
    DecodeResult<void> ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                              std::uint32_t& framesRead) override;

protected:
    // Open fills the data and sizes the table to the channel count.
    std::vector<std::vector<float>> m_channelData;
    std::vector<const float*> m_channelTable;
};

} // namespace Audio::Decode::detail
