/*
 * Maps a value to a pixel by first locating zero between the two positions, then applying a
 * logarithmic curve on the value's side of it.
 */
#include "controller/MirrorLog.h"

#include <algorithm>
#include <cmath>

namespace {

// Arguments too small for a logarithm count as a very large negative one.
double SafeLog10(double x)
{
    return std::fabs(x) < 1e-36 ? -1e35 : std::log10(x);
}

int RoundHalfAway(double x)
{
    return static_cast<int>(std::round(x));
}

} // namespace

int MirrorLogValueToPixel(float value, std::pair<int, int> positions, value_range<float> range)
{
    const double lo = range.min;
    const double hi = range.max;
    if (lo > 0.0 || hi < 0.0)
        return 0;
    const double v = std::clamp(static_cast<double>(value), lo, hi);
    const int p0 = positions.first;
    const int p1 = positions.second;
    int zero = p0;
    if (hi == 0.0) {
        zero = p1;
    } else if (lo == 0.0) {
        zero = p0;
    } else {
        const double denominator = SafeLog10(-lo) + SafeLog10(hi);
        // For -10 to 1000 on positions 0 to 100 the logarithms are 1 and 3, so zero lands at 25.
        zero = denominator == 0.0 ? p0 : RoundHalfAway(p0 + (p1 - p0) * SafeLog10(-lo) / denominator);
    }
    const double log11 = std::log10(11.0);
    if (v == 0.0)
        return zero;
    // A positive v implies a positive hi after the clamp, so the division is defined. At v == hi
    // the curve reaches 1 and gives p1.
    if (v > 0.0)
        return zero + RoundHalfAway((p1 - zero) * SafeLog10(1.0 + 10.0 * v / hi) / log11);
    // The distance is measured from p0 and then mirrored, so lo gives p0 and values near zero
    // approach the zero position. With zero at 25 and lo -10, -1 gives r = 7 and pixel 18.
    const int r = RoundHalfAway(p0 + (zero - p0) * SafeLog10(1.0 + 10.0 * std::fabs(v) / std::fabs(lo)) / log11);
    return p0 + zero - r;
}
