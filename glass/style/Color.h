#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Glass {

// A colour as four floats, nominally 0..1: red, green, blue, alpha. Plain value.
struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    friend bool operator==(const Color&, const Color&) = default;

    // Six lower-case hexadecimal digits ("ff0000"), each channel clamped to 0..1 first; an alpha
    // below 1 follows after a blank in the shortest form that reads back, always with '.'.
    static std::string ToString(const Color& color);
    std::string ToString() const { return ToString(*this); }

    // "rrggbb", "rrggbb a" or "rrggbb,a", "r, g, b, a" (taken as they stand) and "rrggbb.AA" (a
    // hexadecimal alpha byte); every '#' counts as a blank. Empty for any other text; never throws.
    static std::optional<Color> Parse(std::string_view text) noexcept;

    // Red, green and blue from bits 16-23, 8-15 and 0-7 of `rgb`, each divided by 255.
    static Color FromRGB(std::uint32_t rgb, float alpha) noexcept;

    // 0xAARRGGBB with each component clamped to 0..1 (NaN as 0) and rounded.
    std::uint32_t ToARGB() const noexcept;
};

} // namespace Glass
