/*
 * Holds the element's fixed vocabulary: shape labels, parameter kind names, the shape mapping and
 * the default frequencies, with the lookups over them. The tables are indexed directly by
 * parameter value, so their order has to match the enumerations. One shape table serves both
 * directions: by index from a shape value to a band shape or engine value, and by search from a
 * band shape back.
 */
#include "dsp/eq/EQElement.h"

#include <array>
#include <mutex>

namespace PlumblineDSP {

// The position is the parameter value, so 3 reads "Low Shelf"; the closing null lets a reader find
// the end without the count.
const char* const kEQElementShapeLabels[kEQElementShapeCount + 1] = {"Bell",
                                                                     "Proportional Q",
                                                                     "Band Shelf",
                                                                     "Low Shelf",
                                                                     "High Shelf",
                                                                     "Flat High Pass",
                                                                     "Flat Low Pass",
                                                                     "Resonant High Pass",
                                                                     "Resonant Low Pass",
                                                                     "Baxandall Bass",
                                                                     "Baxandall Treble",
                                                                     "Vintage Bell",
                                                                     "Vintage Low Shelf",
                                                                     "Vintage High Shelf",
                                                                     "Resonant Low Shelf",
                                                                     "Resonant High Shelf",
                                                                     "Brickwall High Pass",
                                                                     "Brickwall Low Pass",
                                                                     nullptr};

// These names become part of the parameter identifiers, so a changed spelling changes the
// identifier. There is no closing null here; readers must keep to the count.
const char* const kEQBandParamKindNames[kEQBandParamKindCount] = {
    "Enable", "Frequency", "Gain", "Q", "Shape", "Visible", "Threshold", "IsStatic", "DynamicsMode"};

// The positions match the range 0 to 1 of the DynamicsMode parameter.
const char* const kEQDynamicsModeLabels[3] = {"Compression", "Expansion", nullptr};

namespace {

// A row does not store the element's own shape value, because its position in kShapes is that
// value. Bell moves from 0 to the engine's 10, the values 1 to 10 each drop by one, and 11 to 17
// are the same on both sides.
struct ShapeRow {
    BandShape::_enumerated bandShape;
    std::uint32_t engineShape;
};

// Shape order of the element; the engine keeps the same labels with Bell at 10.
constexpr std::array<ShapeRow, kEQElementShapeCount> kShapes = {{
    {BandShape::Bell, 10},
    {BandShape::Proportional_Q, 0},
    {BandShape::Band_Shelf, 1},
    {BandShape::Analog_Low_Shelf, 2},
    {BandShape::Analog_High_Shelf, 3},
    {BandShape::Flat_Highpass, 4},
    {BandShape::Flat_Lowpass, 5},
    {BandShape::Resonant_Highpass, 6},
    {BandShape::Resonant_Lowpass, 7},
    {BandShape::Baxandall_Bass, 8},
    {BandShape::Baxandall_Treble, 9},
    {BandShape::Vintage_Bell, 11},
    {BandShape::Vintage_Low_Shelf, 12},
    {BandShape::Vintage_High_Shelf, 13},
    {BandShape::Resonant_Low_Shelf, 14},
    {BandShape::Resonant_High_Shelf, 15},
    {BandShape::Brickwall_Highpass, 16},
    {BandShape::Brickwall_Lowpass, 17},
}};

// One entry per band, in Hz. If kNumBands grew without new entries here, the added bands would
// silently get 0 Hz, below the parameter's lower limit of 20.
constexpr std::array<float, EQElement::kNumBands> kDefaultFrequencies = {
    100.0f, 240.0f, 540.0f, 1200.0f, 2700.0f, 5500.0f, 10000.0f, 16000.0f};

} // namespace

// Lists the shapes in the order of the element's values, so an index into the result is also a
// shape value.
std::vector<BandShape> EQElement::GetSupportedBandShapes()
{
    std::vector<BandShape> shapes;
    shapes.reserve(kEQElementShapeCount);
    for (const ShapeRow& row : kShapes) {
        shapes.push_back(row.bandShape);
    }
    return shapes;
}

BandShape EQElement::ShapeToBandShape(std::uint32_t shape)
{
    // An unknown value gives Bell just as 0 does, so the caller cannot tell the two apart.
    if (shape == 0 || shape >= kEQElementShapeCount) {
        return BandShape::Bell;
    }
    return kShapes[shape].bandShape;
}

std::optional<std::uint32_t> EQElement::BandShapeToShape(BandShape shape)
{
    // Each band shape occurs once in the table, so the first match is the only one, and its
    // position is the shape value.
    for (std::uint32_t i = 0; i < kShapes.size(); ++i) {
        if (kShapes[i].bandShape == shape) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> EQElement::ShapeToEngineShape(std::uint32_t shape)
{
    // There is no fallback to Bell here: OnShapeChanged relies on the empty result to leave the
    // engine alone.
    if (shape >= kEQElementShapeCount) {
        return std::nullopt;
    }
    return kShapes[shape].engineShape;
}

XqCore::Private::String EQElement::MakeParamID(std::uint32_t kind, std::uint32_t band)
{
    const char* name = kind < kEQBandParamKindCount ? kEQBandParamKindNames[kind] : "";
    // Bands count from 0 in the element's identifiers: Gain of band 3 is "Band 3 Gain", while the
    // engine calls the same parameter "Band 4 Gain".
    return XqCore::Private::String("Band %1 %2").Arg(band).Arg(name);
}

float EQElement::DefaultFrequency(std::uint32_t band)
{
    // A band past the last one gets the 100 Hz of band 0.
    return band < kDefaultFrequencies.size() ? kDefaultFrequencies[band] : kDefaultFrequencies[0];
}

} // namespace PlumblineDSP
