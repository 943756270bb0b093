/*
 * Checks the view's lists, colour names, shape translations and the process-wide set of offered
 * shapes. The set test expects to start empty and empties the set again at its end, so it can be
 * repeated in one process.
 */
#include "PluginCore/ProductViewConstants.h"
#include "PluginCore/ViewEnumerations.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::String;

TEST(ProductViewConstantsTest, ListsAndColours)
{
    // ASSERT, because the next line indexes element 2.
    ASSERT_EQ(PluginCore::kPlumbLineModeNames.size(), 3u);
    EXPECT_EQ(PluginCore::kPlumbLineModeNames[2], String("Delta Mode"));
    EXPECT_EQ(PluginCore::BandColourName(0), String("orange"));
    EXPECT_EQ(PluginCore::BandColourName(4), String("blue"));
    // The colours repeat after five: 5 gives the name of 0 again.
    EXPECT_EQ(PluginCore::BandColourName(5), String("orange"));
    EXPECT_EQ(PluginCore::BandColourName(6), String("teal"));
    EXPECT_EQ(PluginCore::kEQViewGridMagnitudeTicks, std::vector<float>{0.0f});
}

TEST(ProductViewConstantsTest, ShapeTranslations)
{
    EXPECT_EQ(PluginCore::TranslateStandardShape(1), 0);
    EXPECT_EQ(PluginCore::TranslateStandardShape(16), 17);
    // An empty optional means no translation; 0 is a valid result, as shape 1 shows.
    EXPECT_EQ(PluginCore::TranslateStandardShape(18), std::nullopt);
    EXPECT_EQ(PluginCore::TranslateSurgicalShape(20), 20);
    EXPECT_EQ(PluginCore::TranslateSurgicalShape(17), std::nullopt);
    // Every standard result is a distinct shape of the menu's range or a brick wall.
    std::set<int> results;
    // The set drops duplicates, so 18 entries mean 18 different results.
    for (const auto& [shape, result] : PluginCore::kStandardShapeTable)
        results.insert(result);
    EXPECT_EQ(results.size(), 18u);
    EXPECT_EQ(XqCore::EnumCount<EQShapeMenuShape>(), 16u);
}

TEST(ProductViewConstantsTest, ShapeSetIsReplacedWhole)
{
    EXPECT_TRUE(PluginCore::OfferedBandShapes().empty());
    PluginCore::SetOfferedBandShapes({3, 1, 18});
    // Passing the current set back in must not lose it.
    PluginCore::SetOfferedBandShapes(PluginCore::OfferedBandShapes());
    EXPECT_EQ(PluginCore::OfferedBandShapes(), (std::set<int>{1, 3, 18}));
    PluginCore::SetOfferedBandShapes({2});
    EXPECT_EQ(PluginCore::OfferedBandShapes(), std::set<int>{2});
    PluginCore::SetOfferedBandShapes({});
}

} // namespace
