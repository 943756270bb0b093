#pragma once

#include "XqBase/common/CheckedValue.h"
#include "dsp/element/Element.h"
#include "dsp/host/ElementParamData.h"

namespace DSP {

// Writes a saved record into the element of the same name (exact text) when the record has a
// version; the element may upgrade the record first. Only parameters of kind Param are set, on the
// UI side, in one batch of changes; non-finite floats are skipped. UI thread.
void ApplyElementParamData(Element& element, ElementParamData& record);

// Whether the element's UI-side state equals the record: empty for a record of another element or
// without a version; floats equal within the tolerance. UI thread.
XqCore::Private::checked_value<bool> CompareElementParamData(const Element& element,
                                                             const ElementParamData& record, float tolerance);

} // namespace DSP
