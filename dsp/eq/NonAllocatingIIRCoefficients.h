#pragma once

#include "dsp/filters/SectionCoefficients.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace DSP::Filter {

// Up to Capacity biquad coefficients in sections of six (b0, b1, b2, a0, a1, a2) without heap
// storage, so band designs can run on the audio thread. Any thread.
template <std::uint32_t Capacity> struct NonAllocatingIIRCoefficients {
    std::array<double, Capacity> coefficients{};
    std::uint32_t count = 0;
    bool standardLayout = true;

    // A list longer than the capacity leaves the record empty.
    void Set(const double* values, std::uint32_t n)
    {
        count = 0;
        standardLayout = true;
        if (n <= Capacity) {
            count = n;
            std::copy(values, values + n, coefficients.begin());
        }
    }
    std::uint32_t GetSectionCount() const { return count / 6; }
    const double* data() const { return coefficients.data(); }
};

// The values in order; a cascade when the source keeps the standard layout or holds 4 or 6 values.
template <std::uint32_t Capacity> Coefficients ToCoefficients(const NonAllocatingIIRCoefficients<Capacity>& source)
{
    if (source.standardLayout)
        return Coefficients(source.data(), source.count);
    return Coefficients::ByShape(source.data(), source.count);
}

} // namespace DSP::Filter
