#pragma once

#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/ValueRange.h"
#include "dsp/eq/BandShape.h"

#include <functional>
#include <memory>

namespace Rodedo {
struct EQBandControllerOptions;
}

// What the equalizer views decide from a band's shape: which controls it offers, how its Q shows
// as a slope or a shelf scale, and which gain it applies by dynamics mode. The shape predicates go
// through two look-ups built by RegisterEqualizerViewShapes; before that they throw
// std::bad_function_call. UI thread; the look-ups are only read after registration.
namespace Controller {

// Builds the shape look-ups; once, however often called. Start-up, before any equalizer view.
void RegisterEqualizerViewShapes();

// The hybrid equalizer's shape of a non-surgical shape, and of a surgical one; 0 for a value the
// look-up does not hold.
const std::function<int(int)>& BandShapeToHybridType();
const std::function<int(int)>& SurgicalShapeToHybridType();

// A value outside 0..22 reads as Bell.
BandShape ReadBandShape(long long value);

bool IsSurgicalShape(BandShape shape);
// The surgical shapes' plain counterparts; other shapes unchanged.
BandShape ToNonSurgicalShape(BandShape shape);

// Flat low and high passes: the Q shows as a slope.
bool IsSlopeShape(BandShape shape);
bool ShapeHasGain(BandShape shape);
bool IsPassShape(BandShape shape);
bool ShapeIgnoresQ(BandShape shape);
// The shapes that cannot be dynamic.
bool IsStaticOnlyShape(BandShape shape);
// The analog and vintage low and high shelves: the Q shows as a scale 1..24.
bool IsShelfScaleShape(BandShape shape);

// Linear maps of Q over its range onto [6, 48] dB/oct and [1, 24], and back; a range with equal
// ends reads the target's start and writes the range's end. None of them clamps.
float QToSlope(float q, value_range<float> range);
float SlopeToQ(float slope, value_range<float> range);
float QToShelfScale(float q, value_range<float> range);
float ShelfScaleToQ(float value, value_range<float> range);

// Mode 0 applies only boosts, every other mode only cuts.
float AppliedBandGain(float gain, unsigned int dynamicsMode);

// Whether a band reads static: always for a static-only shape (a shape value read as a BandShape),
// else the band's switch; recomputed on every change of either, until one of them goes. Writing
// writes the switch through its edit path, so a static-only shape keeps reading true.
std::shared_ptr<BoolParam> MakeEffectiveStaticParam(EnumParam* shape, BoolParam* isStatic);

// A band's Q is off for shapes that ignore it, its gain for the passes.
void SetBandShapeTests(Rodedo::EQBandControllerOptions& band);

} // namespace Controller
