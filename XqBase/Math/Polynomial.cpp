/*
 * Stores a polynomial as complex coefficients, constant term first, and finds its roots by
 * iterating on that list. The length is the allocated size, while the degree is the highest
 * coefficient in use and shrinks as Differentiate and Deflate work in place. Roots alternates a
 * Laguerre search with Deflate on a copy until a closed form can finish, and PolishedRoots then
 * refines the results on the undivided polynomial. Whoever writes coefficients directly must call
 * TrimDegree before using anything that depends on the degree.
 */
#include "XqBase/Math/Polynomial.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace Math {
namespace {

constexpr int kMaxIterations = 128;
// Once |p| is below this, LaguerreRoot stops, which also keeps it from dividing by a p of zero.
constexpr double kTinyResidual = 2.220446049250313e-16;

bool IsZero(std::complex<double> c)
{
    // A NaN part counts as non-zero.
    return c.real() == 0.0 && c.imag() == 0.0;
}

} // namespace

std::complex<double> EvaluatePolynomial(const std::complex<double>* c, std::uint32_t count,
                                        std::complex<double> x)
{
    if (count == 0) {
        return 0.0;
    }
    std::complex<double> p = c[count - 1];
    // Horner's rule from the highest coefficient down. The test before the decrement lets the
    // unsigned index reach 0 without wrapping.
    for (std::uint32_t i = count - 1; i-- > 0;) {
        p = p * x + c[i];
    }
    return p;
}

std::complex<double> EvaluateRealPolynomial(const double* c, std::uint32_t count, std::complex<double> x)
{
    if (count == 0) {
        return 0.0;
    }
    std::complex<double> p = c[count - 1];
    for (std::uint32_t i = count - 1; i-- > 0;) {
        p = p * x + c[i];
    }
    return p;
}

// Overwrites both pointers without freeing them, so the object must hold no storage on entry.
void Polynomial::Allocate(std::uint32_t length)
{
    const std::uint32_t limit = std::min<std::uint32_t>(GetAllocator()->MaxSize(), 0x7FFFFFFFu);
    // The allocator takes a 32-bit byte count, so the size is checked in 64 bits before it is
    // narrowed.
    if (length > limit || static_cast<std::uint64_t>(length) * sizeof(Complex) > 0xFFFFFFFFull) {
        throw std::length_error("Polynomial coefficient list too long");
    }
    const auto bytes = static_cast<std::uint32_t>(length * sizeof(Complex));
    m_coefficients = static_cast<Complex*>(GetAllocator()->Allocate(bytes, 0));
    m_scratch = static_cast<Complex*>(GetAllocator()->Allocate(bytes, 0));
    if (length && (!m_coefficients || !m_scratch)) {
        Release();
        throw std::bad_alloc();
    }
    m_length = length;
    for (std::uint32_t i = 0; i < length; ++i) {
        new (&m_coefficients[i]) Complex(0.0);
        new (&m_scratch[i]) Complex(0.0);
    }
}

void Polynomial::Release()
{
    const auto bytes = static_cast<std::uint32_t>(m_length * sizeof(Complex));
    if (m_coefficients) {
        GetAllocator()->Deallocate(m_coefficients, bytes);
    }
    if (m_scratch) {
        GetAllocator()->Deallocate(m_scratch, bytes);
    }
    m_coefficients = m_scratch = nullptr;
    m_length = 0;
}

Polynomial::Polynomial(std::uint32_t capacity)
{
    // capacity + 1 would wrap to 0 here.
    if (capacity == 0xFFFFFFFFu) {
        throw std::length_error("Polynomial coefficient list too long");
    }
    Allocate(capacity + 1);
}

Polynomial::Polynomial(const Polynomial& a, const Polynomial& b)
{
    // The sums below rely on Allocate having zeroed the list. The degree stays 0 until TrimDegree
    // sets it.
    Allocate(a.m_degree + b.m_degree + 1);
    for (std::uint32_t j = 0; j <= a.m_degree; ++j) {
        for (std::uint32_t k = 0; k <= b.m_degree; ++k) {
            m_coefficients[j + k] += a.m_coefficients[j] * b.m_coefficients[k];
        }
    }
    TrimDegree();
}

void Polynomial::CopyFrom(const Polynomial& other)
{
    Allocate(other.m_length);
    m_degree = other.m_degree;
    std::copy_n(other.m_coefficients, m_length, m_coefficients);
    std::copy_n(other.m_scratch, m_length, m_scratch);
}

Polynomial::Polynomial(const Polynomial& other) : Util::HasAllocator(other)
{
    CopyFrom(other);
}

Polynomial& Polynomial::operator=(const Polynomial& other)
{
    if (this == &other) {
        return *this;
    }
    // The old lists must go back to the allocator that is current now, so they are released before
    // it is replaced.
    Release();
    SetAllocatorFrom(other);
    CopyFrom(other);
    return *this;
}

Polynomial::~Polynomial()
{
    Release();
}

void Polynomial::TrimDegree()
{
    m_degree = 0;
    // Index 0 is not tested, so an all-zero list ends with degree 0. The comparison is exact: a
    // tiny leading coefficient still counts.
    for (std::uint32_t i = m_length; i-- > 1;) {
        if (!IsZero(m_coefficients[i])) {
            m_degree = i;
            return;
        }
    }
}

Polynomial::Complex Polynomial::Evaluate(Complex x) const
{
    return EvaluatePolynomial(m_coefficients, m_length, x);
}

void Polynomial::Differentiate()
{
    if (m_degree == 0) {
        if (m_length) {
            m_coefficients[0] = 0.0;
        }
        return;
    }
    // Ascending order reads each coefficient before it is overwritten: {-6, 11, -6, 1} becomes
    // {11, -12, 3, 0}.
    for (std::uint32_t i = 0; i < m_degree; ++i) {
        m_coefficients[i] = static_cast<double>(i + 1) * m_coefficients[i + 1];
    }
    m_coefficients[m_degree] = 0.0;
    --m_degree;
}

// Synthetic division by (x - r) in place. For {-6, 11, -6, 1} and r = 1, q runs through 1, -5, 6
// and leaves {6, -5, 1}. The final q is the remainder, which is dropped, so an inexact root leaves
// its error in the quotient.
void Polynomial::Deflate(Complex r)
{
    const std::uint32_t n = m_degree;
    if (n == 0) {
        return;
    }
    Complex q = m_coefficients[n];
    for (std::uint32_t i = n; i >= 1; --i) {
        const Complex t = m_coefficients[i - 1];
        m_coefficients[i - 1] = q;
        q = q * r + t;
    }
    m_coefficients[n] = 0.0;
    TrimDegree();
}

bool Polynomial::LinearRoot(Complex& root) const
{
    if (m_degree != 1) {
        return false;
    }
    root = -m_coefficients[0] / m_coefficients[1];
    return true;
}

bool Polynomial::QuadraticRoots(Complex& root1, Complex& root2) const
{
    if (m_degree != 2) {
        return false;
    }
    const Complex c0 = m_coefficients[0], c1 = m_coefficients[1], c2 = m_coefficients[2];
    const Complex s = std::sqrt(c1 * c1 - 4.0 * c2 * c0);
    // The root with +s comes first, and Roots passes this order on: {2, -3, 1} gives 2, then 1.
    root1 = (-c1 + s) / (2.0 * c2);
    root2 = (-c1 - s) / (2.0 * c2);
    return true;
}

bool Polynomial::LaguerreRoot(Complex& x, double stepTolerance, double residualTolerance) const
{
    const std::uint32_t n = m_degree;
    if (n == 0) {
        return false;
    }
    const double dn = n;
    x = Complex(0.5, 0.0);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        // One Horner pass yields p, the first derivative d and half the second derivative f. The
        // updates must run f, d, p, because each uses the previous value of the next.
        Complex p = m_coefficients[n], d = 0.0, f = 0.0;
        for (std::uint32_t i = n; i-- > 0;) {
            f = x * f + d;
            d = x * d + p;
            p = x * p + m_coefficients[i];
        }
        if (std::abs(p) < kTinyResidual) {
            break;
        }
        const Complex g = d / p;
        const Complex h = g * g - 2.0 * f / p;
        const Complex r = std::sqrt((dn - 1.0) * (dn * h - g * g));
        // The larger denominator gives the smaller step and avoids cancellation between g and r.
        const Complex denominator = std::abs(g + r) > std::abs(g - r) ? g + r : g - r;
        const Complex step = dn / denominator;
        x -= step;
        if (std::abs(step) <= stepTolerance) {
            break;
        }
    }
    // Success depends on the residual alone, not on how the loop ended. The comparison is strict,
    // so a tolerance of 0 always fails, and so does a NaN residual. x is overwritten either way.
    return std::abs(Evaluate(x)) < residualTolerance;
}

// Unlike LaguerreRoot, this starts from the x passed in.
bool Polynomial::NewtonPolish(Complex& x, double stepTolerance, double residualTolerance) const
{
    const std::uint32_t n = m_degree;
    if (n == 0) {
        return false;
    }
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        Complex p = m_coefficients[n], d = 0.0;
        for (std::uint32_t i = n; i-- > 0;) {
            d = x * d + p;
            p = x * p + m_coefficients[i];
        }
        const Complex step = p / d;
        x -= step;
        if (std::abs(step) <= stepTolerance) {
            break;
        }
    }
    return std::abs(Evaluate(x)) < residualTolerance;
}

bool Polynomial::Roots(Complex* out, double stepTolerance, double residualTolerance) const
{
    Polynomial work(*this);
    // work's degree is m_degree - i at each turn, so the closed forms fill exactly the remaining
    // one or two slots. On failure, the roots found so far stay in out.
    for (std::uint32_t i = 0; i < m_degree;) {
        if (work.m_degree == 2) {
            work.QuadraticRoots(out[i], out[i + 1]);
            return true;
        }
        if (work.m_degree == 1) {
            work.LinearRoot(out[i]);
            return true;
        }
        if (!work.LaguerreRoot(out[i], stepTolerance, residualTolerance)) {
            return false;
        }
        work.Deflate(out[i]);
        ++i;
    }
    return true;
}

bool Polynomial::PolishedRoots(Complex* out, double stepTolerance, double residualTolerance) const
{
    if (!Roots(out, stepTolerance, residualTolerance)) {
        return false;
    }
    for (std::uint32_t i = 0; i < m_degree; ++i) {
        // Polishing uses this polynomial rather than the deflated copy, which removes error
        // gathered by the divisions. A refined value is kept only if its residual is strictly
        // smaller.
        Complex refined = out[i];
        if (NewtonPolish(refined, stepTolerance, residualTolerance) &&
            std::abs(Evaluate(refined)) < std::abs(Evaluate(out[i]))) {
            out[i] = refined;
        }
    }
    return true;
}

bool Polynomial::SimultaneousRoots(Complex* out, double tolerance)
{
    const std::uint32_t n = m_degree;
    if (n == 0) {
        return true;
    }
    out[0] = 1.0;
    for (std::uint32_t k = 1; k < n; ++k) {
        // The starting points are powers of 0.4 + 0.9i: 1, 0.4 + 0.9i, -0.65 + 0.72i and so on.
        // They must be distinct, since w is a product of their differences, and non-real so that
        // complex pairs can be reached.
        out[k] = out[k - 1] * Complex(0.4, 0.9);
    }
    for (int pass = 0; pass < kMaxIterations; ++pass) {
        double largest = 0.0;
        for (std::uint32_t i = 0; i < n; ++i) {
            Complex& w = m_scratch[i];
            w = 1.0;
            for (std::uint32_t j = 0; j < n; ++j) {
                if (j != i) {
                    w *= out[i] - out[j];
                }
            }
            const Complex q = Evaluate(out[i]) / w;
            // The new value is used at once for the remaining roots of the same pass.
            out[i] -= q;
            largest = std::max(largest, std::abs(q));
        }
        if (largest < tolerance) {
            break;
        }
    }
    // The result is true even when the pass limit ends the loop, so a caller that needs accuracy
    // has to check the residuals.
    return true;
}

} // namespace Math
