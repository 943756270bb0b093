#pragma once

#include "canvas/draw/FontDescription.h"
#include "controller/ArrayRef.h"

#include <cstdint>

namespace Util {
class PropertySerializer;
}

namespace UI {

// The canvas's standard fonts by number, as windows name them in their "Font" property.
enum DefaultFont : std::int32_t {
    DEFAULTFONT_NORMAL = 0,
    DEFAULTFONT_SMALL,
    DEFAULTFONT_SMALLER,
    DEFAULTFONT_TINY,
    DEFAULTFONT_LARGE,
    DEFAULTFONT_LARGER,
    DEFAULTFONT_EVEN_LARGER,
    DEFAULTFONT_HUGE,
    DEFAULTFONT_SUPER_HUGE,
    DEFAULTFONT_NORMAL_ITALIC,
    DEFAULTFONT_NORMAL_BOLD,
    DEFAULTFONT_LARGER_BOLD,
    DEFAULTFONT_NORMAL_UNDERLINE,
    DEFAULTFONT_NARROW,
    DEFAULTFONT_UNICODE,
    DEFAULTFONT_UNICODE_ITALIC,
    DEFAULTFONT_MONOSPACE,
};
inline constexpr int kDefaultFontCount = 17;

// The names in value order, the position of a name being the member's value.
array_ref<const char*> DefaultFontNames();
// Registers DefaultFont as the named enumeration "Font" unless that name is taken. UI thread.
void RegisterDefaultFontType(Util::PropertySerializer& serializer);

// Which families the standard fonts take: the installed ones ("Arial", "Arial Unicode MS",
// "Consolas") or the font files of the embedded archive under "UI/fonts/". Any other value gives
// every font an empty family.
enum class FontSet : std::int32_t { System = 0, Archive = 1 };

// The standard font `id` (0 to 16) of the set: family, size in pixels, smoothing (textRendering 1,
// except the underlined font), bold, italic and underline; flagA only for the tiny font, flagB
// never. An id outside the table gives the description's defaults. Any thread.
FontDescription StandardFontDescription(FontSet set, int id);

} // namespace UI
