#include "dsp/eq/EQParamID.h"

#include "dsp/eq/detail/EnumNameTable.h"

#include <stdexcept>

namespace {

// Built on first use, so that other start-up initialisers may already read it.
const PlumblineDSP::detail::EnumNameTable& Names()
{
    static const PlumblineDSP::detail::EnumNameTable names(
        "BandFrequency,BandGain,BandQ,BandEnable,BandVisible,BandShape,BandIsStatic,BandDynamicsMode,"
        "BandThreshold,"
        "Bypass,GlobalBypass,MaxNumBands,AltSoloActive,AltSoloFrequency,AltSoloGain,AltSoloQ,BandSoloEnable,"
        "BandSoloBandIndex,BandSoloCutoffLow,BandSoloCutoffHigh,SupportedBandShapes,EQMode,IsHybridEQ,"
        "BandDisplayQ,");
    return names;
}

} // namespace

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
    if (const std::optional<std::size_t> index = Names().FindNoCase(name)) {
        return EQParamID(static_cast<_enumerated>(*index));
    }
    return std::nullopt;
}

std::size_t EQParamID::_size()
{
    return Names().Size();
}

const char* EQParamID::_name_of(std::size_t index)
{
    return Names().Name(index);
}
