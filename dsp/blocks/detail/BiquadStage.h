#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Stand-in for the multichannel IIR filter of the FFT folder until that one is in the tree: the
// same construction and float processing contract (double-precision state per channel, float in
// and out). Owned by one thread; Process never allocates.
namespace DSP::detail {

class BiquadStage {
public:
    BiquadStage(int, const double* coefficients, std::uint32_t sections, std::uint32_t channels);
    void Process(std::uint32_t frames, const float* const* in, float* const* out);
    // Clears every channel's state (the only form the engine uses).
    void SetDelayLine(std::span<const double>);

private:
    std::uint32_t m_sections;
    std::uint32_t m_channels;
    std::vector<double> m_coefficients;
    std::vector<double> m_state; // per channel and section: s1, s2 (transposed direct form II)
};

} // namespace DSP::detail
