#include "PluginCore/Plugin/HostApplication.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginInfoDescription.h"
#include "PluginCore/Protocol/PluginInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace XqPluginCore;

namespace {

// A definition with a 300-byte maker full name made of two-byte characters after two ASCII bytes,
// so a plain cut at 255 bytes would split a character.
class LongNameDefinition : public PluginDefinitionImpl {
public:
    String GetMakerFullName() const override
    {
        std::string name = "Ko";
        while (name.size() < 300)
            name += "\xC3\xA9"; // é
        return name;
    }
    std::uint32_t GetDefaultChannelConfig() const override { return channelConfig; }
    std::int32_t GetAlternateWidth() const override { return 1000; }
    std::int32_t GetAlternateHeight() const override { return 700; }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> GetPairList() const override
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        for (std::uint32_t i = 1; i <= 20; ++i)
            pairs.emplace_back(i, 100 + i);
        return pairs;
    }
    std::uint32_t channelConfig = 1;
};

std::unique_ptr<PluginInfo> FreshInfo()
{
    auto info = std::make_unique<PluginInfo>();
    std::memset(info.get(), 0xEE, sizeof(PluginInfo));
    return info;
}

TEST(PluginInfoDescription, ProductValues)
{
    PluginDefinitionImpl definition;
    auto info = FreshInfo();
    FillPluginInfo(definition, 11, kHostUnknown, true, *info);
    EXPECT_STREQ(info->makerName, "Korvane");
    EXPECT_STREQ(info->makerFullName, "Korvane, Inc.");
    EXPECT_STREQ(info->productCodeText, "VLT3");
    EXPECT_STREQ(info->versionedProductName, "Veltrane 3");
    EXPECT_STREQ(info->versionText, "3.0.0");
    EXPECT_EQ(info->versionNumber, 30000u);
    EXPECT_EQ(info->buildNumber, 886u);
    EXPECT_EQ(info->pluginId, 7411393u);
    EXPECT_EQ(info->hasAraBlock, 0u);
    EXPECT_EQ(info->araBlock[0], 0xEE); // not written without a block
    EXPECT_EQ(info->channelLayouts[2], 1u);
    EXPECT_EQ(info->channelLayouts[3], 0u);
    EXPECT_EQ(info->productCode, FourCharCode("VLT3"));
    EXPECT_EQ(info->audioUnitType, 0x61756678u);
    EXPECT_EQ(info->subCategoryBits, 16u);
    EXPECT_STREQ(info->makerNameVariants, "Korvane\nXqkv\nXq");
    EXPECT_STREQ(info->productNameVariants, "Veltrane 3\nVeltraneGauge3\nVeltrGauge3\nVelGau3");
    EXPECT_EQ(info->valueV3, -1);
    EXPECT_EQ(info->editorWidth, 800);
    EXPECT_EQ(info->editorHeight, 600);
    EXPECT_EQ(info->pairFirst[0], 0u);
    EXPECT_EQ(info->reserved6900[0], 0xEE); // ranges the core does not own stay as they were
    EXPECT_EQ(info->reserved8012[0], 0xEE);
    EXPECT_EQ(info->textT7[1], static_cast<char>(0xEE)); // only the NUL of an empty text is written
}

TEST(PluginInfoDescription, LongTextsAreCutOnACharacterBoundary)
{
    LongNameDefinition definition;
    auto info = FreshInfo();
    FillPluginInfo(definition, 11, kHostUnknown, true, *info);
    const std::size_t length = std::strlen(info->makerFullName);
    EXPECT_EQ(length, 254u); // "Ko" and 126 two-byte characters; the 127th would not fit in 255
    EXPECT_EQ(static_cast<unsigned char>(info->makerFullName[length - 1]), 0xA9);

    char field[4];
    std::memset(field, 'x', sizeof field);
    CopyDescriptionText(field, 3, "\xE2\x82\xAC"); // a three-byte character does not fit in 2
    EXPECT_EQ(field[0], '\0');
    EXPECT_EQ(field[1], 'x');
    CopyDescriptionText(field, 4, "\xE2\x82\xAC");
    EXPECT_STREQ(field, "\xE2\x82\xAC");
}

TEST(PluginInfoDescription, PairListHoldsFifteenAndATerminator)
{
    LongNameDefinition definition;
    auto info = FreshInfo();
    FillPluginInfo(definition, 11, kHostUnknown, true, *info);
    EXPECT_EQ(info->pairFirst[14], 15u);
    EXPECT_EQ(info->pairSecond[14], 115u);
    EXPECT_EQ(info->pairFirst[15], 0u);
    EXPECT_EQ(info->pairSecond[15], 0u);
}

TEST(PluginInfoDescription, HostDependentFields)
{
    LongNameDefinition definition;
    struct Case {
        std::uint32_t format;
        std::int64_t host;
        bool traitD;
        std::uint32_t channelConfig;
        std::int32_t width;
        std::uint32_t storedChannelConfig;
    };
    const Case cases[] = {
        {11, kHostUnknown, true, 1, 800, 1},  // VST 3, trait D: default size
        {7, kHostUnknown, true, 1, 1000, 1},  // format 7: alternate size
        {4, kHostUnknown, true, 1, 1000, 1},
        {11, 24, false, 1, 1000, 1},          // trait D 0: alternate size
        {2, 5, true, 1, 1000, 1},             // VST in Cubase
        {2, 24, true, 1, 800, 1},
        {11, kHostLive, true, 0, 800, 1},     // Live always gets configuration 1
        {11, 24, true, 0, 800, 0},
    };
    for (const Case& c : cases) {
        definition.channelConfig = c.channelConfig;
        auto info = FreshInfo();
        FillPluginInfo(definition, c.format, c.host, c.traitD, *info);
        EXPECT_EQ(info->editorWidth, c.width) << c.format << " " << c.host;
        EXPECT_EQ(info->defaultChannelConfig, c.storedChannelConfig) << c.format << " " << c.host;
    }
}

TEST(PluginDefinition, LimitsDefaultToTheDefaultSize)
{
    struct DefaultsOnly : PluginDefinitionImpl {
        std::optional<std::int32_t> GetMaximumWidth() const override { return PluginDefinition::GetMaximumWidth(); }
        std::int32_t GetDefaultWidth() const override { return 1024; }
    } defaults;
    EXPECT_EQ(defaults.GetMaximumWidth(), 1024);
    PluginDefinitionImpl product;
    EXPECT_EQ(product.GetMaximumWidth(), 1920);
    EXPECT_EQ(UnpackVersionNumber(30000), (std::array<std::uint32_t, 3>{3, 0, 0}));
    EXPECT_EQ(UnpackVersionNumber(30102), (std::array<std::uint32_t, 3>{3, 1, 2}));
    EXPECT_EQ(UnpackVersionNumber(3120), (std::array<std::uint32_t, 3>{3, 1, 2}));
}

} // namespace
