#pragma once

#include <cstdint>

namespace XqPlatform::Vector {

// Result of every vector operation: 0 success, negative error, positive warning.
enum class Status : int {
    Ok = 0,
    BadArgumentError = -5,
    SizeError = -6,
    NullPointerError = -8,
    DivByZeroError = -10,
    ScaleRangeError = -13,
    FftOrderError = -15,
    MemoryAllocationError = -9,
};

inline bool Succeeded(Status status)
{
    return static_cast<int>(status) >= 0;
}

// Interleaved complex value: real part, then imaginary part.
template <typename T> struct Complex {
    T re;
    T im;
};
using Complex32 = Complex<float>;
using Complex64 = Complex<double>;

// How a conversion to integers rounds: towards zero, to nearest with halves to even, or to nearest
// with halves away from zero.
enum class Rounding : int {
    Zero = 0,
    Near = 1,
    Financial = 2,
};

} // namespace XqPlatform::Vector
