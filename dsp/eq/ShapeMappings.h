#pragma once

#include "controller/ValueRange.h"

#include <cstdint>

// The twenty band shapes of the IIR equalizer, their families and the mappings between a band's
// raw Q and the value its shape shows (shelf steepness 1..24, slope 6..48 dB per octave, 0..1
// position, resonance 0.2..2.5). Pure functions: any thread, no allocation.
namespace DSP::Shared::EqualizerIIR {

using QRange = value_range<float>;

enum Shape : std::uint32_t {
    kBell = 0,
    kLowShelf = 1,
    kHighShelf = 2,
    kLowPass = 3,
    kHighPass = 4,
    kLowPass24 = 5,
    kHighPass24 = 6,
    kFlatLowPass = 7,
    kFlatHighPass = 8,
    kBrickwallLowPass = 9,
    kBrickwallHighPass = 10,
    kVintageLowShelf = 11,
    kVintageHighShelf = 12,
    kVintageBell = 13,
    kBaxandallBass = 14,
    kBaxandallTreble = 15,
    kResonantLowShelf = 16,
    kResonantHighShelf = 17,
    kProportionalBell = 18,
    kBandShelf = 19,
};
inline constexpr std::uint32_t kShapeCount = 20;

// The labels of the shape parameter, by value (kShapeCount entries).
const char* const* GetShapeLabels();

enum class ShapeFamily : std::uint32_t {
    LowPass = 0,
    HighPass = 1,
    LowShelf = 2,
    HighShelf = 3,
    Bell = 4,
    Baxandall = 5,
    Invalid = 6,
};
ShapeFamily ShapeCategory(std::uint32_t shape);

// Q range of a band when the configuration gives none.
inline constexpr QRange kDefaultQRange{0.2f, 12.0f};

QRange ShapeControlRange(std::uint32_t shape, QRange range);
// 6, 12, 24 or 48 dB per octave; a NaN gives 48.
std::uint32_t QToSlope(float q, QRange range);
float QToShapeControl(std::uint32_t shape, float q, QRange range);

// The inverse mappings, one per kind of control.
float ShelfStepToQ(float step, QRange range);
float SlopeToQ(float slope, QRange range);
float PositionToQ(float position, QRange range);
float ResonanceToQ(float resonance, QRange range);
float QToShelfStep(float q, QRange range);
float QToResonance(float q, QRange range);

// Position of Q inside its range, 0 for a degenerate range, and back.
float NormaliseQ(float q, QRange range);
double NormaliseQ(double q, double lo, double hi);
float DenormaliseQ(float position, QRange range);
double DenormaliseQ(double position, double lo, double hi);

// Q widened for cuts: Q max(1, sqrt(-a)) when a < 0.
double ProportionalQFactor(double a, double q);

std::uint32_t QuantiseSlope(float slope);
std::uint32_t NextSlope(std::uint32_t slope);
std::uint32_t PreviousSlope(std::uint32_t slope);

} // namespace DSP::Shared::EqualizerIIR
