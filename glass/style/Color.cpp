/*
 * Turns colours into text and packed integers and back. Parse hands its text to ParseText, which
 * picks the notation from the number of pieces left by splitting at commas and at blanks; the
 * hexadecimal notations all end in FromRGB. On the way out Byte rounds red, green and blue to 8
 * bits, so a colour written and read again can differ slightly from the floats it started with.
 */
#include "glass/style/Color.h"

#include "glass/style/StyleSyntax.h"
#include "glass/style/TextForms.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Glass {

namespace {

using XqCore::Private::String;

float Clamped(float component) noexcept
{
    // std::clamp would hand NaN through, and converting NaN to an integer in Byte is undefined, so
    // NaN becomes 0 first.
    return std::isnan(component) ? 0.0f : std::clamp(component, 0.0f, 1.0f);
}

std::uint32_t Byte(float component) noexcept
{
    // Adding 0.5 makes the truncating cast round: a component of 0.5 gives 128.0 and so 128.
    return static_cast<std::uint32_t>(Clamped(component) * 255.0f + 0.5f);
}

std::optional<std::uint32_t> Hex(const String& piece)
{
    const XqCore::Private::checked_value<unsigned int> value = String::ToUInt(piece, 16);
    if (!value.valid)
        return std::nullopt;
    return value.value;
}

std::optional<Color> ParseText(const String& text)
{
    const std::vector<String> commas = Private::SplitCommaList(text);
    const std::vector<String> blanks = Private::SplitBlankList(text);
    if (commas.size() == 1 && blanks.size() == 1) {
        const std::string& s = text.StdString();
        if (const std::size_t dot = s.find('.'); dot != std::string::npos) {
            const std::optional<std::uint32_t> alpha = Hex(String(s.substr(dot + 1)));
            const std::optional<std::uint32_t> rgb = Hex(Private::SplitBlankList(String(s.substr(0, dot)))[0]);
            if (!alpha || !rgb)
                return std::nullopt;
            // The digits after the dot are a byte, not a decimal fraction: "ff0000.80" has alpha
            // 0x80 / 255, about 0.502.
            return Color::FromRGB(*rgb, static_cast<float>(*alpha) / 255.0f);
        }
        if (const std::optional<std::uint32_t> rgb = Hex(commas[0]))
            return Color::FromRGB(*rgb, 1.0f);
        return std::nullopt;
    }
    const auto withAlpha = [](const std::vector<String>& pieces) -> std::optional<Color> {
        const std::optional<std::uint32_t> rgb = Hex(pieces[0]);
        const std::optional<float> alpha = Private::FiniteFloat(pieces[1]);
        if (!rgb || !alpha)
            return std::nullopt;
        return Color::FromRGB(*rgb, *alpha);
    };
    if (commas.size() == 2)
        return withAlpha(commas);
    if (blanks.size() == 2)
        return withAlpha(blanks);
    if (commas.size() == 4) {
        std::array<float, 4> c{};
        for (std::size_t i = 0; i < 4; ++i) {
            const std::optional<float> v = Private::FiniteFloat(commas[i]);
            if (!v)
                return std::nullopt;
            c[i] = *v;
        }
        return Color{c[0], c[1], c[2], c[3]};
    }
    return std::nullopt;
}

} // namespace

std::string Color::ToString(const Color& color)
{
    std::string text = fmt::format("{:02x}{:02x}{:02x}", Byte(color.red), Byte(color.green), Byte(color.blue));
    // An alpha of 1 or more, or NaN, is left out; a smaller one is written unclamped.
    if (color.alpha < 1.0f) {
        text += ' ';
        text.append(Style::ShortestText(color.alpha));
    }
    return text;
}

std::optional<Color> Color::Parse(std::string_view text) noexcept
{
    // Splitting allocates and may throw, which would end the program if it left this noexcept
    // function.
    try {
        return ParseText(String(text));
    } catch (...) {
        return std::nullopt;
    }
}

Color Color::FromRGB(std::uint32_t rgb, float alpha) noexcept
{
    // Bits 24 and up are dropped; alpha is taken unclamped.
    return Color{static_cast<float>((rgb >> 16) & 0xffu) / 255.0f, static_cast<float>((rgb >> 8) & 0xffu) / 255.0f,
                 static_cast<float>(rgb & 0xffu) / 255.0f, alpha};
}

std::uint32_t Color::ToARGB() const noexcept
{
    return (Byte(alpha) << 24) | (Byte(red) << 16) | (Byte(green) << 8) | Byte(blue);
}

} // namespace Glass
