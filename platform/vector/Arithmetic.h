#pragma once

#include "platform/vector/VectorTypes.h"

#include <cstdint>

// Element-wise arithmetic and statistics over arrays of `len` elements.
// Argument order: sources, destination, length. Every pointer must be non-null and len > 0, else
// NullPointerError / SizeError is returned and no memory is touched. In-place forms update their
// last array argument. Any thread; no allocation, no lock: safe on the audio thread.
// Element types: T is float or double unless a line says otherwise.
namespace XqPlatform::Vector {

// Fills: T is std::uint8_t, std::int16_t, std::int32_t, std::uint32_t, float, double.
template <typename T> Status Set(T value, T* dst, int len);
template <typename T> Status Zero(T* dst, int len);
// Copies (no overlap) and moves (overlap allowed); T as for Set, plus Complex32 and Complex64.
template <typename T> Status Copy(const T* src, T* dst, int len);
template <typename T> Status Move(const T* src, T* dst, int len);

// With a constant: x + v, x - v, v - x, x * v, x / v. DivC by 0 returns DivByZeroError untouched.
template <typename T> Status AddC(T value, T* srcDst, int len);
template <typename T> Status AddC(const T* src, T value, T* dst, int len);
template <typename T> Status SubC(T value, T* srcDst, int len);
template <typename T> Status SubC(const T* src, T value, T* dst, int len);
template <typename T> Status SubCRev(T value, T* srcDst, int len);
template <typename T> Status SubCRev(const T* src, T value, T* dst, int len);
template <typename T> Status MulC(T value, T* srcDst, int len);
template <typename T> Status MulC(const T* src, T value, T* dst, int len);
template <typename T> Status DivC(T value, T* srcDst, int len);
template <typename T> Status DivC(const T* src, T value, T* dst, int len);
// 32-bit integers: (x + v) * 2^-scaleFactor, rounded to nearest (halves to even), saturated.
Status AddC(std::int32_t value, std::int32_t* srcDst, int len, int scaleFactor);
Status AddC(const std::int32_t* src, std::int32_t value, std::int32_t* dst, int len, int scaleFactor);

// Two arrays: in place srcDst = srcDst op src; out of place dst = src2 op src1 (note the order
// for Sub and Div, which subtract and divide by the first source). Mul also for Complex<T>.
template <typename T> Status Add(const T* src, T* srcDst, int len);
template <typename T> Status Add(const T* src1, const T* src2, T* dst, int len);
template <typename T> Status Sub(const T* src, T* srcDst, int len);
template <typename T> Status Sub(const T* src1, const T* src2, T* dst, int len);
template <typename T> Status Mul(const T* src, T* srcDst, int len);
template <typename T> Status Mul(const T* src1, const T* src2, T* dst, int len);
template <typename T> Status Div(const T* src, T* srcDst, int len);
template <typename T> Status Div(const T* src1, const T* src2, T* dst, int len);

// acc += a * b (T also Complex32, Complex64); acc += a * v.
template <typename T> Status AddProduct(const T* src1, const T* src2, T* srcDst, int len);
template <typename T> Status AddProductC(const T* src, T value, T* srcDst, int len);
// (x - subtrahend) / divisor; divisor 0 returns DivByZeroError.
template <typename T> Status Normalize(const T* src, T* dst, int len, T subtrahend, T divisor);

// Thresholds in place: below (above) level becomes level; the pair form sets values below
// lowLevel to lowValue and above highLevel to highValue.
template <typename T> Status ThresholdLT(T* srcDst, int len, T level);
template <typename T> Status ThresholdGT(T* srcDst, int len, T level);
template <typename T>
Status ThresholdLTValGTVal(T* srcDst, int len, T lowLevel, T lowValue, T highLevel, T highValue);
// 1 / x after raising magnitudes below level to level (sign or phase kept; 0 becomes +level).
// T is float, double, Complex32, Complex64; level is real.
template <typename T, typename R> Status ThresholdLTInv(T* srcDst, int len, R level);

// Functions, in place and out of place.
template <typename T> Status Ln(T* srcDst, int len);
template <typename T> Status Ln(const T* src, T* dst, int len);
template <typename T> Status Exp(T* srcDst, int len);
template <typename T> Status Exp(const T* src, T* dst, int len);
template <typename T> Status Abs(T* srcDst, int len);
template <typename T> Status Abs(const T* src, T* dst, int len);
template <typename T> Status Sqrt(T* srcDst, int len);
template <typename T> Status Sqrt(const T* src, T* dst, int len);
template <typename T> Status Flip(T* srcDst, int len);
template <typename T> Status Flip(const T* src, T* dst, int len);
// srcDst[i] = max (min) of src[i] and srcDst[i].
template <typename T> Status MaxEvery(const T* src, T* srcDst, int len);
template <typename T> Status MinEvery(const T* src, T* srcDst, int len);

// Statistics. Float sums are accumulated in double. StdDev is the sample deviation (n - 1; 0 for
// one element). Index forms give the first position of the extreme.
template <typename T> Status Sum(const T* src, int len, T* sum);
template <typename T> Status Mean(const T* src, int len, T* mean);
template <typename T> Status StdDev(const T* src, int len, T* stdDev);
template <typename T> Status Max(const T* src, int len, T* max);
template <typename T> Status Min(const T* src, int len, T* min);
template <typename T> Status MinMax(const T* src, int len, T* min, T* max);
// `value` may be null when only the index is wanted.
template <typename T> Status MaxIndx(const T* src, int len, T* value, int* index);
template <typename T> Status MinIndx(const T* src, int len, T* value, int* index);
template <typename T> Status NormInf(const T* src, int len, T* norm);
template <typename T> Status NormL1(const T* src, int len, T* norm);
template <typename T> Status NormL2(const T* src, int len, T* norm);
template <typename T> Status DotProd(const T* src1, const T* src2, int len, T* product);

// Complex helpers (interleaved Complex<T>, or split real and imaginary arrays).
template <typename T> Status Magnitude(const Complex<T>* src, T* dst, int len);
template <typename T> Status Magnitude(const T* re, const T* im, T* dst, int len);
template <typename T> Status PowerSpectrum(const Complex<T>* src, T* dst, int len);
template <typename T> Status Real(const Complex<T>* src, T* dstRe, int len);
template <typename T> Status Imag(const Complex<T>* src, T* dstIm, int len);
// im may be null: the imaginary parts become 0.
template <typename T> Status RealToCplx(const T* re, const T* im, Complex<T>* dst, int len);
template <typename T> Status CartToPolar(const Complex<T>* src, T* magnitude, T* phase, int len);
template <typename T> Status PolarToCart(const T* magnitude, const T* phase, Complex<T>* dst, int len);

} // namespace XqPlatform::Vector
