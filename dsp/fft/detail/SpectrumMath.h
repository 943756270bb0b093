#pragma once

#include <cstdint>
#include <emmintrin.h>

namespace DSP::FftDetail {

// Complex products of interleaved (re, im) bins, two bins per SSE2 step. Each lane does the scalar
// form's operations in its order (ar*br - ai*bi and ar*bi + ai*br, then the addition to the
// accumulator), so results are the same bits as a plain loop.
namespace detail {

// [ar*br - ai*bi, ar*bi + ai*br] for two bins.
inline __m128 ComplexProduct(__m128 a, __m128 b)
{
    const __m128 re = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 im = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 p1 = _mm_mul_ps(re, b);       // ar*br, ar*bi
    const __m128 p2 = _mm_mul_ps(im, swapped); // ai*bi, ai*br
    // Negating the even lanes turns their addition into the subtraction, exactly.
    const __m128 evenSign = _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0,
                                                           static_cast<int>(0x80000000u)));
    return _mm_add_ps(p1, _mm_xor_ps(p2, evenSign));
}

} // namespace detail

// acc += a * b over `bins` complex CCS bins (interleaved re, im).
inline void MultiplyAccumulate(const float* __restrict a, const float* __restrict b, float* __restrict acc,
                               std::uint32_t bins)
{
    std::uint32_t k = 0;
    for (; k + 4 <= 2 * bins; k += 4) {
        const __m128 p = detail::ComplexProduct(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k));
        _mm_storeu_ps(acc + k, _mm_add_ps(_mm_loadu_ps(acc + k), p));
    }
    for (; k < 2 * bins; k += 2) {
        const float ar = a[k];
        const float ai = a[k + 1];
        const float br = b[k];
        const float bi = b[k + 1];
        acc[k] += ar * br - ai * bi;
        acc[k + 1] += ar * bi + ai * br;
    }
}

// acc += a[0] * b[0] + a[1] * b[1] + ... + a[count - 1] * b[count - 1] over `bins` complex bins,
// added in that order. With acc all zero this gives the bits of `count` MultiplyAccumulate calls,
// but each bin's running sum stays in a register instead of passing through acc every time.
inline void MultiplyAccumulateSum(const float* const* a, const float* const* b, std::uint32_t count,
                                  float* __restrict acc, std::uint32_t bins)
{
    std::uint32_t k = 0;
    for (; k + 8 <= 2 * bins; k += 8) {
        __m128 s0 = _mm_loadu_ps(acc + k);
        __m128 s1 = _mm_loadu_ps(acc + k + 4);
        for (std::uint32_t j = 0; j < count; ++j) {
            s0 = _mm_add_ps(s0, detail::ComplexProduct(_mm_loadu_ps(a[j] + k), _mm_loadu_ps(b[j] + k)));
            s1 = _mm_add_ps(s1, detail::ComplexProduct(_mm_loadu_ps(a[j] + k + 4), _mm_loadu_ps(b[j] + k + 4)));
        }
        _mm_storeu_ps(acc + k, s0);
        _mm_storeu_ps(acc + k + 4, s1);
    }
    for (; k + 4 <= 2 * bins; k += 4) {
        __m128 s0 = _mm_loadu_ps(acc + k);
        for (std::uint32_t j = 0; j < count; ++j) {
            s0 = _mm_add_ps(s0, detail::ComplexProduct(_mm_loadu_ps(a[j] + k), _mm_loadu_ps(b[j] + k)));
        }
        _mm_storeu_ps(acc + k, s0);
    }
    for (; k < 2 * bins; k += 2) {
        float re = acc[k];
        float im = acc[k + 1];
        for (std::uint32_t j = 0; j < count; ++j) {
            const float ar = a[j][k];
            const float ai = a[j][k + 1];
            const float br = b[j][k];
            const float bi = b[j][k + 1];
            re += ar * br - ai * bi;
            im += ar * bi + ai * br;
        }
        acc[k] = re;
        acc[k + 1] = im;
    }
}

// dst = a * b over `bins` complex bins.
inline void Multiply(const float* __restrict a, const float* __restrict b, float* __restrict dst,
                     std::uint32_t bins)
{
    std::uint32_t k = 0;
    for (; k + 4 <= 2 * bins; k += 4) {
        _mm_storeu_ps(dst + k, detail::ComplexProduct(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
    }
    for (; k < 2 * bins; k += 2) {
        const float ar = a[k];
        const float ai = a[k + 1];
        const float br = b[k];
        const float bi = b[k + 1];
        dst[k] = ar * br - ai * bi;
        dst[k + 1] = ar * bi + ai * br;
    }
}

// dst *= src over `bins` complex bins (dst may not alias src).
inline void MultiplyInPlace(const float* __restrict src, float* __restrict dst, std::uint32_t bins)
{
    std::uint32_t k = 0;
    for (; k + 4 <= 2 * bins; k += 4) {
        // dst's (ar, ai) times src's (br, bi), as the scalar form below.
        _mm_storeu_ps(dst + k, detail::ComplexProduct(_mm_loadu_ps(dst + k), _mm_loadu_ps(src + k)));
    }
    for (; k < 2 * bins; k += 2) {
        const float ar = dst[k];
        const float ai = dst[k + 1];
        dst[k] = ar * src[k] - ai * src[k + 1];
        dst[k + 1] = ar * src[k + 1] + ai * src[k];
    }
}

} // namespace DSP::FftDetail
