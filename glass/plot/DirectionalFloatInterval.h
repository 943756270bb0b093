#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The value range of one ruler or grid axis: two bounds and the way the values run along the
// axis. With Increasing, min sits at the left or bottom end; with Decreasing at the right or top
// end. Values made in code may hold any bounds; the views use the fields as they are.
namespace Glass {

struct DirectionalFloatInterval {
    enum class Direction : std::int32_t { Increasing = 0, Decreasing = 1 };

    Direction direction = Direction::Increasing;
    float min = 0.0f;
    float max = 0.0f;

    friend bool operator==(const DirectionalFloatInterval&, const DirectionalFloatInterval&) = default;
};

// Its text form: the value at the left or bottom end, one blank, the value at the other end.
// Pure functions, any thread.
struct DirectionalFloatIntervalPropertyType {
    using ValueType = DirectionalFloatInterval;
    static std::string TypeName() { return "DirectionalFloatInterval"; }
    // Each bound with five decimals at most and no trailing zeros or point: {Decreasing, 0, 1}
    // gives "1 0".
    static std::string serialize(const DirectionalFloatInterval& value);
    // '#' counts as a blank; blanks at both ends are trimmed and the rest must be two finite
    // numbers (',' also serves as the decimal point) split at one blank. The second above the
    // first runs Increasing, anything else Decreasing with min the second.
    static std::optional<DirectionalFloatInterval> deserialize(const std::string& text);
};

} // namespace Glass
