/*
 * Checks what GetProductInfo hands out: names, version texts and the settings key in the first
 * test, the nested application description in the second. Both read one shared object and change
 * nothing, so their order is free.
 */
#include "standalone/ProductInfo.h"

#include <gtest/gtest.h>

namespace ProductInfoTests {

namespace {

using XqCore::Private::String;

TEST(ProductInfo, NamesVersionAndSettingsKey)
{
    const Plumbline::ProductInfo& info = Plumbline::GetProductInfo();
    // Comparing addresses proves that two calls give the same object; equal copies would fail
    // here.
    EXPECT_EQ(&info, &Plumbline::GetProductInfo()) << "made once";
    const std::pair<String, const char*> texts[] = {
        {info.shortProductCode, "VLT3"},
        {info.applicationId, "VLT3APP"},
        {info.productName, "Veltrane 3"},
        {info.fullProductName, "Korvane Veltrane 3"},
        {info.windowTitle, "Korvane Veltrane 3"},
        {info.version, "3.0.0"},
        {info.versionNumber, "30000"},
        {info.versionText, "v3.0.0.886.LINUX64"},
        {info.buildInformation, "v3.0.0.886.LINUX64"},
        {info.settingsKey, "SOFTWARE/Korvane/VLT3APP"},
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(text, String(expected));
    // The version is the build's project version.
    EXPECT_EQ(info.versionText, String(std::string("v") + XQ_PROJECT_VERSION + ".886.LINUX64"));
}

TEST(ProductInfo, ApplicationDescription)
{
    const ApplicationDescription& d = Plumbline::GetProductInfo().applicationDescription;
    EXPECT_EQ(d.company, String("Korvane"));
    EXPECT_EQ(d.productCode, String("VLT3APP"));
    EXPECT_EQ(d.versionText, String("30000"));
    EXPECT_EQ(d.displayName, String("Veltrane 3"));
    EXPECT_EQ(d.buildNumber, 886);
    EXPECT_EQ(d.secondNumber, 44510);
    EXPECT_EQ(d.resourceType, String("XQRESEMBED"));
    EXPECT_EQ(d.iconResourceId, 33);
    EXPECT_EQ(d.resourceFolder, String("/resources"));
    EXPECT_EQ(d.layoutFolder, String("UI/Layout"));
    // The text itself is left open; only an empty identifier fails.
    EXPECT_FALSE(d.bundleIdentifier.empty());
    EXPECT_TRUE(d.accessibilityEnabled);
    EXPECT_FALSE(d.lastFlag);
}

} // namespace

} // namespace ProductInfoTests
