#pragma once

// What the processor offers beyond the baseline the project builds for, read once when the module
// loads; kernels with a wider build choose it by these. Any thread; no allocation, no lock.
namespace XqPlatform::Vector {

bool HasAvx2();

} // namespace XqPlatform::Vector
