#pragma once

#include "controller/ValueRange.h"

#include <optional>
#include <string>

// The text form of a float interval whose upper end lies above its lower end: the two ends split
// by one blank. Pure functions, any thread.
namespace Glass {

struct FloatIntervalPropertyType {
    using ValueType = value_range<float>;
    static std::string TypeName() { return "FloatInterval"; }
    // Each end with five decimals at most and no trailing zeros or point: (1, 20) gives "1 20".
    static std::string serialize(const value_range<float>& value);
    // '#' counts as a blank; blanks at both ends are trimmed and the rest must be two finite
    // numbers split at one blank, the second above the first.
    static std::optional<value_range<float>> deserialize(const std::string& text);
};

} // namespace Glass
