#include "canvas/core/Canvas.h"

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/HexDigit.h"
#include "canvas/draw/Geometry.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

std::optional<std::uint32_t> Palette::GetColor(const String& key) const
{
    const auto it = m_colors.find(key);
    if (it == m_colors.end())
        return std::nullopt;
    return it->second;
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string Trimmed(const std::string& text)
{
    std::size_t a = 0;
    std::size_t b = text.size();
    while (a < b && IsBlank(text[a]))
        ++a;
    while (b > a && IsBlank(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

String RectToText(const Rect& r)
{
    return String(fmt::format("{}, {}, {}, {}", r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1));
}

// Left, top, width and height, each a signed decimal.
checked_value<Rect> RectFromText(const String& text)
{
    std::vector<std::string> parts{std::string()};
    for (char c : text.StdString()) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 4)
        return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const checked_value<int> n = String::ToInt(String(parts[static_cast<std::size_t>(i)]));
        if (!n.valid)
            return {};
        v[i] = n.value;
    }
    return Rect{v[0], v[0] + v[2] - 1, v[1], v[1] + v[3] - 1};
}

String ColorToText(unsigned int c)
{
    std::string text = fmt::format("{:02X}{:02X}{:02X}", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    if ((c >> 24) < 0xFF)
        text += fmt::format(".{:02X}", c >> 24);
    return String(text);
}

// RRGGBB, optionally one separator and AA; a leading '#' is allowed.
checked_value<unsigned int> ColorFromText(const String& text)
{
    std::string t = Trimmed(text.StdString());
    if (!t.empty() && t[0] == '#')
        t.erase(0, 1);
    if (t.size() != 6 && t.size() != 9)
        return {};
    auto pair = [&](std::size_t at) {
        const int hi = XqCore::Private::HexDigitValue(t[at]);
        const int lo = XqCore::Private::HexDigitValue(t[at + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    const int r = pair(0), g = pair(2), b = pair(4);
    const int a = t.size() == 9 ? pair(7) : 0xFF;
    if (r < 0 || g < 0 || b < 0 || a < 0)
        return {};
    return static_cast<unsigned int>(a) << 24 | static_cast<unsigned int>(r) << 16 |
           static_cast<unsigned int>(g) << 8 | static_cast<unsigned int>(b);
}

} // namespace

Canvas::Canvas()
    : m_styleSheet(std::make_shared<Util::StyleSheet>(&m_serializer)), m_uiThread(std::this_thread::get_id())
{
    RegisterPropertyTypes(m_serializer);
}

Canvas::~Canvas() = default;

void Canvas::RegisterPropertyTypes(Util::PropertySerializer& serializer)
{
    serializer.RegisterType<unsigned int>(
        "UInt", [](const unsigned int& v) { return String::NumberUInt(v); },
        [](const String& t) { return String::ToUInt(t); });
    serializer.RegisterType<checked_value<Rect>>(
        "Checked Rect",
        [](const checked_value<Rect>& v) { return v.valid ? RectToText(v.value) : String("invalid"); },
        [](const String& t) -> checked_value<checked_value<Rect>> {
            if (t.StdString() == "invalid")
                return checked_value<Rect>();
            return RectFromText(t);
        });
    serializer.RegisterType<String>(
        "String", [](const String& v) { return v; },
        [](const String& t) { return checked_value<String>(t); });
    serializer.RegisterType<String>(
        "KeyPath", [](const String& v) { return v; },
        [](const String& t) { return checked_value<String>(t); });
    serializer.RegisterType<bool>(
        "Bool", [](const bool& v) { return String(v ? "true" : "false"); },
        [](const String& t) -> checked_value<bool> {
            const String lower = t.ToLower();
            if (lower.StdString() == "true")
                return true;
            if (lower.StdString() == "false")
                return false;
            return {};
        });
    serializer.RegisterType<unsigned int>("Color", ColorToText, ColorFromText);
}

} // namespace UI
