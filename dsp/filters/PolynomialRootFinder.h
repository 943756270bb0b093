#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace DSP {

// All complex roots of a polynomial by simultaneous Aberth iteration, started on circles whose
// radii come from the upper convex hull of the Newton polygon. Work arrays are reserved for
// degree 16: up to that degree a call allocates nothing. One object per thread; no locking.
class PolynomialRootFinder {
public:
    // Returned by the Find calls.
    enum Status : std::int32_t {
        kNothingComputed = 0, // leading or constant coefficient is 0
        kConverged = 1,
        kConvergedWithWarning = 2, // near overflow, an error bound underflowed, or sweeps ran out
    };

    PolynomialRootFinder();

    void Resize(int degree);

    // coefficients: degree + 1 values from the constant term up; roots: degree values.
    std::int32_t FindRootsReal(const double* coefficients, int degree, std::complex<double>* roots);
    std::int32_t FindRootsComplex(const std::complex<double>* coefficients, int degree,
                                  std::complex<double>* roots);

    // The iteration alone, for callers that size the finder themselves (Resize first).
    std::int32_t IterateReal(const double* coefficients, int degree, std::complex<double>* roots);

    // Bit i set when root i of the last call did not converge.
    bool DidNotConverge(int root) const { return (m_convergenceBits[root / 32] >> (root % 32)) & 1u; }
    int GetIterationCount() const { return m_iterations; }
    const std::vector<double>& GetRadii() const { return m_radii; }

private:
    template <typename C>
    std::int32_t Iterate(const C* coefficients, int degree, std::complex<double>* roots);
    void StartingPoints(int degree, std::complex<double>* roots, int& atZeroOrInfinity);
    void UpperConvexHull(int points);
    void CopyFlagsToBits(int degree);

    std::vector<std::complex<double>> m_roots;
    std::vector<std::uint32_t> m_convergenceBits;
    std::vector<std::int32_t> m_flags;
    std::vector<double> m_bounds;
    std::vector<double> m_reversedBounds;
    std::vector<double> m_radii;
    std::int32_t m_iterations = 0;
    double m_eps;
    double m_big;
    double m_small;
    std::uint32_t m_maxSweeps = 24;
};

} // namespace DSP
