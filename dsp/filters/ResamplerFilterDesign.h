#pragma once

#include "dsp/filters/ResamplerEngine.h"

#include <cstdint>
#include <vector>

// The resampler's prototype low-pass: a Kaiser-windowed sinc, optionally made minimum phase or
// linear in the lower pass band and minimum above. Set-up work (allocates); any thread.
namespace XqResampler {

// Designs `length` taps into `taps` (sized by the caller to at least `length`; entries beyond the
// design end as zeros) and returns the final size, which the intermediate-phase design changes to a
// multiple of `lengthStep`. `phaseCount` and `decimation` describe the ratio the taps serve; the
// taps sum to `phaseCount`.
std::uint32_t DesignPrototypeFilter(std::vector<double>& taps, std::uint32_t length,
                                    const FilterParams& params, std::uint32_t phaseCount, float decimation,
                                    std::uint32_t lengthStep);

// The size DesignPrototypeFilter will return for a linear-phase length.
std::uint32_t PredictPrototypeLength(std::uint32_t length, const FilterParams& params, std::uint32_t step);

} // namespace XqResampler
