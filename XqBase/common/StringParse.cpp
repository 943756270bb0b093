/*
 * Turns text into integers, floating-point numbers and booleans, reporting failure through an
 * invalid checked_value. Numeric text first goes through PrepareNumberText, which unifies decimal
 * separators and full-width characters. Integers are then read by ReadInteger as sign and
 * magnitude, and ParseUnsigned or ParseSigned fits them to the target type; ParseDouble hands its
 * text to strtod. The member functions forward to the static ones or to ParseDouble, so both forms
 * accept the same input.
 */
#include "XqBase/common/String.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace XqCore::Private {

namespace {

// strtod expects the decimal point of the current C locale, so prepared text has to use this
// character.
char CLibraryDecimalPoint()
{
    // Read only: the process locale is never changed here.
    const std::lconv* conv = std::localeconv();
    if (!conv || !conv->decimal_point || conv->decimal_point[0] == '\0')
        return '.';
    return conv->decimal_point[0];
}

void ReplaceAll(std::string& text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
}

// Value of c as a digit of radix, or radix itself when it is none.
unsigned int DigitOf(char c, unsigned int radix)
{
    unsigned int v;
    if (c >= '0' && c <= '9')
        v = static_cast<unsigned int>(c - '0');
    else if (c >= 'A' && c <= 'Z')
        v = static_cast<unsigned int>(c - 'A') + 10;
    else if (c >= 'a' && c <= 'z')
        v = static_cast<unsigned int>(c - 'a') + 10;
    else
        return radix;
    // Returning radix for a non-digit lets callers test with a single comparison: in radix 16 'f'
    // gives 15, while 'g' gives 16 and is refused.
    return v < radix ? v : radix;
}

// Sign and magnitude stay apart so that the smallest value of a signed type, whose magnitude
// exceeds the largest positive one, can still be read. A default object has valid false and so
// stands for failure.
struct Magnitude {
    unsigned long long value = 0;
    bool negative = false;
    bool valid = false;
};

// Reads [white space][sign]digits[white space] into an unsigned accumulator bounded by max.
Magnitude ReadInteger(const String& prepared, unsigned int radix, unsigned long long max, bool allowMinus)
{
    Magnitude m;
    const std::string& s = prepared.StdString();
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && String::IsWhiteSpace(s[i]))
        ++i;
    // At most one sign is taken. Where minus is not allowed it stays in place and fails the digit
    // test below.
    if (i < n && (s[i] == '+' || (allowMinus && s[i] == '-'))) {
        m.negative = s[i] == '-';
        ++i;
    }
    // At least one digit is required, and radix 0 must be refused before the divisions below.
    // Prefixes are not understood: "0x1F" in radix 16 reads the 0, stops at x and fails.
    if (radix == 0 || i >= n || DigitOf(s[i], radix) >= radix)
        return {};
    // Overflow is tested before multiplying, since acc could wrap otherwise. For max 65535 and
    // radix 10, limit is 6553 and rest is 5: after 6553 a digit 5 is accepted and a 6 is refused.
    const unsigned long long limit = max / radix;
    const unsigned long long rest = max % radix;
    unsigned long long acc = 0;
    for (; i < n; ++i) {
        const unsigned int d = DigitOf(s[i], radix);
        if (d >= radix)
            break;
        if (acc > limit || (acc == limit && d > rest))
            return {};
        acc = acc * radix + d;
    }
    // Only white space may follow the digits, so "12 3" is invalid.
    for (; i < n; ++i)
        if (!String::IsWhiteSpace(s[i]))
            return {};
    m.value = acc;
    m.valid = true;
    return m;
}

template <typename U> checked_value<U> ParseUnsigned(const String& text, unsigned int radix)
{
    const String prepared = String::PrepareNumberText(text);
    // Empty text, or white space that preparation trimmed away, is invalid here, whereas
    // ParseSigned reads it as 0.
    if (prepared.empty())
        return {};
    const Magnitude m = ReadInteger(prepared, radix, std::numeric_limits<U>::max(), false);
    if (!m.valid)
        return {};
    return static_cast<U>(m.value);
}

template <typename S> checked_value<S> ParseSigned(const String& text, unsigned int radix)
{
    using U = std::make_unsigned_t<S>;
    const String prepared = String::PrepareNumberText(text);
    if (prepared.empty())
        return S(0);
    const Magnitude m = ReadInteger(prepared, radix, std::numeric_limits<U>::max(), true);
    if (!m.valid)
        return {};
    const unsigned long long maxPositive = static_cast<unsigned long long>(std::numeric_limits<S>::max());
    // The negative side reaches one further than the positive: for short, 32768 passes with a
    // minus and fails without.
    if (m.value > maxPositive + (m.negative ? 1u : 0u))
        return {};
    if (!m.negative)
        return static_cast<S>(m.value);
    // This magnitude does not fit S as a positive number, so the minimum is returned directly
    // instead of by negation.
    if (m.value == maxPositive + 1)
        return std::numeric_limits<S>::min();
    return static_cast<S>(-static_cast<S>(m.value));
}

checked_value<double> ParseDouble(const String& text)
{
    // For an empty buffer strtod returns 0 with end at the terminator, which would pass the check
    // below.
    if (text.empty())
        return {};
    const String prepared = String::PrepareNumberText(text);
    const char* begin = prepared.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // The whole text must have been consumed, so "1.5x" is invalid.
    if (end != begin + prepared.size())
        return {};
    return value;
}

} // namespace

// Makes '.', ',' and the configured separator all mean the C library's decimal point. A comma is
// thus a decimal point and not digit grouping: with point '.', "1,234" becomes "1.234". The first
// two steps cannot both be skipped, so the text gets trimmed whichever point is in use.
String String::PrepareNumberText(const String& text)
{
    if (text.empty())
        return text;
    const char point = CLibraryDecimalPoint();
    const char separator = DecimalSeparator();
    String s = text;
    if (point != '.') {
        s = s.Trimmed();
        ReplaceAll(s.StdString(), '.', point);
    }
    if (point != ',') {
        s = s.Trimmed();
        ReplaceAll(s.StdString(), ',', point);
    }
    if (point != separator) {
        s = s.Trimmed();
        ReplaceAll(s.StdString(), separator, point);
    }
    // Plain ASCII needs no mapping and skips the round trip through UTF-16.
    bool wide = false;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            wide = true;
    if (!wide)
        return s;
    // Full-width digits, minus signs and full stops typed with an input method.
    const WideText units = ToWide(s, 1);
    std::u16string mapped;
    for (const char16_t* u = units.get(); *u != u'\0'; ++u) {
        char16_t c = *u;
        // The full-width digits are contiguous, so U+FF15 maps to '5' by its distance from U+FF10.
        if (c >= 0xFF10 && c <= 0xFF19)
            c = static_cast<char16_t>(u'0' + (c - 0xFF10));
        else if (c == 0x2212 || c == 0xFF0D)
            c = u'-';
        else if (c == 0x3002 || c == 0xFF0E)
            c = static_cast<char16_t>(static_cast<unsigned char>(point));
        // Other characters are kept as they are, and ReadInteger then refuses them as non-digits.
        mapped.push_back(c);
    }
    return FromWide(mapped, 1);
}

checked_value<unsigned int> String::ToUInt(const String& text, unsigned int radix)
{
    return ParseUnsigned<unsigned int>(text, radix);
}

checked_value<int> String::ToInt(const String& text, unsigned int /*radix: always decimal*/)
{
    return ParseSigned<int>(text, 10);
}

checked_value<unsigned short> String::ToUShort(const String& text, unsigned int radix)
{
    return ParseUnsigned<unsigned short>(text, radix);
}

// The text is a signed number in any radix, not a bit pattern: "8000" in radix 16 is 32768 and
// invalid, while "-8000" gives -32768.
checked_value<short> String::ToShort(const String& text, unsigned int radix)
{
    return ParseSigned<short>(text, radix);
}

checked_value<unsigned long long> String::ToUInt64(const String& text)
{
    return ParseUnsigned<unsigned long long>(text, 10);
}

checked_value<long long> String::ToInt64(const String& text)
{
    return ParseSigned<long long>(text, 10);
}

checked_value<unsigned int> String::ToUInt(unsigned int radix) const
{
    return ToUInt(*this, radix);
}

checked_value<int> String::ToInt() const
{
    return ToInt(*this, 10);
}

checked_value<unsigned short> String::ToUShort(unsigned int radix) const
{
    return ToUShort(*this, radix);
}

checked_value<short> String::ToShort(unsigned int radix) const
{
    return ToShort(*this, radix);
}

checked_value<unsigned long long> String::ToUInt64() const
{
    return ToUInt64(*this);
}

checked_value<long long> String::ToInt64() const
{
    return ToInt64(*this);
}

checked_value<double> String::ToDouble() const
{
    return ParseDouble(*this);
}

checked_value<float> String::ToFloat() const
{
    const checked_value<double> d = ParseDouble(*this);
    if (!d.valid)
        return {};
    // Beyond the float range the value becomes an infinity of its sign.
    // (from half a unit above the largest float on, as rounding to nearest does).
    if (std::isfinite(d.value) && std::fabs(d.value) >= 0x1.ffffffp127)
        return d.value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    // NaN and infinities also arrive here, because isfinite lets them past the range check. A
    // finite 1e39 does not: it has already become infinity.
    return static_cast<float>(d.value);
}

// Refuses NaN, which strtod accepts as text, but lets infinities through.
checked_value<float> String::ToFloatNotNaN() const
{
    const checked_value<float> f = ToFloat();
    if (f.valid && std::isnan(f.value))
        return {};
    return f;
}

checked_value<bool> String::ToBool() const
{
    // The words match in any case, but the whole text must match: " true" with a space and "2" are
    // both invalid.
    const String lowered = ToLower();
    if (*this == "1" || lowered == "true")
        return true;
    if (*this == "0" || lowered == "false")
        return false;
    return {};
}

} // namespace XqCore::Private
