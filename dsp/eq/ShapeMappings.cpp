/*
 * Converts between a band's raw Q and the unit its shape shows, and sorts shapes into families.
 * Towards the unit, NormaliseQ places Q within the range as 0..1, and an offset and span turn that
 * into a step, slope or resonance; the functions ending in ToQ undo this. Nothing clamps Q, so a
 * value outside the range lands outside the unit's span, except for slopes, which snap to four
 * values. The functions keep no state.
 */
#include "dsp/eq/ShapeMappings.h"

#include <algorithm>
#include <cmath>

namespace DSP::Shared::EqualizerIIR {

namespace {

// A label missing from the list would leave a null pointer at the end, and one too many would not
// compile.
constexpr const char* kShapeLabels[kShapeCount] = {
    "Bell",
    "Low Shelf",
    "High Shelf",
    "Low-Pass",
    "High-Pass",
    "Low-Pass 24dB",
    "High-Pass 24dB",
    "Flat Low-Pass",
    "Flat High-Pass",
    "Brickwall Low-Pass",
    "Brickwall High-Pass",
    "Vintage Low Shelf",
    "Vintage High Shelf",
    "Vintage Bell",
    "Baxandall Bass",
    "Baxandall Treble",
    "Resonant Low Shelf",
    "Resonant High Shelf",
    "Bell (Proportional Q)",
    "Band Shelf",
};

bool Degenerate(QRange r)
{
    // Callers test this first because a range of zero width would make NormaliseQ divide by zero.
    return r.min == r.max;
}

} // namespace

const char* const* GetShapeLabels()
{
    return kShapeLabels;
}

ShapeFamily ShapeCategory(std::uint32_t shape)
{
    // Both Baxandall shapes share one family, though one is named for bass and the other for
    // treble.
    switch (shape) {
    case kLowPass:
    case kLowPass24:
    case kFlatLowPass:
    case kBrickwallLowPass:
        return ShapeFamily::LowPass;
    case kHighPass:
    case kHighPass24:
    case kFlatHighPass:
    case kBrickwallHighPass:
        return ShapeFamily::HighPass;
    case kLowShelf:
    case kVintageLowShelf:
    case kResonantLowShelf:
        return ShapeFamily::LowShelf;
    case kHighShelf:
    case kVintageHighShelf:
    case kResonantHighShelf:
        return ShapeFamily::HighShelf;
    case kBell:
    case kVintageBell:
    case kProportionalBell:
    case kBandShelf:
        return ShapeFamily::Bell;
    case kBaxandallBass:
    case kBaxandallTreble:
        return ShapeFamily::Baxandall;
    default:
        return ShapeFamily::Invalid;
    }
}

QRange ShapeControlRange(std::uint32_t shape, QRange range)
{
    switch (shape) {
    case kLowShelf:
    case kHighShelf:
        return {1.0f, 24.0f};
    case kFlatLowPass:
    case kFlatHighPass:
        return {6.0f, 48.0f};
    case kVintageLowShelf:
    case kVintageHighShelf:
        return {0.0f, 1.0f};
    default:
        return range;
    }
}

float NormaliseQ(float q, QRange range)
{
    if (Degenerate(range))
        return 0.0f;
    // A Q of 6.1 in 0.2..12 gives 5.9 / 11.8 = 0.5.
    return (q - range.min) / (range.max - range.min);
}

double NormaliseQ(double q, double lo, double hi)
{
    if (lo == hi)
        return 0.0;
    return (q - lo) / (hi - lo);
}

float DenormaliseQ(float position, QRange range)
{
    return range.min + (range.max - range.min) * position;
}

double DenormaliseQ(double position, double lo, double hi)
{
    return lo + (hi - lo) * position;
}

std::uint32_t QuantiseSlope(float v)
{
    // The limits are the midpoints between neighbouring slopes, and a midpoint goes to the steeper
    // one: 9 gives 12.
    if (v < 9.0f)
        return 6;
    if (v < 18.0f)
        return 12;
    if (v < 36.0f)
        return 24;
    return 48;
}

std::uint32_t QToSlope(float q, QRange range)
{
    // A Q of 6.1 in 0.2..12 gives 6 + 42 * 0.5 = 27, which snaps to 24. SlopeToQ then returns
    // about 5.26, so the round trip does not keep the exact Q.
    const float v = Degenerate(range) ? 6.0f : 6.0f + 42.0f * NormaliseQ(q, range);
    return QuantiseSlope(v);
}

float QToShelfStep(float q, QRange range)
{
    return Degenerate(range) ? 1.0f : 1.0f + 23.0f * NormaliseQ(q, range);
}

float QToResonance(float q, QRange range)
{
    // The 0.2 and 2.3 here must match those in ResonanceToQ, or a stored value would read back
    // changed. The midpoint Q of 6.1 in 0.2..12 shows as 1.35.
    return Degenerate(range) ? 0.2f : 0.2f + 2.3f * NormaliseQ(q, range);
}

float QToShapeControl(std::uint32_t shape, float q, QRange range)
{
    switch (shape) {
    case kLowShelf:
    case kHighShelf:
        return QToShelfStep(q, range);
    case kFlatLowPass:
    case kFlatHighPass:
        return static_cast<float>(QToSlope(q, range));
    case kVintageLowShelf:
    case kVintageHighShelf:
        return NormaliseQ(q, range);
    case kResonantLowShelf:
    case kResonantHighShelf:
        return QToResonance(q, range);
    default:
        return q;
    }
}

float ShelfStepToQ(float step, QRange range)
{
    // Undoes QToShelfStep: 12.5 in 0.2..12 gives 6.1. With a zero-width range the product is zero
    // and the result is range.min, so no test is needed.
    return range.min + (range.max - range.min) * (step - 1.0f) / 23.0f;
}

float SlopeToQ(float slope, QRange range)
{
    return range.min + (range.max - range.min) * (slope - 6.0f) / 42.0f;
}

float PositionToQ(float position, QRange range)
{
    return range.min + (range.max - range.min) * position;
}

float ResonanceToQ(float resonance, QRange range)
{
    return range.min + (range.max - range.min) * (resonance - 0.2f) / 2.3f;
}

double ProportionalQFactor(double a, double q)
{
    // Only negative a below -1 raises q: -9 triples it, while -0.5 and positive values return q
    // unchanged.
    return a < 0.0 ? q * std::max(1.0, std::sqrt(-a)) : q;
}

std::uint32_t NextSlope(std::uint32_t slope)
{
    // Steps up and wraps from 48 to 6; a value that is not one of the four slopes also restarts at
    // 6.
    switch (slope) {
    case 6:
        return 12;
    case 12:
        return 24;
    case 24:
        return 48;
    default:
        return 6;
    }
}

std::uint32_t PreviousSlope(std::uint32_t slope)
{
    // Steps down and wraps from 6 to 48, but an unlisted value goes to 6, as in NextSlope.
    switch (slope) {
    case 6:
        return 48;
    case 12:
        return 6;
    case 24:
        return 12;
    case 48:
        return 24;
    default:
        return 6;
    }
}

} // namespace DSP::Shared::EqualizerIIR
