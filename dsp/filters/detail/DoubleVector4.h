#pragma once

#include <cstring>

// Four doubles as one GCC vector, for the resampler's kernels. Inlined only: their ABI never
// crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

// Kernels built for AVX2/FMA as well, chosen when the program loads. The ifunc resolver of a cloned
// function runs before ThreadSanitizer's runtime is ready, so sanitized thread builds keep the
// baseline version only.
#if defined(__SANITIZE_THREAD__)
#define XQ_RESAMPLER_CLONES
#else
#define XQ_RESAMPLER_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif

namespace XqResampler::detail {

typedef double V4 __attribute__((vector_size(32)));
typedef long long L4 __attribute__((vector_size(32)));

__attribute__((always_inline)) inline V4 Load(const double* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

__attribute__((always_inline)) inline void Store(double* p, V4 v)
{
    std::memcpy(p, &v, sizeof(v));
}

__attribute__((always_inline)) inline double Sum(V4 v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

} // namespace XqResampler::detail
