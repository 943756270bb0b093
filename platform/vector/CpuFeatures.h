#pragma once

// What the processor offers beyond the baseline the project builds for, read once when the module
// loads; kernels with a wider build choose it by these. Any thread; no allocation, no lock.
namespace XqPlatform::Vector {

bool HasAvx2();

// Which build of a kernel runs: the widest the processor takes, or the baseline one, as on a
// processor without AVX2 (what tests of the baseline build ask for).
enum class Kernels { Best, Baseline };

// True when the AVX2 build may run.
inline bool UsesAvx2(Kernels kernels)
{
    return kernels == Kernels::Best && HasAvx2();
}

} // namespace XqPlatform::Vector
