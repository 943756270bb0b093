#pragma once

#include "XqBase/common/String.h"
#include "controller/ValueRange.h"
#include "dsp/element/ElementTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Pieces the equalizer elements of this folder build their parameters with. Pure functions: any
// thread; BandName allocates.
namespace DSP::Shared::EqualizerDetail {

// Options of an element that marks itself initialised at the end of its own construction.
inline ElementOptions SelfReadyOptions()
{
    ElementOptions options;
    options.ClearFlag();
    return options;
}

// An element configuration with its defaults and the given band count.
template <class Config> Config WithBandCount(std::uint32_t bandCount)
{
    Config config;
    config.bandCount = bandCount;
    return config;
}

// A per-band parameter name: "%1" becomes the band's number counted from 1.
inline XqCore::Private::String BandName(const char* pattern, std::uint32_t band)
{
    return XqCore::Private::String(pattern).Arg(band + 1);
}

// A field of a change from outside: a value that is not finite makes the field absent, others are
// limited to the range.
inline void LimitField(bool& present, float& value, value_range<float> range)
{
    if (!present)
        return;
    if (!std::isfinite(value))
        present = false;
    else
        value = std::clamp(value, range.min, range.max);
}

} // namespace DSP::Shared::EqualizerDetail
