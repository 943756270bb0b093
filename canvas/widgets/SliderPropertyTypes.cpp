/*
 * Supplies the name tables for the slider enumerations and registers them with a canvas's
 * serialiser, so that properties of these types can be named by text.
 */
#include "canvas/widgets/SliderPropertyTypes.h"

#include "controller/Properties/PropertySerializer.h"

#include <array>

namespace UI {

namespace {

constexpr std::array<const char*, 2> kOrientationNames = {"Horizontal", "Vertical"};

} // namespace

array_ref<const char*> OrientationNames() { return kOrientationNames; }
array_ref<const char*> SliderScaleTypeNames() { return kSliderScaleTypeNames; }

void RegisterSliderPropertyTypes(Util::PropertySerializer& serializer)
{
    RegisterDefaultFontType(serializer);
    // Checking first lets several callers share one serialiser: whichever comes first registers
    // the name.
    if (!serializer.IsTypeRegistered("Orientation"))
        serializer.RegisterNamedEnumType<Orientation>("Orientation", OrientationNames());
    if (!serializer.IsTypeRegistered("Scale Type"))
        serializer.RegisterNamedEnumType<SliderScaleType>("Scale Type", SliderScaleTypeNames());
}

} // namespace UI
