#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The terminals every style value reader is built from. Each reads at `pos` in `text`: on success
// it yields its value and moves `pos` past what it consumed; on failure it leaves `pos` alone.
// Bytes are not decoded; a byte of 0x80 or above is never a blank, digit or letter. Pure
// functions, any thread.
namespace Glass::Style {

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void SkipBlanks(std::string_view text, std::size_t& pos) noexcept;

// The exact bytes of `literal` (case-sensitive); needs no separator after it.
bool ReadLiteral(std::string_view text, std::size_t& pos, std::string_view literal) noexcept;

// [sign] digits [. [digits]] | [sign] . digits, with an optional exponent, or nan[(...)],
// inf[inity] in any case, converted as a 32-bit float by the single-precision real parser of
// Boost.Spirit Qi with its default policies (its rounding and range limits included).
std::optional<float> ReadNumber(std::string_view text, std::size_t& pos) noexcept;

// [sign] decimal digits within the signed 32-bit range.
std::optional<std::int32_t> ReadInteger(std::string_view text, std::size_t& pos) noexcept;

// Hexadecimal digits in either case (no "0x"), at most 32 bits unsigned.
std::optional<std::uint32_t> ReadHexNumber(std::string_view text, std::size_t& pos) noexcept;

// The fewest decimal digits that ReadNumber (and the C library) read back as the same float,
// always with '.'; the shortest correctly rounded form when none does.
std::string ShortestText(float value);

} // namespace Glass::Style
