/*
 * Checks that the view enumerations are known to the property serializer under a type name, with
 * their value names in order, and that values go to text and back. The enumerations are registered
 * first; RegisterAllTypes then fills the serializer, and the type names in the table are the keys
 * for the lookups after it.
 */
#include "PluginCore/ViewEnumerations.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/ViewEnumerationTypes.h"
#include "glass/style/EnumLookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

TEST(ViewEnumerationTypes, RegisteredWithTheirNamesAndTextForms)
{
    // A conversion before registration prepares the table on the spot, and gives the same names.
    EXPECT_STREQ(ToName(Glass::DifferenceCurveViewType::ShowCurve), "ShowCurve");
    // Vectors of const char* compare addresses, not characters, so registration has to leave the
    // very same strings in place.
    const std::vector<const char*> before(XqCore::EnumNames<Glass::CurveViewFillDirection>().begin(),
                                          XqCore::EnumNames<Glass::CurveViewFillDirection>().end());
    Glass::RegisterViewEnumerationTypes();
    Glass::RegisterViewEnumerationTypes(); // twice changes nothing
    const std::vector<const char*> after(XqCore::EnumNames<Glass::CurveViewFillDirection>().begin(),
                                         XqCore::EnumNames<Glass::CurveViewFillDirection>().end());
    EXPECT_EQ(before, after);

    Util::PropertySerializer serializer;
    Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
    const struct {
        const char* type;
        std::vector<String> names;
    } tables[] = {
        {"Enum: CurveViewFillDirection", {"Above", "Below", "Both"}},
        {"Enum: CurveViewGradientMode", {"Off", "Mask", "Proportional"}},
        {"Enum: OverlappingDiffCalculation", {"Max", "Min", "Mean"}},
        {"Enum: SpectrumViewSpectraType", {"PreAndPost", "Difference"}},
        {"Enum: DifferenceCurveViewType", {"HideCurve", "ShowCurve"}},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.type);
        ASSERT_TRUE(serializer.IsTypeRegistered(table.type));
        EXPECT_EQ(serializer.GetEnumValueNames(table.type), table.names);
    }

    const char* fill = "Enum: CurveViewFillDirection";
    // Letter case is ignored, but the text must otherwise be a whole name: a trailing space, a
    // prefix or an empty text is refused.
    for (const char* text : {"below", "BELOW", "Below"}) {
        const auto read = serializer.Deserialize(fill, text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(boost::any_cast<Glass::CurveViewFillDirection>(read->value), Glass::CurveViewFillDirection::Below);
    }
    for (const char* text : {"Bottom", "Below ", "Belo", ""})
        EXPECT_FALSE(serializer.Deserialize(fill, text)) << '"' << text << '"';
    // Casts a number that has no name. The check accepts either an invalid result or a valid one
    // with empty text.
    const auto three = serializer.SerializeValue(fill, Glass::CurveViewFillDirection(3));
    EXPECT_FALSE(three.valid && !three.value.IsEmpty()); // no text form
    const auto mean = serializer.SerializeValue("Enum: OverlappingDiffCalculation", UI::OverlappingDiffCalculation::Mean);
    ASSERT_TRUE(mean.valid);
    EXPECT_EQ(mean.value, String("Mean"));
}

} // namespace
