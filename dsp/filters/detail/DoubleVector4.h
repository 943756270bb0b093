#pragma once

#include <cstring>

// Four doubles as one GCC vector, for the resampler's kernels. Inlined only: their ABI never
// crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

// The AVX2/FMA build of a kernel, beside its baseline build; XqPlatform::Vector::UsesAvx2 chooses
// at each call.
#define XQ_RESAMPLER_WIDE __attribute__((target("avx2,fma")))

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
