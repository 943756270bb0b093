#pragma once

#include "XqBase/common/String.h"

namespace Controller {

class FloatParam;
class BoolParam;
class EnumParam;

// The UI's controllers of an element's parameters, by name; null for an unknown name or type.
// UI thread.
class ControllerSet {
public:
    virtual FloatParam* GetFloatParam(const XqCore::Private::String& name) = 0;
    virtual BoolParam* GetBoolParam(const XqCore::Private::String& name) = 0;
    virtual EnumParam* GetEnumParam(const XqCore::Private::String& name) = 0;
    virtual ~ControllerSet() = default;
};

} // namespace Controller
