#pragma once

#include "controller/ValueRange.h"
#include "dsp/eq/DynamicEQDelegates.h"
#include "dsp/eq/NonAllocatingIIRCoefficients.h"

#include <cstdint>
#include <optional>

// Fixed biquad designs of the dynamic equalizer's 14 band shapes (for static bands and displays),
// or the owner's design through its shape delegate. Pure functions: any thread, no allocation
// (a delegate's own rule applies to its design object).
namespace DSP::Shared::DynamicEQ {

void DesignShapeCoefficients(DSP::Filter::NonAllocatingIIRCoefficients<36>& out, std::uint32_t shape,
                             double fs, double f, double gainDb, double q, OverrideShapeDelegate* delegate,
                             value_range<float> gainRange, std::optional<value_range<float>> qRange);
// (b0, b1, b2, a0 = 1, a1, a2)
void DesignLowPass(double* out, double fs, double f, double q);
void DesignLowShelf(double* out, double fs, double f, double q, double d);
void DesignHighShelf(double* out, double fs, double f, double q, double d);

} // namespace DSP::Shared::DynamicEQ
