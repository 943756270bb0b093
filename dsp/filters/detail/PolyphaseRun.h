#pragma once

#include "platform/vector/CpuFeatures.h"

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
    // Optional: per table row, pairShifts copies of pairWidth taps (a multiple of 4), copy s delayed
    // by s taps and zero elsewhere, so that two consecutive outputs share one window where the first
    // advances by less than pairShifts (the others go one at a time). The history then holds pairWidth - taps readable frames past `fill`; they meet zero
    // taps only and must be finite.
    const double* pairTable = nullptr;
    std::uint32_t pairWidth = 0;
    std::uint32_t pairShifts = 0;
    // Optional, with the pairs, where every output pairs and the rows repeat after an even number
    // `period` of outputs (L), which advance `periodAdvance` frames (M): outputs a period apart
    // then share each row's loads.
    std::uint32_t period = 0;
    std::uint32_t periodAdvance = 0;
    XqPlatform::Vector::Kernels kernels = XqPlatform::Vector::Kernels::Best;
};

// Outputs of one call: while the window fits the history (`untilFull`) or unconditionally, at most
// maxOutputs. Built for AVX2/FMA as well, which runs where the processor has it unless run.kernels
// asks for the baseline build. No allocation.
std::uint32_t RunPolyphase(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs,
                           bool untilFull, std::int64_t fill, std::int64_t& position, std::uint32_t& phase);

} // namespace XqResampler::detail
