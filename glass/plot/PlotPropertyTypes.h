#pragma once

// The property types of the ruler, grid, curve and spectrum views: the directional interval and
// its optional form, the ruler's enumerations and points, the float list and its optional form
// (the curve view's dashes), and the spectrum enumerations.
namespace Glass {

// glass/plot's registration function: enters its types into the property-type table after those
// of the folders below, once (later calls do nothing). The thread that sets the UI up, before any
// serializer is filled.
void RegisterPlotPropertyTypes();

} // namespace Glass
