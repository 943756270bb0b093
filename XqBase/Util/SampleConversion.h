#pragma once

#include "platform/vector/CpuFeatures.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Conversions of sample blocks between 32-bit floats and 8-, 16-, 24- and 32-bit integers, and the
// dithered narrowing of doubles to floats. Pure functions: any thread, the audio thread included; no
// allocation, no lock. Out-of-range and NaN inputs clamp (NaN counts as 0).
namespace Util {

// Sample types by number: 1 unsigned 8-bit (128 is silence), 2 signed 16-bit, 3 signed 24-bit packed in
// three bytes, 4 signed 32-bit; all little-endian. Any other number converts nothing.
enum SampleType : int32_t { kSampleU8 = 1, kSampleS16 = 2, kSampleS24 = 3, kSampleS32 = 4 };

void ConvertIntegerToFloat(uint32_t count, const void* source, float* destination, int32_t type);
void ConvertFloatToInteger(uint32_t count, const float* source, void* destination, int32_t type);

void ConvertU8ToFloat(uint32_t count, const uint8_t* source, float* destination);
void ConvertS16ToFloat(uint32_t count, const int16_t* source, float* destination);
void ConvertS24ToFloat(uint32_t count, const uint8_t* source, float* destination);
void ConvertS32ToFloat(uint32_t count, const int32_t* source, float* destination);
// 24-bit samples in the low three bytes of 32-bit words (the top byte is ignored).
void ConvertS24In32ToFloat(uint32_t count, const int32_t* source, float* destination);

void ConvertFloatToU8(uint32_t count, const float* source, uint8_t* destination);
void ConvertFloatToS16(uint32_t count, const float* source, int16_t* destination);
void ConvertFloatToS24(uint32_t count, const float* source, uint8_t* destination);
void ConvertFloatToS32(uint32_t count, const float* source, int32_t* destination);
// Stores the full 32-bit two's complement value of the 24-bit result.
void ConvertFloatToS24In32(uint32_t count, const float* source, int32_t* destination);

// The 24-bit integer of one float: clamped to [-1, 1 - 2^-23], scaled, rounded half away from zero.
int32_t FloatToS24(float x);

// xoshiro128+ state; seeding belongs to the owner (anything but all zeros).
struct Xoshiro128PlusState {
    uint32_t s0, s1, s2, s3;
};
// s0 + s3 before the step.
constexpr uint32_t NextUInt32(Xoshiro128PlusState& s)
{
    const uint32_t result = s.s0 + s.s3;
    const uint32_t t = s.s1 << 9;
    s.s2 ^= s.s0;
    s.s3 ^= s.s1;
    s.s1 ^= s.s2;
    s.s0 ^= s.s3;
    s.s2 ^= t;
    s.s3 = (s.s3 << 11) | (s.s3 >> 21);
    return result;
}

// The next output times 2^-32, in single precision.
inline float NextFloat(Xoshiro128PlusState& state)
{
    return static_cast<float>(NextUInt32(state)) * 2.3283064365386963e-10f;
}

// x narrowed to float with the triangular dither of two draws; for |x| > 1e-30 with a finite float.
inline float NarrowWithDraws(double x, float u1, float u2)
{
    const float f = static_cast<float>(x);
    // f is a normal float here (|x| > 1e-30): frexp's exponent e and mantissa mf come from its
    // bits, and scaling by the powers of two 2^-e and 2^(e-24) is exact, as ldexp's would be.
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const int e = static_cast<int>((bits >> 23) & 0xFFu) - 126;
    const float mf = std::bit_cast<float>((bits & 0x807FFFFFu) | (126u << 23));
    const double xs = x * std::bit_cast<double>(static_cast<uint64_t>(1023 - e) << 52);
    const double d = std::fabs(static_cast<double>(mf) - xs);
    const double amplitude = 0.56 + 23000000.0 * d;
    const double step = std::bit_cast<double>(static_cast<uint64_t>(1023 + e - 24) << 52);
    return static_cast<float>(x + (static_cast<double>(u2) - static_cast<double>(u1)) * step * amplitude);
}

// x narrowed to float with triangular dither of about one float step, larger where plain rounding
// would err more. Advances the state twice (except for |x| <= 1e-30 and non-finite values).
// Inline and free of library calls: resamplers narrow every output sample through it.
inline float DitheredNarrow(Xoshiro128PlusState& state, double x)
{
    if (!(std::fabs(x) > 1e-30)) {
        return 0.0f;
    }
    const float f = static_cast<float>(x);
    if (!std::isfinite(f)) {
        return f;
    }
    const float u1 = NextFloat(state);
    const float u2 = NextFloat(state);
    return NarrowWithDraws(x, u1, u2);
}

// DitheredNarrow on each of count values in order, on one state: the same floats and the same state
// afterwards, several values per instruction where a run of values all draw dither.
// Built for AVX2 as well, which runs where the processor has it unless `kernels` asks for the
// baseline build.
void DitheredNarrowBlock(Xoshiro128PlusState& state, const double* source, float* destination, uint32_t count,
                         XqPlatform::Vector::Kernels kernels = XqPlatform::Vector::Kernels::Best);
// DitheredNarrowBlock on `runs` runs of count values, run r from sources[r] to destinations[r],
// one after another on one state: the same floats and state as the runs one by one, with a run's
// end no slower than its middle.
void DitheredNarrowRuns(Xoshiro128PlusState& state, const double* const* sources, float* const* destinations,
                        uint32_t runs, uint32_t count,
                        XqPlatform::Vector::Kernels kernels = XqPlatform::Vector::Kernels::Best);

} // namespace Util
