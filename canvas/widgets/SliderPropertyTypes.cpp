#include "canvas/widgets/SliderPropertyTypes.h"

#include "controller/Properties/PropertySerializer.h"

#include <array>

namespace UI {

namespace {

constexpr std::array<const char*, 2> kOrientationNames = {"Horizontal", "Vertical"};
constexpr std::array<const char*, 17> kDefaultFontNames = {
    "DEFAULTFONT_NORMAL",       "DEFAULTFONT_SMALL",         "DEFAULTFONT_SMALLER",
    "DEFAULTFONT_TINY",         "DEFAULTFONT_LARGE",         "DEFAULTFONT_LARGER",
    "DEFAULTFONT_EVEN_LARGER",  "DEFAULTFONT_HUGE",          "DEFAULTFONT_SUPER_HUGE",
    "DEFAULTFONT_NORMAL_ITALIC", "DEFAULTFONT_NORMAL_BOLD",  "DEFAULTFONT_LARGER_BOLD",
    "DEFAULTFONT_NORMAL_UNDERLINE", "DEFAULTFONT_NARROW",    "DEFAULTFONT_UNICODE",
    "DEFAULTFONT_UNICODE_ITALIC", "DEFAULTFONT_MONOSPACE"};

} // namespace

array_ref<const char*> OrientationNames() { return kOrientationNames; }
array_ref<const char*> SliderScaleTypeNames() { return kSliderScaleTypeNames; }
array_ref<const char*> DefaultFontNames() { return kDefaultFontNames; }

void RegisterSliderPropertyTypes(Util::PropertySerializer& serializer)
{
    if (!serializer.IsTypeRegistered("Font"))
        serializer.RegisterNamedEnumType<DefaultFont>("Font", DefaultFontNames());
    if (!serializer.IsTypeRegistered("Orientation"))
        serializer.RegisterNamedEnumType<Orientation>("Orientation", OrientationNames());
    if (!serializer.IsTypeRegistered("Scale Type"))
        serializer.RegisterNamedEnumType<SliderScaleType>("Scale Type", SliderScaleTypeNames());
}

} // namespace UI
