#pragma once

#include "controller/ValueRange.h"
#include "dsp/eq/DynamicEQDelegates.h"
#include "dsp/eq/NonAllocatingIIRCoefficients.h"

#include <cstdint>

namespace DSP {
class IIRDesign;
}

// The hybrid equalizer's 18 band shapes and their translations into the static IIR equalizer's
// 20 and the dynamic equalizer's 14 shapes; the shape delegate that designs a static dynamic
// band with the IIR band designer. Tables and predicates: any thread. A delegate's designs write
// into its IIRDesign's work areas: one caller at a time (the dynamic child's audio thread).
namespace DSP::Shared::HybridDynamicEQ {

enum HybridShape : std::uint32_t {
    kProportionalQ = 0,
    kBandShelf = 1,
    kLowShelf = 2,
    kHighShelf = 3,
    kFlatHighPass = 4,
    kFlatLowPass = 5,
    kResonantHighPass = 6,
    kResonantLowPass = 7,
    kBaxandallBass = 8,
    kBaxandallTreble = 9,
    kBell = 10,
    kVintageBell = 11,
    kVintageLowShelf = 12,
    kVintageHighShelf = 13,
    kResonantLowShelf = 14,
    kResonantHighShelf = 15,
    kBrickwallHighPass = 16,
    kBrickwallLowPass = 17,
    kNumHybridShapes = 18,
};

extern const char* const kHybridShapeNames[kNumHybridShapes];

std::uint32_t ToStaticShape(std::uint32_t hybridShape);
std::uint32_t ToDynamicShape(std::uint32_t hybridShape);
std::uint32_t ToIIRShape(std::uint32_t dynamicShape);
bool IsPassShape(std::uint32_t hybridShape);
bool IsBaxandallOrBrickwallShape(std::uint32_t hybridShape);
bool IsFlatPassShape(std::uint32_t hybridShape);

class HybridEQShapeDelegate : public DSP::Shared::DynamicEQ::OverrideShapeDelegate {
public:
    HybridEQShapeDelegate(float sampleRate, DSP::IIRDesign* iirDesign)
        : sampleRate(sampleRate), iirDesign(iirDesign)
    {
    }
    void Design(DSP::Filter::NonAllocatingIIRCoefficients<36>& out, std::uint32_t shape, float frequency,
                float gainDb, float q, value_range<float> gainRange, value_range<float> qRange) override;
    std::uint32_t GetSectionCount(std::uint32_t shape) const override;

    float sampleRate;
    DSP::IIRDesign* iirDesign;
};

// The two band designers a hybrid band's design is routed to; the base runs the IIR equalizer's
// and the dynamic equalizer's own designs. Any thread; the designs write into the given design
// object's work areas.
class HybridBandDesigners {
public:
    virtual ~HybridBandDesigners() = default;
    // An IIR equalizer shape, designed with shelf Q taken directly.
    virtual DSP::Filter::NonAllocatingIIRCoefficients<36> DesignStatic(std::uint32_t iirShape, double sampleRate,
                                                                       double frequency, double gainDb, double q,
                                                                       DSP::IIRDesign& design,
                                                                       value_range<float> gainRange,
                                                                       value_range<float> qRange) const;
    // A dynamic equalizer shape; with a delegate the delegate designs it.
    virtual DSP::Filter::NonAllocatingIIRCoefficients<36>
    DesignDynamic(std::uint32_t dynamicShape, double sampleRate, double frequency, double gainDb, double q,
                  DSP::Shared::DynamicEQ::OverrideShapeDelegate* delegate, value_range<float> gainRange,
                  value_range<float> qRange) const;
};

// One hybrid band's coefficients (display and analysis): pass shapes with the IIR designer on a
// design object of their own, others with the dynamic equalizer's designs (as the IIR shape through
// `design` when static).
DSP::Filter::NonAllocatingIIRCoefficients<36> DesignHybridBand(std::uint32_t hybridShape, double sampleRate,
                                                               double frequency, double gainDb, double q,
                                                               bool isStatic, value_range<float> gainRange,
                                                               value_range<float> qRange,
                                                               DSP::IIRDesign& design);
DSP::Filter::NonAllocatingIIRCoefficients<36>
DesignHybridBand(std::uint32_t hybridShape, double sampleRate, double frequency, double gainDb, double q,
                 bool isStatic, value_range<float> gainRange, value_range<float> qRange, DSP::IIRDesign& design,
                 const HybridBandDesigners& designers);

} // namespace DSP::Shared::HybridDynamicEQ
