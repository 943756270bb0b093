#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "controller/ValueRange.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <variant>

// The preset records are plain values: no locks, no shared state; whoever holds one guards it.
namespace Preset {

using XqCore::Private::checked_value;

// One element parameter of a preset: its value, an optional binding to a macro slider (start,
// end, scale) or to a macro check box (invert), its category, default and clamp range.
template <class T> struct PresetParam {
    checked_value<T> tValue;
    checked_value<T> tStartValue;
    checked_value<T> tEndValue;
    XqCore::Private::String idPresetCategory;
    checked_value<std::uint32_t> iSliderID;
    checked_value<std::uint32_t> iCheckBoxID;
    checked_value<std::uint32_t> iScaleType;
    checked_value<bool> bInvert;
    // Set by a file object that assigned the value from loaded data; not part of equality.
    bool bAssigned = false;
    T defaultValue{};
    value_range<T> range;

    friend bool operator==(const PresetParam& a, const PresetParam& b)
    {
        return a.tValue == b.tValue && a.tStartValue == b.tStartValue && a.tEndValue == b.tEndValue &&
               a.idPresetCategory == b.idPresetCategory && a.iSliderID == b.iSliderID &&
               a.iCheckBoxID == b.iCheckBoxID && a.iScaleType == b.iScaleType && a.bInvert == b.bInvert &&
               a.defaultValue == b.defaultValue && a.range == b.range;
    }
};

// 0 float, 1 bool, 2 unsigned (enumerations); the alternative is part of the value.
using PresetParamVariant = std::variant<PresetParam<float>, PresetParam<bool>, PresetParam<unsigned int>>;

// (element identifier, parameter identifier).
struct ParamKey {
    XqCore::Private::String first;
    XqCore::Private::String second;

    friend bool operator==(const ParamKey& a, const ParamKey& b)
    {
        return a.first == b.first && a.second == b.second;
    }
    friend bool operator<(const ParamKey& a, const ParamKey& b)
    {
        if (a.first < b.first)
            return true;
        if (b.first < a.first)
            return false;
        return a.second < b.second;
    }
};

// Two 64-bit FNV-1a hashes of the texts, combined by a fixed 64-bit mix. Only the bytes before a
// text's first NUL are hashed, as only those take part in key equality.
struct ParamKeyHash {
    std::size_t operator()(const ParamKey& key) const noexcept;
};

// Unordered; nothing depends on its iteration order.
using ParamMap = std::unordered_map<ParamKey, PresetParamVariant, ParamKeyHash>;

// The flattened value of one parameter: 0 float, 1 unsigned (a bool travels as 0 or 1).
struct SerializedParamValue : std::variant<float, unsigned int> {
    using std::variant<float, unsigned int>::variant;
};

// A serialized value read as a parameter of type T: float to bool is "not zero" (NaN is true);
// float to unsigned truncates toward zero to a signed 64-bit integer and keeps its low 32 bits
// (NaN and values beyond that integer's range give 0); unsigned to float is the nearest float.
template <class T> T ConvertSerializedValue(const SerializedParamValue& value);
template <> float ConvertSerializedValue<float>(const SerializedParamValue& value);
template <> bool ConvertSerializedValue<bool>(const SerializedParamValue& value);
template <> unsigned int ConvertSerializedValue<unsigned int>(const SerializedParamValue& value);

// The stored value of tValue, present or not.
SerializedParamValue SerializeParamValue(const PresetParamVariant& param);

// Converts the value into the parameter's type, clamped to its range when it has one, and makes
// it a plain present value: every binding member absent; category, default, range and bAssigned
// kept. A non-finite value counts as absent: false, and nothing changes.
bool AssignPlainValue(PresetParamVariant& param, const SerializedParamValue& value);

} // namespace Preset
