#pragma once

#include "dsp/chain/HostParameterDescription.h"
#include "dsp/element/ElementParam.h"
#include "dsp/element/ElementTypes.h"

#include <cstdint>
#include <optional>

// Parameter values as the host exchanges them: one 32-bit float (a float parameter's value, 1 or 0
// for a switch, the index of an enumeration). Host values are outside input: a non-finite value
// changes nothing and an enumeration index is clamped to the parameter's range.
// Any thread, on behalf of the thread named; no allocation, no lock.
namespace PluginCore {

// The origin of a change the host made; the element does not report it back to the host.
inline constexpr std::uint32_t kHostChangeSource = 1;

float ToHostValue(const DSP::ParamValue& value);

// By the description's kind: the float itself, a switch on at 0.5 and above, an index rounded
// half away from zero and clamped to the range. Nothing for a non-finite value.
std::optional<DSP::ParamValue> FromHostValue(const DSP::HostParamDescription& description, float value);

// The handle's value as the given side sees it; 0 for an empty handle.
float ReadHostValue(const DSP::ElementParamVariant& handle, DSP::ElementThreadID thread = DSP::UIThread);

// Converts the host value for the handle's kind and sets it on behalf of the thread when it
// differs from the current value (a NaN current value always differs). True when it was set;
// an empty handle sets nothing and answers false.
bool SetFromHostIfChanged(const DSP::ElementParamVariant& handle, float value, std::uint32_t thread);

} // namespace PluginCore
