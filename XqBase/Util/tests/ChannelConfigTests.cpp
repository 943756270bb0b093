/*
 * Pins the channel layouts down to exact numbers: the name, channel count and speaker order of
 * each configuration, and the functions that build on those orders. kGolden lists the positioned
 * layouts and some unknown values, while the run from 21 to 42 follows a formula and is checked in
 * a loop. Lookup, remapping, default choice and parsing are then tested with results that can be
 * worked out from the same table.
 */
#include "XqBase/Util/ChannelConfig.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace DSP;

// One expected row. The position in order is the channel index and the number there is the
// speaker. An empty order stands for a value without a layout: zero channels and a null order
// pointer.
struct Golden {
    std::uint32_t value;
    const char* name;
    std::vector<std::uint32_t> order;
};

// Names are not unique: 8 and 46 are both "5.1" with different orders, so a name alone does not
// identify a row.
const std::vector<Golden> kGolden = {
    {0, "Mono", {1}},
    {1, "Stereo", {4, 5}},
    {2, "Mid-Side", {2, 3}},
    {3, "LRC", {4, 5, 6}},
    {4, "LRS", {4, 5, 3}},
    {5, "LCRS", {4, 5, 6, 3}},
    {6, "Quad", {4, 5, 10, 11}},
    {7, "5.0", {4, 5, 6, 8, 9}},
    {8, "5.1", {4, 5, 6, 7, 8, 9}},
    {9, "7.0", {4, 5, 6, 8, 9, 10, 11}},
    {10, "7.0 SDDS", {4, 12, 6, 13, 5, 8, 9}},
    {11, "7.0.2", {4, 5, 6, 8, 9, 10, 11, 14, 15}},
    {12, "7.1", {4, 5, 6, 7, 8, 9, 10, 11}},
    {13, "7.1 SDDS", {4, 12, 6, 13, 5, 8, 9, 7}},
    {14, "7.1.2", {4, 5, 6, 7, 8, 9, 10, 11, 14, 15}},
    {15, "7.0.4", {4, 5, 6, 8, 9, 10, 11, 16, 17, 20, 21}},
    {16, "7.1.4", {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 20, 21}},
    {17, "7.0.6", {4, 5, 6, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {18, "7.1.6", {4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {19, "9.0.6", {4, 5, 6, 8, 9, 10, 11, 22, 23, 16, 17, 18, 19, 20, 21}},
    {20, "9.1.6", {4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 16, 17, 18, 19, 20, 21}},
    {43, "?", {}},
    {44, "LCR", {4, 6, 5}},
    {45, "5.0 FILM", {4, 6, 5, 8, 9}},
    {46, "5.1", {4, 6, 5, 7, 8, 9}},
    {47, "5.1 DTS", {4, 5, 8, 9, 6, 7}},
    {48, "5.1 FILM", {4, 6, 5, 8, 9, 7}},
    {49, "7.0 FILM", {4, 6, 5, 8, 9, 10, 11}},
    {50, "7.1 FILM", {4, 6, 5, 8, 9, 10, 11, 7}},
    {51, "7.1.2 FILM", {4, 6, 5, 8, 9, 10, 11, 7, 14, 15}},
    {52, "7.0.2 FILM", {4, 6, 5, 8, 9, 10, 11, 14, 15}},
    {53, "7.0.4 FILM", {4, 6, 5, 8, 9, 10, 11, 16, 17, 20, 21}},
    {54, "7.1.4 FILM", {4, 6, 5, 8, 9, 10, 11, 7, 16, 17, 20, 21}},
    {55, "7.0.6 FILM", {4, 6, 5, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {56, "7.1.6 FILM", {4, 6, 5, 8, 9, 10, 11, 7, 16, 17, 18, 19, 20, 21}},
    {57, "9.0.6 FILM", {4, 6, 5, 22, 23, 8, 9, 10, 11, 16, 17, 18, 19, 20, 21}},
    {58, "9.1.6 FILM", {4, 6, 5, 22, 23, 8, 9, 10, 11, 7, 16, 17, 18, 19, 20, 21}},
    {59, "?", {}},
    {1000, "?", {}},
};

// Casts without a check, so the tests can also pass numbers that have no layout, such as 1000.
ChannelConfig C(std::uint32_t v)
{
    return static_cast<ChannelConfig>(v);
}

TEST(ChannelConfig, GoldenNamesCountsAndOrders)
{
    for (const Golden& g : kGolden) {
        EXPECT_EQ(GetChannelConfigName(C(g.value)).StdString(), g.name) << g.value;
        // A wrong count stops the test here, because the loop below indexes the returned order up
        // to the expected size.
        ASSERT_EQ(GetNumChannels(C(g.value)), g.order.size()) << g.value;
        const std::uint32_t* order = GetChannelOrder(C(g.value));
        EXPECT_EQ(order == nullptr, g.order.empty()) << g.value;
        for (std::size_t i = 0; i < g.order.size(); ++i) {
            EXPECT_EQ(order[i], g.order[i]) << g.value << " channel " << i;
        }
    }
    // These layouts have v - 18 channels, so 21 is "3->3" and 42 is "24->24". Their channels carry
    // no speaker position.
    for (std::uint32_t v = 21; v <= 42; ++v) {
        const std::string n = std::to_string(v - 18);
        EXPECT_EQ(GetChannelConfigName(C(v)).StdString(), n + "->" + n);
        EXPECT_EQ(GetNumChannels(C(v)), v - 18);
        for (std::uint32_t i = 0; i < v - 18; ++i) {
            EXPECT_EQ(GetChannelSpeaker(C(v), i), kSpeakerUnpositioned);
        }
    }
}

TEST(ChannelConfig, SpeakerLookUpsAndGroups)
{
    // Stereo has channels 0 and 1; an index past the end gives speaker 0 instead of failing.
    EXPECT_EQ(GetChannelSpeaker(kConfigStereo, 2), 0u);
    // The 5.1 DTS order is 4, 5, 8, 9, 6, 7, so speaker 6 is found at index 4.
    EXPECT_EQ(FindSpeakerIndex(kConfig51DTS, 6), std::optional<std::uint32_t>(4));
    EXPECT_FALSE(FindSpeakerIndex(kConfigStereo, 6));
    EXPECT_FALSE(FindSpeakerIndex(kConfigNone, 1));
    // In 7.1, channels 4 and 5 hold speakers 8 and 9 of group 2. Speakers 10 and 11 belong to
    // group 3 and are left out.
    EXPECT_EQ(GetChannelIndicesInGroup(kConfig71, kGroupSurround), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(GetChannelIndicesInGroup(kConfig71, kGroupLFE), (std::vector<std::uint32_t>{3}));
    // Indexed by speaker number. A number past the table, such as 24, belongs to group 0.
    const std::uint32_t groups[24] = {0, 1, 0, 2, 1, 1, 1, 4, 2, 2, 3, 3, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 2, 2};
    for (std::uint32_t s = 0; s < 24; ++s) {
        EXPECT_EQ(GetSpeakerGroup(s), groups[s]) << s;
        EXPECT_EQ(IsFrontSpeaker(s), groups[s] == 1);
        EXPECT_EQ(IsSurroundSpeaker(s), groups[s] == 2);
    }
    EXPECT_EQ(GetSpeakerGroup(24), 0u);
}

TEST(ChannelConfig, Remapping)
{
    // The test compares addresses and never reads the samples, so the floats need no values.
    float a, b, c, d, e, f;
    float* in[6] = {&a, &b, &c, &d, &e, &f};
    float* out[6] = {};
    // Output channels are filled by speaker: LCR wants 4, 6, 5, and LRC holds speaker 6 at index
    // 2, so out[1] is &c.
    ASSERT_TRUE(RemapChannels(kConfigLRC, in, kConfigLCR, out));
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &c);
    EXPECT_EQ(out[2], &b);
    // 5.1 (L R C LFE Ls Rs) to 5.1 DTS (L R Ls Rs C LFE).
    ASSERT_TRUE(RemapChannels(kConfig51, in, kConfig51DTS, out));
    const float* expected[6] = {&a, &b, &e, &f, &c, &d};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i], expected[i]);
    }
    // Refused because the source lacks a wanted speaker: stereo has no 2 or 3, and 5.1 has no 12
    // or 13. Discrete channels have no positions to match, so equal counts do not help, but a
    // layout still maps to itself.
    EXPECT_FALSE(RemapChannels(kConfigStereo, in, kConfigMidSide, out));
    EXPECT_FALSE(RemapChannels(kConfig51, in, kConfig70SDDS, out));
    EXPECT_FALSE(RemapChannels(kConfigDiscrete3, in, kConfigLRC, out));
    ASSERT_TRUE(RemapChannels(kConfigDiscrete3, in, kConfigDiscrete3, out));
    EXPECT_EQ(out[2], &c);
}

TEST(ChannelConfig, DefaultAndDiscreteLayouts)
{
    // Indexed by channel count; 0 and 25 give 43, which has no layout. Counts 13 and 14 give the
    // discrete layouts 31 and 32, although 7.0.6 and 7.1.6 have that many channels.
    const std::uint32_t expected[26] = {43, 0,  1,  3,  6,  7,  8,  9,  12, 11, 14, 15, 16,
                                        31, 32, 19, 20, 35, 36, 37, 38, 39, 40, 41, 42, 43};
    for (std::uint32_t n = 0; n <= 25; ++n) {
        EXPECT_EQ(static_cast<std::uint32_t>(GetDefaultChannelConfig(n)), expected[n]) << n;
    }
    EXPECT_EQ(GetDiscreteChannelConfig(2), kConfigNone);
    EXPECT_EQ(GetDiscreteChannelConfig(3), kConfigDiscrete3);
    EXPECT_EQ(GetDiscreteChannelConfig(24), kConfigDiscrete24);
    EXPECT_EQ(GetDiscreteChannelConfig(25), kConfigNone);
}

TEST(ChannelConfig, ParsingEveryName)
{
    // Stops at 42 because the names of the higher values are not parsed, or, like "5.1", belong to
    // a lower value.
    for (std::uint32_t v = 0; v <= 42; ++v) {
        std::string name = GetChannelConfigName(C(v)).StdString();
        std::string upper = name, mixed = name;
        for (std::size_t i = 0; i < name.size(); ++i) {
            upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
            // Alternates the case by index, so "Stereo" becomes "sTeReO". The casts to unsigned
            // char keep toupper and tolower within their defined input range.
            mixed[i] =
                i % 2 ? upper[i] : static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        }
        for (const std::string& text : {name, upper, mixed}) {
            EXPECT_EQ(ParseChannelConfig(text.c_str()), std::optional<ChannelConfig>(C(v))) << text;
        }
        EXPECT_FALSE(ParseChannelConfig((" " + name).c_str())) << name;
    }
    // A bare count is accepted for 1 and, as tested, for 17 and 24, which give 17 + 18 = 35 and 24
    // + 18 = 42; 2 and 3 are refused.
    EXPECT_EQ(ParseChannelConfig("1"), std::optional<ChannelConfig>(kConfigMono));
    EXPECT_FALSE(ParseChannelConfig("2"));
    EXPECT_FALSE(ParseChannelConfig("3"));
    EXPECT_EQ(ParseChannelConfig("17"), std::optional<ChannelConfig>(C(35)));
    EXPECT_EQ(ParseChannelConfig("24"), std::optional<ChannelConfig>(C(42)));
    EXPECT_EQ(ParseChannelConfig("5.1"), std::optional<ChannelConfig>(kConfig51));
    EXPECT_FALSE(ParseChannelConfig("5.1 FILM"));
    EXPECT_FALSE(ParseChannelConfig("LCR"));
    EXPECT_FALSE(ParseChannelConfig("?"));
    EXPECT_FALSE(ParseChannelConfig(""));
}

} // namespace
