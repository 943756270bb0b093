/*
 * Translates between three numberings of band shapes and designs a band's filter coefficients from
 * them. Hybrid shapes map to IIR shapes if they are pass shapes and to dynamic shapes otherwise,
 * and a third table leads from dynamic shapes to IIR shapes for bands designed through the
 * delegate. DesignHybridBand follows the same split as the audio path and hands the work to a
 * HybridBandDesigners object. A design that fails yields an empty coefficient set in the IIR
 * paths.
 */
#include "dsp/eq/HybridEQShapes.h"

#include "dsp/eq/BandDesign.h"
#include "dsp/eq/ShapeCoefficients.h"
#include "dsp/filters/IIRDesign.h"

#include <utility>

namespace DSP::Shared::HybridDynamicEQ {
namespace {

using Row = std::pair<std::uint32_t, std::uint32_t>;

// Holds a row for each shape that IsPassShape accepts; a pass shape added there needs a row here,
// or it falls back to 7.
constexpr Row kHybridToIIR[] = {{4, 8}, {5, 7}, {6, 4}, {7, 3}, {16, 10}, {17, 9}};
// Holds the 12 shapes that are not pass shapes, so together with the table above all 18 are
// covered once.
constexpr Row kHybridToDynamic[] = {{0, 1},  {1, 2},  {2, 6},   {3, 5},   {8, 3},   {9, 4},
                                    {10, 0}, {11, 9}, {12, 10}, {13, 11}, {14, 12}, {15, 13}};
// Used for dynamic bands designed as IIR shapes. Chained with the table above, hybrid shape 2
// becomes dynamic 6 and then IIR 1. The rows need no order, since the lookup is linear.
constexpr Row kDynamicToIIR[] = {{0, 0}, {1, 18},  {2, 19},  {3, 14}, {4, 15},  {5, 2},
                                 {6, 1}, {10, 11}, {11, 12}, {9, 13}, {12, 16}, {13, 17}};

// Returns the value of the first row with the key, or the fallback when no row matches, so an
// unknown shape still gets a defined number.
template <std::size_t N> std::uint32_t Look(const Row (&table)[N], std::uint32_t key, std::uint32_t fallback)
{
    for (const Row& r : table)
        if (r.first == key)
            return r.second;
    return fallback;
}

} // namespace

// Indexed by hybrid shape value, so the order must follow the HybridShape enum. With fewer names
// than kNumHybridShapes the remaining entries would be null pointers.
const char* const kHybridShapeNames[kNumHybridShapes] = {"Proportional Q",
                                                         "Band Shelf",
                                                         "Low Shelf",
                                                         "High Shelf",
                                                         "Flat High Pass",
                                                         "Flat Low Pass",
                                                         "Resonant High Pass",
                                                         "Resonant Low Pass",
                                                         "Baxandall Bass",
                                                         "Baxandall Treble",
                                                         "Bell",
                                                         "Vintage Bell",
                                                         "Vintage Low Shelf",
                                                         "Vintage High Shelf",
                                                         "Resonant Low Shelf",
                                                         "Resonant High Shelf",
                                                         "Brickwall High Pass",
                                                         "Brickwall Low Pass"};

// Decides which child plays a band and which designer computes it. A value of 18 or more is not a
// pass shape and so takes the dynamic path.
bool IsPassShape(std::uint32_t s)
{
    return s == 4 || s == 5 || s == 6 || s == 7 || s == 16 || s == 17;
}
bool IsBaxandallOrBrickwallShape(std::uint32_t s)
{
    return s == 8 || s == 9 || s == 16 || s == 17;
}
bool IsFlatPassShape(std::uint32_t s)
{
    return s == 4 || s == 5;
}

// Gives 7 for shapes the static equalizer does not play: shape 16 becomes 10, but shape 10 becomes
// 7.
std::uint32_t ToStaticShape(std::uint32_t s)
{
    return IsPassShape(s) ? Look(kHybridToIIR, s, 7) : 7u;
}
// The counterpart of ToStaticShape: pass shapes and unknown values give 1, while shape 10 becomes
// 0.
std::uint32_t ToDynamicShape(std::uint32_t s)
{
    return IsPassShape(s) ? 1u : Look(kHybridToDynamic, s, 1);
}
// Dynamic shapes 7 and 8 have no row and give 0, as does a value above 13.
std::uint32_t ToIIRShape(std::uint32_t s)
{
    return Look(kDynamicToIIR, s, 0);
}

// Translates the dynamic shape to an IIR shape and designs it with the IIR band designer. The
// output is emptied first, so a missing designer or an invalid result leaves no coefficients from
// an earlier call.
void HybridEQShapeDelegate::Design(DSP::Filter::NonAllocatingIIRCoefficients<36>& out, std::uint32_t shape,
                                   float frequency, float gainDb, float q, value_range<float> gainRange,
                                   value_range<float> qRange)
{
    out.Set(nullptr, 0);
    if (!iirDesign)
        return;
    const auto r = DSP::Shared::EqualizerIIR::DesignBandShape(ToIIRShape(shape), sampleRate, frequency,
                                                              gainDb, q, *iirDesign, gainRange, qRange, 1);
    if (r.valid && r.count > 0)
        out.Set(r.coefficients.data(), static_cast<std::uint32_t>(r.count));
}

// Uses the same translation as Design, so the count refers to the IIR shape that is really
// designed.
std::uint32_t HybridEQShapeDelegate::GetSectionCount(std::uint32_t shape) const
{
    return DSP::Shared::EqualizerIIR::GetSectionCount(ToIIRShape(shape));
}

// Expects a number already translated to the IIR numbering. When the result is invalid or has no
// sections, the set is returned as constructed.
DSP::Filter::NonAllocatingIIRCoefficients<36>
HybridBandDesigners::DesignStatic(std::uint32_t iirShape, double sampleRate, double frequency, double gainDb,
                                  double q, DSP::IIRDesign& design, value_range<float> gainRange,
                                  value_range<float> qRange) const
{
    DSP::Filter::NonAllocatingIIRCoefficients<36> out;
    const auto r = DSP::Shared::EqualizerIIR::DesignBandShape(iirShape, sampleRate, frequency, gainDb, q, design,
                                                              gainRange, qRange, 1);
    if (r.valid && r.count > 0)
        out.Set(r.coefficients.data(), static_cast<std::uint32_t>(r.count));
    return out;
}

// The delegate may be null; DesignHybridBand passes null for bands that are not static.
DSP::Filter::NonAllocatingIIRCoefficients<36>
HybridBandDesigners::DesignDynamic(std::uint32_t dynamicShape, double sampleRate, double frequency, double gainDb,
                                   double q, DSP::Shared::DynamicEQ::OverrideShapeDelegate* delegate,
                                   value_range<float> gainRange, value_range<float> qRange) const
{
    DSP::Filter::NonAllocatingIIRCoefficients<36> out;
    DSP::Shared::DynamicEQ::DesignShapeCoefficients(out, dynamicShape, sampleRate, frequency, gainDb, q, delegate,
                                                    gainRange, qRange);
    return out;
}

// The base designers hold no data, so one constant object, created on the first call, serves all
// callers.
DSP::Filter::NonAllocatingIIRCoefficients<36> DesignHybridBand(std::uint32_t hybridShape, double sampleRate,
                                                               double frequency, double gainDb, double q,
                                                               bool isStatic, value_range<float> gainRange,
                                                               value_range<float> qRange,
                                                               DSP::IIRDesign& design)
{
    static const HybridBandDesigners designers;
    return DesignHybridBand(hybridShape, sampleRate, frequency, gainDb, q, isStatic, gainRange, qRange, design,
                            designers);
}

DSP::Filter::NonAllocatingIIRCoefficients<36>
DesignHybridBand(std::uint32_t hybridShape, double sampleRate, double frequency, double gainDb, double q,
                 bool isStatic, value_range<float> gainRange, value_range<float> qRange, DSP::IIRDesign& design,
                 const HybridBandDesigners& designers)
{
    if (IsPassShape(hybridShape)) {
        // A local design object keeps the work areas of the caller's design untouched. isStatic
        // plays no part for pass shapes.
        DSP::IIRDesign temporary(static_cast<float>(sampleRate));
        return designers.DesignStatic(Look(kHybridToIIR, hybridShape, 7), sampleRate, frequency, gainDb, q,
                                      temporary, gainRange, qRange);
    }
    const std::uint32_t dynamicShape = Look(kHybridToDynamic, hybridShape, 1);
    // The delegate lives only for this call, so the designers must not keep its pointer. A static
    // shape 3 goes in as dynamic 5 and is designed as IIR 2 through the caller's design object.
    if (isStatic) {
        HybridEQShapeDelegate delegate(static_cast<float>(sampleRate), &design);
        return designers.DesignDynamic(dynamicShape, sampleRate, frequency, gainDb, q, &delegate, gainRange,
                                       qRange);
    }
    return designers.DesignDynamic(dynamicShape, sampleRate, frequency, gainDb, q, nullptr, gainRange, qRange);
}

} // namespace DSP::Shared::HybridDynamicEQ
