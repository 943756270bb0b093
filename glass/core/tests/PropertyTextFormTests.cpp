/*
 * Checks how registered property types read and write text. A serializer is filled from the global
 * type table, each text of a case table is read into a boost::any, and that value is written back
 * and compared. The same case table drives a second test, which sets the refused texts on a
 * property holder, so a type with a refused row also needs a row that reads. Values built in code
 * cover cases such as enumerators without a name. The last two tests call the property type
 * templates directly and involve no serializer.
 */
#include "PluginCore/ViewEnumerations.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using Util::PropertyHolder;
using Util::PropertySerializer;
using XqCore::Private::String;
namespace GlobalPropertyData = Glass::Private::GlobalPropertyData;

// Text is a C string and ends at its first NUL, so a text with a NUL inside can't be a row here;
// it needs a std::string of explicit length.
struct TextCase {
    // Compared by content with the other rows, so the spelling must match theirs exactly, prefix
    // and spaces included.
    const char* typeName;
    const char* text;
    // The value read, written back; null when the text is no value of the type.
    const char* written;
};

// Every registered reader and writer, through a serializer filled from the table.
const TextCase kTextCases[] = {
    {"Bool", "true", "true"},
    {"Bool", "TRUE", "true"},
    {"Bool", "1", "true"},
    {"Bool", "False", "false"},
    {"Bool", "0", "false"},
    {"Bool", "yes", nullptr},
    {"Bool", "01", nullptr},
    {"Bool", " true", nullptr},
    {"Bool", "", nullptr},
    {"Optional: Bool", "nullopt", "nullopt"},
    {"Optional: Bool", "True", "true"},
    {"Optional: Bool", "Nullopt", nullptr},
    {"Optional: Bool", "NULLOPT", nullptr},
    {"Optional: Bool", " nullopt", nullptr},
    {"Optional: std::string", "nullopt", "nullopt"},
    {"Optional: std::string", "", ""},
    {"Optional: std::string", "Nullopt", "Nullopt"},
    {"Optional: std::string", " nullopt", " nullopt"},
    {"Float", "2.5f", "2.5"},
    {"Float", "1,5", "1.5"},
    {"Float", "100", "100"},
    {"Float", "-0.25", "-0.25"},
    {"Float", "0.000001", "0"},
    {"Float", "abc", nullptr},
    {"Float", "", nullptr},
    {"Float", "nan", nullptr},
    {"Float", "inf", nullptr},
    {"Optional: Float", "nullopt", "nullopt"},
    {"Optional: Float", "2.5f", "2.5"},
    {"Optional: Float", "NULLOPT", nullptr},
    // '%g' of Python's printf-style formatting gives the same texts.
    {"Float4Dim", "1", "1"},
    {"Float4Dim", "0.25", "0.25"},
    {"Float4Dim", "1000000", "1e+06"},
    {"Float4Dim", "0.0001", "0.0001"},
    {"Float4Dim", "0.00001", "1e-05"},
    {"Float4Dim", "1 2 3 4", "1 2 3 4"},
    {"Float4Dim", "1,2", nullptr},
    {"Float4Dim", "1 2 3", nullptr},
    {"Optional: Glass::Color", "ff0000", "ff0000"},
    {"Optional: Glass::Color", "nullopt", "nullopt"},
    {"Optional: Glass::Color", "Nullopt", nullptr},
    {"Optional: Glass::ColorOrGradient", "00ff00", "00ff00"},
    {"Optional: Glass::ColorOrGradient", "linear-gradient(0deg,#000000)",
     "linear-gradient(0.00deg,#000000);"},
    {"Optional: Glass::ColorOrGradient", "nullopt", "nullopt"},
    {"Optional: Glass::ColorOrGradient", "nonsense", nullptr},
    {"Flex Float", "10", "10px"},
    {"Flex Float", "10px", "10px"},
    {"Flex Float", "50%", "50%"},
    {"Flex Float", "0%", "0"},
    {"Flex Float", "auto", "auto"},
    {"Flex Float", "AUTO", nullptr},
    {"Flex Float", " 10", nullptr},
    {"Flex Edge Values", "10px", "10px"},
    {"Flex Edge Values", "1 2", "1px 2px"},
    {"Flex Edge Values", "left(5px)", "left(5px)"},
    {"Flex Edge Values", "", ""},
    {"Flex Edge Values", "1 2 3 4 5", nullptr},
    {"Flex Edge Values", "top(1px) top(2px)", nullptr},
    {"Flex Gutter Values", "1 2", "column(2px) row(1px)"},
    {"Flex Gutter Values", "1 2 3", nullptr},
    {"Enum: FlexDirection", "row", "Row"},
    {"Enum: FlexDirection", "ROW", "Row"},
    {"Enum: FlexDirection", "Row ", nullptr},
    {"Enum: FlexPosition", "absolute", "Absolute"},
    {"Enum: FlexWrap", "WRAPREVERSE", "WrapReverse"},
    {"Enum: JustifyContent", "spaceevenly", "SpaceEvenly"},
    {"Enum: FlexAlignment", "Baseline", "Baseline"},
    {"Enum: Overflow", "scroll", "Scroll"},
    {"Enum: Overflow", "SCROLL", "Scroll"},
    {"Enum: Overflow", "Scroll ", nullptr},
    {"Enum: Overflow", "", nullptr},
};

// gtest builds a new fixture for each test, so a diagnostic left in the serializer by one test
// doesn't reach the next.
class PropertyTextForms : public ::testing::Test {
protected:
    PropertyTextForms() { GlobalPropertyData::RegisterAllTypes(serializer); }

    // Turns an invalid result into nullopt. A refused value thus stays apart from a valid but
    // empty text, which an enumerator without a name gives.
    std::optional<std::string> Written(const char* typeName, const boost::any& value)
    {
        const auto text = serializer.SerializeValue(typeName, value);
        return text.valid ? std::optional<std::string>(text.value.StdString()) : std::nullopt;
    }

    PropertySerializer serializer;
};

TEST_F(PropertyTextForms, ReadAndWrittenBack)
{
    // For example, "Flex Gutter Values" reads "1 2" as row 1 and column 2, and writes the column
    // first: "column(2px) row(1px)".
    for (const TextCase& c : kTextCases) {
        // All rows share the same assertions, so the trace is what tells which type and text
        // failed.
        SCOPED_TRACE(std::string(c.typeName) + " \"" + c.text + "\"");
        const auto read = serializer.Deserialize(c.typeName, c.text);
        if (!c.written) {
            EXPECT_FALSE(read);
            continue;
        }
        // Must be an ASSERT, as the lines below dereference the result. It ends the whole test, so
        // rows after the first unreadable one go unchecked.
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->scratchSpace.empty());
        // Both sides are optionals: a row that expects "" passes only if the writer took the value
        // and gave an empty text.
        EXPECT_EQ(Written(c.typeName, read->value), std::optional<std::string>(c.written));
    }
}

// A bad text set as a property is reported and leaves the value as it was.
TEST_F(PropertyTextForms, ABadTextKeepsTheProperty)
{
    for (const TextCase& c : kTextCases) {
        if (c.written)
            continue;
        SCOPED_TRACE(std::string(c.typeName) + " \"" + c.text + "\"");
        // The first row of the same type that reads supplies the starting value. For "Bool" with
        // "yes" that is "true", so the property holds true before the bad text arrives.
        const TextCase* good = nullptr;
        for (const TextCase& other : kTextCases)
            if (other.written && std::string(other.typeName) == c.typeName && !good)
                good = &other;
        // Fails when a type has refused rows but none that reads, since there would be no value to
        // keep.
        ASSERT_NE(good, nullptr);
        PropertyHolder holder;
        ASSERT_TRUE(holder.AddProperty("P", c.typeName, serializer.DeserializeValue(c.typeName, good->text),
                                       boost::any()));
        // boost::any has no comparison, so the value before and after is compared through its
        // written text.
        const std::optional<std::string> before = Written(c.typeName, holder.FindProperty("P")->second.value);
        EXPECT_FALSE(serializer.DeserializeProperty(holder, "P", c.typeName, c.text).IsValid());
        // The diagnostic has to name the type whose reader refused the text.
        EXPECT_NE(serializer.LastDiagnostic().StdString().find(c.typeName), std::string::npos);
        EXPECT_EQ(Written(c.typeName, holder.FindProperty("P")->second.value), before);
        // A refused text must leave this flag unset too, not just the value unchanged.
        EXPECT_FALSE(holder.FindProperty("P")->second.styleSheetOverridden);
    }
}

TEST_F(PropertyTextForms, ValuesWrittenFromCode)
{
    using Glass::Private::Float4Dim;
    // The suffix matters: 100.0 would put a double into the any, and writers take exactly their
    // own value type.
    EXPECT_EQ(Written("Float", 100.0f), "100");
    // Float is written with five decimals and trailing zeros are dropped: 0.000001 becomes
    // 0.00000, then "0".
    EXPECT_EQ(Written("Float", 1e-6f), "0");
    // Rounding removes the digits but not the sign.
    EXPECT_EQ(Written("Float", -1e-6f), "-0");
    EXPECT_EQ(Written("Float", 1.0f / 3.0f), "0.33333");
    EXPECT_EQ(Written("Float4Dim", Float4Dim(1e6f)), "1e+06");
    // Float4Dim keeps six significant digits instead of five decimals, so 1234567 becomes
    // 1.23457e+06.
    EXPECT_EQ(Written("Float4Dim", Float4Dim(std::array<float, 4>{1, 2.5f, 1234567, 0})),
              "1 2.5 1.23457e+06 0");
    // No name belongs to 0 here, nor to 3 in Overflow below. The writer still succeeds, with an
    // empty text rather than nullopt.
    EXPECT_EQ(Written("Enum: FlexPosition", Glass::FlexPosition(0)), "");
    EXPECT_EQ(Written("Enum: Overflow", Glass::Overflow(3)), "");
    EXPECT_EQ(Written("Enum: Overflow", Glass::Overflow::Hidden), "Hidden");
    EXPECT_EQ(Written("Optional: std::string", std::optional<std::string>()), "nullopt");
    // The same text as for the empty optional above, so the written form can't tell the two apart.
    EXPECT_EQ(Written("Optional: std::string", std::optional<std::string>("nullopt")), "nullopt");
    // Exactly the value type, nothing convertible.
    EXPECT_EQ(Written("Optional: Bool", true), std::nullopt);
    // An any that holds nothing is refused; it isn't taken for an empty optional.
    EXPECT_EQ(Written("Optional: Bool", boost::any()), std::nullopt);
    EXPECT_EQ(Written("Bool", 1.0f), std::nullopt);
    EXPECT_EQ(Written("Optional: Glass::Color", Glass::Color{}), std::nullopt);
    EXPECT_EQ(Written("Flex Float", 10.0f), std::nullopt);
}

TEST_F(PropertyTextForms, OnlyEnumerationsCarryTheirNames)
{
    const std::vector<String> alignment = serializer.GetEnumValueNames("Enum: FlexAlignment");
    // Stops here on a wrong size, because front() and back() need a list that isn't empty.
    ASSERT_EQ(alignment.size(), 9u);
    EXPECT_EQ(alignment.front(), String("Auto"));
    EXPECT_EQ(alignment.back(), String("SpaceEvenly"));
    EXPECT_EQ(serializer.GetEnumValueNames("Enum: FlexPosition"),
              (std::vector<String>{"Relative", "Absolute"}));
    EXPECT_EQ(serializer.GetEnumValueNames("Enum: Overflow"),
              (std::vector<String>{"Visible", "Hidden", "Scroll"}));
    for (const char* plain : {"Bool", "Float", "Optional: Float", "Flex Float", "Flex Edge Values",
                              "Flex Gutter Values", "Float4Dim", "Optional: Glass::ColorOrGradient"}) {
        // Types without a list of names must hold this alternative of the variant, optional and
        // flex types among them.
        EXPECT_TRUE(
            std::holds_alternative<PropertySerializer::NoDesignAidInfo>(serializer.GetDesignAidInfo(plain)))
            << plain;
    }
}

TEST(EnumPropertyType, NamedEnumerationsTakeTheirOwnTable)
{
    using Orientation = Glass::PropertyType<Glass::RulerViewOrientation>;
    EXPECT_EQ(Orientation::TypeName(), "Enum: RulerViewOrientation");
    EXPECT_EQ(Orientation::EnumValueNames(), (std::vector<std::string>{"Bottom", "Top", "Left", "Right"}));
    EXPECT_EQ(Orientation::serialize(Glass::RulerViewOrientation::Left), "Left");
    // An enumerator outside the table gives an empty text, not an error.
    EXPECT_EQ(Orientation::serialize(Glass::RulerViewOrientation(9)), "");
    // Letter case is ignored, but the rest must match in full, so the trailing space below is
    // refused.
    EXPECT_EQ(Orientation::deserialize("RIGHT"), Glass::RulerViewOrientation::Right);
    EXPECT_EQ(Orientation::deserialize("Right "), std::nullopt);
    // The length of 4 keeps the NUL in the string. Built from a plain literal it would end before
    // it and read as "Top".
    EXPECT_EQ(Orientation::deserialize(std::string("Top\0", 4)), std::nullopt);
}

TEST(VectorPropertyType, NameAndTextForm)
{
    using Floats = Glass::VectorProperty<Glass::FloatPropertyType>;
    using Colors = Glass::OptionalProperty<Glass::VectorProperty<Glass::ColorPropertyType>>;
    EXPECT_EQ(Floats::TypeName(), "vector<Float>");
    // Names are nested like the templates: the optional puts its prefix before the vector's name,
    // which encloses the item's.
    EXPECT_EQ(Colors::TypeName(), "Optional: vector<Glass::Color>");
    EXPECT_EQ(Floats::serialize({60, 100.5f}), "vector(60, 100.5)");
    EXPECT_EQ(Floats::serialize({}), "vector()");
    // Items go through the item type's own reader, which takes the "f" suffix; the space after a
    // comma may be missing.
    EXPECT_EQ(Floats::deserialize("vector(60, 100.5f,2)"), (std::vector<float>{60, 100.5f, 2}));
    // One unreadable item refuses the whole list.
    EXPECT_EQ(Floats::deserialize("vector(1, x)"), std::nullopt);
    EXPECT_EQ(Floats::deserialize("vector()"), std::vector<float>{}) << "the empty list reads back";
    EXPECT_EQ(Floats::deserialize("vector( )"), std::nullopt) << "one empty item, which is no number";
    EXPECT_EQ(Floats::deserialize("(1)"), std::nullopt);
    EXPECT_EQ(Floats::deserialize("vector(1"), std::nullopt);
    using Texts = Glass::VectorProperty<Glass::StringPropertyType>;
    // A comma inside an item gets a single backslash, doubled here by the C++ literal, so it can't
    // pass for a separator.
    EXPECT_EQ(Texts::serialize({"a,b", "c"}), "vector(a\\,b, c)");
    // Escaped commas come back inside their items, however many an item holds.
    for (const std::vector<std::string>& items : {std::vector<std::string>{"a,b", "c"}, {"a, ,b,", " c", ""}}) {
        // The second list is written as vector(a\, \,b\,,  c, ). The reader may drop only one
        // space after a separator, or " c" would lose its own, and the last, empty item has to
        // survive.
        EXPECT_EQ(Texts::deserialize(Texts::serialize(items)), items) << Texts::serialize(items);
    }
    // What stands before "vector(" joins the first item: "abc " and "1" give "abc 1".
    EXPECT_EQ(Texts::deserialize("abc vector(1)"), std::vector<std::string>{"abc 1"}) << "text before stays";
}

} // namespace
