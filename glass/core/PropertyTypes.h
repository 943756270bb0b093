#pragma once

#include "XqBase/common/Enum.h"
#include "glass/style/Color.h"
#include "glass/style/EnumLookups.h"
#include "glass/style/FlexEnums.h"
#include "glass/style/FlexValues.h"
#include "glass/style/FloatScale.h"
#include "glass/style/LinearGradient.h"
#include "glass/style/TextForms.h"

#include <fmt/format.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The property types of Glass views: each names its value type, its type name (the key of the
// property-type table and of a property serializer) and its text form. Readers take outside text:
// they never throw and answer failure with an empty result. Pure functions, any thread.
namespace Glass {

struct BoolPropertyType {
    using ValueType = bool;
    static std::string TypeName() { return "Bool"; }
    static std::string serialize(const bool& value);
    // "1", "0", "true" or "false", the words in any ASCII case; nothing trimmed.
    static std::optional<bool> deserialize(const std::string& text);
};

struct FloatPropertyType {
    using ValueType = float;
    static std::string TypeName() { return "Float"; }
    // Five decimals at most, no trailing zeros or point: 100 -> "100", 0.000001 -> "0".
    static std::string serialize(const float& value);
    // Cut at the first 'f', then one finite number; ',' also serves as the decimal point.
    static std::optional<float> deserialize(const std::string& text);
};

struct IntPropertyType {
    using ValueType = int;
    static std::string TypeName() { return "Int"; }
    static std::string serialize(const int& value) { return std::to_string(value); }
    // Blanks around the number are dropped, and nothing left reads as 0. Then a decimal number
    // with an optional sign, or hexadecimal digits all through or after a leading "0x" ("ff",
    // "0x1A"); nothing beyond the range of int.
    static std::optional<int> deserialize(const std::string& text);
};

// A scale prints as the text it keeps: "linear", "power_2.000000", ... .
struct FloatScalePropertyType {
    using ValueType = FloatScale;
    static std::string TypeName() { return "FloatScale"; }
    static std::string serialize(const FloatScale& value) { return value.GetName(); }
    static std::optional<FloatScale> deserialize(const std::string& text) { return FloatScale::MakeFromString(text); }
};

struct StringPropertyType {
    using ValueType = std::string;
    static std::string TypeName() { return "std::string"; }
    static std::string serialize(const std::string& value) { return value; }
    static std::optional<std::string> deserialize(const std::string& text) { return text; }
};

struct ColorPropertyType {
    using ValueType = Color;
    static std::string TypeName() { return "Glass::Color"; }
    static std::string serialize(const Color& value) { return value.ToString(); }
    static std::optional<Color> deserialize(const std::string& text) { return Color::Parse(text); }
};

struct ColorOrGradientPropertyType {
    using ValueType = ColorOrGradient;
    static std::string TypeName() { return "Glass::ColorOrGradient"; }
    static std::string serialize(const ColorOrGradient& value) { return value.ToString(); }
    // A colour first, else a linear gradient.
    static std::optional<ColorOrGradient> deserialize(const std::string& text)
    {
        return ColorOrGradient::Parse(text);
    }
};

// One radius for every corner, or four.
struct Float4DimPropertyType {
    using ValueType = Private::Float4Dim;
    static std::string TypeName() { return "Float4Dim"; }
    // "{:g}" for each number (1000000 -> "1e+06"), four joined by single blanks.
    static std::string serialize(const ValueType& value);
    static std::optional<ValueType> deserialize(const std::string& text);
};

// A point, x then y.
struct PointPropertyType {
    using ValueType = Geometry::PointType<float>;
    static std::string TypeName() { return "Glass::Point"; }
    // "x y", each with five decimals at most and no trailing zeros or point.
    static std::string serialize(const ValueType& value) { return Private::ToString(value).StdString(); }
    // Two finite numbers split at one ',', else at single blanks ('#' counts as a blank).
    static std::optional<ValueType> deserialize(const std::string& text)
    {
        return Private::FromString<ValueType>(Private::String(text));
    }
};

struct FlexFloatPropertyType {
    using ValueType = FlexFloat;
    static std::string TypeName() { return "Flex Float"; }
    static std::string serialize(const FlexFloat& value) { return value.ToString(); }
    static std::optional<FlexFloat> deserialize(const std::string& text) { return FlexFloat::Parse(text); }
};

struct FlexEdgeValuesPropertyType {
    using ValueType = FlexEdgeValues;
    static std::string TypeName() { return "Flex Edge Values"; }
    static std::string serialize(const FlexEdgeValues& value) { return value.ToString(); }
    static std::optional<FlexEdgeValues> deserialize(const std::string& text)
    {
        return FlexEdgeValues::Parse(text);
    }
};

struct FlexGutterValuesPropertyType {
    using ValueType = FlexGutterValues;
    static std::string TypeName() { return "Flex Gutter Values"; }
    static std::string serialize(const FlexGutterValues& value) { return value.ToString(); }
    static std::optional<FlexGutterValues> deserialize(const std::string& text)
    {
        return FlexGutterValues::Parse(text);
    }
};

// The value of PT or none, written "nullopt". Only exactly "nullopt" reads as none (no trimming,
// case counts); any other text goes to PT's reader, so an optional text of "" is a present "".
template <class PT> struct OptionalProperty {
    using ValueType = std::optional<typename PT::ValueType>;
    static constexpr std::string_view kEmptyText = "nullopt";

    // Appended rather than "Optional: " + ...: g++ 12 warns falsely about the inlined concatenation.
    static std::string TypeName()
    {
        std::string name = "Optional: ";
        name += PT::TypeName();
        return name;
    }
    static std::string serialize(const ValueType& value)
    {
        return value ? PT::serialize(*value) : std::string(kEmptyText);
    }
    // The outer optional is empty when the text is no value; the inner one when it is "nullopt".
    static std::optional<ValueType> deserialize(const std::string& text)
    {
        // Built in place: g++ 12 takes a returned empty inner optional for an uninitialised one.
        std::optional<ValueType> result;
        if (text == kEmptyText)
            result.emplace();
        else if (std::optional<typename PT::ValueType> inner = PT::deserialize(text))
            result.emplace(std::move(*inner));
        return result;
    }
};

namespace Private {

// The element texts of a list text: "vector(" is removed wherever it first stands (text before it
// stays), the rest is cut at its first ')' and split at every ','; each piece loses one leading
// blank, and a piece ending in '\' is joined with ',' to the piece after it (an escaped comma),
// as often as it ends so. An empty remainder gives no element texts (so "vector()" is the empty
// list). Empty when there is no "vector(" or no ')' after it.
std::optional<std::vector<std::string>> SplitVectorText(std::string_view text);

} // namespace Private

// A list of PT's values: "vector(" the items joined by ", " ")", a ',' inside an item written as
// "\,". Reading reads every element text of Private::SplitVectorText with PT's reader; one
// failure fails the list, and "vector()" is the empty list.
template <class PT> struct VectorProperty {
    using ValueType = std::vector<typename PT::ValueType>;

    static std::string TypeName() { return "vector<" + PT::TypeName() + ">"; }
    static std::string serialize(const ValueType& values)
    {
        std::string text = "vector(";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0)
                text += ", ";
            for (const char c : PT::serialize(values[i])) {
                if (c == ',')
                    text += '\\';
                text += c;
            }
        }
        return text + ")";
    }
    static std::optional<ValueType> deserialize(const std::string& text)
    {
        std::optional<std::vector<std::string>> items = Private::SplitVectorText(text);
        if (!items)
            return std::nullopt;
        ValueType values;
        values.reserve(items->size());
        for (const std::string& item : *items) {
            std::optional<typename PT::ValueType> value = PT::deserialize(item);
            if (!value)
                return std::nullopt;
            values.push_back(std::move(*value));
        }
        return values;
    }
};

namespace PropertyTypeDetail {

template <class E>
concept FlexEnumeration = requires
{
    FlexEnumTable<E>::kTypeName;
};

} // namespace PropertyTypeDetail

// An enumeration written as its member's name ("" for a value outside the numbering) and read from
// a name of exactly the member's length, ASCII letters folded. The flex enumerations and the named
// enumerations (XQ_ENUM) are supported.
template <class E> struct PropertyType {
    using ValueType = E;

    static std::string TypeName()
    {
        if constexpr (PropertyTypeDetail::FlexEnumeration<E>)
            return fmt::format("Enum: {}", FlexEnumTypeName<E>());
        else
            return fmt::format("Enum: {}", XqCore::EnumTypeName<E>());
    }
    // The member names in table order: the value domain the design tools offer.
    static std::vector<std::string> EnumValueNames()
    {
        std::vector<std::string> names;
        if constexpr (PropertyTypeDetail::FlexEnumeration<E>) {
            for (const std::string_view name : FlexEnumNames<E>())
                names.emplace_back(name);
        } else {
            for (const char* name : XqCore::EnumNames<E>())
                names.emplace_back(name);
        }
        return names;
    }
    static std::string serialize(const E& value)
    {
        if constexpr (PropertyTypeDetail::FlexEnumeration<E>) {
            return FlexEnumName(value);
        } else {
            const char* name = ToName(value);
            return name ? std::string(name) : std::string();
        }
    }
    static std::optional<E> deserialize(const std::string& text)
    {
        if constexpr (PropertyTypeDetail::FlexEnumeration<E>) {
            return FlexEnumFromName<E>(text);
        } else {
            const std::optional<std::size_t> i = FindNameIndex<E>(text.c_str());
            if (!i || text.find('\0') != std::string::npos)
                return std::nullopt;
            return static_cast<E>(XqCore::EnumDetail::InfoOf<E>::kValues[*i]);
        }
    }
};

} // namespace Glass
