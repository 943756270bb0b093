#pragma once

#include "controller/ValueRange.h"

#include <array>
#include <cstdint>

// Conversions between a control's position (a slider's pixel or step, a knob's angle step) and the
// value it stands for. Pure functions: any thread, no allocation.
namespace UI {

enum class SliderScaleType : std::int32_t {
    Linear = 0,
    Log = 1,
    RatioLinear = 2,
    RatioLog = 3,
    SquareRoot = 4,
    CubeRoot = 5,
    QuarticRoot = 6,
    MirroredLog = 7,
};

// The names layout files and the property editor use, indexed by value.
inline constexpr std::array<const char*, 8> kSliderScaleTypeNames = {
    "Linear",      "Log",       "Ratio - Linear", "Ratio - Log",
    "Square Root", "Cube Root", "Quartic Root",   "Mirrored Log"};

// ratioPercent: the share of the position range, in percent, that lies below the ratio 1 (ratio
// types only). Unsigned positions handle every type (values beyond 6 act as Mirrored Log).
float ScalePositionToValue(SliderScaleType type, std::uint32_t position, float ratioPercent,
                           value_range<std::uint32_t> positions, value_range<float> values);
std::uint32_t ScaleValueToPosition(SliderScaleType type, float value, float ratioPercent,
                                   value_range<std::uint32_t> positions, value_range<float> values);
// Signed positions handle Linear, Log, Ratio - Log, Cube Root, Quartic Root and Mirrored Log;
// every other type gives 0.
float ScalePositionToValue(SliderScaleType type, std::int32_t position, float ratioPercent,
                           value_range<std::int32_t> positions, value_range<float> values);
std::int32_t ScaleValueToPosition(SliderScaleType type, float value, float ratioPercent,
                                  value_range<std::int32_t> positions, value_range<float> values);

// The per-type conversions, with positions as doubles (the caller's integers widened). The
// position-to-value forms clamp the position; the value-to-position forms clamp the value and
// return the position unrounded (RoundPosition gives the integer forms' rounding).
namespace SliderScale {
using Positions = value_range<double>;

double RoundPosition(double x);

float LinearPositionToValue(double p, Positions pr, value_range<float> vr);
double LinearValueToPosition(float v, Positions pr, value_range<float> vr);
float LogPositionToValue(double p, Positions pr, value_range<float> vr);
double LogValueToPosition(float v, Positions pr, value_range<float> vr);
float RatioLinearPositionToValue(double p, float ratioPercent, Positions pr, value_range<float> vr);
double RatioLinearValueToPosition(float v, float ratioPercent, Positions pr, value_range<float> vr);
float RatioLogPositionToValue(double p, float ratioPercent, Positions pr, value_range<float> vr);
double RatioLogValueToPosition(float v, float ratioPercent, Positions pr, value_range<float> vr);
// power: 2, 3 or 4.
float RootPositionToValue(int power, double p, Positions pr, value_range<float> vr);
double RootValueToPosition(int power, float v, Positions pr, value_range<float> vr);
float MirroredLogPositionToValue(double p, Positions pr, value_range<float> vr);
double MirroredLogValueToPosition(float v, Positions pr, value_range<float> vr);
} // namespace SliderScale

} // namespace UI
