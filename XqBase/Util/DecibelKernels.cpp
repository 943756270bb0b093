/*
 * Converts whole arrays between decibels, linear amplitude and natural logarithms. The array
 * functions clamp or mask their input, run groups of four floats through the SSE kernels ExpLanes
 * and LogLanes, and finish the last count % 4 elements with the standard library. Each group is
 * loaded before its result is stored, which is what lets a caller work in place. FastAmpToDBArray
 * stands apart and calls the header's scalar approximation once per element.
 */
#include "XqBase/Util/DecibelKernels.h"

#include <emmintrin.h>

#include <cmath>

namespace DSP {

// 20 dB * 0.1661 is about 3.3219, and 2^3.3219 is 10, the amplitude ratio of 20 dB.
const float kDBToLog2 = std::log2(10.0f) / 20.0f;
const float kLog2ToDB = 20.0f / std::log2(10.0f);

namespace {

// Cephes single-precision exp over four lanes.
inline __m128 ExpLanes(__m128 x)
{
    // Bounds n so that n + 127 below fits the eight exponent bits; a much larger input would spill
    // into the sign bit.
    x = _mm_min_ps(x, _mm_set1_ps(88.3762626647949f));
    x = _mm_max_ps(x, _mm_set1_ps(-88.3762626647949f));

    // n = floor(x * log2(e) + 0.5)
    __m128 fx = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f)), _mm_set1_ps(0.5f));
    // The conversion cuts toward zero, which is one too high for negative fractions: -2.3 gives
    // -2, the comparison sees -2 > -2.3, and 1 is taken off to reach -3.
    __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(fx));
    __m128 tooBig = _mm_cmpgt_ps(truncated, fx);
    fx = _mm_sub_ps(truncated, _mm_and_ps(tooBig, _mm_set1_ps(1.0f)));

    // ln 2 is subtracted in two parts. The first has few significant bits, so fx times it is
    // exact; a single rounded constant would cost low bits of the remainder.
    x = _mm_sub_ps(x, _mm_mul_ps(fx, _mm_set1_ps(0.693359375f)));
    x = _mm_sub_ps(x, _mm_mul_ps(fx, _mm_set1_ps(-2.12194440e-4f)));

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = _mm_set1_ps(1.9875691500e-4f);
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(1.3981999507e-3f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(8.3334519073e-3f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(4.1665795894e-2f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(1.6666665459e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(5.0000001201e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, z), x);
    y = _mm_add_ps(y, _mm_set1_ps(1.0f));

    __m128i n = _mm_cvttps_epi32(fx);
    n = _mm_add_epi32(n, _mm_set1_epi32(127));
    // Moves the biased exponent into place, giving the bits of 2^n: n = 3 becomes 130 << 23, which
    // is 8.0f.
    n = _mm_slli_epi32(n, 23);
    return _mm_mul_ps(y, _mm_castsi128_ps(n));
}

// Cephes single-precision natural log over four lanes; lanes that are not positive give NaN.
inline __m128 LogLanes(__m128 x)
{
    // Taken before the next line lifts zero and negative lanes to the smallest normal float, after
    // which they could no longer be told apart.
    const __m128 invalid = _mm_cmple_ps(x, _mm_setzero_ps());
    x = _mm_max_ps(x, _mm_set1_ps(1.17549435e-38f));

    __m128i bits = _mm_castps_si128(x);
    __m128i exponent = _mm_srli_epi32(bits, 23);
    bits = _mm_and_si128(bits, _mm_set1_epi32(~0x7f800000));
    bits = _mm_or_si128(bits, _mm_castps_si128(_mm_set1_ps(0.5f)));
    x = _mm_castsi128_ps(bits);
    // For x = 8 the stored exponent is 130, so e is 4 with mantissa 0.5. That is below sqrt(1/2),
    // so the next step turns it into e = 3 and x = 0, and the result is 3 ln 2.
    exponent = _mm_sub_epi32(exponent, _mm_set1_epi32(0x7f));
    __m128 e = _mm_add_ps(_mm_cvtepi32_ps(exponent), _mm_set1_ps(1.0f));

    // Mantissa below sqrt(1/2): one exponent down, mantissa doubled (x - 1 + x).
    const __m128 small = _mm_cmplt_ps(x, _mm_set1_ps(0.707106781186547524f));
    const __m128 tmp = _mm_and_ps(x, small);
    x = _mm_sub_ps(x, _mm_set1_ps(1.0f));
    e = _mm_sub_ps(e, _mm_and_ps(_mm_set1_ps(1.0f), small));
    x = _mm_add_ps(x, tmp);

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = _mm_set1_ps(7.0376836292e-2f);
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-1.1514610310e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(1.1676998740e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-1.2420140846e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(1.4249322787e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-1.6668057665e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(2.0000714765e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-2.4999993993e-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(3.3333331174e-1f));
    y = _mm_mul_ps(_mm_mul_ps(y, x), z);

    y = _mm_add_ps(y, _mm_mul_ps(e, _mm_set1_ps(-2.12194440e-4f)));
    y = _mm_sub_ps(y, _mm_mul_ps(z, _mm_set1_ps(0.5f)));
    x = _mm_add_ps(x, y);
    x = _mm_add_ps(x, _mm_mul_ps(e, _mm_set1_ps(0.693359375f)));
    return _mm_or_ps(x, invalid);
}

} // namespace

void DBToAmpArray(uint32_t count, const float* in, float* out)
{
    DBToAmpArray(count, in, out, DBToAmpParams{});
}

void DBToAmpArray(uint32_t count, const float* in, float* out, const DBToAmpParams& params)
{
    const uint32_t groups = count / 4;
    const __m128 factor = _mm_set1_ps(params.factor);
    const __m128 threshold = _mm_set1_ps(params.threshold);
    const __m128 below = _mm_set1_ps(params.belowValue);
    for (uint32_t g = 0; g < groups; ++g) {
        const __m128 x = _mm_loadu_ps(in + 4 * g);
        const __m128 e = ExpLanes(_mm_mul_ps(x, factor));
        // Compares the unscaled input. With the defaults, -401 gives 0, while exactly -400 is not
        // below and gives about 1e-20.
        const __m128 isBelow = _mm_cmplt_ps(x, threshold);
        _mm_storeu_ps(out + 4 * g, _mm_or_ps(_mm_and_ps(isBelow, below), _mm_andnot_ps(isBelow, e)));
    }
    for (uint32_t i = groups * 4; i < count; ++i) {
        const float x = in[i];
        out[i] = x < params.threshold ? params.belowValue : std::exp(x * params.factor);
    }
}

void AmpToDBArray(uint32_t count, const float* in, float* out)
{
    AmpToDBArray(count, in, out, AmpToDBParams{});
}

void AmpToDBArray(uint32_t count, const float* in, float* out, const AmpToDBParams& params)
{
    const uint32_t groups = count / 4;
    const __m128 factor = _mm_set1_ps(params.factor);
    const __m128 floor = _mm_set1_ps(params.floor);
    for (uint32_t g = 0; g < groups; ++g) {
        // The operand order matters: _mm_max_ps returns its second operand when a lane is NaN, so
        // NaN becomes the floor, as std::fmax does in the tail. With the defaults, an input of 0
        // gives ln(1e-20) * 8.685889, about -400.
        const __m128 x = _mm_max_ps(_mm_loadu_ps(in + 4 * g), floor);
        _mm_storeu_ps(out + 4 * g, _mm_mul_ps(LogLanes(x), factor));
    }
    for (uint32_t i = groups * 4; i < count; ++i) {
        out[i] = std::log(std::fmax(params.floor, in[i])) * params.factor;
    }
}

void LogArray(uint32_t count, const float* in, float* out, const LogParams& params)
{
    const uint32_t groups = count / 4;
    const __m128 floor = _mm_set1_ps(params.floor);
    for (uint32_t g = 0; g < groups; ++g) {
        _mm_storeu_ps(out + 4 * g, LogLanes(_mm_max_ps(_mm_loadu_ps(in + 4 * g), floor)));
    }
    for (uint32_t i = groups * 4; i < count; ++i) {
        out[i] = std::log(std::fmax(params.floor, in[i]));
    }
}

void FastAmpToDBArray(uint32_t count, const float* in, float* out)
{
    // No floor applies here: 0 gives exactly -400, but 1e-30 gives about -600, where AmpToDBArray
    // with its defaults stops near -400.
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = FastAmpToDB(in[i]);
    }
}

} // namespace DSP
