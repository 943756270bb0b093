/*
 * Stores filter coefficients in one flat vector and reads them in strides of six, where a shorter
 * last section is allowed. The cascade flag decides whether the values count as sections at all.
 * Combine joins several lists into one cascade and uses Multiply to merge first-order sections in
 * pairs, so that at most one short section is left and it stands last.
 */
#include "dsp/filters/SectionCoefficients.h"

#include <algorithm>

SectionCoefficients::SectionCoefficients(const double* values, std::uint32_t count)
    : m_coefficients(values, values + count), m_cascade(true)
{
}

SectionCoefficients SectionCoefficients::ByShape(const double* values, std::uint32_t count)
{
    SectionCoefficients s(values, count);
    // The constructor marks every list as a cascade, so the flag is set again from the length.
    s.m_cascade = IsValidSectionLength(count);
    return s;
}

SectionCoefficients::SectionCoefficients(std::vector<double>&& values)
    : m_coefficients(std::move(values)), m_cascade(true)
{
}

std::uint32_t SectionCoefficients::GetSectionCount() const
{
    // Rounds up so that a short tail counts as a section: 10 values give 15 / 6 = 2.
    return m_cascade ? static_cast<std::uint32_t>((m_coefficients.size() + 5) / 6) : 0;
}

std::span<const double> SectionCoefficients::GetSection(std::uint32_t i) const
{
    if (i >= GetSectionCount()) {
        return {};
    }
    const std::size_t start = 6 * static_cast<std::size_t>(i);
    return std::span<const double>(m_coefficients)
        .subspan(start, std::min<std::size_t>(6, m_coefficients.size() - start));
}

SectionCoefficients SectionCoefficients::Normalised() const
{
    std::vector<double> out(m_coefficients.size(), 0.0);
    if (m_cascade) {
        for (std::uint32_t s = 0; s < GetSectionCount(); ++s) {
            const std::span<const double> section = GetSection(s);
            // a0 follows the numerator, which has two values in a first-order section and three in
            // a second-order one.
            const double a0 = section[section.size() == 4 ? 2 : 3];
            for (std::size_t k = 0; k < section.size(); ++k) {
                out[6 * static_cast<std::size_t>(s) + k] = section[k] / a0;
            }
        }
    }
    return SectionCoefficients(std::move(out));
}

SectionCoefficients SectionCoefficients::Multiply(std::span<const double> b, std::span<const double> c)
{
    // (b0 + b1 x)(c0 + c1 x) for the numerators (0, 1) and the denominators (2, 3).
    std::vector<double> out{b[0] * c[0], b[0] * c[1] + b[1] * c[0], b[1] * c[1],
                            b[2] * c[2], b[2] * c[3] + b[3] * c[2], b[3] * c[3]};
    return SectionCoefficients(std::move(out));
}

SectionCoefficients SectionCoefficients::Combine(std::span<const SectionCoefficients> lists)
{
    std::vector<double> out;
    const SectionCoefficients* held = nullptr;
    for (const SectionCoefficients& list : lists) {
        const auto& c = list.m_coefficients;
        // First-order sections wait in held for a partner. The pointer refers into lists, so
        // nothing is copied until the product is formed.
        if (c.size() == 4) {
            if (held == nullptr) {
                held = &list;
            } else {
                const SectionCoefficients product = Multiply(held->m_coefficients, c);
                out.insert(out.end(), product.m_coefficients.begin(), product.m_coefficients.end());
                held = nullptr;
            }
        } else if (list.m_cascade && c.size() % 6 == 0) {
            out.insert(out.end(), c.begin(), c.end());
        }
    }
    // An unpaired first-order section has to go last, because GetSection finds section i at 6 * i.
    if (held != nullptr) {
        out.insert(out.end(), held->m_coefficients.begin(), held->m_coefficients.end());
    }
    return SectionCoefficients(std::move(out));
}

bool SectionCoefficients::operator==(const SectionCoefficients& other) const
{
    if (m_cascade != other.m_cascade || m_coefficients.size() != other.m_coefficients.size()) {
        return false;
    }
    for (std::size_t i = 0; i < m_coefficients.size(); ++i) {
        // A NaN coefficient makes the lists unequal, even when a list is compared with itself.
        if (!(m_coefficients[i] == other.m_coefficients[i])) {
            return false;
        }
    }
    return true;
}
