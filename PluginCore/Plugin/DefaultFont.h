#pragma once

#include "XqBase/common/String.h"

#include <cstdint>

// The product's default font, from which start-up constants build their fonts. Constant data; any
// thread.
namespace XqPluginCore {

// A font family: a family the system provides by name, or a font file among the embedded
// resources. The UI layer resolves it when it draws.
struct FontFamily {
    enum class Kind : std::uint8_t { BuiltIn, Resource };
    Kind kind = Kind::BuiltIn;
    XqCore::Private::String name; // family name or resource path

    bool operator==(const FontFamily&) const = default;
};

struct FontDescription {
    FontFamily family;
    float size = 0; // points
    std::int32_t style = 0;
    std::int32_t weight = 0;

    bool operator==(const FontDescription&) const = default;
};

inline constexpr const char* kDefaultFontResource = "UI/fonts/Roboto-Regular.ttf";

// The family of a font file in the embedded resources.
FontFamily FontFamilyFromResource(const XqCore::Private::String& resourcePath);

// The default font file at `size` points, style fields 0.
FontDescription GetDefaultFontPath(float size);

} // namespace XqPluginCore
