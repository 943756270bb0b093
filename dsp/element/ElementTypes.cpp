#include "dsp/element/ElementTypes.h"

namespace DSP {

const ParamSpec& EmptyParamSpec()
{
    static const ParamSpec empty;
    return empty;
}

std::uint32_t ChannelCountOf(ChannelConfig config)
{
    static constexpr std::uint8_t kCounts[59] = {
        1,  2,  2,  3, 3, 4, 4, 5, 6,  7,  7,  9,  8,  8,  10, 11, 12, 13, 14, 15, //
        16, 3,  4,  5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
        22, 23, 24, 0, 3, 5, 6, 6, 6,  7,  8,  10, 9,  11, 12, 13, 14, 15, 16};
    const auto value = static_cast<std::uint32_t>(config);
    return value < 59 ? kCounts[value] : 0;
}

} // namespace DSP
