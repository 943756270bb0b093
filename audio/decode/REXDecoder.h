#pragma once

#include "audio/decode/detail/MemoryDecoder.h"

#include <cstdint>
#include <vector>

namespace Audio::Decode::REX {

// A REX loop ("CAT " container of type "REX2"): the REX library renders every slice at Open, the
// slices are placed on one timeline at their musical positions, and the loop is kept in memory
// as 32-bit floats; reads and seeks are served from memory and reads advance the position.
// Every decoder holds one initialisation of the process-wide REX library from construction to
// destruction, so the library goes when its last decoder does. One thread at a time; Open
// allocates the whole loop, reads allocate only scratch space for a larger block than before.
class Decoder : public detail::MemoryDecoder {
public:
    explicit Decoder(const FilePath& path);
    ~Decoder() override;

    struct LoopLength {
        std::uint32_t bars = 0;
        std::uint32_t beats = 0;
        std::int32_t numerator = 0;
        std::int32_t denominator = 0;
    };

    std::uint32_t GetType() const override { return static_cast<std::uint32_t>(DecoderKind::REX); }
    DecodeResult<WaveFormat> Open() override;
    DecodeResult<void> Close() override;
    LoopLength GetLoopLength() const { return m_loopLength; }

private:
    DecodeResult<void> Render(std::intptr_t handle);

    bool m_holdsLibrary = false;
    std::vector<std::uint32_t> m_sliceStarts;
    std::vector<std::uint32_t> m_sliceLengths; // frames mixed in; 0 leaves the slice out
    std::vector<float> m_slice;
    LoopLength m_loopLength;
};

} // namespace Audio::Decode::REX
