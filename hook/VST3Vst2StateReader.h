#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Hook {

// Reads VST 2 program and bank states (optionally behind the 'VstW' header that VST 2 wrappers put
// in front) from bytes the host gave, and finds this product's state payload in them. Every size
// and offset is checked against the bytes before use; nothing is copied (the results point into
// the input). Any thread; allocates only the program list.
class VST3Vst2StateReader {
public:
    using Bytes = std::span<const std::uint8_t>;

    struct State {
        std::vector<Bytes> programChunks; // one per program of a program or bank of programs
        Bytes bankChunk;                  // the opaque chunk of a chunk bank
        std::int32_t currentProgram = 0;
    };

    // The state, or none when the bytes are not a well-formed VST 2 program or bank.
    static std::optional<State> Parse(Bytes bytes);

    // The payload: with programs, the current program's chunk read from offset 0; otherwise the
    // bank chunk, where 2 x current program u32 skips come first. Then a u32 length and that many
    // bytes. None when a read leaves the chunk.
    static std::optional<Bytes> FindPayload(const State& state);

    // Most programs a bank may announce.
    static constexpr std::uint32_t kMaxPrograms = 1u << 16;
};

} // namespace Hook
