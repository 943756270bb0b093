#pragma once

#include <cstdint>

namespace DSP::FftDetail {

// acc += a * b over `bins` complex CCS bins (interleaved re, im).
inline void MultiplyAccumulate(const float* __restrict a, const float* __restrict b, float* __restrict acc,
                               std::uint32_t bins)
{
    for (std::uint32_t k = 0; k < 2 * bins; k += 2) {
        const float ar = a[k];
        const float ai = a[k + 1];
        const float br = b[k];
        const float bi = b[k + 1];
        acc[k] += ar * br - ai * bi;
        acc[k + 1] += ar * bi + ai * br;
    }
}

// dst = a * b over `bins` complex bins.
inline void Multiply(const float* __restrict a, const float* __restrict b, float* __restrict dst,
                     std::uint32_t bins)
{
    for (std::uint32_t k = 0; k < 2 * bins; k += 2) {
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
    for (std::uint32_t k = 0; k < 2 * bins; k += 2) {
        const float ar = dst[k];
        const float ai = dst[k + 1];
        dst[k] = ar * src[k] - ai * src[k + 1];
        dst[k + 1] = ar * src[k + 1] + ai * src[k];
    }
}

} // namespace DSP::FftDetail
