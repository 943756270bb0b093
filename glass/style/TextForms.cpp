/*
 * Turns property values into text and back. Each float that is read, whether alone, in a point or
 * in a list of four, ends in the same finite-number check, so a change there reaches every float
 * reader. List readers split the text first and choose the form by the number of pieces. Writers
 * round, so a value read back can differ from the one written.
 */
#include "glass/style/TextForms.h"

#include "glass/style/StyleSyntax.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Glass::Private {

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

String WithBlanksForHashes(const String& text)
{
    std::string s = text.StdString();
    for (char& c : s)
        if (c == '#')
            c = ' ';
    return String(s);
}

} // namespace

std::optional<float> FiniteFloat(const String& text)
{
    // An 'x' in either case is the mark of a hexadecimal float, so the text is refused before the
    // conversion can see it.
    for (const char c : text.StdString())
        if (c == 'x' || c == 'X')
            return std::nullopt;
    const XqCore::Private::checked_value<float> value = text.ToFloat();
    if (!value.valid || !std::isfinite(value.value))
        return std::nullopt;
    return value.value;
}

String ToString(float value)
{
    std::string text = fmt::format("{:.{}f}", value, 5);
    // 2.5 prints as "2.50000" and is cut to "2.5". 100 prints as "100.00000"; the loop stops at
    // the point, so the zeros of the whole part stay, and the next step drops the point.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (const std::size_t point = text.find('.'); point != std::string::npos && point + 1 == text.size())
        text.pop_back();
    return String(text);
}

String ToString(int value)
{
    return String("%1").Arg(value);
}

String ToString(bool value)
{
    return String(value ? "true" : "false");
}

String ToString(const Float4Dim& value)
{
    if (const float* one = boost::get<float>(&value))
        return String(fmt::format("{:g}", *one));
    const auto& four = boost::get<std::array<float, 4>>(value);
    return String(fmt::format("{:g} {:g} {:g} {:g}", four[0], four[1], four[2], four[3]));
}

String ToString(const Geometry::PointType<float>& point)
{
    return String("%1 %2").Arg(ToString(point.x)).Arg(ToString(point.y));
}

String ToString(const std::optional<float>& value)
{
    return value ? ToString(*value) : String("nullopt");
}

template <> std::optional<float> FromString<float>(const String& text)
{
    std::string s = text.StdString();
    // Only a lower-case 'f' cuts, and whatever follows it is ignored.
    if (const std::size_t f = s.find('f'); f != std::string::npos)
        s.resize(f);
    return FiniteFloat(String(s));
}

template <> std::optional<int> FromString<int>(const String& text)
{
    // Decimal has to be tried first: "10" is also made of hexadecimal digits and would otherwise
    // read as 16.
    if (const XqCore::Private::checked_value<int> decimal = text.ToInt(); decimal.valid)
        return decimal.value;
    const std::string& s = text.StdString();
    bool allHex = true;
    for (const char c : s)
        allHex = allHex && IsHexDigit(c);
    if (!allHex && s.find("0x") == std::string::npos)
        return std::nullopt;
    // strtoul sets errno on overflow but never clears it, so an old ERANGE would look like a
    // failure. Where long has 32 bits only errno shows the overflow; where it has 64 bits the
    // comparison with UINT32_MAX does.
    errno = 0;
    const unsigned long value = std::strtoul(s.c_str(), nullptr, 16);
    if (errno == ERANGE || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

template <> std::optional<bool> FromString<bool>(const String& text)
{
    if (const XqCore::Private::checked_value<bool> value = text.ToBool(); value.valid)
        return value.value;
    return std::nullopt;
}

template <> std::optional<Float4Dim> FromString<Float4Dim>(const String& text)
{
    const std::vector<String> commas = SplitCommaList(text);
    const std::vector<String> blanks = SplitBlankList(text);
    const auto number = [](const String& piece) { return FiniteFloat(piece).value_or(0.0f); };
    const auto four = [&](const std::vector<String>& pieces) {
        return Float4Dim(std::array<float, 4>{number(pieces[0]), number(pieces[1]), number(pieces[2]),
                                              number(pieces[3])});
    };
    if (commas.size() == 2 || commas.size() == 3)
        return std::nullopt;
    if (commas.size() == 1 && blanks.size() == 1)
        return Float4Dim(number(commas[0]));
    // Commas go before blanks: "1, 2, 3, 4" also gives four pieces at blanks, but "1," is no
    // number, so the result would be 0, 0, 0, 4.
    if (commas.size() == 4)
        return four(commas);
    if (blanks.size() == 4)
        return four(blanks);
    return std::nullopt;
}

template <>
std::optional<Geometry::PointType<float>> FromString<Geometry::PointType<float>>(const String& text)
{
    std::vector<String> pieces = SplitCommaList(text);
    if (pieces.size() != 2)
        pieces = SplitBlankList(text);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<float> x = FiniteFloat(pieces[0]);
    const std::optional<float> y = FiniteFloat(pieces[1]);
    // Unlike the list of four, a point with one bad number is refused as a whole.
    if (!x || !y)
        return std::nullopt;
    return Geometry::PointType<float>{*x, *y};
}

template <> std::optional<std::optional<float>> FromString<std::optional<float>>(const String& text)
{
    std::optional<std::optional<float>> result;
    if (text == "nullopt")
        result.emplace();
    else if (const std::optional<float> value = FromString<float>(text))
        result.emplace(*value);
    return result;
}

std::vector<String> SplitCommaList(const String& text)
{
    return WithBlanksForHashes(text).Split(',');
}

std::vector<String> SplitBlankList(const String& text)
{
    const std::string s = WithBlanksForHashes(text).StdString();
    std::size_t begin = 0;
    std::size_t end = s.size();
    // Without the trim, "#1 2" becomes " 1 2" and splits into three pieces, the first one empty.
    while (begin < end && Style::IsBlank(s[begin]))
        ++begin;
    while (end > begin && Style::IsBlank(s[end - 1]))
        --end;
    return String(s.substr(begin, end - begin)).Split(' ');
}

} // namespace Glass::Private
