#pragma once

#include "XqBase/common/FFTState.h"
#include "platform/vector/AlignedMemory.h"

#include <vector>

namespace IPP {

// A growable array in 64-byte aligned memory; new elements are zero (value-initialised).
// Growing allocates: set-up threads only.
template <typename T> using Vector = std::vector<T, XqPlatform::Vector::AlignedAllocator<T>>;

} // namespace IPP
