/*
 * Converts between slider positions and values along several curves, in both directions. The
 * integer overloads at the end go through one template per direction, which widens the position
 * range to double and picks a curve by scale type; on the way back the result is rounded and
 * limited to the integer type. The curves interpolate between the two ends of a range, directly or
 * in logarithm, root or reciprocal space, and clamp their input beforehand. No state is kept
 * between calls.
 */
#include "controller/SliderScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UI {
namespace SliderScale {
namespace {

// Extrapolates when x lies outside a0 to a1, so callers clamp first. An empty source range yields
// b0 instead of dividing by zero.
double Map(double x, double a0, double a1, double b0, double b1)
{
    if (a0 == a1)
        return b0;
    return b0 + (x - a0) / (a1 - a0) * (b1 - b0);
}

double ClampPosition(double p, Positions pr)
{
    if (p < pr.min)
        return pr.min;
    if (p > pr.max)
        return pr.max;
    return p;
}

double ClampValue(double v, value_range<float> vr)
{
    if (v < vr.min)
        return vr.min;
    // The argument order matters for NaN: the comparison is false, so std::min returns its first
    // argument and NaN becomes the maximum.
    return std::min(static_cast<double>(vr.max), v);
}

// The finite floor replaces minus infinity, so that subtracting two such logarithms, as for the
// range 0 to 0, gives zero and not NaN.
double SafeLog10(double x)
{
    if (-1.0e-36 < x && x < 1.0e-36)
        return -1.0e35;
    return std::log10(x);
}

double Sign(double x)
{
    return x >= 0 ? 1.0 : -1.0;
}

// When the minimum is not positive the range is shifted so that its minimum is a tenth of its span.
struct LogRange {
    // w0 and w1 are the possibly shifted ends, l0 and l1 their base 10 logarithms.
    double w0, w1, l0, l1;
};

LogRange MakeLogRange(double v0, double v1)
{
    LogRange r{v0, v1, 0, 0};
    if (v0 <= 0) {
        // For 0 to 100 the shift is 10 and the working range 10 to 110; for -50 to 50 the shift is
        // 60, with the same working range.
        const double shift = (v1 - v0) / 10 - v0;
        r.w0 = v0 + shift;
        r.w1 = v1 + shift;
    }
    r.l0 = SafeLog10(r.w0);
    r.l1 = SafeLog10(r.w1);
    return r;
}

// Interpolates the exponent, then undoes the shift. Over positions 0 to 100, position 50 gives 10
// for values 1 to 100, but about 23.2 for values 0 to 100, where the shifted result is the square
// root of 10 * 110, about 33.2.
double LogP2V(double p, double p0, double p1, double v0, double v1)
{
    p = ClampPosition(p, {p0, p1});
    const LogRange r = MakeLogRange(v0, v1);
    const double f = std::pow(10.0, Map(p, p0, p1, r.l0, r.l1));
    return Map(f, r.w0, r.w1, v0, v1);
}

double LogV2P(double v, double v0, double v1, double p0, double p1)
{
    if (v < v0)
        v = v0;
    else
        v = std::min(v1, v);
    const LogRange r = MakeLogRange(v0, v1);
    const double w = Map(v, v0, v1, r.w0, r.w1);
    return Map(SafeLog10(w), r.l0, r.l1, p0, p1);
}

// The position that stands for the value 1. It is rounded so that a whole position can equal it
// exactly: 50 percent of 0 to 127 is 63.5 and becomes 64.
double RatioCentre(float ratioPercent, Positions pr)
{
    return RoundPosition(pr.min + (pr.max - pr.min) * static_cast<double>(ratioPercent) / 100.0);
}

// Takes the root of the magnitude and puts the sign back, so ranges that cross zero work. A power
// other than 2 or 3 means the fourth root.
double Root(int power, double x)
{
    const double a = std::fabs(x);
    double r;
    switch (power) {
    case 2:
        r = std::sqrt(a);
        break;
    case 3:
        // The exponent is a float constant widened to double, slightly above one third; an exact
        // cube root would give marginally different results.
        r = std::pow(a, static_cast<double>(0.33333334f));
        break;
    default:
        r = std::pow(a, 0.25);
        break;
    }
    return Sign(x) * r;
}

// Inverse of Root. Even powers lose the sign, so it is multiplied back in: power 2 turns -3 into
// -9. The cube keeps its sign by itself.
double Power(int power, double t)
{
    switch (power) {
    case 2:
        return Sign(t) * t * t;
    case 3:
        return t * t * t;
    default:
        return Sign(t) * t * t * t * t;
    }
}

// The position of zero: the travel is divided in proportion to the decades of each side.
double MirroredZero(Positions pr, value_range<float> vr)
{
    if (vr.max == 0)
        return pr.max;
    if (vr.min == 0)
        return pr.min;
    // For -100 to 1000 the decades are 2 and 3, so zero sits at two fifths of the travel, position
    // 40 of 0 to 100.
    const double e = SafeLog10(-static_cast<double>(vr.min));
    const double d = SafeLog10(vr.max);
    // Here e + d is zero and could not serve as the divisor below.
    if (d == -e)
        return pr.min;
    return RoundPosition(pr.min + e / (e + d) * (pr.max - pr.min));
}

// The range must contain zero; it may also start or end there.
bool MirroredRangeValid(value_range<float> vr)
{
    return !(vr.min > 0 || vr.max < 0);
}

} // namespace

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double RoundPosition(double x)
{
    return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

float LinearPositionToValue(double p, Positions pr, value_range<float> vr)
{
    return static_cast<float>(Map(ClampPosition(p, pr), pr.min, pr.max, vr.min, vr.max));
}

double LinearValueToPosition(float v, Positions pr, value_range<float> vr)
{
    return Map(ClampValue(v, vr), vr.min, vr.max, pr.min, pr.max);
}

float LogPositionToValue(double p, Positions pr, value_range<float> vr)
{
    return static_cast<float>(LogP2V(p, pr.min, pr.max, vr.min, vr.max));
}

double LogValueToPosition(float v, Positions pr, value_range<float> vr)
{
    return LogV2P(v, vr.min, vr.max, pr.min, pr.max);
}

// Above the centre the value runs linearly from 1 to the maximum; below it the reciprocal does.
// With positions 0 to 100, 50 percent and values 0.25 to 4, position 75 gives 2.5 and position 25
// gives 1 / 2.5 = 0.4.
float RatioLinearPositionToValue(double p, float ratioPercent, Positions pr, value_range<float> vr)
{
    p = ClampPosition(p, pr);
    const double c = RatioCentre(ratioPercent, pr);
    if (p == c)
        return 1.0f;
    if (p > c)
        return static_cast<float>(Map(p, c, pr.max, 1.0, vr.max));
    // Mirrors p within the lower part, so that the centre maps to pr.min and pr.min to the centre.
    // std::clamp requires its upper bound not to be below the lower one, which std::max ensures.
    const double m = std::clamp(pr.min + c - p, pr.min, std::max(pr.min, c));
    return static_cast<float>(1.0 / Map(m, pr.min, c, 1.0, 1.0 / vr.min));
}

double RatioLinearValueToPosition(float value, float ratioPercent, Positions pr, value_range<float> vr)
{
    const double v = ClampValue(value, vr);
    const double c = RatioCentre(ratioPercent, pr);
    // Must come before the reciprocal below, which has no usable result for zero.
    if (v <= 0)
        return pr.min;
    if (v == 1)
        return c;
    if (v > 1)
        return Map(v, 1.0, vr.max, c, pr.max);
    // The mirrored distance is rounded before the subtraction, so a half moves away from the
    // centre: with a centre of 50, a distance of 24.5 gives position 25, not 26.
    return pr.min + c - RoundPosition(Map(1.0 / v, 1.0, 1.0 / vr.min, pr.min, c));
}

// Same mirroring as the linear ratio, but with equal steps multiplying the value: for 0.25 to 4
// around a centre of 50, position 75 gives 2 and position 25 gives 0.5.
float RatioLogPositionToValue(double p, float ratioPercent, Positions pr, value_range<float> vr)
{
    p = ClampPosition(p, pr);
    const double c = RatioCentre(ratioPercent, pr);
    if (p == c)
        return 1.0f;
    if (p > c)
        return static_cast<float>(LogP2V(p, c, pr.max, 1.0, vr.max));
    return static_cast<float>(1.0 / LogP2V(pr.min + c - p, pr.min, c, 1.0, 1.0 / vr.min));
}

double RatioLogValueToPosition(float value, float ratioPercent, Positions pr, value_range<float> vr)
{
    const double v = ClampValue(value, vr);
    const double c = RatioCentre(ratioPercent, pr);
    if (v <= 0)
        return pr.min;
    if (v == 1)
        return c;
    if (v > 1)
        return LogV2P(v, 1.0, vr.max, c, pr.max);
    return pr.min + c - RoundPosition(LogV2P(1.0 / v, 1.0, 1.0 / vr.min, pr.min, c));
}

// Interpolates between the roots of the limits and raises the result again. With power 2 and both
// ranges 0 to 100, position 50 gives a root of 5 and the value 25.
float RootPositionToValue(int power, double p, Positions pr, value_range<float> vr)
{
    const double t = Map(ClampPosition(p, pr), pr.min, pr.max, Root(power, vr.min), Root(power, vr.max));
    return static_cast<float>(Power(power, t));
}

double RootValueToPosition(int power, float v, Positions pr, value_range<float> vr)
{
    return Map(Root(power, ClampValue(v, vr)), Root(power, vr.min), Root(power, vr.max), pr.min, pr.max);
}

float MirroredLogPositionToValue(double p, Positions pr, value_range<float> vr)
{
    if (!MirroredRangeValid(vr))
        return 0.0f;
    if (p < pr.min)
        return vr.min;
    p = std::min(p, pr.max);
    // The ends return the limits exactly, without rounding errors from a trip through logarithm
    // and power.
    if (p == pr.min)
        return vr.min;
    if (p == pr.max)
        return vr.max;
    const double z = MirroredZero(pr, vr);
    if (p == z)
        return 0.0f;
    // Each side is a logarithmic range starting at 0, so the shift in MakeLogRange applies. For
    // positions 0 to 100 and values -100 to 100, zero is at 50, and positions 75 and 25 give about
    // 23.2 and -23.2.
    if (p > z)
        return static_cast<float>(LogP2V(p, z, pr.max, 0.0, vr.max));
    return static_cast<float>(-LogP2V(pr.min + z - p, pr.min, z, 0.0, -static_cast<double>(vr.min)));
}

double MirroredLogValueToPosition(float value, Positions pr, value_range<float> vr)
{
    if (!MirroredRangeValid(vr))
        return 0.0;
    const double v = ClampValue(value, vr);
    const double z = MirroredZero(pr, vr);
    if (v == 0)
        return z;
    if (v > 0)
        return LogV2P(v, 0.0, vr.max, z, pr.max);
    // Negative values are measured by magnitude and mirrored, so the range minimum lands on
    // pr.min.
    return pr.min + z - LogV2P(-v, 0.0, -static_cast<double>(vr.min), pr.min, z);
}

} // namespace SliderScale

namespace {

template <class P> SliderScale::Positions Widen(value_range<P> pr)
{
    return {static_cast<double>(pr.min), static_cast<double>(pr.max)};
}

template <class P> P ToPosition(double x)
{
    x = SliderScale::RoundPosition(x);
    // The negated comparison also catches NaN, which becomes the lowest P. Both limits are checked
    // before the cast, since converting an out-of-range double to an integer is undefined.
    if (!(x >= static_cast<double>(std::numeric_limits<P>::min())))
        return std::numeric_limits<P>::min();
    if (x > static_cast<double>(std::numeric_limits<P>::max()))
        return std::numeric_limits<P>::max();
    return static_cast<P>(x);
}

template <class P>
float PositionToValue(SliderScaleType type, P position, float ratioPercent, value_range<P> positions,
                      value_range<float> values)
{
    // Positions compare in their own type before widening.
    if (position < positions.min)
        position = positions.min;
    else if (position > positions.max)
        position = positions.max;
    const double p = static_cast<double>(position);
    const SliderScale::Positions pr = Widen(positions);
    switch (type) {
    case SliderScaleType::Linear:
        return SliderScale::LinearPositionToValue(p, pr, values);
    case SliderScaleType::Log:
        return SliderScale::LogPositionToValue(p, pr, values);
    case SliderScaleType::RatioLinear:
        return SliderScale::RatioLinearPositionToValue(p, ratioPercent, pr, values);
    case SliderScaleType::RatioLog:
        return SliderScale::RatioLogPositionToValue(p, ratioPercent, pr, values);
    case SliderScaleType::SquareRoot:
        return SliderScale::RootPositionToValue(2, p, pr, values);
    case SliderScaleType::CubeRoot:
        return SliderScale::RootPositionToValue(3, p, pr, values);
    case SliderScaleType::QuarticRoot:
        return SliderScale::RootPositionToValue(4, p, pr, values);
    // MirroredLog has no case of its own and arrives here; a new scale type without a case would
    // do so too, here and in ValueToPosition.
    default:
        return SliderScale::MirroredLogPositionToValue(p, pr, values);
    }
}

template <class P>
P ValueToPosition(SliderScaleType type, float value, float ratioPercent, value_range<P> positions,
                  value_range<float> values)
{
    const SliderScale::Positions pr = Widen(positions);
    switch (type) {
    case SliderScaleType::Linear:
        return ToPosition<P>(SliderScale::LinearValueToPosition(value, pr, values));
    case SliderScaleType::Log:
        return ToPosition<P>(SliderScale::LogValueToPosition(value, pr, values));
    case SliderScaleType::RatioLinear:
        return ToPosition<P>(SliderScale::RatioLinearValueToPosition(value, ratioPercent, pr, values));
    case SliderScaleType::RatioLog:
        return ToPosition<P>(SliderScale::RatioLogValueToPosition(value, ratioPercent, pr, values));
    case SliderScaleType::SquareRoot:
        return ToPosition<P>(SliderScale::RootValueToPosition(2, value, pr, values));
    case SliderScaleType::CubeRoot:
        return ToPosition<P>(SliderScale::RootValueToPosition(3, value, pr, values));
    case SliderScaleType::QuarticRoot:
        return ToPosition<P>(SliderScale::RootValueToPosition(4, value, pr, values));
    default:
        return ToPosition<P>(SliderScale::MirroredLogValueToPosition(value, pr, values));
    }
}

// RatioLinear and SquareRoot reach the default, so the signed overloads answer zero for them,
// whatever the ranges are. The unsigned overloads do not ask.
bool SignedFormHandles(SliderScaleType type)
{
    switch (type) {
    case SliderScaleType::Linear:
    case SliderScaleType::Log:
    case SliderScaleType::RatioLog:
    case SliderScaleType::CubeRoot:
    case SliderScaleType::QuarticRoot:
    case SliderScaleType::MirroredLog:
        return true;
    default:
        return false;
    }
}

} // namespace

float ScalePositionToValue(SliderScaleType type, std::uint32_t position, float ratioPercent,
                           value_range<std::uint32_t> positions, value_range<float> values)
{
    return PositionToValue(type, position, ratioPercent, positions, values);
}

std::uint32_t ScaleValueToPosition(SliderScaleType type, float value, float ratioPercent,
                                   value_range<std::uint32_t> positions, value_range<float> values)
{
    return ValueToPosition(type, value, ratioPercent, positions, values);
}

float ScalePositionToValue(SliderScaleType type, std::int32_t position, float ratioPercent,
                           value_range<std::int32_t> positions, value_range<float> values)
{
    if (!SignedFormHandles(type))
        return 0.0f;
    return PositionToValue(type, position, ratioPercent, positions, values);
}

std::int32_t ScaleValueToPosition(SliderScaleType type, float value, float ratioPercent,
                                  value_range<std::int32_t> positions, value_range<float> values)
{
    if (!SignedFormHandles(type))
        return 0;
    return ValueToPosition(type, value, ratioPercent, positions, values);
}

} // namespace UI
