/*
 * Looks up equalizer value identifiers by number or by name, and reports their names and count.
 * Number lookups are checked against the last enumerator, while the names, the count and the name
 * lookup come from one private table whose entries are turned into EQParamID by value. The two
 * lists must therefore agree in order as well as in length.
 */
#include "dsp/eq/EQParamID.h"

#include "XqBase/common/Enum.h"

#include <stdexcept>

namespace PlumblineDSP::detail {

// The name table, in the declaration order of EQParamID.
XQ_ENUM(EQParamIDNames, std::int32_t, BandFrequency, BandGain, BandQ, BandEnable, BandVisible, BandShape,
        BandIsStatic, BandDynamicsMode, BandThreshold, Bypass, GlobalBypass, MaxNumBands, AltSoloActive,
        AltSoloFrequency, AltSoloGain, AltSoloQ, BandSoloEnable, BandSoloBandIndex, BandSoloCutoffLow,
        BandSoloCutoffHigh, SupportedBandShapes, EQMode, IsHybridEQ, BandDisplayQ);

// Compares lengths only: 24 names against BandDisplayQ, which is 23, plus one. Two swapped names
// would still compile.
static_assert(XqCore::EnumCount<EQParamIDNames>() == std::size_t(EQParamID::BandDisplayQ) + 1);

} // namespace PlumblineDSP::detail

using PlumblineDSP::detail::EQParamIDNames;

EQParamID EQParamID::_from_integral(std::int64_t value)
{
    if (const std::optional<EQParamID> id = _from_integral_nothrow(value)) {
        return *id;
    }
    throw std::runtime_error("EQParamID::_from_integral: invalid argument");
}

std::optional<EQParamID> EQParamID::_from_integral_nothrow(std::int64_t value)
{
    if (value < 0 || value > BandDisplayQ) {
        return std::nullopt;
    }
    return EQParamID(static_cast<_enumerated>(value));
}

std::optional<EQParamID> EQParamID::_from_string_nocase_nothrow(std::string_view name)
{
    if (const std::optional<EQParamIDNames> found = XqCore::EnumFromName<EQParamIDNames>(name)) {
        return EQParamID(static_cast<_enumerated>(*found));
    }
    return std::nullopt;
}

std::size_t EQParamID::_size()
{
    return XqCore::EnumCount<EQParamIDNames>();
}

const char* EQParamID::_name_of(std::size_t index)
{
    const auto names = XqCore::EnumNames<EQParamIDNames>();
    // An index of 24 or more gives null.
    return index < names.size() ? names[index] : nullptr;
}
