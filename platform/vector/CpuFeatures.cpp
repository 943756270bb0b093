#include "platform/vector/CpuFeatures.h"

namespace XqPlatform::Vector {

namespace {

bool ReadAvx2()
{
#if defined(__x86_64__)
    // Needed before the first query when this runs ahead of the compiler runtime's own start-up.
    __builtin_cpu_init();
    // The wider builds use fused multiply-adds too; every processor with AVX2 has them.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

// Read at load, so that the audio thread's first call never does it.
const bool kHasAvx2 = ReadAvx2();

} // namespace

bool HasAvx2()
{
    return kHasAvx2;
}

} // namespace XqPlatform::Vector
