#pragma once

#include "controller/ValueRange.h"

#include <array>
#include <cstdint>
#include <vector>

class Fir;

// The response design of the FIR equalizer: every band's magnitude on the bins of an FFT of
// length N (analog second-order sections evaluated at the bin frequencies, or the engine's
// surgical shapes), multiplied together (or, in mixed phase, summed in dB in three phase groups),
// optionally multiplied by a matching curve, and turned by the design engine into a linear-,
// minimum- or mixed-phase impulse response of N values.
// Pure functions apart from the engine, which one thread uses at a time. DesignFIR allocates
// nothing when the output and work lists have room for N x M values and the engine has its FFTs
// of N, 2N (float) and 4N (double) prepared.
namespace DSP::Shared::EqualizerFIR {

// Values of "Band %1 Shape".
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
    kVintageLowShelf = 9,
    kVintageHighShelf = 10,
    kVintageBell = 11,
    kBaxandallBass = 12,
    kBaxandallTreble = 13,
    kResonantLowShelf = 14,
    kResonantHighShelf = 15,
    kProportionalBell = 16,
    kBandShelf = 17,
    kSurgicalBell = 18,
    kSurgicalLowShelf = 19,
    kSurgicalHighShelf = 20,
    kSurgicalLowPass = 21,
    kSurgicalHighPass = 22,
    kBrickwallLowPass = 23,
    kBrickwallHighPass = 24,
};
inline constexpr std::uint32_t kShapeCount = 25;
inline constexpr std::uint32_t kDesignBandCount = 8;
inline constexpr std::uint32_t kMaxBandSections = 4;
inline constexpr std::uint32_t kResolutionCount = 5;

// The labels of "Band %1 Shape", by value (kShapeCount entries).
const char* const* GetShapeLabels();

enum class ShapeFamily : std::uint32_t { Bell = 0, LowPass = 1, HighPass = 2, LowShelf = 3, HighShelf = 4, None = 5 };
ShapeFamily ShapeCategory(std::uint32_t shape);

// Shapes for which a gain of exactly 0 dB is flat: 0, 16, 1, 2, 9, 10, 14, 15, 17.
bool IsFlatAtZeroDB(std::uint32_t shape);
// Shapes whose gain the module amount ("Boost/Flatten") scales: 0 to 2 and 9 to 20.
bool AmountScalesGain(std::uint32_t shape);
bool IsPassShape(std::uint32_t shape);
bool IsSlopeShape(std::uint32_t shape);
bool HasNoQControl(std::uint32_t shape);
bool ShowsQControl(std::uint32_t shape);
bool IsSurgicalShape(std::uint32_t shape);

// Display forms of the Q mappings; the range defaults to (0.2, 12).
inline constexpr value_range<float> kDefaultQRange{0.2f, 12.0f};
float NormalisedQ(float q, value_range<float> qRange = kDefaultQRange);
float QFromNormalised(float position, value_range<float> qRange = kDefaultQRange);
float ShelfControlFromQ(float q, value_range<float> qRange = kDefaultQRange);
float QFromShelfControl(float control, value_range<float> qRange = kDefaultQRange);
float ResonanceFromQ(float q, value_range<float> qRange = kDefaultQRange);
float QFromResonance(float resonance, value_range<float> qRange = kDefaultQRange);
// 6, 12, 24 or 48 dB per octave.
std::uint32_t SlopeFromQ(float q, value_range<float> qRange = kDefaultQRange);
float QFromSlope(std::uint32_t slope, value_range<float> qRange = kDefaultQRange);
std::uint32_t NextSlope(std::uint32_t slope);
std::uint32_t PreviousSlope(std::uint32_t slope);

// 48, 24, 12, 6, 3 Hz for the values 0 to 4 of "EQ Resolution" (out of range: the nearest).
float ResolutionHz(std::uint32_t resolution);
// The smallest power of two, at least 8, not below 0.7 x rate / r (32-bit float arithmetic).
std::uint32_t FFTLength(float samplingRate, float resolutionHz);
std::uint32_t FFTLengthForResolution(float samplingRate, std::uint32_t resolution);

// The settings of one design, all read from one side of the element.
struct DesignParams {
    float samplingRate = 48000.0f;
    // 1 applies the module amount to the bands, 0 to the matching curve.
    std::uint32_t withAmount = 1;
    std::uint32_t designMultiplier = 1;
    // 0 minimum, 1 linear, 2 mixed.
    std::int32_t phaseMode = 1;
    std::int32_t resolution = 2;
    // 0 Boost/Flatten, 1 Smoothing.
    std::int32_t amountConfig = 0;
    float amountPercent = 100.0f;
    value_range<float> gainRange{-30.0f, 15.0f};
    value_range<float> qRange{0.2f, 12.0f};
    // The matching curve in dB per bin while "Matching" is on, else null.
    const std::vector<float>* matchingCurve = nullptr;
    float matchingAmount = 10.0f;
};

struct DesignBand {
    bool enabled = false;
    std::uint32_t shape = kBell;
    float gain = 0.0f;
    float frequency = 1000.0f;
    float q = 0.707f;
    // -1 minimum phase .. 0 linear .. 1 maximum phase (mixed mode).
    float phase = 0.0f;
};
using DesignBands = std::array<DesignBand, kDesignBandCount>;

// One band drawn by the engine; kind 0 bell, 1 low-pass, 2 high-pass, 3 low shelf, 4 high shelf.
struct SurgicalBand {
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 1.0f;
    float weight = 1.0f;
    float phase = 0.0f;
    std::uint32_t kind = 0;
};

// The minimum-, linear- and maximum-phase parts of a mixed-phase design (N/2 + 1 values each).
struct DesignWork {
    std::vector<float> minimumPart;
    std::vector<float> linearPart;
    std::vector<float> maximumPart;
    void Reserve(std::size_t values);
};

// Module amount applied to a band's gain (Boost/Flatten) and Q (Smoothing).
float EffectiveGain(const DesignParams& params, const DesignBand& band);
float EffectiveQ(const DesignParams& params, const DesignBand& band);

// The band's analog sections (six values each, b0 b1 b2 a0 a1 a2 of H(s)) into sections, which
// holds room for kMaxBandSections; answers their count (0 for the surgical shapes).
std::uint32_t DesignBandSections(std::uint32_t shape, float frequency, float gain, float q,
                                 value_range<float> gainRange, value_range<float> qRange, float samplingRate,
                                 double* sections);

// The impulse response (N values, the last 0) into out. perBand, when given, points at
// kDesignBandCount lists that receive each band's own linear-phase impulse (UI side only).
void DesignFIR(std::vector<float>& out, std::array<std::vector<float>*, kDesignBandCount>* perBand, Fir& engine,
               DesignWork& work, const DesignParams& params, const DesignBands& bands);

} // namespace DSP::Shared::EqualizerFIR
