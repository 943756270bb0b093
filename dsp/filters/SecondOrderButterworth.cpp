/*
 * Turns one or two cutoff frequencies into second-order Butterworth coefficients. Design places
 * the poles in the analog plane, moves them to the prewarped cutoffs, maps them to the z-plane and
 * expands the roots into polynomials, from which it also takes the gains at three test
 * frequencies. GetCoefficients copies that stored result and picks the gain that fits the type, so
 * Design has to run first. Each Design call clears the earlier roots and coefficients, so one
 * object can be reused.
 */
#include "dsp/filters/SecondOrderButterworth.h"

#include <cmath>
#include <numbers>

namespace DSP {
namespace {

using Complex = std::complex<double>;

// Product of (z - root) over the roots, coefficients of increasing power.
void Expand(const Complex* roots, std::int32_t count, Complex* coefficients)
{
    for (std::int32_t i = 0; i <= count; ++i) {
        coefficients[i] = 0.0;
    }
    coefficients[0] = 1.0;
    for (std::int32_t r = 0; r < count; ++r) {
        // Running k downwards keeps coefficients[k - 1] at its old value until it has been used.
        // Roots 1 and 2 give {1}, then {-1, 1}, then {2, -3, 1}, which is z^2 - 3z + 2.
        for (std::int32_t k = r + 1; k > 0; --k) {
            coefficients[k] = coefficients[k - 1] - roots[r] * coefficients[k];
        }
        coefficients[0] = -roots[r] * coefficients[0];
    }
}

Complex Horner(const Complex* coefficients, std::int32_t degree, Complex z)
{
    Complex sum = coefficients[degree];
    for (std::int32_t k = degree - 1; k >= 0; --k) {
        sum = sum * z + coefficients[k];
    }
    return sum;
}

} // namespace

void ButterworthDesign::Design(std::int32_t type, double cutoff1, double cutoff2)
{
    constexpr double pi = std::numbers::pi;
    for (int i = 0; i < 16; ++i) {
        m_analogPoles[i] = m_analogZeros[i] = m_digitalPoles[i] = m_digitalZeros[i] = 0.0;
    }
    m_analogPoleCount = m_analogZeroCount = m_digitalPoleCount = m_digitalZeroCount = 0;
    m_dcGain = m_centreGain = m_nyquistGain = 0.0;
    m_type = type;
    m_cutoff1 = cutoff1;
    m_cutoff2 = type == BandPass ? cutoff2 : cutoff1;
    m_poleMask = ~0u;

    std::uint32_t mask = m_poleMask;
    for (int i = 0; i < 4; ++i) {
        const double theta = (i + 0.5) * pi / 2.0;
        const Complex candidate(std::cos(theta), std::sin(theta));
        // The angles are 45, 135, 225 and 315 degrees; only the middle two lie in the stable left
        // half-plane, leaving the pair -0.707 +/- 0.707i.
        if (candidate.real() < 0.0) {
            if ((mask & 1u) != 0) {
                m_analogPoles[m_analogPoleCount++] = candidate;
            }
            mask >>= 1;
        }
    }

    m_warped1 = std::tan(pi * m_cutoff1) / pi;
    m_warped2 = std::tan(pi * m_cutoff2) / pi;
    // The pi cancels, so w1 is 2 tan(pi f), which the bilinear map below sends back to exactly f.
    // A cutoff of 0.25 gives w1 = 2. Cutoffs must stay below 0.5, where the tangent has its pole.
    const double w1 = 2.0 * pi * m_warped1;
    const double w2 = 2.0 * pi * m_warped2;

    if (type == LowPass) {
        for (std::int32_t i = 0; i < m_analogPoleCount; ++i) {
            m_analogPoles[i] *= w1;
        }
    } else if (type == BandPass) {
        const double w0 = std::sqrt(w1 * w2);
        const double bw = w2 - w1;
        const std::int32_t n = m_analogPoleCount;
        for (std::int32_t i = 0; i < n; ++i) {
            const Complex h = m_analogPoles[i] * (bw / 2.0);
            // The two results are the roots of s^2 - 2hs + w0^2, so the pole count doubles to
            // four. The band-pass cutoffs must differ, since h is a divisor and is zero at zero
            // bandwidth.
            const Complex t = std::sqrt(1.0 - (w0 / h) * (w0 / h));
            m_analogPoles[i] = h * (1.0 + t);
            m_analogPoles[i + n] = h * (1.0 - t);
        }
        for (std::int32_t i = 0; i < n; ++i) {
            m_analogZeros[m_analogZeroCount++] = 0.0;
        }
        m_analogPoleCount = 2 * n;
    } else if (type == HighPass) {
        for (std::int32_t i = 0; i < m_analogPoleCount; ++i) {
            m_analogPoles[i] = w1 / m_analogPoles[i];
            m_analogZeros[m_analogZeroCount++] = 0.0;
        }
    }

    for (std::int32_t i = 0; i < m_analogPoleCount; ++i) {
        m_digitalPoles[m_digitalPoleCount++] = (2.0 + m_analogPoles[i]) / (2.0 - m_analogPoles[i]);
    }
    for (std::int32_t i = 0; i < m_analogZeroCount; ++i) {
        m_digitalZeros[m_digitalZeroCount++] = (2.0 + m_analogZeros[i]) / (2.0 - m_analogZeros[i]);
    }
    // Analog zeros at infinity land on z = -1. A low-pass gets two here, a band-pass two beside
    // its two at z = 1, a high-pass none.
    while (m_digitalZeroCount < m_digitalPoleCount) {
        m_digitalZeros[m_digitalZeroCount++] = -1.0;
    }

    Complex numerator[17];
    Complex denominator[17];
    Expand(m_digitalZeros, m_digitalZeroCount, numerator);
    Expand(m_digitalPoles, m_digitalPoleCount, denominator);

    m_dcGain = Horner(numerator, m_digitalZeroCount, 1.0) / Horner(denominator, m_digitalPoleCount, 1.0);
    const Complex centre = std::polar(1.0, pi * (m_cutoff1 + m_cutoff2));
    m_centreGain =
        Horner(numerator, m_digitalZeroCount, centre) / Horner(denominator, m_digitalPoleCount, centre);
    m_nyquistGain =
        Horner(numerator, m_digitalZeroCount, -1.0) / Horner(denominator, m_digitalPoleCount, -1.0);

    const double top = denominator[m_digitalPoleCount].real();
    for (int k = 0; k < 17; ++k) {
        m_numerator[k] = m_denominator[k] = 0.0;
    }
    for (std::int32_t k = 0; k <= m_digitalZeroCount; ++k) {
        m_numerator[k] = numerator[k].real() / top;
    }
    for (std::int32_t k = 0; k <= m_digitalPoleCount; ++k) {
        // With the sign flipped, a recurrence adds its feedback terms. The leading entry becomes
        // -1, which is why GetCoefficients stops before it.
        m_denominator[k] = -(denominator[k].real() / top);
    }
}

void ButterworthDesign::GetCoefficients(ButterworthCoefficients& out) const
{
    for (std::int32_t k = 0; k <= m_digitalZeroCount && k < 16; ++k) {
        out.numerator[k] = m_numerator[k];
    }
    for (std::int32_t k = 0; k < m_digitalPoleCount && k < 16; ++k) {
        out.denominator[k] = m_denominator[k];
    }
    Complex g = 1.0;
    if (m_type == LowPass) {
        g = m_dcGain;
    } else if (m_type == BandPass) {
        g = m_centreGain;
    } else if (m_type == HighPass) {
        g = m_nyquistGain;
    }
    // std::norm is the squared magnitude, so this factor corrects power, not amplitude. A low-pass
    // at 0.25 has poles at +/-0.414i, a DC gain of 4 / 1.1716 = 3.414 and a factor of 0.0858.
    out.gainFactor = 1.0 / std::norm(g);
    out.poleCount = m_digitalPoleCount;
    out.zeroCount = m_digitalZeroCount;
}

} // namespace DSP
