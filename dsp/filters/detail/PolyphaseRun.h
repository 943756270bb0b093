#pragma once

#include <cstddef>
#include <cstdint>

namespace XqResampler::detail {

// The tables and history one polyphase call reads.
struct PolyphaseRun {
    const double* table;
    const std::uint32_t* advance;
    const std::uint32_t* nextPhase;
    const std::uint32_t* phaseRow;
    const double* history;
    std::size_t stride;
    std::uint32_t taps;
    std::uint32_t channels;
};

// Outputs of one call: while the window fits the history (`untilFull`) or unconditionally, at most
// maxOutputs. Built for AVX2/FMA as well, chosen when the program loads. No allocation.
std::uint32_t RunPolyphase(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs,
                           bool untilFull, std::int64_t fill, std::int64_t& position, std::uint32_t& phase);

} // namespace XqResampler::detail
