#pragma once

#include "platform/vector/VectorTypes.h"

#include <cmath>
#include <limits>

namespace XqPlatform::Vector::detail {

// Null pointers first, then the length, as every operation reports them.
template <typename... P> Status Check(int len, const P*... pointers)
{
    if (((pointers == nullptr) || ...)) {
        return Status::NullPointerError;
    }
    return len <= 0 ? Status::SizeError : Status::Ok;
}

// Rounds and saturates a value to the integer type I; NaN becomes 0.
template <typename I> I Saturate(double rounded)
{
    if (std::isnan(rounded)) {
        return I(0);
    }
    if (rounded <= static_cast<double>(std::numeric_limits<I>::min())) {
        return std::numeric_limits<I>::min();
    }
    if (rounded >= static_cast<double>(std::numeric_limits<I>::max())) {
        return std::numeric_limits<I>::max();
    }
    return static_cast<I>(rounded);
}

template <typename I> I SaturateNear(double value)
{
    return Saturate<I>(std::nearbyint(value));
}

} // namespace XqPlatform::Vector::detail
