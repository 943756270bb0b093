#pragma once

#include <cmath>

// What the slider group's sources share: the property that both its settings and its key input read,
// and the rounding and saturating conversions between values and slider positions.
namespace UI::SliderGroupDetail {

inline constexpr const char* kFixedKeyDelta = "Fixed Key Adjust Delta";

inline double RoundHalfAwayDouble(double v)
{
    return v >= 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
}

// Saturating, so that no out-of-range float reaches an integer conversion.
inline long long ToInteger(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.0e18)
        return 9000000000000000000LL;
    if (v <= -9.0e18)
        return -9000000000000000000LL;
    return static_cast<long long>(v);
}

inline unsigned int ToPosition(double v)
{
    const long long i = ToInteger(v);
    if (i <= 0)
        return 0;
    return i >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<unsigned int>(i);
}

} // namespace UI::SliderGroupDetail
