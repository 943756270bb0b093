#pragma once

#include "XqBase/common/String.h"
#include "dsp/element/ElementParam.h"

#include <variant>
#include <vector>

// What a host is told about one automatable parameter: its display name and the values the
// element parameter's own description gives. Built on the UI thread; allocates.
namespace DSP {

struct HostFloatParamDescription {
    XqCore::Private::String name;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    XqCore::Private::String units;
    // The parameter's own description: storage kind, units, display flag, type code.
    ParamSpec display;
};

struct HostBoolParamDescription {
    XqCore::Private::String name;
    bool defaultValue = false;
    ParamSpec display;
};

struct HostEnumParamDescription {
    XqCore::Private::String name;
    unsigned int minimum = 0;
    unsigned int maximum = 0;
    unsigned int defaultValue = 0;
    // One label per value from minimum to maximum.
    std::vector<XqCore::Private::String> labels;
    ParamSpec display;
};

// By the handle's kind: 0 float, 1 bool, 2 enumeration.
using HostParamDescription =
    std::variant<HostFloatParamDescription, HostBoolParamDescription, HostEnumParamDescription>;

// An empty handle gives a float description with an empty range.
HostParamDescription DescribeHostParameter(const ElementParamVariant& param,
                                           const XqCore::Private::String& displayName);

} // namespace DSP
