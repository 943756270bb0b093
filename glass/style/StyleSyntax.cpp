#include "glass/style/StyleSyntax.h"

#include <boost/spirit/include/qi_numeric.hpp>
#include <boost/spirit/include/qi_parse.hpp>
#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdlib>

namespace Glass::Style {

namespace {

namespace qi = boost::spirit::qi;

// Qi moves its iterator even when a parser fails (an exponent beyond the float range, an unclosed
// "nan("), so it is given a copy and the position is committed only on success.
template <class Parser, class Value>
std::optional<Value> ReadWith(const Parser& parser, std::string_view text, std::size_t& pos) noexcept
{
    if (pos >= text.size())
        return std::nullopt;
    const char* first = text.data() + pos;
    const char* const last = text.data() + text.size();
    Value value{};
    try {
        if (!qi::parse(first, last, parser, value))
            return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    pos = static_cast<std::size_t>(first - text.data());
    return value;
}

} // namespace

void SkipBlanks(std::string_view text, std::size_t& pos) noexcept
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

bool ReadLiteral(std::string_view text, std::size_t& pos, std::string_view literal) noexcept
{
    if (pos > text.size() || text.size() - pos < literal.size() || text.compare(pos, literal.size(), literal) != 0)
        return false;
    pos += literal.size();
    return true;
}

std::optional<float> ReadNumber(std::string_view text, std::size_t& pos) noexcept
{
    // Qi scales a fraction of more than 74 counted digits (leading zeros count until its
    // accumulator fills) that no exponent follows by a power of ten it cannot form: it asserts, or
    // without assertions returns a wrong value. Digits beyond the 60th decimal cannot change a
    // float, so such a fraction is read cut there.
    constexpr std::size_t kLongestFraction = 74;
    constexpr std::size_t kKeptFraction = 60;
    const auto isDigit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (isDigit(i))
        ++i;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = i + 1;
        std::size_t end = fraction;
        while (isDigit(end))
            ++end;
        if (end - fraction > kLongestFraction) {
            std::size_t exponent = end + 1;
            const bool scaled =
                end < text.size() && (text[end] == 'e' || text[end] == 'E') && ReadInteger(text, exponent).has_value();
            if (!scaled) {
                const std::string cut(text.substr(pos, fraction + kKeptFraction - pos));
                std::size_t at = 0;
                const std::optional<float> value = ReadWith<decltype(qi::float_), float>(qi::float_, cut, at);
                if (!value || at != cut.size())
                    return std::nullopt;
                pos = end;
                return value;
            }
        }
    }
    return ReadWith<decltype(qi::float_), float>(qi::float_, text, pos);
}

std::optional<std::int32_t> ReadInteger(std::string_view text, std::size_t& pos) noexcept
{
    const qi::int_parser<std::int32_t, 10, 1, -1> integer;
    return ReadWith<decltype(integer), std::int32_t>(integer, text, pos);
}

std::optional<std::uint32_t> ReadHexNumber(std::string_view text, std::size_t& pos) noexcept
{
    const qi::uint_parser<std::uint32_t, 16, 1, -1> hex;
    return ReadWith<decltype(hex), std::uint32_t>(hex, text, pos);
}

std::string ShortestText(float value)
{
    std::string text = fmt::format("{}", value);
    if (!std::isfinite(value))
        return text;
    // The real parser accumulates long mantissas in single precision, so the shortest correctly
    // rounded digits do not always read back through it; take the fewest digits that do, through
    // it and through the C library alike.
    const auto readsBack = [value](const std::string& candidate) {
        std::size_t pos = 0;
        const std::optional<float> read = ReadNumber(candidate, pos);
        return read && pos == candidate.size() && std::bit_cast<std::uint32_t>(*read) == std::bit_cast<std::uint32_t>(value) &&
               std::strtof(candidate.c_str(), nullptr) == value;
    };
    if (readsBack(text))
        return text;
    for (int digits = 1; digits <= 9; ++digits) {
        std::string candidate = fmt::format("{:.{}g}", value, digits);
        if (readsBack(candidate))
            return candidate;
    }
    return text;
}

} // namespace Glass::Style
