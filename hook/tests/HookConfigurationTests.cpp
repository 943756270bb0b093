#include "FakeCoreHarness.h"

#include "hook/HookConfiguration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

TEST(HookConfigurationTest, CoreConfigValue)
{
    struct Case {
        std::string text;
        std::optional<std::string> value;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"", "", {}},
        {"  CoreConfig :  abc \t| FixedChannelConfig:MONO", "abc", {}},
        {"coreconfig:first|COREconfig:second", "second", {}},
        {"FixedChannelConfig:mono|", std::nullopt, {"Invalid hook config string "}},
        {"CoreConfig:a:b", std::nullopt, {"Invalid hook config string CoreConfig:a:b"}},
        // Keys outside the table only matter to the hook's own reader.
        {"Unknown:1|CoreConfig:v", "v", {}},
        {"CoreConfig:" + std::string(1023, 'c'), std::string(1023, 'c'), {}},
        {"CoreConfig:" + std::string(1024, 'c'), std::nullopt, {"Core config string too long: " + std::string(1024, 'c')}},
    };
    for (const Case& c : cases) {
        HookTest::BoxCapture boxes;
        const std::optional<String> value = Hook::GetCoreConfig(String(c.text));
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(value->StdString(), *c.value) << c.text;
        }
        EXPECT_EQ(boxes.Texts(), c.boxes) << c.text;
    }
}

TEST(HookConfigurationTest, HookSettings)
{
    constexpr std::uint32_t kVst3 = 11;
    struct Case {
        std::string text;
        std::uint32_t initialConfig;
        std::uint32_t config;
        std::vector<std::string> media;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"", 43, 1, {}, {"Hook config string should contain fixed channel config"}},
        {"", 0, 0, {}, {}},
        {"CoreConfig: abc |FixedChannelConfig: MONO", 43, 0, {}, {}},
        // Parsing stops at the empty entry, so the missing-configuration rule is not reached.
        {"FixedChannelConfig:mono|", 43, 0, {}, {"Invalid hook config string "}},
        {"|FixedChannelConfig:mono", 43, 43, {}, {"Invalid hook config string "}},
        {"FixedChannelConfig:quad|Media:VST3-A", 43, 43, {}, {"Invalid hook config fixed channel config quad"}},
        {"Other:1|FixedChannelConfig:mono", 43, 43, {}, {"Invalid hook config string Other"}},
        {"FixedChannelConfig:stereo|Media:vst3-Alpha,AU-Beta", 43, 1, {"Alpha"}, {}},
        {"FixedChannelConfig:stereo|Media:VST3-", 43, 1, {""}, {}},
        {"FixedChannelConfig:stereo|Media:VST-Two,VST3-Three", 43, 1, {"Three"}, {}},
        {"FixedChannelConfig:stereo|Media:Alpha,VST3-B", 43, 1, {"B"},
         {"Invalid hook config media strings Alpha,VST3-B, unknown hook format"}},
        {"FixedChannelConfig:stereo|Media:", 43, 1, {}, {"Invalid hook config media strings "}},
        {"Media:VST3-Old|Media:VST3-New|FixedChannelConfig:mono", 43, 0, {"New"}, {}},
    };
    for (const Case& c : cases) {
        HookTest::BoxCapture boxes;
        Hook::HookConfigSettings settings;
        settings.channelConfig = c.initialConfig;
        Hook::ApplyHookConfigText(String(c.text), kVst3, settings);
        EXPECT_EQ(settings.channelConfig, c.config) << c.text;
        std::vector<std::string> media;
        for (const String& name : settings.mediaNames)
            media.push_back(name.StdString());
        EXPECT_EQ(media, c.media) << c.text;
        EXPECT_EQ(boxes.Texts(), c.boxes) << c.text;
    }
}

TEST(HookConfigurationTest, StaticInformationCarriesTheValueOrIsNotSent)
{
    CoreStaticInfoParams info{};
    std::memset(&info, 'x', sizeof(info));
    ASSERT_TRUE(Hook::FillCoreStaticInfo(info, String("CoreConfig: abc "), 12));
    EXPECT_STREQ(info.coreConfiguration, "abc");
    // This test program carries no short name: a single NUL.
    EXPECT_EQ(info.moduleShortName[0], '\0');
    EXPECT_EQ(info.pluginFormat, 12u);
    HookTest::BoxCapture boxes;
    EXPECT_FALSE(Hook::FillCoreStaticInfo(info, String("CoreConfig"), 11));
}

TEST(HookConfigurationTest, TextFieldsAreCutOnACharacterBoundary)
{
    char field[8];
    // "abcdé" + "fg": é is two bytes; 7 bytes fit before the NUL.
    Hook::CopyTextField(field, sizeof(field), String("abcde\xC3\xA9"
                                                     "fg"));
    EXPECT_STREQ(field, "abcde\xC3\xA9");
    Hook::CopyTextField(field, sizeof(field), String("abcdef\xC3\xA9"));
    EXPECT_STREQ(field, "abcdef");
}

} // namespace
