#pragma once

#include "XqBase/common/String.h"

namespace DSP {

// The settings-store key of one element parameter: "Params", the module name, the type word
// ("Float", "Bool" or "Enum") and the parameter name joined by dots, with every "/" and "\"
// turned into "-" so the parameter stays one value directly under the store's own key.
XqCore::Private::String MakeElementConfigParamKey(const XqCore::Private::String& moduleName,
                                                  const XqCore::Private::String& typeWord,
                                                  const XqCore::Private::String& paramName);

} // namespace DSP
