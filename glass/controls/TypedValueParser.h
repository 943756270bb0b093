#pragma once

#include <optional>
#include <string>

// Typed values of the value controls' inline editors: "2.5k", "1 kHz" or "300 hz" for a
// parameter whose units are Hz, "-6 dB", or a plain number. Typed text is outside input: a result
// that is not finite, or a hexadecimal number, gives no value. Pure functions, any thread.
namespace Glass {

// The text lower-cased and simplified; a trailing "k" removes every "k" and gives a thousand
// times the rest; otherwise a trailing "k" + units gives a thousand times the rest with every
// such suffix removed, and trailing units the rest with every unit text removed. The number part
// reads as XqCore::Private::String::ToFloat reads ('.' or ',' as the decimal point, blanks
// around it trimmed). No value for any other suffix, for empty units without "k", or a number
// part that does not read.
std::optional<float> parseValueWithUnits(std::string text, std::string units);

// The whole text as one float, as typed (sign, leading point and exponent allowed; no blanks).
std::optional<float> lexicalFloat(const std::string& text);

// What the controls' default interpreters give: the reading with units, else the plain number.
std::optional<float> InterpretTypedValue(const std::string& text, const std::string& units);

} // namespace Glass
