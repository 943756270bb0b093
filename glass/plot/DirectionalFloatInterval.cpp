/*
 * Converts an interval to and from text by putting its bounds in axis order, so that the direction
 * is carried by which number comes first.
 */
#include "glass/plot/DirectionalFloatInterval.h"

#include "glass/style/TextForms.h"

#include <vector>

namespace Glass {

using Private::String;

std::string DirectionalFloatIntervalPropertyType::serialize(const DirectionalFloatInterval& value)
{
    const bool increasing = value.direction == DirectionalFloatInterval::Direction::Increasing;
    const float left = increasing ? value.min : value.max;
    const float right = increasing ? value.max : value.min;
    return Private::ToString(left).StdString() + ' ' + Private::ToString(right).StdString();
}

std::optional<DirectionalFloatInterval> DirectionalFloatIntervalPropertyType::deserialize(const std::string& text)
{
    const std::vector<String> pieces = Private::SplitBlankList(String(text));
    // One number, or three, is refused rather than partly used.
    if (pieces.size() != 2)
        return std::nullopt;
    // Non-finite bounds are refused: a NaN would make every position on the axis NaN.
    const std::optional<float> first = Private::FiniteFloat(pieces[0]);
    const std::optional<float> second = Private::FiniteFloat(pieces[1]);
    if (!first || !second)
        return std::nullopt;
    // Equal bounds fall through to Decreasing: "2 2" reads as {Decreasing, 2, 2}, so an Increasing
    // interval with equal bounds comes back with the other direction. "1 0" gives {Decreasing, 0,
    // 1}, the smaller number going to min.
    if (*second > *first)
        return DirectionalFloatInterval{DirectionalFloatInterval::Direction::Increasing, *first, *second};
    return DirectionalFloatInterval{DirectionalFloatInterval::Direction::Decreasing, *second, *first};
}

} // namespace Glass
