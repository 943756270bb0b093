/*
 * Computes equidistant ruler and grid line positions, anchored at zero when the range holds it and
 * at the low end otherwise.
 */
#include "dsp/eq/EQViewGrid.h"

#include <cmath>

namespace PlumblineDSP {

std::vector<float> EQGridPositions(float low, float high, float step)
{
    std::vector<float> positions;
    if (low > high || !(step > 0.0f))
        return positions;
    if (low <= 0.0f && high >= 0.0f) {
        // For -10 to 5 in steps of 4, two steps fit below zero and one above, giving -8, -4, 0 and
        // 4.
        const auto below = static_cast<std::int64_t>(std::trunc(std::fabs(low) / step));
        const auto above = static_cast<std::int64_t>(std::trunc(high / step));
        float value = std::trunc(low / step) * step;
        positions.reserve(static_cast<std::size_t>(below + above + 1));
        for (std::int64_t k = 0; k < below + above + 1; ++k, value += step)
            positions.push_back(value);
        return positions;
    }
    // From 1 to 10 in steps of 4, two steps fit: 5 and 9.
    const auto count = static_cast<std::int64_t>(std::trunc((high - low) / step));
    float value = low;
    for (std::int64_t k = 0; k < count; ++k) {
        value += step;
        positions.push_back(value);
    }
    return positions;
}

} // namespace PlumblineDSP
