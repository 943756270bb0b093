/*
 * Checks DSP::GetNumChannels against a table indexed by the configuration's numeric value, then
 * against values past the table, which must answer 0.
 */
#include "XqBase/Util/ChannelConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace ChannelCountTests {

namespace {

// The published channel count of every configuration value, and the values that are none.
TEST(ChannelCounts, EveryConfigurationAndValuesBeyond)
{
    // The index is the enum value: 0 has 1 channel, 14 has 10. Index 43 lies inside the range yet
    // also expects 0.
    const std::uint32_t counts[59] = {1,  2,  2,  3,  3,  4,  4,  5,  6,  7,  7,  9,  8,  8,  10,
                                      11, 12, 13, 14, 15, 16, 3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 0,  3,
                                      5,  6,  6,  6,  7,  8,  10, 9,  11, 12, 13, 14, 15, 16};
    for (std::uint32_t v = 0; v < 59; ++v)
        EXPECT_EQ(DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(v)), counts[v]) << v;
    // 59 is the first value past the table.
    for (const std::uint32_t v :
         {59u, 60u, 1000u, 0x7fffffffu, 0x80000000u, std::numeric_limits<std::uint32_t>::max()})
        EXPECT_EQ(DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(v)), 0u) << v;
}

} // namespace

} // namespace ChannelCountTests
