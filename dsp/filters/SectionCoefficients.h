#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Filter coefficients as they travel to response evaluation: a cascade of second-order sections
// (b0 b1 b2 a0 a1 a2), the last of which may be first order (b0 b1 a0 a1), or one plain transfer
// function. A value type: any thread, allocates when built.
class SectionCoefficients {
public:
    SectionCoefficients() = default;
    // As a cascade.
    SectionCoefficients(const double* values, std::uint32_t count);
    // By shape: a cascade exactly when count is 4 or 6.
    static SectionCoefficients ByShape(const double* values, std::uint32_t count);
    explicit SectionCoefficients(std::vector<double>&& values);

    std::uint32_t GetSectionCount() const;
    std::span<const double> GetSection(std::uint32_t i) const;
    static bool IsValidSectionLength(std::uint32_t length) { return length == 4 || length == 6; }

    SectionCoefficients Normalised() const;
    static SectionCoefficients Combine(std::span<const SectionCoefficients> lists);
    static SectionCoefficients Multiply(std::span<const double> first, std::span<const double> second);

    bool operator==(const SectionCoefficients& other) const;

    const std::vector<double>& GetCoefficients() const { return m_coefficients; }
    bool IsCascade() const { return m_cascade; }

private:
    std::vector<double> m_coefficients;
    bool m_cascade = false;
};

namespace DSP::Filter {
// The name the equalizer views give the same value.
using Coefficients = ::SectionCoefficients;
} // namespace DSP::Filter
