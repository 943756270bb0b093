// Names no property type on purpose: the table must hold these names through glass/core's own
// registration alone, so a registration that the linker dropped fails here.
#include "glass/core/PropertyTypeData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RegisteredTypeNames, EveryCoreTypeIsInTheTable)
{
    const auto& table = Glass::Private::GlobalPropertyData::GetPropertyTypeDataMap();
    for (const char* name :
         {"std::string", "Optional: Bool", "Optional: std::string", "Float4Dim", "Optional: Glass::Color",
          "Optional: Glass::ColorOrGradient", "Bool", "Float", "Optional: Float", "Flex Float",
          "Flex Edge Values", "Flex Gutter Values", "Enum: FlexDirection", "Enum: FlexPosition",
          "Enum: FlexWrap", "Enum: JustifyContent", "Enum: FlexAlignment", "Enum: Overflow"}) {
        const auto entry = table.find(name);
        ASSERT_NE(entry, table.end()) << name;
        EXPECT_TRUE(entry->second().toTextFunction) << name;
    }
}

} // namespace
