#pragma once

#include <cstdint>

// The 18 band shapes of the EQ element (the values of each band's Shape parameter) and the nine
// parameter kinds every band has. Constants only: any thread.
namespace PlumblineDSP {

enum class EQElementShape : std::uint32_t {
    Bell,
    ProportionalQ,
    BandShelf,
    LowShelf,
    HighShelf,
    FlatHighPass,
    FlatLowPass,
    ResonantHighPass,
    ResonantLowPass,
    BaxandallBass,
    BaxandallTreble,
    VintageBell,
    VintageLowShelf,
    VintageHighShelf,
    ResonantLowShelf,
    ResonantHighShelf,
    BrickwallHighPass,
    BrickwallLowPass,
};
inline constexpr std::uint32_t kEQElementShapeCount = 18;
// The value labels of the Shape parameter, in value order, null-terminated.
extern const char* const kEQElementShapeLabels[kEQElementShapeCount + 1];

enum class EQBandParamKind : std::uint32_t {
    Enable,
    Frequency,
    Gain,
    Q,
    Shape,
    Visible,
    Threshold,
    IsStatic,
    DynamicsMode,
};
inline constexpr std::uint32_t kEQBandParamKindCount = 9;
// The kind names used in parameter identifiers, in kind order.
extern const char* const kEQBandParamKindNames[kEQBandParamKindCount];
// "Compression" (0) and "Expansion" (1), null-terminated.
extern const char* const kEQDynamicsModeLabels[3];

} // namespace PlumblineDSP
