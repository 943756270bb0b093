/*
 * Approximates the roots of a polynomial together, each correction including a term that repels
 * the root from the others. Iterate stores the coefficient magnitudes, StartingPoints turns them
 * into logarithms, a hull and starting circles, and the sweeps then apply NewtonStep to the roots
 * still marked. The work arrays change meaning on the way: m_flags holds hull vertices, then the
 * roots still moving, and m_reversedBounds holds logarithms, then error bounds, so the order of
 * these steps is fixed. The arrays must be sized for the degree before Iterate runs.
 */
#include "dsp/filters/PolynomialRootFinder.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {

using Complex = std::complex<double>;

inline double Magnitude(double v)
{
    return std::abs(v);
}
inline double Magnitude(const Complex& v)
{
    return std::abs(v);
}

// Correction, radius and whether the root must go on, at z.
template <typename C>
bool NewtonStep(const C* a, int n, const double* bounds, const double* reversedBounds, Complex z,
                double small, Complex& correction, double& radius)
{
    const double s = std::abs(z);
    // Horner's scheme: p ends as the value, dp as the derivative, and e as a bound on the rounding
    // error of p, built from coefficient bounds and |z|.
    if (s <= 1.0) {
        Complex p = a[n];
        Complex dp = p;
        double e = bounds[n];
        for (int i = n - 1; i >= 1; --i) {
            p = p * z + a[i];
            dp = dp * z + p;
            e = e * s + bounds[i];
        }
        p = p * z + a[0];
        e = e * s + bounds[0];
        correction = p / dp;
        const double absP = std::abs(p);
        // Once |p| is within its own rounding error, a further step could not reliably improve the
        // root.
        const bool again = absP > small + e;
        if (!again) {
            radius = n * (absP + e) / std::abs(dp);
        }
        return again;
    }
    // Outside the unit circle powers of z could overflow, so the polynomial with reversed
    // coefficients is evaluated at w = 1/z instead.
    const Complex w = 1.0 / z;
    const double sw = 1.0 / s;
    Complex q = a[0];
    Complex dq = q;
    double e = reversedBounds[n];
    for (int i = n - 1; i >= 1; --i) {
        q = q * w + a[n - i];
        dq = dq * w + q;
        e = e * sw + reversedBounds[i];
    }
    q = q * w + a[n];
    e = e * sw + reversedBounds[0];
    const double absQ = std::abs(q);
    const bool again = absQ > small + e;
    // Converts q/q' back into the Newton step of p, z * t / (n * t - 1). For 3 - 4z + z^2 at z =
    // 4, q = 0.1875 and dq = -2.5 give t = -0.3, d = -1.6 and a step of 0.75, equal to p/p' = 3/4.
    const Complex t = q * z / dq;
    const Complex d = static_cast<double>(n) * t - 1.0;
    correction = z * (t / d);
    if (!again) {
        radius = n * s * (std::abs(t) + e * s / std::abs(dq)) / std::abs(d);
    }
    return again;
}

} // namespace

PolynomialRootFinder::PolynomialRootFinder()
    : m_eps(std::ldexp(1.0, -53)), m_big(std::ldexp(1.0, 1023)), m_small(std::ldexp(1.0, -1022))
{
    m_roots.reserve(17);
    m_convergenceBits.reserve(1);
    m_flags.reserve(17);
    m_bounds.reserve(17);
    m_reversedBounds.reserve(17);
    m_radii.reserve(16);
}

void PolynomialRootFinder::Resize(int degree)
{
    const std::size_t n = static_cast<std::size_t>(std::max(degree, 0));
    m_roots.resize(n + 1);
    m_flags.resize(n + 1);
    m_bounds.resize(n + 1);
    m_reversedBounds.resize(n + 1);
    // One bit per root, rounded up to whole words: 33 roots take 2.
    m_convergenceBits.resize((n + 31) / 32);
    m_radii.resize(n);
}

void PolynomialRootFinder::CopyFlagsToBits(int degree)
{
    std::fill(m_convergenceBits.begin(), m_convergenceBits.end(), 0u);
    for (int i = 0; i < degree; ++i) {
        if (m_flags[static_cast<std::size_t>(i)] != 0) {
            m_convergenceBits[static_cast<std::size_t>(i / 32)] |= 1u << (i % 32);
        }
    }
}

std::int32_t PolynomialRootFinder::FindRootsReal(const double* coefficients, int degree, Complex* roots)
{
    Resize(degree);
    const std::int32_t status = Iterate(coefficients, degree, roots);
    CopyFlagsToBits(degree);
    return status;
}

std::int32_t PolynomialRootFinder::FindRootsComplex(const Complex* coefficients, int degree, Complex* roots)
{
    Resize(degree);
    const std::int32_t status = Iterate(coefficients, degree, roots);
    CopyFlagsToBits(degree);
    return status;
}

std::int32_t PolynomialRootFinder::IterateReal(const double* coefficients, int degree, Complex* roots)
{
    // Skips both Resize and CopyFlagsToBits, so the convergence bits are not refreshed here.
    return Iterate(coefficients, degree, roots);
}

template <typename C> std::int32_t PolynomialRootFinder::Iterate(const C* a, int n, Complex* roots)
{
    m_iterations = 0;
    if (n < 1 || Magnitude(a[n]) == 0.0 || Magnitude(a[0]) == 0.0) {
        return kNothingComputed;
    }
    bool warning = false;
    double largest = 0.0;
    for (int i = 0; i <= n; ++i) {
        m_bounds[static_cast<std::size_t>(i)] = Magnitude(a[i]);
        largest = std::max(largest, m_bounds[static_cast<std::size_t>(i)]);
    }
    // A sum of n + 1 terms this large could overflow; the iteration still runs, but the status
    // carries the warning.
    if (largest >= m_big / (n + 1)) {
        warning = true;
    }
    for (int i = 0; i < n; ++i) {
        m_radii[static_cast<std::size_t>(i)] = 0.0;
        m_flags[static_cast<std::size_t>(i)] = 1;
    }
    int converged = 0;
    // Must run while m_bounds still holds the magnitudes; the next loop overwrites them with
    // rounding bounds.
    StartingPoints(n, roots, converged);

    for (int i = 0; i <= n; ++i) {
        const double m = Magnitude(a[i]);
        // Coefficient i passes through i multiplications in the forward scheme and n - i in the
        // reversed one, so its error weight grows with them: n = 4, i = 3 gives 12.4 and 4.8.
        const float forward = 3.8f * static_cast<float>(i) + 1.0f;
        const float backward = 3.8f * static_cast<float>(n - i) + 1.0f;
        m_bounds[static_cast<std::size_t>(i)] = m_eps * m * forward;
        m_reversedBounds[static_cast<std::size_t>(n - i)] = m_eps * m * backward;
    }
    if (m_bounds[0] == 0.0 || m_bounds[static_cast<std::size_t>(n)] == 0.0) {
        warning = true;
    }
    // Replaces the hull marks. Roots that StartingPoints tagged with radius -1 are already counted
    // in converged and stay where they were put.
    for (int i = 0; i < n; ++i) {
        m_flags[static_cast<std::size_t>(i)] = m_radii[static_cast<std::size_t>(i)] == -1.0 ? 0 : 1;
    }
    if (converged >= n) {
        return warning ? kConvergedWithWarning : kConverged;
    }

    for (std::uint32_t sweep = 0; sweep < m_maxSweeps; ++sweep) {
        m_iterations = static_cast<std::int32_t>(sweep) + 1;
        for (int i = 0; i < n; ++i) {
            if (m_flags[static_cast<std::size_t>(i)] == 0) {
                continue;
            }
            Complex correction;
            const bool again = NewtonStep(a, n, m_bounds.data(), m_reversedBounds.data(), roots[i], m_small,
                                          correction, m_radii[static_cast<std::size_t>(i)]);
            if (again) {
                Complex sum = 0.0;
                for (int j = 0; j < n; ++j) {
                    if (j != i) {
                        sum += 1.0 / (roots[i] - roots[j]);
                    }
                }
                // Aberth's step, applied in place so later roots in the sweep see it. With roots 1
                // and 3, z = 4 and the other estimate at 1, the Newton step 0.75 and sum 1/3 give
                // 0.75 / 0.75 = 1, landing on 3.
                roots[i] -= correction / (1.0 - correction * sum);
            } else {
                m_flags[static_cast<std::size_t>(i)] = 0;
                if (++converged == n) {
                    return warning ? kConvergedWithWarning : kConverged;
                }
            }
        }
    }
    return kConvergedWithWarning;
}

void PolynomialRootFinder::StartingPoints(int n, Complex* roots, int& atZeroOrInfinity)
{
    const int points = n + 1;
    // The bounds hold |a_i|; the logarithms go into the reversed-bound slots (rewritten later).
    double* l = m_reversedBounds.data();
    for (int i = 0; i < points; ++i) {
        const double b = m_bounds[static_cast<std::size_t>(i)];
        // A zero coefficient gets a value far below the others, so the hull drops its point.
        l[i] = b != 0.0 ? std::log(b) : -1e30;
    }
    UpperConvexHull(points);
    const double xs = std::log(m_small);
    const double xb = std::log(m_big);
    const double twoPi = 6.2831853071796;
    const double th = twoPi / n;
    constexpr double kSigma = 0.7;
    int previous = 0;
    double r = 0.0;
    for (int i = 1; i < points; ++i) {
        if (m_flags[static_cast<std::size_t>(i)] == 0) {
            continue;
        }
        const int k = i - previous;
        // An edge spanning k indices yields k starting values of modulus exp(u), the k-th root of
        // |a_previous / a_i|. For 100 - 101z + z^2 the two edges give radii of about 0.99 and 101,
        // close to the roots 1 and 100.
        const double u = (l[previous] - l[i]) / k;
        if (u < -xb && u >= xs) {
            atZeroOrInfinity += k;
            r = 1.0 / m_big;
        }
        if (u < xs) {
            atZeroOrInfinity += k;
            r = 1.0 / m_big;
        }
        if (u > xb) {
            atZeroOrInfinity += k;
            r = m_big;
        }
        if (u <= xb && u > std::max(-xb, xs)) {
            r = std::exp(u);
        }
        const double angle = twoPi / k;
        for (int j = previous; j < i; ++j) {
            const int jj = j - previous + 1;
            // A modulus beyond the usable range was clamped to a limiting radius above; the -1
            // keeps such roots out of the sweeps.
            if (r <= 1.0 / m_big || r == m_big) {
                m_radii[static_cast<std::size_t>(j)] = -1.0;
            }
            const double phi = angle * jj + th * (i + 1) + kSigma;
            roots[j] = Complex(r * std::cos(phi), r * std::sin(phi));
        }
        previous = i;
    }
}

// Marks the hull vertices by merging blocks that double in size. With 5 points, points 1 and 3 are
// tested first, then point 2 joins the two halves.
void PolynomialRootFinder::UpperConvexHull(int points)
{
    const double* l = m_reversedBounds.data();
    std::int32_t* mark = m_flags.data();
    for (int i = 0; i < points; ++i) {
        mark[i] = 1;
    }
    if (points - 2 < 1) {
        return;
    }
    const auto convex = [l](int il, int i, int ir) {
        // The left slope must exceed the right one by a margin, so nearly straight runs collapse
        // into one edge.
        return (l[i] - l[il]) * (ir - i) > (l[ir] - l[i]) * (i - il) + 0.4;
    };
    const auto left = [mark](int i) {
        int j = i - 1;
        while (j > 0 && mark[j] == 0) {
            --j;
        }
        return std::max(j, 0);
    };
    const auto right = [mark, points](int i) {
        int j = i + 1;
        while (j < points - 1 && mark[j] == 0) {
            ++j;
        }
        return std::min(j, points - 1);
    };
    int m = static_cast<int>(std::floor(std::log2(static_cast<double>(points - 2))));
    // Guards against a logarithm rounded just below a whole number, which would lose the top merge
    // level.
    if ((1 << (m + 1)) <= points - 2) {
        ++m;
    }
    for (int level = 0; level <= m; ++level) {
        const int d = 1 << level;
        const int pairs = std::max(0, (points - d - 2) / (2 * d));
        for (int j = 0; j <= pairs; ++j) {
            const int mid = d * (2 * j + 1);
            if (mid >= points - 1) {
                continue;
            }
            int il = left(mid);
            int ir = right(mid);
            if (convex(il, mid, ir)) {
                continue;
            }
            mark[mid] = 0;
            const int leftEnd = mid - d;
            const int rightEnd = std::min(points - 1, mid + d);
            // Removing mid can leave its neighbours concave in turn, so both sides walk outwards
            // until each is convex or reaches the end of its block. Block ends are left for later
            // levels.
            for (;;) {
                bool leftOk = true;
                int ill = il;
                if (il != leftEnd) {
                    ill = left(il);
                    leftOk = convex(ill, il, ir);
                }
                bool rightOk = true;
                int irr = ir;
                if (ir != rightEnd) {
                    irr = right(ir);
                    rightOk = convex(il, ir, irr);
                }
                mark[il] = leftOk ? 1 : 0;
                mark[ir] = rightOk ? 1 : 0;
                if (leftOk && rightOk) {
                    break;
                }
                if (!leftOk) {
                    il = ill;
                }
                if (!rightOk) {
                    ir = irr;
                }
            }
        }
    }
}

} // namespace DSP
