#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The equalizer's band shapes, shared by the EQ element and the equalizer screens, with the
// names of their one name table. Pure: any thread; no allocation.
class BandShape {
public:
    enum _enumerated : std::int32_t {
        Bell,
        Proportional_Q,
        Vintage_Bell,
        Band_Shelf,
        Analog_Low_Shelf,
        Resonant_Low_Shelf,
        Vintage_Low_Shelf,
        Analog_High_Shelf,
        Resonant_High_Shelf,
        Vintage_High_Shelf,
        Flat_Lowpass,
        Resonant_Lowpass,
        Flat_Highpass,
        Resonant_Highpass,
        Baxandall_Bass,
        Baxandall_Treble,
        Brickwall_Lowpass,
        Brickwall_Highpass,
        Surgical_Bell,
        Surgical_Low_Shelf,
        Surgical_High_Shelf,
        Surgical_Lowpass,
        Surgical_Highpass,
    };

    constexpr BandShape(_enumerated value) : m_value(value) {}
    constexpr operator _enumerated() const { return m_value; }
    constexpr std::int32_t _to_integral() const { return m_value; }

    // Throws std::runtime_error "BandShape::_from_integral: invalid argument" outside 0..22.
    static BandShape _from_integral(std::int64_t value);
    static std::optional<BandShape> _from_integral_nothrow(std::int64_t value);
    static std::optional<BandShape> _from_string_nocase_nothrow(std::string_view name);
    static std::size_t _size();
    static const char* _name_of(std::size_t index);
    const char* _to_string() const { return _name_of(static_cast<std::size_t>(m_value)); }

private:
    _enumerated m_value;
};
