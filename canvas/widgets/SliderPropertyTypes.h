#pragma once

#include "canvas/core/DefaultFonts.h"
#include "canvas/widgets/Orientation.h"
#include "controller/ArrayRef.h"
#include "controller/SliderScale.h"

#include <cstdint>

namespace Util {
class PropertySerializer;
}

namespace UI {

// Name tables in value order, the position of a name being the member's value.
array_ref<const char*> OrientationNames();
array_ref<const char*> SliderScaleTypeNames();

// Registers "Orientation", "Scale Type" and "Font" as named enumerations with a canvas's
// serialiser, each only when the name is still free. UI thread.
void RegisterSliderPropertyTypes(Util::PropertySerializer& serializer);

} // namespace UI
