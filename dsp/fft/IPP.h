#pragma once

#include "platform/vector/AlignedMemory.h"
#include "platform/vector/Arithmetic.h"
#include "platform/vector/Convert.h"
#include "platform/vector/Interleave.h"
#include "platform/vector/VectorTypes.h"

#include <cmath>
#include <cstdint>
#include <utility>

// The system's length-first facade over the vector library. Every operation takes its element
// count first and returns the library's status (0 success, negative error) without throwing;
// operations that return a value give 0 when the library fails.
// Any thread, the audio thread included: no allocation (except Malloc), no lock.
namespace IPP {

using Status = int;
using Complex_Float = XqPlatform::Vector::Complex32;
using Complex_Double = XqPlatform::Vector::Complex64;
using Rounding = XqPlatform::Vector::Rounding;

namespace detail {
inline Status ToStatus(XqPlatform::Vector::Status s)
{
    return static_cast<Status>(s);
}
// What a filter state without its library state answers.
inline constexpr Status kInvalidState = static_cast<Status>(XqPlatform::Vector::Status::BadArgumentError);
inline int Len(std::uint32_t length)
{
    return static_cast<int>(length);
}
} // namespace detail

// Fills.
Status Set(std::uint32_t length, float* dst, float value);
Status Set(std::uint32_t length, std::int32_t* dst, std::int32_t value);
Status Set(std::uint32_t length, std::uint32_t* dst, std::uint32_t value);
// Fills doubles in calls of 1024 elements; returns the status of the last call (0 for length 0).
Status ApplyInChunks(std::uint32_t length, double* dst, double value);
Status Zero(std::uint32_t length, std::uint8_t* dst);
Status Zero(std::uint32_t length, std::int16_t* dst);
Status Zero(std::uint32_t length, std::int32_t* dst);
Status Zero(std::uint32_t length, float* dst);
Status Zero(std::uint32_t length, double* dst);
Status Copy(std::uint32_t length, const float* src, float* dst);
Status Copy(std::uint32_t length, const double* src, double* dst);

// Conversions. x / 32768 for 16-bit sources, x / 2^31 for 32-bit sources.
Status CheckedCall(std::uint32_t length, const std::int16_t* src, float* dst);
Status Convert(std::uint32_t length, const std::int16_t* src, float* dst);
Status Convert(std::uint32_t length, const std::int16_t* src, double* dst);
Status Convert(std::uint32_t length, const std::int32_t* src, float* dst);
Status Convert(std::uint32_t length, const std::int32_t* src, double* dst);
// x * 32768, rounded as asked and saturated.
Status Convert(std::uint32_t length, const float* src, std::int16_t* dst, Rounding rounding);
Status Convert(std::uint32_t length, const float* src, std::uint8_t* dst, int scaleFactor, Rounding rounding);
Status Convert(std::uint32_t length, const float* src, std::int32_t* dst, int scaleFactor, Rounding rounding);
Status Convert(std::uint32_t length, const double* src, std::int32_t* dst, int scaleFactor,
               Rounding rounding);
Status Convert(std::uint32_t length, const float* src, double* dst);
Status Convert(std::uint32_t length, const double* src, float* dst);

// With a constant, in place (x + v, x - v, v - x, x * v, x / v) and to a destination.
template <typename T> Status AddC(std::uint32_t length, T* srcDst, T value)
{
    return detail::ToStatus(XqPlatform::Vector::AddC(value, srcDst, detail::Len(length)));
}
template <typename T> Status AddC(std::uint32_t length, const T* src, T value, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::AddC(src, value, dst, detail::Len(length)));
}
Status AddC(std::uint32_t length, std::int32_t* srcDst, std::int32_t value, int scaleFactor);
Status AddC(std::uint32_t length, const std::int32_t* src, std::int32_t value, std::int32_t* dst,
            int scaleFactor);
template <typename T> Status SubC(std::uint32_t length, T* srcDst, T value)
{
    return detail::ToStatus(XqPlatform::Vector::SubC(value, srcDst, detail::Len(length)));
}
template <typename T> Status SubCRev(std::uint32_t length, T* srcDst, T value)
{
    return detail::ToStatus(XqPlatform::Vector::SubCRev(value, srcDst, detail::Len(length)));
}
template <typename T> Status MulC(std::uint32_t length, T* srcDst, T value)
{
    return detail::ToStatus(XqPlatform::Vector::MulC(value, srcDst, detail::Len(length)));
}
template <typename T> Status MulC(std::uint32_t length, const T* src, T value, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::MulC(src, value, dst, detail::Len(length)));
}
template <typename T> Status DivC(std::uint32_t length, T* srcDst, T value)
{
    return detail::ToStatus(XqPlatform::Vector::DivC(value, srcDst, detail::Len(length)));
}

// Element-wise; in place updates the second array (Sub: second - first, Div: second / first);
// the three-array Div computes first / second.
template <typename T> Status Add(std::uint32_t length, const T* src, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Add(src, srcDst, detail::Len(length)));
}
template <typename T> Status Add(std::uint32_t length, const T* a, const T* b, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::Add(a, b, dst, detail::Len(length)));
}
template <typename T> Status Sub(std::uint32_t length, const T* src, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Sub(src, srcDst, detail::Len(length)));
}
template <typename T> Status Mul(std::uint32_t length, const T* src, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Mul(src, srcDst, detail::Len(length)));
}
template <typename T> Status Mul(std::uint32_t length, const T* a, const T* b, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::Mul(a, b, dst, detail::Len(length)));
}
template <typename T> Status Div(std::uint32_t length, const T* src, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Div(src, srcDst, detail::Len(length)));
}
template <typename T> Status Div(std::uint32_t length, const T* a, const T* b, T* dst)
{
    // The library divides its second source by its first.
    return detail::ToStatus(XqPlatform::Vector::Div(b, a, dst, detail::Len(length)));
}
template <typename T> Status AddProduct(std::uint32_t length, const T* a, const T* b, T* acc)
{
    return detail::ToStatus(XqPlatform::Vector::AddProduct(a, b, acc, detail::Len(length)));
}
template <typename T> Status AddProductC(std::uint32_t length, const T* a, T value, T* acc)
{
    return detail::ToStatus(XqPlatform::Vector::AddProductC(a, value, acc, detail::Len(length)));
}
template <typename T> Status Normalize(std::uint32_t length, const T* src, T* dst, T subtrahend, T divisor)
{
    return detail::ToStatus(
        XqPlatform::Vector::Normalize(src, dst, detail::Len(length), subtrahend, divisor));
}
// range = {minimum, maximum}.
inline Status Clamp(std::uint32_t length, float* srcDst, std::pair<float, float> range)
{
    return detail::ToStatus(XqPlatform::Vector::ThresholdLTValGTVal(srcDst, detail::Len(length), range.first,
                                                                    range.first, range.second, range.second));
}
template <typename T> Status ThresholdLT(std::uint32_t length, T* srcDst, T level)
{
    return detail::ToStatus(XqPlatform::Vector::ThresholdLT(srcDst, detail::Len(length), level));
}
template <typename T> Status ThresholdGT(std::uint32_t length, T* srcDst, T level)
{
    return detail::ToStatus(XqPlatform::Vector::ThresholdGT(srcDst, detail::Len(length), level));
}
template <typename T, typename R> Status ThresholdLTInv(std::uint32_t length, T* srcDst, R level)
{
    return detail::ToStatus(XqPlatform::Vector::ThresholdLTInv(srcDst, detail::Len(length), level));
}
template <typename T> Status Ln(std::uint32_t length, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Ln(srcDst, detail::Len(length)));
}
template <typename T> Status Ln(std::uint32_t length, const T* src, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::Ln(src, dst, detail::Len(length)));
}
template <typename T> Status Exp(std::uint32_t length, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Exp(srcDst, detail::Len(length)));
}
template <typename T> Status Exp(std::uint32_t length, const T* src, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::Exp(src, dst, detail::Len(length)));
}
template <typename T> Status Abs(std::uint32_t length, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Abs(srcDst, detail::Len(length)));
}
template <typename T> Status Abs(std::uint32_t length, const T* src, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::Abs(src, dst, detail::Len(length)));
}
template <typename T> Status Sqrt(std::uint32_t length, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Sqrt(srcDst, detail::Len(length)));
}
template <typename T> Status Sqrt(std::uint32_t length, const T* src, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::Sqrt(src, dst, detail::Len(length)));
}
template <typename T> Status Flip(std::uint32_t length, T* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::Flip(srcDst, detail::Len(length)));
}
template <typename T> Status Flip(std::uint32_t length, const T* src, T* dst)
{
    return detail::ToStatus(XqPlatform::Vector::Flip(src, dst, detail::Len(length)));
}
inline Status MaxEvery(std::uint32_t length, const float* src, float* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::MaxEvery(src, srcDst, detail::Len(length)));
}
inline Status MinEvery(std::uint32_t length, const float* src, float* srcDst)
{
    return detail::ToStatus(XqPlatform::Vector::MinEvery(src, srcDst, detail::Len(length)));
}

// Values (0 on failure; Sum of length 0 is 0).
template <typename T> T Sum(std::uint32_t length, const T* src)
{
    T value{};
    if (length == 0 ||
        XqPlatform::Vector::Sum(src, detail::Len(length), &value) != XqPlatform::Vector::Status::Ok) {
        return T{};
    }
    return value;
}
template <typename T> T Max(std::uint32_t length, const T* src)
{
    T value{};
    return XqPlatform::Vector::Max(src, detail::Len(length), &value) == XqPlatform::Vector::Status::Ok ? value
                                                                                                       : T{};
}
template <typename T> T Min(std::uint32_t length, const T* src)
{
    T value{};
    return XqPlatform::Vector::Min(src, detail::Len(length), &value) == XqPlatform::Vector::Status::Ok ? value
                                                                                                       : T{};
}
// Index of the (first) maximum; the maximum goes to *maximum when given.
int MaxIndx(std::uint32_t length, const float* src, float* maximum = nullptr);
int MinIndx(const float (&values)[5]);
Status MinMax(std::uint32_t length, const float* src, float* minimum, float* maximum);
float NormL2(std::uint32_t length, const float* src);

// Complex helpers.
Status Magnitude(std::uint32_t length, const Complex_Float* src, float* dst);
Status Magnitude(std::uint32_t length, const Complex_Double* src, double* dst);
Status Magnitude(std::uint32_t length, const float* re, const float* im, float* dst);
Status PowerSpectrum(std::uint32_t length, const Complex_Float* src, float* dst);
Status Real(std::uint32_t length, const Complex_Float* src, float* dst);
Status Imag(std::uint32_t length, const Complex_Float* src, float* dst);
Status RealToCplx(std::uint32_t length, const float* re, Complex_Float* dst);
// Magnitudes that come out infinite or NaN are set to 0.
Status CartToPolar(std::uint32_t length, const Complex_Float* src, float* magnitude, float* phase);
Status PolarToCart(std::uint32_t length, const float* magnitude, const float* phase, Complex_Float* dst);
Status PolarToCart(std::uint32_t length, const double* magnitude, const double* phase, Complex_Double* dst);

template <typename T> bool IsFinite(T value)
{
    return std::isfinite(value);
}
template <typename T> T Sqrt(T value)
{
    return std::sqrt(value);
}
template <typename T> T Sqrt(const T* value)
{
    return std::sqrt(*value);
}

// Multichannel frames: interleaved holds frame after frame; planar one pointer per channel.
Status Interleave(std::uint32_t channels, std::uint32_t frames, const float* const* planar, float* dst);
Status Interleave(std::uint32_t channels, std::uint32_t frames, const double* const* planar, double* dst);
Status Interleave(std::uint32_t channels, std::uint32_t frames, const std::int64_t* const* planar,
                  std::int64_t* dst);
Status Interleave(std::uint32_t channels, std::uint32_t frames, const std::int16_t* const* planar,
                  std::int16_t* dst);
Status InterleaveStereo(std::uint32_t frames, const float* left, const float* right, float* dst);
Status InterleaveStereo(std::uint32_t frames, const std::int16_t* left, const std::int16_t* right,
                        std::int16_t* dst);
// Writes four channels of every frame into a buffer whose frames are `stride` values apart.
Status InterleaveQuad(std::uint32_t stride, std::uint32_t frames, const float* const (&channels)[4],
                      float* dst);
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const float* src, float* const* planar);
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const double* src, double* const* planar);
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const std::int64_t* src,
                    std::int64_t* const* planar);
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const std::int16_t* src,
                    std::int16_t* const* planar);
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const std::int32_t* src,
                    std::int32_t* const* planar);

// Aligned memory (64 bytes); null when exhausted. Set-up threads only.
void* Malloc(std::size_t bytes);
template <typename T> T* MallocArray(std::size_t count)
{
    return XqPlatform::Vector::MallocArray<T>(count);
}
void Free(void* block);

// The library's start-up status, written when the module loads; negative means unusable.
int InitStatus();
int Init();
bool IsInitialized();
// Stores a start-up status as if the library had reported it: tests of what a failed start-up
// stops. Init sets it back.
void SetInitStatusForTesting(int status);

} // namespace IPP
