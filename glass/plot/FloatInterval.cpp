/*
 * Turns a float interval into two numbers of text and back, refusing text that does not give two
 * ascending finite values.
 */
#include "glass/plot/FloatInterval.h"

#include "glass/style/TextForms.h"

#include <vector>

namespace Glass {

using Private::String;

std::string FloatIntervalPropertyType::serialize(const value_range<float>& value)
{
    return Private::ToString(value.min).StdString() + ' ' + Private::ToString(value.max).StdString();
}

std::optional<value_range<float>> FloatIntervalPropertyType::deserialize(const std::string& text)
{
    const std::vector<String> pieces = Private::SplitBlankList(String(text));
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<float> first = Private::FiniteFloat(pieces[0]);
    const std::optional<float> second = Private::FiniteFloat(pieces[1]);
    // Both values must be present before they are compared; equal ends fail too, so "5 5" gives
    // nullopt.
    if (!first || !second || !(*second > *first))
        return std::nullopt;
    return value_range<float>{*first, *second};
}

} // namespace Glass
