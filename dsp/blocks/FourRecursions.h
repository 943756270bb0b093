#pragma once

#include <xmmintrin.h>

#include <cstddef>

// Four single-precision recursions side by side, one per row: step takes one frame of the four
// rows in a register (row j in lane j) and returns the four results, which replace the frame in
// place. Frames go four at a time through a transpose in and out; the last ones one by one. Pure:
// any thread, no allocation.
namespace DSP {

template <class Step> void RunFourRecursions(float* const (&rows)[4], std::size_t frames, Step&& step)
{
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        __m128 f0 = _mm_loadu_ps(r0 + i), f1 = _mm_loadu_ps(r1 + i), f2 = _mm_loadu_ps(r2 + i),
               f3 = _mm_loadu_ps(r3 + i);
        _MM_TRANSPOSE4_PS(f0, f1, f2, f3);
        f0 = step(f0);
        f1 = step(f1);
        f2 = step(f2);
        f3 = step(f3);
        _MM_TRANSPOSE4_PS(f0, f1, f2, f3);
        _mm_storeu_ps(r0 + i, f0);
        _mm_storeu_ps(r1 + i, f1);
        _mm_storeu_ps(r2 + i, f2);
        _mm_storeu_ps(r3 + i, f3);
    }
    for (; i < frames; ++i) {
        alignas(16) float y[4];
        _mm_store_ps(y, step(_mm_setr_ps(r0[i], r1[i], r2[i], r3[i])));
        r0[i] = y[0];
        r1[i] = y[1];
        r2[i] = y[2];
        r3[i] = y[3];
    }
}

} // namespace DSP
