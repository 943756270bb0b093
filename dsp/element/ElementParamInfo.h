#pragma once

#include "dsp/element/ElementParam.h"

#include <map>
#include <variant>

namespace DSP {

class ElementDispatcher;

// The description of one parameter as the plug-in describes it to the host: 0 float, 1 bool,
// 2 enumeration form. Any thread (reads registration data only).
struct ElementParamInfoCommon {
    XqCore::Private::String displayName;
    std::int32_t kind = 0;
    XqCore::Private::String label;
    bool flag = false;
    std::int32_t role = 25;
};
struct ElementFloatParamInfo : ElementParamInfoCommon {
    float defaultValue = 0.0f;
    float lowerBound = 1.0f;
    float upperBound = 0.0f;
};
struct ElementBoolParamInfo : ElementParamInfoCommon {
    bool defaultValue = false;
};
struct ElementEnumParamInfo : ElementParamInfoCommon {
    std::uint32_t defaultIndex = 0;
    std::uint32_t firstIndex = 1;
    std::uint32_t lastIndex = 0;
    std::map<std::uint32_t, XqCore::Private::String> labels;
};
using ElementParamInfo = std::variant<ElementFloatParamInfo, ElementBoolParamInfo, ElementEnumParamInfo>;

ElementParamInfo MakeElementParamInfo(XqCore::Private::String displayName, const ElementParamVariant& param);
// Throws std::out_of_range when no parameter has the name at that index.
ElementParamInfo ElementParamInfoForIndex(const ElementDispatcher& dispatcher, std::uint32_t index);

} // namespace DSP
