/*
 * Converts between UTF-8 strings and NUL-terminated UTF-16 buffers, and offers code point helpers
 * for writing and checking UTF-8. The ToWide overloads meet in ConvertToWide, which reads encoding
 * 3 as CP932 and any other number as UTF-8; FromWide writes UTF-8 whatever the number. Both
 * directions end at the first NUL. Malformed UTF-8 and unpaired surrogates turn into U+FFFD
 * instead of failing the call, while a failed CP932 conversion gives an empty text.
 */
#include "XqBase/common/String.h"
#include "XqBase/common/Utf8.h"
#include "platform/locale/CharsetConversion.h"

#include <cstring>

namespace XqCore::Private {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool InRange(unsigned char b, unsigned char low, unsigned char high)
{
    return b >= low && b <= high;
}

// UTF-8 to UTF-16; each maximal ill-formed subsequence becomes one U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes)
{
    std::u16string out;
    // UTF-16 needs no more units than UTF-8 has bytes (four bytes become two units), so this one
    // reservation is enough.
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        std::size_t need;
        unsigned char low = 0x80, high = 0xBF;
        char32_t code;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
        // characters.
        if (InRange(b0, 0xC2, 0xDF)) {
            need = 1;
            code = b0 & 0x1F;
        } else if (InRange(b0, 0xE0, 0xEF)) {
            need = 2;
            code = b0 & 0x0F;
            // After E0 a byte below A0 would be an overlong form; after ED a byte above 9F would
            // encode a surrogate, as ED A0 80 does for U+D800.
            if (b0 == 0xE0)
                low = 0xA0;
            else if (b0 == 0xED)
                high = 0x9F;
        } else if (InRange(b0, 0xF0, 0xF4)) {
            need = 3;
            code = b0 & 0x07;
            // After F0 a byte below 90 would be an overlong form, and after F4 a byte above 8F
            // would exceed U+10FFFF.
            if (b0 == 0xF0)
                low = 0x90;
            else if (b0 == 0xF4)
                high = 0x8F;
        } else {
            // Stray continuation bytes and bytes that cannot start a character are replaced one at
            // a time.
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                complete = false;
                break;
            }
            const auto b = static_cast<unsigned char>(bytes[j]);
            // Only the first continuation byte has a narrowed range.
            if (!(k == 0 ? InRange(b, low, high) : InRange(b, 0x80, 0xBF))) {
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (b & 0x3F);
        }
        // After a failure j stands on the byte that did not fit, which is then read as a possible
        // start. E2 82 41 therefore gives U+FFFD followed by 'A', and the 'A' is not lost.
        i = j;
        if (!complete) {
            out.push_back(static_cast<char16_t>(kReplacement));
            continue;
        }
        if (code >= 0x10000) {
            // For U+1F600 the remainder is 0xF600: its upper ten bits 0x3D give D83D, its lower
            // ten bits 0x200 give DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

String::WideText MakeWide(const std::u16string& units)
{
    String::WideText result(new char16_t[units.size() + 1]);
    std::memcpy(result.get(), units.data(), units.size() * sizeof(char16_t));
    // The array starts uninitialised and memcpy copies the text alone, so the terminator has to be
    // written here.
    result[units.size()] = u'\0';
    return result;
}

String::WideText ConvertToWide(std::string_view bytes, int encoding)
{
    // The input ends at its first NUL byte.
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    if (encoding == 3) {
        std::u16string units;
        // Units written before a failure are discarded, so the caller gets an empty text and not a
        // partial one.
        if (!Platform::Locale::ConvertToUtf16(bytes, "CP932", units))
            units.clear();
        return MakeWide(units);
    }
    // There is no ANSI code page here: every other encoding number reads UTF-8.
    return MakeWide(DecodeUtf8(bytes));
}

} // namespace

// Writes code in its shortest form without checking it. The caller must keep out surrogates and
// values above U+10FFFF; FromWide replaces unpaired surrogates before calling.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC splits into 0x2, 0x02 and 0x2C and is written as E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Gives the length, 1 to 4, of the character at the start of bytes, or 0 when bytes is empty or
// starts ill-formed. What follows that character is not examined. The byte ranges match those in
// DecodeUtf8, and a change to one belongs in both.
std::size_t WellFormedUtf8Length(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char b0 = at(0);
    if (b0 < 0x80)
        return 1;
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;
    if (InRange(b0, 0xC2, 0xDF)) {
        need = 1;
    } else if (InRange(b0, 0xE0, 0xEF)) {
        need = 2;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (InRange(b0, 0xF0, 0xF4)) {
        need = 3;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The character takes need + 1 bytes. The size test must come first, as it is what makes
    // reading byte 1 valid.
    if (bytes.size() <= need || !InRange(at(1), low, high))
        return 0;
    // Byte 1 was already tested against its narrowed range, so the loop starts at 2.
    for (std::size_t k = 2; k <= need; ++k) {
        if (!InRange(at(k), 0x80, 0xBF))
            return 0;
    }
    return need + 1;
}

String::WideText String::ToWide(const String& text, int encoding)
{
    return ConvertToWide(text.View(), encoding);
}

String::WideText String::ToWide(const char* text, int encoding)
{
    // A null pointer counts as empty text; building a string_view from it would be undefined.
    return ConvertToWide(text ? std::string_view(text) : std::string_view(), encoding);
}

String::WideText String::ToWide(const char* text, unsigned int maxCount, int encoding)
{
    return ToWide(FromCharArray(text, maxCount), encoding);
}

String String::FromWide(const char16_t* text, int encoding)
{
    if (!text)
        return String();
    return FromWide(std::u16string_view(text, WideLength(text)), encoding);
}

String String::FromWide(std::u16string_view text, int /*encoding: UTF-8 for every number*/)
{
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos)
        text = text.substr(0, nul);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // The bound on i + 1 is tested before the next unit is read, so a high surrogate in last
        // place falls through to the replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Reverses the split made in DecodeUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            const char32_t code =
                0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, code);
            // Steps over the low surrogate, which has been used up with the high one.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return String(std::move(out));
}

// Counts UTF-16 units, so a surrogate pair counts as 2. The text must be NUL-terminated; null
// gives 0.
unsigned int String::WideLength(const char16_t* text)
{
    if (!text)
        return 0;
    unsigned int n = 0;
    while (text[n] != u'\0')
        ++n;
    return n;
}

} // namespace XqCore::Private
