/*
 * Checks the property list of a button and the value types behind it without building a button.
 * Definitions are made with no view, registered in a bare holder, and read or written through a
 * serializer shared by the helper functions. Most checks compare texts, so the helpers turn each
 * value into a short string that also shows a refusal or a wrong type. The later tests bind a
 * property to a parameter through a serializer of their own, so the shared one never gets a
 * key-value root, and end with the report sent when an interaction finishes.
 */
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/UIControl.h"

#include "ControlsTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using Util::PropertySerializer;
using XqCore::Private::String;

// Needed only as a type argument: the definitions are made with a null view, so no member of it is
// ever used.
struct NoView {};

// A holder with the styled list registered, as a button's construction leaves it.
struct StyledHolder : HasPropertiesBase {
    // Registers in the constructor body, when the base that holds the properties is already
    // complete.
    StyledHolder() { registerProperties(HasProperties<NoView, ButtonProperties::List>::MakeDefinitions(nullptr)); }
};

std::string Write(const char* type, const boost::any& value)
{
    const auto text = ControlsTest::TableSerializer().SerializeValue(type, value);
    return text.valid ? text.value.StdString() : "<none>";
}

// Empty both when the text is refused and when the value read is not exactly a T; the pointer form
// of any_cast gives null there and does not throw. For an optional T the result has two layers,
// the outer for the read and the inner for the value.
template <class T> std::optional<T> Read(const char* type, const char* text)
{
    const auto read = ControlsTest::TableSerializer().Deserialize(type, text);
    if (!read)
        return std::nullopt;
    const T* value = boost::any_cast<T>(&read->value);
    return value ? std::optional<T>(*value) : std::nullopt;
}

std::string Rgba(const Color& c)
{
    // Rounds to the nearest byte. A channel made from 86 may come back as slightly less than 86
    // after the division and multiplication by 255, and cutting it off would give 85.
    auto byte = [](float f) { return static_cast<int>(std::lround(f * 255.0f)); };
    return std::to_string(byte(c.red)) + "," + std::to_string(byte(c.green)) + "," + std::to_string(byte(c.blue)) +
           "," + std::to_string(byte(c.alpha));
}

// What a default shows: "none", "rgba" for a colour, "gradient".
std::string Describe(const boost::any& value)
{
    // The casts match the stored type exactly, so an optional colour never passes as an optional
    // colour-or-gradient. A type that is not listed ends as "?", which fails the comparison in the
    // list test.
    if (const auto* c = boost::any_cast<std::optional<ColorOrGradient>>(&value)) {
        if (!*c)
            return "none";
        if (const Color* colour = std::get_if<Color>(&**c))
            return Rgba(*colour);
        return "gradient";
    }
    if (const auto* c = boost::any_cast<std::optional<Color>>(&value))
        return *c ? Rgba(**c) : "none";
    if (const auto* i = boost::any_cast<std::optional<Glass::Image>>(&value))
        return *i ? "image" : "none";
    return "?";
}

TEST(ButtonPropertyList, The41DefinitionsHaveTheirNamesTypesAndDefaultsLastDeclaredFirst)
{
    const auto definitions = HasProperties<NoView, ButtonProperties::List>::MakeDefinitions(nullptr);
    ASSERT_EQ(definitions.size(), 41u);

    struct Styled {
        const char* name;
        const char* type;
        const char* defaultText;
    };
    // In the order of declaration. The defaults are compared as text, so each row checks the
    // default value and the way its type is written.
    const Styled styled[] = {
        {"Corner Radius", "Float4Dim", "5"},
        {"Border Width", "Float", "0"},
        {"Text Image Spacing", "Float", "5"},
        {"Text Position", "Enum: ButtonTextPosition", "Bottom"},
        {"Text", "Optional: std::string", "nullopt"},
        {"TextTruncation", "Optional: Enum: TextTruncationMode", "nullopt"},
        {"Font", "Glass::Font", "12pt sans-serif"},
        {"Justify", "Enum: JustifyContent", "Center"},
        {"Padding", "Float", "10"},
    };
    for (std::size_t i = 0; i < std::size(styled); ++i) {
        // The list runs backwards, so the declared index i sits at 40 - i: "Corner Radius" is at
        // 40 and "Padding", the ninth, at 32.
        const auto& d = *definitions[40 - i];
        EXPECT_EQ(d.GetName(), styled[i].name);
        EXPECT_EQ(d.GetTypeName(), styled[i].type) << styled[i].name;
        EXPECT_EQ(Write(styled[i].type, d.GetDefaultValue().value), styled[i].defaultText) << styled[i].name;
        EXPECT_TRUE(d.GetDefaultValue().scratchSpace.empty());
        EXPECT_FALSE(d.GetDidSet()) << "no view, no handler";
    }

    const char* modes[] = {"Normal", "Hover", "Pressed", "HoverPressed"};
    const char* states[] = {"Inactive", "Active"};
    struct Family {
        const char* suffix;
        const char* type;
        const char* normalInactive;
        const char* normalActive;
    };
    const Family families[] = {
        {"Background Color", "Optional: Glass::ColorOrGradient", "86,96,104,255", "27,174,216,255"},
        {"Border Color", "Optional: Glass::Color", "none", "none"},
        {"Text Color", "Optional: Glass::Color", "235,235,235,255", "235,235,235,255"},
        {"Image", "Optional: Glass::Image", "none", "none"},
    };
    // Continues after the nine styled rows. Four families of four modes and two states add 32,
    // which makes the 41 definitions checked at the top.
    std::size_t declared = 9;
    for (const Family& family : families) {
        for (int m = 0; m < 4; ++m) {
            // The state changes fastest: Normal Inactive is at 31, Normal Active at 30, Hover
            // Inactive at 29. The last round reads index 0, so a change in the order of
            // declaration shows up here as a wrong name.
            for (int s = 0; s < 2; ++s, ++declared) {
                const auto& d = *definitions[40 - declared];
                const std::string name = std::string(modes[m]) + " " + states[s] + " " + family.suffix;
                EXPECT_EQ(d.GetName(), name);
                EXPECT_EQ(d.GetTypeName(), family.type) << name;
                // Only the Normal mode has defaults of its own; the other three modes start empty
                // in every family.
                const char* want = m != 0 ? "none" : s == 0 ? family.normalInactive : family.normalActive;
                EXPECT_EQ(Describe(d.GetDefaultValue().value), want) << name;
            }
        }
    }
    EXPECT_EQ(definitions.front()->GetName(), "HoverPressed Active Image");
    EXPECT_EQ(definitions[31]->GetName(), "Normal Inactive Background Color");
}

TEST(ButtonPropertyList, TheHolderTakesOnlyExactNamesAndEachMembersOwnType)
{
    StyledHolder view;
    Util::PropertyHolder& holder = *view.GetPropertyHolder();
    const Color red{1, 0, 0, 1};

    // A plain colour is not the background's optional colour-or-gradient; a gradient is.
    EXPECT_FALSE(holder.SetValue(String("Hover Active Background Color"), red));
    // The holder does not convert: even an optional colour is refused, although a colour could be
    // put into the variant.
    EXPECT_FALSE(holder.SetValue(String("Hover Active Background Color"), std::optional<Color>(red)));
    const auto gradient = ParseLinearGradient("linear-gradient(90deg, #ff0000 0%, #0000ff 100%)");
    ASSERT_TRUE(gradient);
    EXPECT_TRUE(holder.SetValue(String("Hover Active Background Color"),
                                std::optional<ColorOrGradient>(ColorOrGradient(*gradient))));
    EXPECT_EQ(Describe(holder.GetValue<std::optional<ColorOrGradient>>(String("Hover Active Background Color")).value),
              "gradient");
    // The reverse case: the variant does contain a colour, but the property's type is an optional
    // colour, so the value is refused.
    EXPECT_FALSE(holder.SetValue(String("Hover Active Border Color"),
                                 std::optional<ColorOrGradient>(ColorOrGradient(red))));
    EXPECT_TRUE(holder.SetValue(String("Hover Active Border Color"), std::optional<Color>(red)));

    // "HoverPressed" is one word; names differ in case or blanks name nothing.
    for (const char* name : {"Hover Pressed Active Image", "hoverPressed Active Image", "HoverPressed  Active Image",
                             "HoverPressed Active image", "padding"})
        EXPECT_FALSE(holder.SetValue(String(name), std::optional<Glass::Image>())) << name;
    // The same value as in the loop is accepted under the exact name, so the refusals above came
    // from the names.
    EXPECT_TRUE(holder.SetValue(String("HoverPressed Active Image"), std::optional<Glass::Image>()));

    // Reads through the property's type and not its name. Nothing has set it, so this is the
    // default: 0xEB is 235, the "235,235,235,255" of the list test.
    EXPECT_EQ((view.GetPropertyValue<ButtonProperties::TextColor<Primitive::Button::Mode::Normal,
                                                                 Primitive::Button::State::Active>>()),
              Color::FromRGB(0xEBEBEB, 1.0f));
    using HoverActiveBorder = ButtonProperties::BorderColor<Primitive::Button::Mode::Hover, Primitive::Button::State::Active>;
    // Empties the border that was set to red by name above, which shows that the typed and the
    // named access reach the same property.
    EXPECT_TRUE(SetProperty<HoverActiveBorder>(view, std::nullopt));
    EXPECT_FALSE(holder.GetValue<std::optional<Color>>(String("Hover Active Border Color")).value);
}

TEST(ButtonValueTypes, TextsReadAndWriteByTheRulesOfTheirTypes)
{
    using Position = Primitive::ButtonTextPosition;
    for (const char* text : {"Bottom", "BOTTOM", "bottom", "bOTTOM"})
        EXPECT_EQ(Read<Position>("Enum: ButtonTextPosition", text), Position::Bottom) << text;
    // Blanks, extra letters and trailing bytes outside ASCII are refused, and so is a digit: only
    // the letter case may differ.
    for (const char* text : {" Bottom", "Bottom ", "", "Bottom\xC3\xA9", "Bottoms", "3"})
        EXPECT_FALSE(Read<Position>("Enum: ButtonTextPosition", text)) << text;
    for (const auto& [value, text] : std::vector<std::pair<Position, const char*>>{
             {Position::Left, "Left"}, {Position::Right, "Right"}, {Position::Top, "Top"}, {Position::Bottom, "Bottom"}})
        EXPECT_EQ(Write("Enum: ButtonTextPosition", value), text);
    EXPECT_EQ(Write("Enum: ButtonTextPosition", static_cast<Position>(4)), "");
    const std::vector<String> domain = ControlsTest::TableSerializer().GetEnumValueNames("Enum: ButtonTextPosition");
    EXPECT_EQ(domain, (std::vector<String>{"Left", "Right", "Top", "Bottom"}));

    using Truncation = std::optional<TextTruncationMode>;
    const char* truncation = "Optional: Enum: TextTruncationMode";
    // The expected value is an outer optional that is filled and an inner one that is empty: the
    // text was understood and means no truncation mode.
    EXPECT_EQ(Read<Truncation>(truncation, "nullopt"), std::optional<Truncation>(Truncation()));
    EXPECT_EQ(Read<Truncation>(truncation, "ellipsizecenter"), Truncation(TextTruncationMode::EllipsizeCenter));
    // The word "nullopt" must match in case, although the mode names beside it are folded.
    for (const char* text : {"Nullopt", "NULLOPT", " nullopt", "Ellipsize"})
        EXPECT_FALSE(Read<Truncation>(truncation, text)) << text;
    EXPECT_EQ(Write(truncation, Truncation()), "nullopt");
    EXPECT_EQ(Write(truncation, Truncation(TextTruncationMode::EllipsizeEnd)), "EllipsizeEnd");
    // The optional form offers no list of names, unlike the plain enumeration above.
    EXPECT_TRUE(ControlsTest::TableSerializer().GetEnumValueNames(truncation).empty());

    // An optional text cannot be the word "nullopt"; a text keeps its blanks.
    EXPECT_EQ(Read<std::optional<std::string>>("Optional: std::string", "nullopt"),
              std::optional<std::optional<std::string>>(std::optional<std::string>()));
    // An empty text is a present but empty string; only the word "nullopt" gives no string.
    EXPECT_EQ(Read<std::optional<std::string>>("Optional: std::string", ""), std::optional<std::string>(""));
    EXPECT_EQ(Read<std::string>("std::string", " a b "), " a b ");
    EXPECT_EQ(Read<std::string>("std::string", ""), "");

    // The size 14.5 has an exact binary form, so the text and the value can be compared without a
    // tolerance. The family names are written in list order after the weight and size.
    const Typeface bold({FontName{"Roboto"}, FontType::SansSerif}, 14.5f, FontWeight::Bold);
    EXPECT_EQ(Write("Glass::Font", bold), "bold 14.5pt Roboto sans-serif");
    EXPECT_EQ(Read<Typeface>("Glass::Font", "bold 14.5pt Roboto sans-serif"), bold);
    // A family name alone is not a font: without a size the text is refused.
    EXPECT_FALSE(Read<Typeface>("Glass::Font", "Roboto"));

    // Type names are keys compared byte for byte.
    EXPECT_FALSE(ControlsTest::TableSerializer().IsTypeRegistered("enum: ButtonTextPosition"));
    EXPECT_TRUE(ControlsTest::TableSerializer().IsTypeRegistered("Enum: ButtonInteractionTime"));
    EXPECT_EQ(Write("Enum: ButtonInteractionTime", ButtonInteractionTime::MouseDown), "MouseDown");
    EXPECT_EQ(Read<ButtonInteractionTime>("Enum: ButtonInteractionTime", "mouseup"), ButtonInteractionTime::MouseUp);
}

TEST(ButtonValueTypes, AFirstRegistrationOfATypeNameStays)
{
    using namespace Private::GlobalPropertyData;
    // A table of its own, so the extra entry does not reach the shared registry.
    PropertyTypeDataMap table;
    int built = 0;
    ASSERT_NE(detail::AddEntry(table, "Enum: ButtonTextPosition", [&built] {
                  ++built;
                  return RegistrationInfo();
              }),
              nullptr);
    // Null means that the name was taken and nothing was added, while the first call above
    // returned an entry.
    EXPECT_EQ(AddPropertyTypeDataTo<PropertyType<Primitive::ButtonTextPosition>>(table), nullptr);
    (void)table.at("Enum: ButtonTextPosition")();
    // Shows two things: the first builder is the one that stayed, and adding it did not run it.
    // Had the registration called it as well, the count would be 2.
    EXPECT_EQ(built, 1);
}

TEST(ButtonValueTypes, ATextPositionFollowsAReporterOfItsTypeOnly)
{
    StyledHolder view;
    Util::PropertyHolder& holder = *view.GetPropertyHolder();
    using Position = Primitive::ButtonTextPosition;
    // Held by pointer so that it can be destroyed before the view, as the end of the test does.
    auto position = std::make_unique<Controller::Param<Position>>(
        std::make_unique<Controller::ParamMemoryStorage<Position>>(Position::Top));
    Controller::Param<float> other(std::make_unique<Controller::ParamMemoryStorage<float>>(1.0f));
    int changes = 0;
    Trackable tracker;
    holder.GetPropertyChangedSignal("Text Position").Connect(tracker, [&changes] { ++changes; });

    PropertySerializer& serializer = ControlsTest::TableSerializer();
    // Stores a raw pointer, also copied into the tree below, so neither may be used for a lookup
    // after the parameter is reset.
    const Controller::KVCAny source(static_cast<Controller::KVCObject*>(position.get()));
    EXPECT_TRUE(serializer.AcceptsValueReporter("Enum: ButtonTextPosition", source));
    EXPECT_FALSE(serializer.AcceptsValueReporter("std::string",
                                                 Controller::KVCAny(static_cast<Controller::KVCObject*>(&other))));

    Controller::KeyValueCodingMap root;
    root.emplace("position", source);
    root.emplace("other", Controller::KVCAny(static_cast<Controller::KVCObject*>(&other)));
    // Separate from the shared serializer, because a root is set on it that points at a local map.
    PropertySerializer local;
    Private::GlobalPropertyData::RegisterAllTypes(local);
    local.SetContext<Controller::KeyValueCoding*>(&root);
    // The key exists, but a float parameter cannot drive an optional string, so the binding is
    // refused.
    EXPECT_FALSE(local.DeserializeProperty(holder, "Text", "Optional: std::string", "$react(other)").IsValid());
    EXPECT_TRUE(local.DeserializeProperty(holder, "Text Position", "Enum: ButtonTextPosition", "$react(position)")
                    .IsValid());
    // The property has taken Top from the parameter by the binding alone; its default was Bottom.
    EXPECT_EQ(view.GetPropertyValue<ButtonProperties::TextPosition>(), Position::Top);
    position->SetValue(Position::Right);
    EXPECT_EQ(view.GetPropertyValue<ButtonProperties::TextPosition>(), Position::Right);
    // The binding and the write above have already moved the count, so only the difference from
    // here is checked.
    const int before = changes;
    position->NotifyValueChanged();
    EXPECT_EQ(changes, before + 1) << "an announcement without a new value still sets the property";
    // Destroys the parameter while the property is still bound to it. The property then keeps its
    // last value, Right, and does not fall back to its default.
    position.reset();
    EXPECT_EQ(view.GetPropertyValue<ButtonProperties::TextPosition>(), Position::Right);
}

// A control with only the two interaction-report properties.
struct Reporter : HasPropertiesBase, HasUIControlProperties<Reporter> {
    // The base with the property holder is listed first and so is constructed before the second
    // base receives this pointer.
    Reporter() : HasUIControlProperties(this) {}
};

TEST(ButtonInteractionReport, TheCallableHearsTheNameAndDescriptionOnlyWhileBothAreSet)
{
    Reporter control;
    std::vector<std::string> heard;
    // Neither the name nor the callable is set yet, so the call has nobody to tell and must simply
    // return.
    control.notifyInteractionFinished("On");
    control.SetInteractionFinishedWithDesc([&heard](const std::string& text) { heard.push_back(text); });
    control.notifyInteractionFinished("On");
    EXPECT_TRUE(heard.empty()) << "no name";
    control.SetInteractionName("Bypass");
    EXPECT_EQ(control.GetInteractionName(), "Bypass");
    control.notifyInteractionFinished("On");
    // An empty description is still reported, as the name alone without the " : " that joins the
    // two parts.
    control.notifyInteractionFinished("");
    // An empty callable switches the reports off again, so the "Off" that follows is not heard
    // although the name is still set.
    control.SetInteractionFinishedWithDesc({});
    control.notifyInteractionFinished("Off");
    EXPECT_EQ(heard, (std::vector<std::string>{"Bypass : On", "Bypass"}));
    const auto* entry = control.GetPropertyHolder()->FindProperty("InteractionFinishedWithDesc");
    ASSERT_TRUE(entry);
    // The entry is a pair of property name and property data. The callable has a registered type
    // name of its own, which must match byte for byte.
    EXPECT_EQ(entry->second.typeName.value, String("InteractionFinishedWithDescProperty"));
}

} // namespace
