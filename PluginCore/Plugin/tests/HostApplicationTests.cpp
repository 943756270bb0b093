#include "PluginCore/Plugin/HostApplication.h"

#include <gtest/gtest.h>

using namespace XqPluginCore;

namespace {

TEST(HostApplication, TokensMatchInOrder)
{
    struct Case {
        const char* name; // as the executable is called; lower-cased before matching
        std::int64_t code;
    };
    const Case cases[] = {
        {"protools", 2},
        {"Pro Tools", 2},
        {"cubase12", 5},
        {"Ableton Live 11 Suite", 20},
        {"studio one", 38},
        {"fl studio", 36},   // "fl" comes before the "studio" test
        {"sampler", 25},     // "sam"
        {"mydplayer", 0},    // "dp" anywhere
        {"reaper", 24},
        {"bitwig-studio", 39},
        {"studio app", 38},
        {"mediacomposer", 4},
        {"wavelab", 11},     // "wave" without "editor"
        {"wave editor", 9},
        {"premiere pro", 15},
        {"logic express", 18},
        {"xctest", 34},
        {"tessel", 35},
        {"", 39},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchHostApplication(XqCore::Private::String(c.name).ToLower()), c.code) << c.name;
}

TEST(HostApplication, TableRowsAndNames)
{
    for (std::size_t i = 0; i < HostApplicationTable.size(); ++i) {
        EXPECT_EQ(HostApplicationTable[i].code, static_cast<std::int64_t>(i));
        EXPECT_EQ(HostApplicationTable[i].traitC, 0);
    }
    EXPECT_EQ(GetHostApplicationNameFor(24), std::optional<XqCore::Private::String>("Reaper"));
    EXPECT_EQ(GetHostApplicationNameFor(kHostUnknown), std::nullopt);
    EXPECT_EQ(GetHostApplicationNameFor(-1), std::nullopt);
    EXPECT_EQ(HostApplicationTable[20].traitD, 1);
    EXPECT_EQ(HostApplicationTable[38].traitD, 0);
}

TEST(HostApplication, ThisProcessIsRecognisedFromItsExecutable)
{
    // The test runner's name holds none of the tokens.
    EXPECT_EQ(GetHostApplication(), kHostUnknown);
    EXPECT_EQ(GetHostApplicationName(), std::nullopt);
    EXPECT_FALSE(GetHostTraitD());
}

} // namespace
