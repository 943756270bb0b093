#pragma once

#include "dsp/blocks/FilterDesign.h"

#include <cstdint>

// Cascade of second-order allpass sections whose group delay follows the shape of a desired curve
// (pole placement by equal shares of the curve's area). Pure: any thread, no allocation.
namespace DSP {

// delay: a values in samples at k * fs / (2a - 2), k = 0 .. a - 1 (a >= 2, delay + offset > 0).
// Writes `sections` records.
void DesignDispersionAllpass(const float* delay, std::uint32_t a, std::uint32_t sections,
                             BiquadCoefficients* out);

} // namespace DSP
