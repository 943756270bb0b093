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

// The element's extra bytes, record upgrade and meter map. The base element has no extra bytes (size 0,
// nothing written or read) and upgrades nothing; no element of this layer overrides that. These
// are the one place to forward to the element's own operations once elements can carry extra
// bytes.
inline std::uint32_t ExtraBytesSize(const Element&)
{
    return 0;
}
inline std::uint32_t DefaultExtraBytesSize(const Element& element)
{
    return ExtraBytesSize(element);
}
inline void WriteExtraBytes(const Element&, std::span<std::uint8_t>) {}
inline void WriteDefaultExtraBytes(const Element&, std::span<std::uint8_t>) {}
inline void ReadExtraBytes(Element&, std::span<const std::uint8_t>) {}
inline void UpgradeParamData(Element&, ElementParamData&) {}
// The element's meters by name; the base element registers none.
inline std::map<XqCore::Private::String, Controller::KVCObject*> MeterMapOf(const Element&)
{
    return {};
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
