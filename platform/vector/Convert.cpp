/*
 * Converts arrays between integer and floating-point sample formats, one element at a time. The
 * public overloads pick the element types and hand over to one of three templates: scaled integer
 * to float, scaled and rounded float to integer, or a bare cast. Each template checks its
 * arguments before its loop, so an error status leaves the destination unwritten. No state is kept
 * between calls.
 */
#include "platform/vector/Convert.h"

#include "platform/vector/detail/Checks.h"

#include <cmath>

namespace XqPlatform::Vector {

using detail::Check;

namespace {

// Both ends are inclusive, so the factor stays between 2^-64 and 2^64, which a double holds
// exactly.
bool ScaleInRange(int scaleFactor)
{
    return scaleFactor >= -64 && scaleFactor <= 64;
}

template <typename I, typename F> Status IntegerToFloat(const I* src, F* dst, int len, int scaleFactor)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    if (!ScaleInRange(scaleFactor)) {
        return Status::ScaleRangeError;
    }
    // A power of two: exact in both float and double.
    const double scale = std::ldexp(1.0, -scaleFactor);
    for (int i = 0; i < len; ++i) {
        // Working in double leaves the final cast as the only rounding step. A 32-bit 2147483647
        // with scale factor 31 is just below 1 as a double but becomes exactly 1.0 as a float.
        dst[i] = static_cast<F>(static_cast<double>(src[i]) * scale);
    }
    return Status::Ok;
}

template <typename F, typename I>
Status FloatToInteger(const F* src, I* dst, int len, Rounding rounding, int scaleFactor)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    if (!ScaleInRange(scaleFactor)) {
        return Status::ScaleRangeError;
    }
    const double scale = std::ldexp(1.0, -scaleFactor);
    // The mode is chosen once per array, outside the loops. Rounding comes before saturation: 1.0
    // with scale factor -15 gives 32768, which a 16-bit destination clips to 32767.
    switch (rounding) {
    case Rounding::Zero:
        // Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
        for (int i = 0; i < len; ++i) {
            dst[i] = detail::Saturate<I>(std::trunc(static_cast<double>(src[i]) * scale));
        }
        return Status::Ok;
    case Rounding::Near:
        // Follows the thread's current floating-point rounding mode; under the default one halves
        // go to even, so 2.5 gives 2 and 3.5 gives 4.
        for (int i = 0; i < len; ++i) {
            dst[i] = detail::Saturate<I>(std::nearbyint(static_cast<double>(src[i]) * scale));
        }
        return Status::Ok;
    case Rounding::Financial:
        // Halves go away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives -3.
        for (int i = 0; i < len; ++i) {
            dst[i] = detail::Saturate<I>(std::round(static_cast<double>(src[i]) * scale));
        }
        return Status::Ok;
    }
    // Reached only when the caller passes a value that is none of the enumerators.
    return Status::BadArgumentError;
}

template <typename A, typename B> Status Plain(const A* src, B* dst, int len)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dst[i] = static_cast<B>(src[i]);
    }
    return Status::Ok;
}

} // namespace

Status Convert(const std::int16_t* src, float* dst, int len)
{
    // Magnitudes are kept: -32768 becomes -32768.0, where the scaled overload with 15 gives -1.0.
    return Plain(src, dst, len);
}
Status Convert(const std::int16_t* src, float* dst, int len, int scaleFactor)
{
    return IntegerToFloat(src, dst, len, scaleFactor);
}
Status Convert(const std::int16_t* src, double* dst, int len, int scaleFactor)
{
    return IntegerToFloat(src, dst, len, scaleFactor);
}
Status Convert(const std::int32_t* src, float* dst, int len, int scaleFactor)
{
    return IntegerToFloat(src, dst, len, scaleFactor);
}
Status Convert(const std::int32_t* src, double* dst, int len, int scaleFactor)
{
    return IntegerToFloat(src, dst, len, scaleFactor);
}
Status Convert(const std::uint8_t* src, float* dst, int len)
{
    return Plain(src, dst, len);
}
Status Convert(const float* src, std::uint8_t* dst, int len, Rounding rounding, int scaleFactor)
{
    return FloatToInteger(src, dst, len, rounding, scaleFactor);
}
Status Convert(const float* src, std::int16_t* dst, int len, Rounding rounding, int scaleFactor)
{
    return FloatToInteger(src, dst, len, rounding, scaleFactor);
}
Status Convert(const float* src, std::int32_t* dst, int len, Rounding rounding, int scaleFactor)
{
    return FloatToInteger(src, dst, len, rounding, scaleFactor);
}
Status Convert(const double* src, std::int16_t* dst, int len, Rounding rounding, int scaleFactor)
{
    return FloatToInteger(src, dst, len, rounding, scaleFactor);
}
Status Convert(const double* src, std::int32_t* dst, int len, Rounding rounding, int scaleFactor)
{
    return FloatToInteger(src, dst, len, rounding, scaleFactor);
}
Status Convert(const float* src, double* dst, int len)
{
    return Plain(src, dst, len);
}
Status Convert(const double* src, float* dst, int len)
{
    // The one bare cast here that can lose precision.
    return Plain(src, dst, len);
}

} // namespace XqPlatform::Vector
