/*
 * Checks polynomial arithmetic and the root finders against hand-worked values and numpy. Make
 * builds each polynomial from coefficients with the constant term first, and ExpectRoots compares
 * roots in the order in which Roots delivers them. The cubic {-6, 11, -6, 1}, with roots 1, 2 and
 * 3, serves most of the tests.
 */
#include "XqBase/Math/Polynomial.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <sstream>
#include <vector>

namespace {

using Math::Polynomial;
using C = std::complex<double>;

// The copy bypasses the degree, so TrimDegree has to follow it. The list needs at least one
// coefficient.
Polynomial Make(const std::vector<C>& c)
{
    Polynomial p(static_cast<std::uint32_t>(c.size() - 1));
    std::copy(c.begin(), c.end(), p.Coefficients());
    p.TrimDegree();
    return p;
}

// The comparison goes index by index, so a change in the order of the search fails here even if
// the roots are right.
void ExpectRoots(const Polynomial& p, const std::vector<C>& expected)
{
    std::vector<C> roots(p.Degree());
    ASSERT_TRUE(p.Roots(roots.data(), 1e-14, 1e-9));
    ASSERT_EQ(roots.size(), expected.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        EXPECT_NEAR(roots[i].real(), expected[i].real(), 1e-6) << i;
        EXPECT_NEAR(roots[i].imag(), expected[i].imag(), 1e-6) << i;
    }
}

TEST(Polynomial, RootOrderAndClosedForms)
{
    Polynomial empty(3);
    EXPECT_EQ(empty.Degree(), 0u);
    EXPECT_EQ(empty.Length(), 4u);
    // Laguerre starts at 0.5 and reaches 1 first; deflation leaves {6, -5, 1}, whose closed form
    // gives (5 + 1) / 2 = 3 and then 2.
    ExpectRoots(Make({-6, 11, -6, 1}), {1, 3, 2});
    ExpectRoots(Make({2, -3, 1}), {2, 1});
    ExpectRoots(Make({5, 1}), {-5});
    const double h = std::sqrt(0.5);
    ExpectRoots(Make({1, 0, 0, 0, 1}), {{h, -h}, {h, h}, {-h, h}, {-h, -h}});
    std::vector<C> none;
    // A constant has no roots, so the call succeeds without touching the null output.
    EXPECT_TRUE(Make({4}).Roots(none.data(), 1e-12, 1e-9));
}

TEST(Polynomial, SingleStepsToleranceProductAndDerivative)
{
    const Polynomial p = Make({-6, 11, -6, 1});
    C x;
    // The huge step tolerance ends the search after one step, which exposes the bare formula.
    p.LaguerreRoot(x, 1e300, 1.0);
    EXPECT_NEAR(x.real(), 0.99700628, 1e-8);
    C n(0.5);
    // At 0.5 the value is -1.875 and the slope 5.75, so one step leads to 0.5 + 1.875 / 5.75 =
    // 0.82608696.
    p.NewtonPolish(n, 1e300, 1.0);
    EXPECT_NEAR(n.real(), 0.82608696, 1e-8);
    std::vector<C> roots(3);
    // No residual is below 0, so the first search fails after writing its root.
    EXPECT_FALSE(p.Roots(roots.data(), 1e-14, 0.0));
    EXPECT_NEAR(roots[0].real(), 1.0, 1e-9); // written before the failure

    const Polynomial product(Make({-1, 1}), Make({-2, 1}));
    EXPECT_EQ(product.Degree(), 2u);
    EXPECT_EQ(product.Coefficients()[0], C(2));
    EXPECT_EQ(product.Coefficients()[1], C(-3));
    EXPECT_EQ(product.Coefficients()[2], C(1));

    Polynomial d = Make({-6, 11, -6, 1});
    d.Differentiate();
    EXPECT_EQ(d.Degree(), 2u);
    EXPECT_EQ(d.Coefficients()[0], C(11));
    EXPECT_EQ(d.Coefficients()[1], C(-12));
    EXPECT_EQ(d.Coefficients()[2], C(3));
    Polynomial c = Make({7});
    c.Differentiate();
    EXPECT_EQ(c.Coefficients()[0], C(0));

    Polynomial q = Make({-6, 11, -6, 1});
    q.Deflate(1.0);
    EXPECT_EQ(q.Degree(), 2u);
    EXPECT_NEAR(std::abs(q.Evaluate(2.0)), 0.0, 1e-12);
    Polynomial copy = q;
    copy = p;
    EXPECT_EQ(copy.Degree(), 3u);
    EXPECT_EQ(Math::EvaluateRealPolynomial(nullptr, 0, 1.0), C(0));
    const double real[3] = {1, 2, 3};
    // Horner at i goes from 3 to 2 + 3i and then to -2 + 2i.
    EXPECT_EQ(Math::EvaluateRealPolynomial(real, 3, C(0, 1)), C(-2, 2));
}

TEST(Polynomial, RootsAgainstNumpy)
{
    const std::vector<std::vector<C>> cases = {
        {1, -2, 3, -4, 5, -6, 7},
        {C(0.3, 1), C(-2, 0.5), 4, C(1, -1), 1},
        {0.25, -1.375, 1.25, 1},
        {2, 0, 0, 0, 0, 0, 0, 0, 1},
    };
    std::ostringstream in;
    // 17 significant digits let Python read back exactly the same doubles.
    in.precision(17);
    for (const auto& c : cases) {
        for (const C& v : c) {
            in << v.real() << " " << v.imag() << " ";
        }
        in << "\n";
    }
    // np.roots expects the highest coefficient first, hence the reversal.
    const char* script = R"(
import sys, numpy as np
for line in sys.stdin.read().splitlines():
    v = [float(x) for x in line.split()]
    c = np.array(v[0::2]) + 1j * np.array(v[1::2])
    r = np.roots(c[::-1])
    print(' '.join('%r %r' % (x.real, x.imag) for x in r))
)";
    const XqTest::PythonResult r = XqTest::RunPython(script, {}, in.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    for (const auto& c : cases) {
        std::string line;
        std::getline(out, line);
        std::istringstream l(line);
        std::vector<C> expected;
        for (double re, im; l >> re >> im;) {
            expected.emplace_back(re, im);
        }
        const Polynomial p = Make(c);
        std::vector<C> mine(p.Degree());
        ASSERT_TRUE(p.PolishedRoots(mine.data(), 1e-15, 1e-8));
        ASSERT_EQ(mine.size(), expected.size());
        // numpy returns roots in its own order, so each of ours is matched with the nearest one.
        for (const C& root : mine) {
            double best = 1e9;
            for (const C& e : expected) {
                best = std::min(best, std::abs(root - e));
            }
            EXPECT_LT(best, 1e-7) << root;
        }
    }
}

TEST(Polynomial, SimultaneousIteration)
{
    Polynomial monic = Make({-6, 11, -6, 1});
    std::vector<C> z(3);
    EXPECT_TRUE(monic.SimultaneousRoots(z.data(), 1e-12));
    std::vector<double> re;
    for (const C& v : z) {
        EXPECT_NEAR(v.imag(), 0.0, 1e-9);
        re.push_back(v.real());
    }
    std::sort(re.begin(), re.end());
    EXPECT_NEAR(re[0], 1, 1e-9);
    EXPECT_NEAR(re[1], 2, 1e-9);
    EXPECT_NEAR(re[2], 3, 1e-9);
    // This is the same cubic times 2, so each correction is twice as large as it should be and
    // overshoots. The call still returns true, which is why the residual is examined.
    Polynomial scaled = Make({-12, 22, -12, 2});
    EXPECT_TRUE(scaled.SimultaneousRoots(z.data(), 1e-12));
    double worst = 0;
    for (const C& v : z) {
        worst = std::max(worst, std::abs(scaled.Evaluate(v)));
    }
    EXPECT_GT(worst, 1e-6); // without dividing by the leading coefficient it does not settle
}

TEST(Polynomial, AllocatorsAreNotShared)
{
    // Declared first so that it outlives the polynomials that return memory to it.
    Util::DefaultAllocator external;
    Polynomial a(2);
    a.UseAllocator(&external);
    Polynomial b(a);
    EXPECT_EQ(b.GetAllocator(), &external);
    Polynomial c(3);
    Polynomial d(c);
    // Without an external allocator, a copy uses its own and not the source's.
    EXPECT_NE(d.GetAllocator(), c.GetAllocator());
}

} // namespace
