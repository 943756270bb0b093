#pragma once

#include "XqBase/common/String.h"
#include "glass/style/Geometry.h"

#include <boost/variant/get.hpp>
#include <boost/variant/variant.hpp>

#include <array>
#include <optional>
#include <vector>

// Text forms of the scalar and geometric property values. Writers always use '.'; readers take
// outside text: they never throw, refuse non-finite and hexadecimal floats and integers beyond
// their type, and report failure only as an empty result. Pure functions, any thread.
namespace Glass::Private {

using String = XqCore::Private::String;
// One float for every corner or side, or four in order.
using Float4Dim = boost::variant<float, std::array<float, 4>>;

// Fixed with five decimals, trailing zeros and a trailing '.' dropped: 2.5 -> "2.5", 100 -> "100".
String ToString(float value);
String ToString(int value);
String ToString(bool value);
// "{:g}", or four "{:g}" joined by blanks.
String ToString(const Float4Dim& value);
// "x y" with the float writer.
String ToString(const Geometry::PointType<float>& point);
// "nullopt" when empty.
String ToString(const std::optional<float>& value);

template <class T> std::optional<T> FromString(const String& text);
// Cut at the first 'f' ("1.5f"), then the whole rest as a finite number, blanks around it allowed.
template <> std::optional<float> FromString<float>(const String& text);
// Decimal (blanks allowed, "" is 0); else, when every byte is a hexadecimal digit or the text
// holds "0x", hexadecimal as 32 bits ("FF" 255, "FFFFFFFF" -1); a value beyond 32 bits is refused.
template <> std::optional<int> FromString<int>(const String& text);
template <> std::optional<bool> FromString<bool>(const String& text);
// One number, or four split at commas or blanks; a piece that is no number reads as 0.
template <> std::optional<Float4Dim> FromString<Float4Dim>(const String& text);
// Two numbers split at a comma, else at single blanks.
template <> std::optional<Geometry::PointType<float>> FromString<Geometry::PointType<float>>(const String& text);
// Exactly "nullopt" is the empty value (the outer optional holds it); else a float.
template <> std::optional<std::optional<float>> FromString<std::optional<float>>(const String& text);

// '#' becomes a blank, then split at every ','; pieces are kept as they are, empty ones too.
std::vector<String> SplitCommaList(const String& text);
// '#' becomes a blank, blanks trimmed at both ends, then split at every ' ' (empty pieces kept).
std::vector<String> SplitBlankList(const String& text);

// The whole text (blanks around it allowed) as a finite float; hexadecimal floats are refused.
std::optional<float> FiniteFloat(const String& text);

} // namespace Glass::Private
