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

} // namespace XqResampler::detail

// Loads, stores and sums as expressions rather than calls: clang refuses a 32-byte vector passed to
// or returned from any function in the code built without AVX, inlined or not.
#define XQ_V4_LOAD(p)                                                                              \
    __extension__({                                                                                \
        ::XqResampler::detail::V4 xqV4Loaded_;                                                     \
        std::memcpy(&xqV4Loaded_, (p), sizeof(xqV4Loaded_));                                       \
        xqV4Loaded_;                                                                               \
    })
#define XQ_V4_STORE(p, v)                                                                          \
    do {                                                                                           \
        const ::XqResampler::detail::V4 xqV4Stored_ = (v);                                         \
        std::memcpy((p), &xqV4Stored_, sizeof(xqV4Stored_));                                       \
    } while (0)
#define XQ_V4_SUM(v)                                                                               \
    __extension__({                                                                                \
        const ::XqResampler::detail::V4 xqV4Summed_ = (v);                                         \
        (xqV4Summed_[0] + xqV4Summed_[1]) + (xqV4Summed_[2] + xqV4Summed_[3]);                     \
    })
