/*
 * Cuts, compares and grows byte strings, formats numbers as text and fits the results into
 * placeholder templates. The numeric Arg variants convert their value through a Number function
 * and hand the text to Arg, which holds the substitution logic. Integers take their digits from
 * Digits or snprintf and are zero-padded afterwards, while floating-point values go through
 * NumberDoubleWith, which receives the separator as an argument. The one piece of shared state is
 * the atomic decimal separator; it is filled on first need, so no set-up call has to come first.
 */
#include "XqBase/common/String.h"

#include "platform/locale/Locale.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace XqCore::Private {

namespace {

// 0 until the user's separator is read (on first use) or one is set.
std::atomic<char> g_decimalSeparator{0};

// An empty answer becomes '.', not 0, because 0 in g_decimalSeparator means "not read yet" and
// would make the next call ask the locale again.
char UserDecimalSeparator()
{
    const std::string text = Platform::Locale::UserDecimalSeparator();
    return text.empty() ? '.' : text[0];
}

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string Digits(unsigned long long value, unsigned int radix)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    // Exactly enough for the longest case, a 64-bit value in radix 2; no terminator is stored.
    char buffer[64];
    unsigned int n = 0;
    // The body runs before the test so that zero still yields one digit, "0".
    do {
        buffer[n++] = kDigits[value % radix];
        value /= radix;
    } while (value != 0);
    // Digits were produced lowest first, so they are read backwards: 26 in radix 16 stores 'A',
    // then '1', and returns "1A".
    return std::string(std::make_reverse_iterator(buffer + n), std::make_reverse_iterator(buffer));
}

// Expects digits without a sign, since zeros go in at the very front: "2A" with width 4 becomes
// "002A".
void PadDigits(std::string& digits, checked_value<unsigned int> width)
{
    if (width.valid && digits.size() < width.value)
        digits.insert(0, width.value - digits.size(), '0');
}

// Pads the digits only; a leading '-' stays in front.
String SignedText(std::string text, checked_value<unsigned int> width)
{
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    PadDigits(text, width);
    if (negative)
        text.insert(0, 1, '-');
    return String(std::move(text));
}

} // namespace

String String::FromCharArray(const char* text, unsigned int maxCount)
{
    if (!text)
        return String();
    // The search is bounded by maxCount, so text may be a fixed-size array that has no terminator.
    const void* nul = std::memchr(text, '\0', maxCount);
    const unsigned int n = nul ? static_cast<unsigned int>(static_cast<const char*>(nul) - text) : maxCount;
    return String(text, n);
}

String String::LineEnding()
{
    return String("\r\n");
}

char& String::Ref(unsigned int index)
{
    // The index is widened before adding 1, otherwise 4294967295 would wrap to a length of 0.
    // Growing may move the bytes, so a reference returned earlier must not be used after another
    // call that lengthens the text.
    if (index >= m_text.size())
        m_text.resize(static_cast<std::size_t>(index) + 1, '\0');
    return m_text[index];
}

String String::Left(unsigned int n) const
{
    if (n >= m_text.size())
        return *this;
    return String(m_text.substr(0, n));
}

String String::Right(unsigned int n) const
{
    if (n >= m_text.size())
        return *this;
    return String(m_text.substr(m_text.size() - n));
}

String String::Mid(unsigned int position, checked_value<unsigned int> count) const
{
    if (position >= m_text.size())
        return String();
    // substr clamps the count to what remains, so position plus count may run past the end.
    return String(m_text.substr(position, count.valid ? count.value : std::string::npos));
}

bool operator==(const String& a, const String& b)
{
    // Bytes after an embedded NUL are ignored, so "ab" equals "ab\0c". The hash in the header
    // follows the same rule, and both must change together.
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

bool operator==(const String& a, const char* b)
{
    return std::strcmp(a.c_str(), b ? b : "") == 0;
}

bool String::LessOrEqual(const String& a, const String& b)
{
    return std::strcmp(a.c_str(), b.c_str()) <= 0;
}

int String::Compare(const char* a, const char* b)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return std::strcmp(a, b);
}

// "%2 of %1" given "5" becomes "%2 of 5", and the next call in a chain then fills "%2". A chained
// call scans the whole result, including text inserted earlier. Only one digit is read, so "%12"
// is placeholder 1 followed by a literal '2'.
String String::Arg(const String& argument) const
{
    const std::size_t length = m_text.size();
    if (length == 0)
        return argument;
    std::size_t found = std::string::npos;
    // One above '9', so that "%9" can still be chosen.
    char lowest = '9' + 1;
    for (std::size_t i = 0; i + 1 < length; ++i) {
        const char digit = m_text[i + 1];
        // The strict comparison keeps the first of several equal placeholders: "%1-%1" loses its
        // left one first.
        if (m_text[i] == '%' && digit >= '0' && digit <= '9' && digit < lowest) {
            lowest = digit;
            found = i;
            if (digit == '0')
                break;
        }
    }
    std::string result;
    if (found == std::string::npos) {
        result.reserve(length + argument.m_text.size());
        result.append(m_text).append(argument.m_text);
    } else {
        result.reserve(length - 2 + argument.m_text.size());
        result.append(m_text, 0, found).append(argument.m_text).append(m_text, found + 2);
    }
    return String(std::move(result));
}

String String::ArgInt(int value, int radix, checked_value<unsigned int> width) const
{
    // Hexadecimal shows the bit pattern, so -1 gives "FFFFFFFF"; other radixes write a minus sign
    // and the magnitude.
    if (radix == 16)
        return Arg(NumberUInt(static_cast<unsigned int>(value), 16, width));
    return Arg(NumberInt(value, static_cast<unsigned int>(radix), width));
}

String String::ArgUInt(unsigned int value, int radix, checked_value<unsigned int> width) const
{
    return Arg(NumberUInt(value, static_cast<unsigned int>(radix), width));
}

String String::ArgLong(long value, int radix, checked_value<unsigned int> width) const
{
    if (radix == 16) {
        // Values of the 32-bit range keep their 32-bit pattern (-1 gives FFFFFFFF); wider values
        // of a 64-bit long are not cut.
        const bool fits32 = value >= -2147483648L && value <= 4294967295L;
        const unsigned long long bits =
            fits32 ? static_cast<unsigned int>(value) : static_cast<unsigned long long>(value);
        return Arg(NumberUInt64(bits, 16, width));
    }
    // Unlike ArgInt, every radix other than 16 ends up as decimal here.
    return Arg(NumberInt64(value, 10, width));
}

String String::ArgULong(unsigned long value, int radix, checked_value<unsigned int> width) const
{
    return Arg(NumberUInt64(value, radix, width));
}

String String::ArgInt64(long long value, checked_value<unsigned int> width) const
{
    return Arg(NumberInt64(value, 10, width));
}

String String::ArgUInt64(unsigned long long value, int radix, checked_value<unsigned int> width) const
{
    return Arg(NumberUInt64(value, radix, width));
}

String String::ArgShort(short value, checked_value<unsigned int> width) const
{
    return Arg(NumberInt(value, 10, width));
}

String String::ArgUShort(unsigned short value, int radix, checked_value<unsigned int> width) const
{
    return Arg(NumberUInt(value, static_cast<unsigned int>(radix), width));
}

String String::ArgChar(char c) const
{
    return Arg(String(1u, c));
}

String String::ArgFloat(float value, int precision, char format) const
{
    return ArgDouble(static_cast<double>(value), precision, format);
}

String String::ArgDouble(double value, int precision, char format) const
{
    return Arg(
        NumberDouble(value, precision == -1 ? checked_value<int>() : checked_value<int>(precision), format));
}

String String::NumberUInt(unsigned int value, unsigned int radix, checked_value<unsigned int> width)
{
    std::string digits = Digits(value, radix);
    PadDigits(digits, width);
    return String(std::move(digits));
}

String String::NumberInt(int value, unsigned int radix, checked_value<unsigned int> width)
{
    // The magnitude of the most negative value fits an unsigned 32-bit number.
    const unsigned int magnitude =
        value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    std::string digits = Digits(magnitude, radix);
    // Padding comes before the sign, so -5 with width 3 gives "-005".
    PadDigits(digits, width);
    if (value < 0)
        digits.insert(0, 1, '-');
    return String(std::move(digits));
}

String String::NumberUInt64(unsigned long long value, int radix, checked_value<unsigned int> width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, radix == 16 ? "%llX" : "%llu", value);
    std::string digits(buffer);
    PadDigits(digits, width);
    return String(std::move(digits));
}

String String::NumberInt64(long long value, int radix, checked_value<unsigned int> width)
{
    char buffer[32];
    if (radix == 16)
        std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%lld", value);
    // Hexadecimal text never starts with '-', so SignedText pads it as plain digits.
    return SignedText(buffer, width);
}

String String::NumberDouble(double value, checked_value<int> precision, char format)
{
    return NumberDoubleWith(value, precision, format, DecimalSeparator());
}

String String::NumberDoublePoint(double value, checked_value<int> precision, char format)
{
    return NumberDoubleWith(value, precision, format, '.');
}

String String::NumberDoubleWith(double value, checked_value<int> precision, char format, char separator)
{
    switch (format) {
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'F':
    case 'G':
        break;
    default:
        format = 'f';
    }
    // A negative precision counts as none given, as printf itself treats it.
    const bool hasPrecision = precision.valid && precision.value >= 0;
    char conversion[16];
    if (hasPrecision) {
        std::snprintf(conversion, sizeof conversion, "%%.%d%c", precision.value < 99 ? precision.value : 99,
                      format);
        // Rounding to zero must never print a negative zero.
        if ((format == 'f' || format == 'F') && std::fabs(value) < 0.5 * std::pow(10.0, -precision.value))
            value = 0.0;
    } else {
        // With no precision in the conversion, printf applies its default of six.
        std::snprintf(conversion, sizeof conversion, "%%%c", format);
    }
    // 99 decimals of the largest double fit the buffer; the fallback is for safety only.
    char buffer[1024];
    const int needed = std::snprintf(buffer, sizeof buffer, conversion, value);
    std::string text;
    if (needed < 0) {
        text.clear();
    } else if (static_cast<std::size_t>(needed) < sizeof buffer) {
        // The strict test above leaves room for the terminator, which snprintf does not count in
        // its result.
        text.assign(buffer, static_cast<std::size_t>(needed));
    } else {
        text.assign(static_cast<std::size_t>(needed), '\0');
        std::snprintf(text.data(), text.size() + 1, conversion, value);
    }

    // snprintf writes the decimal point of the current C locale, which may be '.' or ',', so both
    // are mapped to the requested separator. With '.' requested, "1,5" becomes "1.5". No grouping
    // is asked for, so neither character can mean anything else.
    if (separator != '.') {
        for (char& c : text)
            if (c == '.')
                c = separator;
    }
    if (separator != ',') {
        for (char& c : text)
            if (c == ',')
                c = separator;
    }
    return String(std::move(text));
}

char String::DecimalSeparator()
{
    const char separator = g_decimalSeparator.load(std::memory_order_relaxed);
    if (separator != 0)
        return separator;
    // Read on first use, never while a library is being loaded: opening a locale takes glibc's
    // locale lock, which a host thread may hold while it waits for the loader's lock. A separator
    // set meanwhile wins over the one read here.
    char expected = 0;
    // Stores only while the value is still 0; the reload below then returns whichever separator
    // won.
    g_decimalSeparator.compare_exchange_strong(expected, UserDecimalSeparator(), std::memory_order_relaxed);
    return g_decimalSeparator.load(std::memory_order_relaxed);
}

// Storing 0 returns to the unread state, and the next DecimalSeparator call reads the locale
// again.
void String::SetDecimalSeparator(char separator)
{
    g_decimalSeparator.store(separator, std::memory_order_relaxed);
}

// Replaces whatever is stored, including a separator set explicitly, unlike the first-use read.
void String::LoadLocaleDecimalSeparator()
{
    SetDecimalSeparator(UserDecimalSeparator());
}

} // namespace XqCore::Private
