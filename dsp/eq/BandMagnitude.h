#pragma once

#include "dsp/eq/BandFilter.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One dynamic band's magnitude on the bins of a length-L transform, for the FIR filter mode.
// Pure functions: any thread; only BuildFrequencyGrid allocates (set-up).
namespace DSP::Shared::DynamicEQ {

// Two sections of (b0, b1, b2, a0, a1, a2); an unused second section is all 1.0 (magnitude 1).
struct BandSections {
    std::array<double, 12> coefficients{};
    const double* Section(std::uint32_t i) const { return coefficients.data() + 6 * i; }
};

// L + 2 floats: z_k = e^(-j 2 pi k / L) for k < L/2 in blocks of four (four real parts, then
// their four imaginary parts), then z_(L/2) = (-1, 0). L is a power of two, at least 8.
std::vector<float> BuildFrequencyGrid(std::uint32_t length);

// The band's design at amplitude a (the square root of its linear gain) with the band filter's
// sampling rate, current shape and gain range.
BandSections DesignBandSections(const BandFilter& filter, float frequency, float q, float amplitude);
// Sections that a shape's magnitude takes: 2 for Band Shelf, 1 for the other shapes, 0 beyond them.
std::uint32_t SectionCountOfShape(std::int32_t shape);

// magnitude (L/2 + 1 values) *= |H| of one section on the grid, evaluated in double precision
// (low corners put poles and zeros so close to z = 1 that float coefficients move the magnitude
// there by decibels); equal |N| and |D| (also both 0) give exactly 1.
void MultiplyBandMagnitude(std::span<float> magnitude, const float* grid, const double* section);
// The same with |H|^2, for products that take one square root at the end.
void MultiplyBandPower(std::span<float> power, const float* grid, const double* section);
// MultiplyBandPower for each of count sections in turn (the same bits), in one pass over the grid.
void MultiplyBandPowers(std::span<float> power, const float* grid, const double* const* sections,
                        std::size_t count);

} // namespace DSP::Shared::DynamicEQ
