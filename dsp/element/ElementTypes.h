#pragma once

#include "XqBase/Util/ChannelConfig.h"
#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <variant>

namespace DSP {

// The thread on whose behalf a value operation runs; callers always name it.
enum ElementThreadID : std::uint32_t { DSPThread = 0, UIThread = 1 };

// Travels with every parameter change. kind 1: a change made for the host, never reported back to
// it; origin: the thread on which the change began.
// Aligned to its size: the atomic holding it is then a plain 8-byte atomic with every compiler,
// with no call into a lock-based library routine.
struct alignas(8) ParamValueSource {
    std::uint32_t kind = 0;
    std::uint32_t origin = 0;

    friend bool operator==(const ParamValueSource&, const ParamValueSource&) = default;
};

inline ParamValueSource DefaultSource(std::uint32_t thread)
{
    return ParamValueSource{0, thread};
}

// A thread's current source: set only while a change derived from another one is delivered.
using ValueSourceSlot = XqCore::Private::checked_value<ParamValueSource>;

// A parameter value with its type: 0 float, 1 bool, 2 unsigned int (enumerations).
using ParamValue = std::variant<float, bool, unsigned int>;
using ParamValueVariant = ParamValue;

// What a parameter is beyond name, range and default; fixed at registration.
struct ParamSpec {
    // 0 ordinary (dumped and saved), 1 saved separately, 2 neither.
    std::uint32_t kind = 0;
    XqCore::Private::String units;
    bool displaySetting = false;
    std::uint32_t typeCode = 25;
};
using ParamDisplayInfo = ParamSpec;

// The shared empty description (kind 0, no units, flag clear, type code 25).
const ParamSpec& EmptyParamSpec();

// Construction options of an element.
struct ElementOptions {
    float fadeTime = 0.01f;
    std::uint32_t numAuxInputs = 0;
    std::uint32_t numAuxOutputs = 0;
    std::uint32_t numLanes = 1;
    bool guardThreadAccess = true;

    ElementOptions& SetNumAuxInputs(std::uint32_t n)
    {
        numAuxInputs = n;
        return *this;
    }
    ElementOptions& SetNumAuxOutputs(std::uint32_t n)
    {
        numAuxOutputs = n;
        return *this;
    }
    ElementOptions& SetNumLanes(std::uint32_t n)
    {
        numLanes = n;
        return *this;
    }
    ElementOptions& ClearFlag()
    {
        guardThreadAccess = false;
        return *this;
    }
};

// A position in the host's transport, each part optional.
struct TimelineInfo {
    XqCore::Private::checked_value<std::int32_t> tempoOrBar;
    XqCore::Private::checked_value<std::int64_t> samplePosition;
    XqCore::Private::checked_value<std::int32_t> third;
};

} // namespace DSP
