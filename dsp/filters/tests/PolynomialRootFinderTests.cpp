/*
 * Compares the computed roots with numpy.roots on random polynomials and with hand-built
 * polynomials whose roots are known. Coefficients go in with the constant term first; degree n
 * reads n + 1 of them and writes n roots. The return value is 1 for a normal result, 0 when
 * nothing was computed and 2 for a result with a warning. No order of the roots is assumed, so
 * each comparison pairs them up or accepts either order.
 */
#include "dsp/filters/PolynomialRootFinder.h"
#include "dsp/filters/tests/FilterOracle.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace PolynomialRootFinderTests {

namespace {

using DSP::PolynomialRootFinder;
using Complex = std::complex<double>;

// Greatest distance from a root to the nearest unused expected root (expected as re, im pairs).
double MatchError(const std::vector<Complex>& got, const std::vector<double>& expected)
{
    // Each computed root may serve one expected root only, so a root found twice cannot hide a
    // missing one.
    std::vector<bool> used(got.size(), false);
    double worst = 0.0;
    for (std::size_t e = 0; e + 1 < expected.size(); e += 2) {
        const Complex want(expected[e], expected[e + 1]);
        std::size_t best = 0;
        // A NaN root never compares as nearer. If nothing else is left, this huge start value
        // remains and the limit is exceeded.
        double bestDistance = 1e300;
        for (std::size_t g = 0; g < got.size(); ++g) {
            if (!used[g] && std::abs(got[g] - want) < bestDistance) {
                bestDistance = std::abs(got[g] - want);
                best = g;
            }
        }
        used[best] = true;
        // The error is relative for roots larger than 1 and absolute below: a distance of 1e-4 at
        // 1e6 counts as 1e-10, and a distance of 1e-10 at 1e-6 counts the same.
        worst = std::max(worst, bestDistance / std::max(1.0, std::abs(want)));
    }
    return worst;
}

TEST(PolynomialRootFinder, RandomPolynomialsMatchNumpyRootsUpToDegree16)
{
    std::mt19937 rng(42);
    std::normal_distribution<double> dist(0.0, 1.0);
    PolynomialRootFinder finder;
    std::vector<std::vector<double>> polynomials;
    std::vector<std::vector<Complex>> found;
    // Gathers all 96 polynomials first, so that the external script runs once for the whole set.
    for (int degree = 1; degree <= 16; ++degree) {
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<double> c(static_cast<std::size_t>(degree) + 1);
            for (double& v : c) {
                v = dist(rng);
            }
            std::vector<Complex> roots(static_cast<std::size_t>(degree));
            EXPECT_EQ(finder.FindRootsReal(c.data(), degree, roots.data()), 1) << degree;
            polynomials.push_back(c);
            found.push_back(roots);
        }
    }
    // numpy wants the leading coefficient first.
    const std::vector<double> expected =
        FilterTest::Oracle("out(np.concatenate([np.column_stack([r.real, r.imag]).ravel() for r in "
                           "[np.roots(p[::-1]) for p in L]]))\n",
                           polynomials);
    // Position in the flat result. A polynomial of degree n takes 2n numbers, 1632 in total, and
    // the check after the loop catches surplus output.
    std::size_t at = 0;
    for (const std::vector<Complex>& roots : found) {
        // Guards the iterator arithmetic below against a result that is too short.
        ASSERT_LE(at + 2 * roots.size(), expected.size());
        const std::vector<double> want(expected.begin() + static_cast<std::ptrdiff_t>(at),
                                       expected.begin() + static_cast<std::ptrdiff_t>(at + 2 * roots.size()));
        EXPECT_LT(MatchError(roots, want), 1e-7) << "degree " << roots.size();
        at += 2 * roots.size();
    }
    EXPECT_EQ(at, expected.size());
}

TEST(PolynomialRootFinder, ComplexCoefficientsAndSimpleCases)
{
    PolynomialRootFinder finder;
    // z^2 - 1; taking the larger and the smaller real part makes the check independent of root
    // order.
    const double square[3] = {-1.0, 0.0, 1.0};
    Complex r[16];
    EXPECT_EQ(finder.FindRootsReal(square, 2, r), 1);
    EXPECT_NEAR(std::max(r[0].real(), r[1].real()), 1.0, 1e-14);
    EXPECT_NEAR(std::min(r[0].real(), r[1].real()), -1.0, 1e-14);
    EXPECT_FALSE(finder.DidNotConverge(0));
    // (z - i)(z + 2) = z^2 + (2 - i) z - 2i
    const Complex c[3] = {Complex(0, -2), Complex(2, -1), Complex(1, 0)};
    EXPECT_EQ(finder.FindRootsComplex(c, 2, r), 1);
    // Tries both pairings of the roots i and -2 and keeps the smaller total distance.
    const double err = std::min(std::abs(r[0] - Complex(0, 1)) + std::abs(r[1] + 2.0),
                                std::abs(r[1] - Complex(0, 1)) + std::abs(r[0] + 2.0));
    EXPECT_LT(err, 1e-13);
}

// A zero constant or leading coefficient is refused with 0. The value 5 + 5i placed in r
// beforehand shows that the output was left untouched.
TEST(PolynomialRootFinder, ZeroEndCoefficientsComputeNothing)
{
    PolynomialRootFinder finder;
    Complex r[3] = {Complex(5, 5), Complex(5, 5), Complex(5, 5)};
    const double zeroConstant[4] = {0.0, 1.0, 2.0, 3.0};
    const double zeroLeading[4] = {1.0, 1.0, 2.0, 0.0};
    EXPECT_EQ(finder.FindRootsReal(zeroConstant, 3, r), 0);
    EXPECT_EQ(finder.FindRootsReal(zeroLeading, 3, r), 0);
    EXPECT_EQ(r[0], Complex(5, 5));
}

TEST(PolynomialRootFinder, NearOverflowCoefficientWarns)
{
    PolynomialRootFinder finder;
    // About 3.0e307, still finite, but six times this value would overflow a double. The common
    // factor does not change the roots of z^2 + 1.
    const double big = std::ldexp(1.0, 1023) / 3.0;
    const double c[3] = {big, 0.0, big}; // roots +-i
    Complex r[2];
    EXPECT_EQ(finder.FindRootsReal(c, 2, r), 2);
    EXPECT_NEAR(std::abs(r[0].imag()), 1.0, 1e-12);
}

TEST(PolynomialRootFinder, WideDynamicRangeAndNoAllocationUpToDegree16)
{
    PolynomialRootFinder finder;
    // Roots 1e-6 .. 1e6 spread over the Newton polygon's segments.
    std::vector<double> c = {1.0};
    for (double root : {1e-6, 1e-3, 1.0, 1e3, 1e6}) {
        // Multiplies the polynomial by (z - root). The leading coefficient stays 1 and the
        // constant ends near -1, the negated product of the five roots, while the coefficients
        // between them become very large.
        std::vector<double> next(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            next[i] -= root * c[i];
            next[i + 1] += c[i];
        }
        c = next;
    }
    Complex r[16];
    EXPECT_EQ(finder.FindRootsReal(c.data(), 5, r), 1);
    std::vector<Complex> got(r, r + 5);
    EXPECT_LT(MatchError(got, {1e-6, 0, 1e-3, 0, 1, 0, 1e3, 0, 1e6, 0}), 1e-9);

    // Sixteen degrees of ones, whose roots are the 17th roots of unity other than 1.
    std::vector<double> p(17, 1.0);
    // Sizing for degree 16 has to happen before the counter starts; the run itself must then
    // manage without the heap.
    finder.Resize(16);
    XqTest::AllocationCounter counter;
    EXPECT_EQ(finder.FindRootsReal(p.data(), 16, r), 1);
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace

} // namespace PolynomialRootFinderTests
