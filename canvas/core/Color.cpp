#include "canvas/core/Color.h"

#include "XqBase/common/HexDigit.h"

#include <fmt/format.h>

#include <string>

namespace UI::Color {

using XqCore::Private::checked_value;
using XqCore::Private::String;

String ToString(unsigned int argb, bool withHash)
{
    std::string text = fmt::format("{}{:02X}{:02X}{:02X}", withHash ? "#" : "", (argb >> 16) & 0xFF,
                                   (argb >> 8) & 0xFF, argb & 0xFF);
    if ((argb >> 24) < 0xFF)
        text += fmt::format(".{:02X}", argb >> 24);
    return String(text);
}

checked_value<unsigned int> FromString(const String& text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    const std::string& s = text.StdString();
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    if (a < b && s[a] == '#')
        ++a;
    const std::string t = s.substr(a, b - a);
    if (t.size() != 6 && t.size() != 9)
        return {};
    const auto pair = [&](std::size_t at) {
        const int hi = XqCore::Private::HexDigitValue(t[at]);
        const int lo = XqCore::Private::HexDigitValue(t[at + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    const int r = pair(0), g = pair(2), bl = pair(4);
    const int alpha = t.size() == 9 ? pair(7) : 0xFF;
    if (r < 0 || g < 0 || bl < 0 || alpha < 0)
        return {};
    return static_cast<unsigned int>(alpha) << 24 | static_cast<unsigned int>(r) << 16 |
           static_cast<unsigned int>(g) << 8 | static_cast<unsigned int>(bl);
}

} // namespace UI::Color
