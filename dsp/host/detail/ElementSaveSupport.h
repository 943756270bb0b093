#pragma once

#include "controller/KeyValueCoding.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementParam.h"
#include "dsp/host/ElementParamData.h"

#include <cstdint>
#include <map>
#include <span>
#include <type_traits>

namespace DSP::detail {

static_assert(std::is_same_v<ElementParamValue, ParamValue>, "one value union for records and elements");

// The element's extra bytes, record upgrade and meter map, as the save path reaches them.
inline std::uint32_t ExtraBytesSize(const Element& element)
{
    return element.GetExtraBytesSize();
}
inline std::uint32_t DefaultExtraBytesSize(const Element& element)
{
    return element.GetDefaultExtraBytesSize();
}
inline void WriteExtraBytes(const Element& element, std::span<std::uint8_t> bytes)
{
    element.WriteExtraBytes(bytes);
}
inline void WriteDefaultExtraBytes(const Element& element, std::span<std::uint8_t> bytes)
{
    element.WriteDefaultExtraBytes(bytes);
}
inline void ReadExtraBytes(Element& element, std::span<const std::uint8_t> bytes)
{
    element.ReadExtraBytes(bytes);
}
inline void UpgradeParamData(Element& element, ElementParamData& record)
{
    element.UpgradeParamData(record);
}
inline std::map<XqCore::Private::String, Controller::KVCObject*> MeterMapOf(const Element& element)
{
    return element.GetMeterResultProviders();
}

inline ParamStorageKind StorageKindOf(const ElementParamVariant& param)
{
    return static_cast<ParamStorageKind>(param.GetSpec().kind);
}

// The storage kind the element reports for a name (kind Param for names it lacks).
inline ParamStorageKind StorageKindOf(const Element& element, const XqCore::Private::String& name)
{
    return static_cast<ParamStorageKind>(element.GetParamInfo(name).kind);
}

} // namespace DSP::detail
