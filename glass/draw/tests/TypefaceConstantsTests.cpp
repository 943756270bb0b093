#include "glass/draw/TypefaceConstants.h"

#include "XqBase/Util/ResourceManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Glass;
namespace T = Glass::Typefaces;

// A family is a generic type, an installed name or a resource path, and equality covers which of
// these it is as well as its value.
const FontFamily kSans = FontType::SansSerif;
const FontFamily kArial = FontName{"Arial"};
const FontFamily kRegular = FontResource{"UI/fonts/Roboto-Regular.ttf"};
// The heavier look comes from the file itself, which is why the opt-in title row has this family
// with a normal weight.
const FontFamily kMedium = FontResource{"UI/fonts/Roboto-Medium.ttf"};

TEST(TypefaceConstants, OneTableOfFamiliesSizesWeightsAndStyles)
{
    const struct {
        const char* name;
        // A reference, so the row looks at the constant itself.
        const Typeface& font;
        FontFamily family;
        float size;
        FontWeight weight;
        FontStyle style;
    } rows[] = {
        {"browser header", T::kHierarchyBrowserHeaderFont, kSans, 10, FontWeight::Normal, FontStyle::Normal},
        {"browser folder header", T::kHierarchyBrowserCurrentDirectoryHeaderFont, kSans, 10, FontWeight::Bold,
         FontStyle::Normal},
        {"browser menu", T::kHierarchyMenuFont, kSans, 12, FontWeight::Normal, FontStyle::Normal},
        {"browser menu italic", T::kHierarchyMenuFontItalic, kSans, 12, FontWeight::Normal, FontStyle::Italic},
        {"opt-in title", T::kAnalyticsOptInTitleFont, kMedium, 14, FontWeight::Normal, FontStyle::Normal},
        {"opt-in body", T::kAnalyticsOptInBodyFont, kRegular, 14, FontWeight::Normal, FontStyle::Normal},
        {"opt-in link", T::kAnalyticsOptInLinkFont, kRegular, 12, FontWeight::Normal, FontStyle::Normal},
        {"meter", T::kMeterFont, kArial, 11, FontWeight::Normal, FontStyle::Normal},
        {"EQ display", T::kEQDisplayFont, kRegular, 12, FontWeight::Normal, FontStyle::Normal},
        {"EQ display ruler", T::kEQDisplayRulerFont, kRegular, 12, FontWeight::Normal, FontStyle::Normal},
        {"EQ frequency labels", T::kEQDisplayFrequencyLabelFont, kRegular, 10, FontWeight::Normal, FontStyle::Normal},
        {"EQ view ruler", T::kEQViewRulerFont, kArial, 11, FontWeight::Normal, FontStyle::Normal},
        {"heads-up display", T::kHUDFont, kRegular, 12, FontWeight::Normal, FontStyle::Normal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Stops the test before families[0] is read from an empty list, and rules out extra
        // families that the row would not show.
        ASSERT_EQ(row.font.families.size(), 1u);
        EXPECT_EQ(row.font.families[0], row.family);
        // Exact comparison works because the sizes are whole numbers, which a float holds exactly.
        EXPECT_EQ(row.font.size, row.size);
        EXPECT_EQ(row.font.weight, row.weight);
        EXPECT_EQ(row.font.style, row.style);
    }
    // The variants differ from their plain fonts in one field only.
    Typeface plain = T::kHierarchyMenuFontItalic;
    plain.style = FontStyle::Normal;
    EXPECT_EQ(plain, T::kHierarchyMenuFont);
    plain = T::kHierarchyBrowserCurrentDirectoryHeaderFont;
    plain.weight = FontWeight::Normal;
    EXPECT_EQ(plain, T::kHierarchyBrowserHeaderFont);
    // A view's copy is its own.
    Typeface copy = T::kHierarchyMenuFont;
    copy.size = 30;
    EXPECT_EQ(T::kHierarchyMenuFont.size, 12.0f);
}

TEST(TypefaceConstants, FamiliesResolveToTheirFacesOrToNothing)
{
    auto& resources = Util::ResourceManager::Instance();
    if (!resources.IsLoaded())
        resources.LoadModuleResources("XqResEmbed");
    using Private::ResolveTypefaceWithoutFallback;
    // Leaving out the fallback does not turn off the matching of installed fonts: Arial is still
    // answered by Liberation Sans.
    const auto arial = ResolveTypefaceWithoutFallback(T::kMeterFont);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(arial->FamilyName(), "Liberation Sans");
    // The second of these uses the medium file, which reports the same family name as the regular
    // one.
    for (const Typeface* font : {&T::kHUDFont, &T::kAnalyticsOptInTitleFont}) {
        const auto face = ResolveTypefaceWithoutFallback(*font);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->FamilyName(), "Roboto");
    }
    // A family no installed face answers to is missing, not another face.
    EXPECT_EQ(ResolveTypefaceWithoutFallback(Typeface(FontName{"No Such Family 42"}, 12)), nullptr);
    // A resource path without a file behind it gives null as well, not an exception.
    EXPECT_EQ(ResolveTypefaceWithoutFallback(Typeface(FontResource{"UI/fonts/None.ttf"}, 12)), nullptr);
}

} // namespace
