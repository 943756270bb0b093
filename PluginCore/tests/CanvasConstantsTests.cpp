#include "PluginCore/CanvasConstants.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::checked_value;
using XqCore::Private::String;

TEST(CanvasConstantsTest, ClipboardDataTypes)
{
    EXPECT_EQ(PluginCore::ClipboardFormatOfDataType("String"), 13u);
    EXPECT_EQ(PluginCore::ClipboardFormatOfDataType("FilePaths"), 15u);
    const std::uint32_t lower = PluginCore::ClipboardFormatOfDataType("string");
    EXPECT_GE(lower, 0xC000u);
    EXPECT_EQ(PluginCore::ClipboardFormatOfDataType("string"), lower);
    EXPECT_NE(PluginCore::ClipboardFormatOfDataType("filepaths"), lower);
}

TEST(CanvasConstantsTest, CheckedValueTexts)
{
    EXPECT_EQ(PluginCore::CheckedValueText(checked_value<String>()), String("invalid"));
    EXPECT_EQ(PluginCore::CheckedValueText(checked_value<String>(String("abc"))), String("valid:abc"));
    EXPECT_EQ(PluginCore::kMixedValuesPlaceholder.View().size(), 5u);
    EXPECT_EQ(PluginCore::kXYPadSteps, (std::vector<float>{1.0f, 5.0f, 15.0f}));
}

} // namespace
