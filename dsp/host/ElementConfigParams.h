#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "dsp/element/Element.h"

namespace DSP {

// The element's parameters of kind Config in the user's settings store, under
// "Params.<module>.<Float|Bool|Enum>.<name>" (see MakeElementConfigParamKey). The module name is
// the one the DSP set holds the element under. UI thread; both touch the store's files.
void SaveElementConfigParams(const XqCore::Private::String& moduleName, const Element& element,
                             const XqCore::Private::ConfigFileImpl& store);
// A value missing from the store loads as the parameter's default; a stored non-finite float is
// ignored (the parameter keeps its value).
void LoadElementConfigParams(const XqCore::Private::String& moduleName, Element& element,
                             const XqCore::Private::ConfigFileImpl& store);

} // namespace DSP
