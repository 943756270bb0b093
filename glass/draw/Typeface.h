#pragma once

#include "platform/draw2d/Font.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Glass {

enum class FontType : std::int32_t { Serif = 0, SansSerif = 1, Monospace = 2 };
enum class FontWeight : std::int32_t { Normal = 0, Bold = 1 };
enum class FontStyle : std::int32_t { Normal = 0, Italic = 1 };

// A family by its installed name.
struct FontName {
    std::string name;
    friend bool operator==(const FontName&, const FontName&) = default;
};

// A font file among the product's resources, by its archive path.
struct FontResource {
    std::string path;
    friend bool operator==(const FontResource&, const FontResource&) = default;
};

// Alternatives in this order: generic (0), named (1), resource (2).
using FontFamily = std::variant<FontType, FontName, FontResource>;

// A font by value: candidate families, most preferred first, a size in points, weight and style.
// No field is range-checked.
struct Typeface {
    std::vector<FontFamily> families{FontType::SansSerif};
    float size = 12.0f;
    FontWeight weight = FontWeight::Normal;
    FontStyle style = FontStyle::Normal;

    Typeface() = default;
    Typeface(FontFamily family, float size, FontWeight weight = FontWeight::Normal, FontStyle style = FontStyle::Normal)
        : families{std::move(family)}, size(size), weight(weight), style(style)
    {
    }
    Typeface(std::vector<FontFamily> families, float size, FontWeight weight = FontWeight::Normal,
             FontStyle style = FontStyle::Normal)
        : families(std::move(families)), size(size), weight(weight), style(style)
    {
    }
    Typeface(std::vector<FontFamily> families, float size, FontStyle style)
        : families(std::move(families)), size(size), style(style)
    {
    }
    friend bool operator==(const Typeface&, const Typeface&) = default;

    // The font description: ["italic "]["bold "] size "pt " families joined by blanks; a name
    // is bare when it is letters and digits only and no keyword begins it, else quoted.
    static std::string ToString(const Typeface& typeface);
    std::string ToString() const { return ToString(*this); }
};

// The "Glass::Font" property type: modifiers "italic" and "bold" (each at most once, either
// order), a size read as a float followed at once by "pt", then one or more families separated
// by blanks: "sans-serif", "monospace", "serif" (as prefixes), a quoted name or a bare run of
// letters and digits. What follows the last family that reads is ignored. Empty when no size
// or no family reads; never throws. A name ending in ".ttf" or ".otf" is a font resource.
struct FontPropertyType {
    using ValueType = Typeface;
    static std::string TypeName() { return "Glass::Font"; }
    static std::optional<Typeface> deserialize(const std::string& text) noexcept;
    static std::string serialize(const Typeface& typeface) { return typeface.ToString(); }
};

// The simpler font of the draw context's text calls: size, slant (0 upright, 1 italic), weight
// (0 normal, 1 bold) and one generic or named family.
struct FontSpec {
    float size = 12.0f;
    int slant = 0;
    int weight = 0;
    std::variant<FontType, std::string> family = FontType::SansSerif;
};

namespace Private {

using SharedTypeface = std::shared_ptr<Draw2D::Face>;

// "Times New Roman", "Arial", "Courier"; any other value is read as sans-serif.
const char* FontFamilyFallback(FontType type);

// Installed families matched by the canvas text engine's rule, cached by (name, weight, style)
// compared byte for byte; the cache holds weak references, so a face nobody holds is made anew.
// UI thread.
SharedTypeface GetSystemTypeface(const std::string& name, FontWeight weight, FontStyle style);
SharedTypeface GetSystemTypeface(FontType type, FontWeight weight, FontStyle style);
// A font file of the resources (the first source that answers decides), its bytes copied; none
// when absent, empty or unreadable. Cached by path like the system faces.
SharedTypeface GetResourceTypeface(const std::string& path);
SharedTypeface ResolveFontFamily(const FontFamily& family, const Typeface& typeface);
// The first family that yields a face, without the final fallback.
SharedTypeface ResolveTypefaceWithoutFallback(const Typeface& typeface);
// The same, then "Arial" at normal weight and style.
SharedTypeface ResolveTypeface(const Typeface& typeface);
// The draw context's font: the family (generic ones by the table above) at weight 400 or 700
// and the slant, else "Arial" regular.
SharedTypeface ResolveFontSpec(const FontSpec& fontSpec);
// When `font` lacks a glyph for a character of the line, tries "Microsoft JhengHei" then
// "Arial" (the typeface's size and slant, regular weight), leaving the last that resolved on the
// font and stopping at the first that covers the line; returns the line in NFC then, else the
// line unchanged.
std::string FallbackForText(const std::string& text, Draw2D::Font& font, const Typeface& typeface);
// The face's bounding box at the font's size.
Draw2D::Rect FontBounds(const Draw2D::Font& font);

// The names other callers use for the same operations.
inline SharedTypeface TypefaceForFamilyName(const std::string& name, FontWeight weight, FontStyle style)
{
    return GetSystemTypeface(name, weight, style);
}
inline SharedTypeface TypefaceForResource(const std::string& path)
{
    return GetResourceTypeface(path);
}
inline SharedTypeface MatchFontForDrawing(const FontSpec& fontSpec)
{
    return ResolveFontSpec(fontSpec);
}
inline std::string ApplyFontFallback(const std::string& text, Draw2D::Font& font, const Typeface& typeface)
{
    return FallbackForText(text, font, typeface);
}

} // namespace Private
} // namespace Glass
