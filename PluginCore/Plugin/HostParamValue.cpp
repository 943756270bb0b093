/*
 * Converts between the host's single float and the typed parameter values. FromHostValue only
 * converts, while SetFromHostIfChanged also compares with the current value and writes through the
 * handle. Both reject non-finite input before ToIndex sees it.
 */
#include "PluginCore/Plugin/HostParamValue.h"

#include <algorithm>
#include <cmath>

namespace PluginCore {

namespace {

// Half away from zero, then into [minimum, maximum] (an empty range clamps nothing).
unsigned int ToIndex(float value, unsigned int minimum, unsigned int maximum)
{
    // The sum is done in double: the largest float below 0.5 plus 0.5 would round to 1 in float,
    // but stays below 1 here and truncates to 0.
    const double rounded = std::trunc(static_cast<double>(value) + (value >= 0.0f ? 0.5 : -0.5));
    const double low = minimum <= maximum ? minimum : 0.0;
    const double high = minimum <= maximum ? maximum : 4294967295.0;
    // Clamping comes before the cast because converting a negative or too large double to unsigned
    // is undefined. With range 0 to 5, 7.6 gives 8 and then 5; -2.5 gives -3 and then 0.
    return static_cast<unsigned int>(std::clamp(rounded, low, high));
}

DSP::ElementThreadID Side(std::uint32_t thread)
{
    // Any number other than UIThread counts as the DSP side.
    return thread == DSP::UIThread ? DSP::UIThread : DSP::DSPThread;
}

} // namespace

float ToHostValue(const DSP::ParamValue& value)
{
    switch (value.index()) {
    case 1:
        return std::get<1>(value) ? 1.0f : 0.0f;
    case 2:
        return static_cast<float>(std::get<2>(value));
    default:
        return std::get<0>(value);
    }
}

std::optional<DSP::ParamValue> FromHostValue(const DSP::HostParamDescription& description, float value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    switch (description.index()) {
    case 1:
        return DSP::ParamValue(std::in_place_index<1>, value >= 0.5f);
    case 2: {
        const auto& d = std::get<2>(description);
        // The alternative is chosen by index, so no implicit conversion between bool, float and
        // unsigned can pick another.
        return DSP::ParamValue(std::in_place_index<2>, ToIndex(value, d.minimum, d.maximum));
    }
    default:
        return DSP::ParamValue(std::in_place_index<0>, value);
    }
}

float ReadHostValue(const DSP::ElementParamVariant& handle, DSP::ElementThreadID thread)
{
    return ToHostValue(handle.ReadValue(thread));
}

bool SetFromHostIfChanged(const DSP::ElementParamVariant& handle, float value, std::uint32_t thread)
{
    // An empty handle (a name the module lacks) takes nothing, so nothing changes.
    if (!std::isfinite(value) || !std::visit([](const auto& p) { return p.IsValid(); }, handle.Get()))
        return false;
    const DSP::ElementThreadID side = Side(thread);
    const DSP::ParamValueSource source{kHostChangeSource, side};
    if (const DSP::ElementParam<bool>* p = handle.AsBool()) {
        const bool next = value >= 0.5f;
        if (p->GetValue(side) == next)
            return false;
        p->SetValue(side, next, source);
        return true;
    }
    if (const DSP::ElementParamEnum* p = handle.AsEnum()) {
        const auto range = p->GetRange();
        const unsigned int next = ToIndex(value, range.min, range.max);
        if (p->GetValue(side) == next)
            return false;
        p->SetValue(side, next, source);
        return true;
    }
    // Bool and enumeration have returned above, so the handle is used as a float without a null
    // test.
    const DSP::ElementParam<float>* p = handle.AsFloat();
    const float current = p->GetValue(side);
    if (!std::isnan(current) && current == value)
        return false;
    p->SetValue(side, value, source);
    return true;
}

} // namespace PluginCore
