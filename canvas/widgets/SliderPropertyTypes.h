#pragma once

#include "canvas/widgets/Orientation.h"
#include "controller/ArrayRef.h"
#include "controller/SliderScale.h"

#include <cstdint>

namespace Util {
class PropertySerializer;
}

namespace UI {

// The canvas's standard fonts by number, as slider groups and labels name them.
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

// Name tables in value order, the position of a name being the member's value.
array_ref<const char*> OrientationNames();
array_ref<const char*> SliderScaleTypeNames();
array_ref<const char*> DefaultFontNames();

// Registers "Orientation", "Scale Type" and "Font" as named enumerations with a canvas's
// serialiser, each only when the name is still free. UI thread.
void RegisterSliderPropertyTypes(Util::PropertySerializer& serializer);

} // namespace UI
