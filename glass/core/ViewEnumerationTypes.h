#pragma once

// The enumerations of the curve, alt-solo and spectrum views as Glass property types
// ("Enum: CurveViewFillDirection", ...): what layout files, style sheets and the design tools
// read and write for those views' enumerated properties.
namespace Glass {

// Enters the five types into the Glass property-type table and prepares their name tables; later
// calls change nothing. The thread that sets the UI up, before any serializer is filled.
void RegisterViewEnumerationTypes();

} // namespace Glass
