#include "dsp/eq/BandShape.h"

#include "dsp/eq/detail/EnumNameTable.h"

#include <stdexcept>

namespace {

// Built on first use, so that other start-up initialisers may already read it.
const PlumblineDSP::detail::EnumNameTable& Names()
{
    static const PlumblineDSP::detail::EnumNameTable names(
        "Bell,Proportional_Q,Vintage_Bell,Band_Shelf,Analog_Low_Shelf,Resonant_Low_Shelf,Vintage_Low_Shelf,"
        "Analog_High_Shelf,Resonant_High_Shelf,Vintage_High_Shelf,Flat_Lowpass,Resonant_Lowpass,Flat_"
        "Highpass,"
        "Resonant_Highpass,Baxandall_Bass,Baxandall_Treble,Brickwall_Lowpass,Brickwall_Highpass,Surgical_"
        "Bell,"
        "Surgical_Low_Shelf,Surgical_High_Shelf,Surgical_Lowpass,Surgical_Highpass,");
    return names;
}

} // namespace

BandShape BandShape::_from_integral(std::int64_t value)
{
    if (const std::optional<BandShape> shape = _from_integral_nothrow(value)) {
        return *shape;
    }
    throw std::runtime_error("BandShape::_from_integral: invalid argument");
}

std::optional<BandShape> BandShape::_from_integral_nothrow(std::int64_t value)
{
    if (value < 0 || value > Surgical_Highpass) {
        return std::nullopt;
    }
    return BandShape(static_cast<_enumerated>(value));
}

std::optional<BandShape> BandShape::_from_string_nocase_nothrow(std::string_view name)
{
    if (const std::optional<std::size_t> index = Names().FindNoCase(name)) {
        return BandShape(static_cast<_enumerated>(*index));
    }
    return std::nullopt;
}

std::size_t BandShape::_size()
{
    return Names().Size();
}

const char* BandShape::_name_of(std::size_t index)
{
    return Names().Name(index);
}
