/*
 * Builds a ten-entry colour table by interpolating red, green and blue separately between two
 * packed colours.
 */
#include "canvas/widgets/audio/ColorRamp.h"

#include <cmath>

namespace UI {

std::vector<std::uint32_t> MakeColorRamp(std::uint32_t start, std::uint32_t end)
{
    if (start == end)
        return std::vector<std::uint32_t>(10, start);
    std::vector<std::uint32_t> ramp(10);
    for (int i = 0; i < 10; ++i) {
        // Dividing by 9 makes entry 0 the start and entry 9 the end exactly; a channel from 0 to
        // 255 is 142 at i = 5.
        const float t = static_cast<float>(i) / 9.0f;
        std::uint32_t colour = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const float a = static_cast<float>((start >> shift) & 0xFFu);
            const float b = static_cast<float>((end >> shift) & 0xFFu);
            colour |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
        }
        ramp[i] = colour;
    }
    return ramp;
}

} // namespace UI
