#pragma once

#include "XqBase/Util/Allocator.h"

#include <complex>
#include <cstdint>

// Polynomials with complex double coefficients: evaluation, product, derivative, deflation and
// root finding (Laguerre with deflation, Newton polish, Durand-Kerner). Storage comes from the
// object's allocator. An object belongs to one thread at a time.
namespace Math {

class Polynomial : public Util::HasAllocator {
public:
    using Complex = std::complex<double>;

    // Capacity n: n + 1 zero coefficients, degree 0.
    explicit Polynomial(std::uint32_t capacity);
    Polynomial(const Polynomial& a, const Polynomial& b);
    Polynomial(const Polynomial& other);
    Polynomial& operator=(const Polynomial& other);
    ~Polynomial() override;

    std::uint32_t Degree() const { return m_degree; }
    Complex* Coefficients() { return m_coefficients; }
    const Complex* Coefficients() const { return m_coefficients; }
    std::uint32_t Length() const { return m_length; }

    void TrimDegree();
    Complex Evaluate(Complex x) const;
    void Differentiate();
    void Deflate(Complex root);
    bool LinearRoot(Complex& root) const;
    bool QuadraticRoots(Complex& root1, Complex& root2) const;
    bool LaguerreRoot(Complex& x, double stepTolerance, double residualTolerance) const;
    bool NewtonPolish(Complex& x, double stepTolerance, double residualTolerance) const;
    // out holds Degree() roots.
    bool Roots(Complex* out, double stepTolerance, double residualTolerance) const;
    bool PolishedRoots(Complex* out, double stepTolerance, double residualTolerance) const;
    // Converges to the roots when the leading coefficient is 1.
    bool SimultaneousRoots(Complex* out, double tolerance);

private:
    void Allocate(std::uint32_t length);
    void Release();
    void CopyFrom(const Polynomial& other);

    std::uint32_t m_degree = 0;
    std::uint32_t m_length = 0;
    Complex* m_coefficients = nullptr;
    Complex* m_scratch = nullptr;
};

std::complex<double> EvaluatePolynomial(const std::complex<double>* coefficients, std::uint32_t count,
                                        std::complex<double> x);
std::complex<double> EvaluateRealPolynomial(const double* coefficients, std::uint32_t count,
                                            std::complex<double> x);

} // namespace Math
