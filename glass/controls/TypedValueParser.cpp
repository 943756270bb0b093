/*
 * Turns typed text into a finite float, first with a unit or "k" suffix and then as a bare number.
 * Both paths refuse hexadecimal marks and end in Finite, so overflow such as "1e38k" gives no
 * value.
 */
#include "glass/controls/TypedValueParser.h"

#include "XqBase/common/String.h"

#include <boost/lexical_cast.hpp>

#include <cmath>

namespace Glass {

namespace {

using XqCore::Private::String;

bool HasHexMark(const std::string& text)
{
    return text.find_first_of("xX") != std::string::npos;
}

std::optional<float> Finite(float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// The finite check follows the multiplication, because a number that reads well can still overflow
// once scaled by 1000.
std::optional<float> NumberPart(const String& rest, float factor)
{
    if (HasHexMark(rest.StdString()))
        return std::nullopt;
    const XqCore::Private::checked_value<float> number = rest.ToFloat();
    if (!number.valid)
        return std::nullopt;
    return Finite(number.value * factor);
}

} // namespace

std::optional<float> parseValueWithUnits(std::string text, std::string units)
{
    const String t = String(text).ToLower().Simplified();
    if (t.EndsWith(String("k")))
        return NumberPart(t.Replace(String("k"), String()), 1000.0f);
    if (units.empty())
        return std::nullopt;
    const String lowerUnits = String(units).ToLower();
    // The kilo form is tested before the plain units because "1 khz" also ends in "hz", which
    // would leave "1 k" to read. Here "khz" is removed and 1 * 1000 gives 1000.
    const String kiloUnits = String("%1%2").Arg(String("k")).Arg(String(units)).ToLower();
    if (t.EndsWith(kiloUnits))
        return NumberPart(t.Replace(kiloUnits, String()), 1000.0f);
    if (t.EndsWith(lowerUnits))
        return NumberPart(t.Replace(lowerUnits, String()), 1.0f);
    return std::nullopt;
}

std::optional<float> lexicalFloat(const std::string& text)
{
    if (HasHexMark(text))
        return std::nullopt;
    try {
        return Finite(boost::lexical_cast<float>(text));
    } catch (const boost::bad_lexical_cast&) {
        return std::nullopt;
    }
}

// The fallback gets the text as typed, not the simplified form, so "5" reads here but " 5" does
// not.
std::optional<float> InterpretTypedValue(const std::string& text, const std::string& units)
{
    if (std::optional<float> value = parseValueWithUnits(text, units))
        return value;
    return lexicalFloat(text);
}

} // namespace Glass
