#pragma once

#include <cstdint>

namespace Tavi {

// What a background task's cancel-status function answers; it only ever moves from Continue to
// Cancel.
enum class CancelTaskStatus : std::uint32_t {
    Continue = 0,
    Cancel = 1,
};

} // namespace Tavi
