#include "PluginCore/Plugin/DefaultFont.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultFont, NamesTheEmbeddedFontFileAtTheGivenSize)
{
    const XqPluginCore::FontDescription font = XqPluginCore::GetDefaultFontPath(13.5f);
    EXPECT_EQ(font.family.kind, XqPluginCore::FontFamily::Kind::Resource);
    EXPECT_EQ(font.family.name, "UI/fonts/Roboto-Regular.ttf");
    EXPECT_EQ(font.size, 13.5f);
    EXPECT_EQ(font.style, 0);
    EXPECT_EQ(font.weight, 0);
}

} // namespace
