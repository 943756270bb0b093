#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The equalizer's value identifiers, shared by the EQ element and the equalizer screens, with
// the names of their one name table. Pure: any thread; no allocation.
class EQParamID {
public:
    enum _enumerated : std::int32_t {
        BandFrequency,
        BandGain,
        BandQ,
        BandEnable,
        BandVisible,
        BandShape,
        BandIsStatic,
        BandDynamicsMode,
        BandThreshold,
        Bypass,
        GlobalBypass,
        MaxNumBands,
        AltSoloActive,
        AltSoloFrequency,
        AltSoloGain,
        AltSoloQ,
        BandSoloEnable,
        BandSoloBandIndex,
        BandSoloCutoffLow,
        BandSoloCutoffHigh,
        SupportedBandShapes,
        EQMode,
        IsHybridEQ,
        BandDisplayQ,
    };

    constexpr EQParamID(_enumerated value) : m_value(value) {}
    constexpr operator _enumerated() const { return m_value; }
    constexpr std::int32_t _to_integral() const { return m_value; }

    // Throws std::runtime_error "EQParamID::_from_integral: invalid argument" outside 0..23.
    static EQParamID _from_integral(std::int64_t value);
    static std::optional<EQParamID> _from_integral_nothrow(std::int64_t value);
    static std::optional<EQParamID> _from_string_nocase_nothrow(std::string_view name);
    static std::size_t _size();
    static const char* _name_of(std::size_t index);
    const char* _to_string() const { return _name_of(static_cast<std::size_t>(m_value)); }

private:
    _enumerated m_value;
};
