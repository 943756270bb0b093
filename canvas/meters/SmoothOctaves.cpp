/*
 * Smooths a copy of the input with a one-pole filter run up and then back down the vector, so the
 * second pass counters the lag of the first.
 */
#include "canvas/meters/SmoothOctaves.h"

#include <cmath>

namespace UI {

std::vector<float> SmoothOctaves(const std::vector<float>& x, float lengthOctaves, float slope)
{
    const std::size_t n = x.size();
    std::vector<float> y(x);
    if (n == 0)
        return y;
    std::vector<double> c(n, 1.0);
    const double centre = std::log2(static_cast<double>(n) / 4.0);
    for (std::size_t k = 1; k < n; ++k) {
        const double b = std::log2(static_cast<double>(k));
        const double d = b * lengthOctaves * std::pow(std::pow(2.0, slope), b - centre);
        // k = 1 has b = 0, hence d = 0 and coefficient 1, which passes the value through
        // unsmoothed.
        c[k] = d > 0.0 ? 1.0 - std::exp(-1.0 / d) : 1.0;
    }
    for (std::size_t k = 1; k < n; ++k)
        y[k] = static_cast<float>(y[k - 1] + c[k] * (y[k] - y[k - 1]));
    for (std::size_t k = n - 1; k-- > 0;)
        y[k] = static_cast<float>(y[k + 1] + c[k] * (y[k] - y[k + 1]));
    return y;
}

} // namespace UI
