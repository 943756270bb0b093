/*
 * Converts the band shape enumeration to and from integers and names. A shape's value is also its
 * position in the name table, so the conversions are plain casts after a range check or a table
 * lookup.
 */
#include "dsp/eq/BandShape.h"

#include "XqBase/common/Enum.h"

#include <stdexcept>

namespace PlumblineDSP::detail {

// The name table, in the declaration order of BandShape.
XQ_ENUM(BandShapeNames, std::int32_t, Bell, Proportional_Q, Vintage_Bell, Band_Shelf, Analog_Low_Shelf,
        Resonant_Low_Shelf, Vintage_Low_Shelf, Analog_High_Shelf, Resonant_High_Shelf, Vintage_High_Shelf,
        Flat_Lowpass, Resonant_Lowpass, Flat_Highpass, Resonant_Highpass, Baxandall_Bass, Baxandall_Treble,
        Brickwall_Lowpass, Brickwall_Highpass, Surgical_Bell, Surgical_Low_Shelf, Surgical_High_Shelf,
        Surgical_Lowpass, Surgical_Highpass);

// Compares just the number of entries, 23 with the last value at 22; two names swapped in one list
// would still compile.
static_assert(XqCore::EnumCount<BandShapeNames>() == std::size_t(BandShape::Surgical_Highpass) + 1);

} // namespace PlumblineDSP::detail

using PlumblineDSP::detail::BandShapeNames;

// The throwing form, for callers that treat an unknown value as an error.
BandShape BandShape::_from_integral(std::int64_t value)
{
    if (const std::optional<BandShape> shape = _from_integral_nothrow(value)) {
        return *shape;
    }
    throw std::runtime_error("BandShape::_from_integral: invalid argument");
}

std::optional<BandShape> BandShape::_from_integral_nothrow(std::int64_t value)
{
    // Checked in 64 bits before the cast, so a large value such as 2^32 is refused and cannot wrap
    // round to a valid shape.
    if (value < 0 || value > Surgical_Highpass) {
        return std::nullopt;
    }
    return BandShape(static_cast<_enumerated>(value));
}

std::optional<BandShape> BandShape::_from_string_nocase_nothrow(std::string_view name)
{
    if (const std::optional<BandShapeNames> found = XqCore::EnumFromName<BandShapeNames>(name)) {
        return BandShape(static_cast<_enumerated>(*found));
    }
    return std::nullopt;
}

std::size_t BandShape::_size()
{
    return XqCore::EnumCount<BandShapeNames>();
}

const char* BandShape::_name_of(std::size_t index)
{
    const auto names = XqCore::EnumNames<BandShapeNames>();
    // An index of 23 or more gives a null pointer, which callers have to test.
    return index < names.size() ? names[index] : nullptr;
}
