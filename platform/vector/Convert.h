#pragma once

#include "platform/vector/VectorTypes.h"

#include <cstdint>

// Conversions between sample formats. A scale factor sf multiplies by 2^-sf: integer to float
// gives x * 2^-sf (sf 15 maps 16-bit samples to [-1, 1)); float to integer gives
// round(x * 2^-sf) saturated to the integer range (sf -15 maps [-1, 1) to 16 bits), NaN giving 0.
// Scale factors outside [-64, 64] return ScaleRangeError. Pointers must be non-null and len > 0.
// Any thread; no allocation, no lock.
namespace XqPlatform::Vector {

Status Convert(const std::int16_t* src, float* dst, int len);
Status Convert(const std::int16_t* src, float* dst, int len, int scaleFactor);
Status Convert(const std::int16_t* src, double* dst, int len, int scaleFactor);
Status Convert(const std::int32_t* src, float* dst, int len, int scaleFactor);
Status Convert(const std::int32_t* src, double* dst, int len, int scaleFactor);
Status Convert(const std::uint8_t* src, float* dst, int len);

Status Convert(const float* src, std::uint8_t* dst, int len, Rounding rounding, int scaleFactor);
Status Convert(const float* src, std::int16_t* dst, int len, Rounding rounding, int scaleFactor);
Status Convert(const float* src, std::int32_t* dst, int len, Rounding rounding, int scaleFactor);
Status Convert(const double* src, std::int16_t* dst, int len, Rounding rounding, int scaleFactor);
Status Convert(const double* src, std::int32_t* dst, int len, Rounding rounding, int scaleFactor);

Status Convert(const float* src, double* dst, int len);
Status Convert(const double* src, float* dst, int len);

} // namespace XqPlatform::Vector
