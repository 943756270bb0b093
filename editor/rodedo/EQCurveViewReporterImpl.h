#pragma once

#include "controller/Trackable.h"
#include "controller/ValueRange.h"
#include "dsp/eq/NonAllocatingIIRCoefficients.h"
#include "glass/plot/EQCurveView.h"

#include <functional>
#include <memory>
#include <vector>

namespace DSP {
class IIRDesign;
}

// The EQ curve view's reporter over the EQ widgets' equalizer model: every band value the curves
// depend on is cached, kept current by the parameters' and the live meters' notifications (each
// announced only when it really changed), and the view's queries are answered from the cache.
// A band parameter that is missing reads as the band controller's stored value. UI thread only.
namespace Rodedo {

class EQController;
class SelectedBandsController;

// Any member may be empty; its default then stands in.
struct EQCurveViewOptions {
    // The resting dynamic gain of a dynamic band, from (gain dB, dynamics mode); default 1.
    std::function<float(float gain, unsigned int dynamicsMode)> dynamicGainForMode;
    // Whether a band of the shape is flat at 0 dB; default false.
    std::function<bool(unsigned int shape)> isShapeFlatAtZeroGain;
    // One band's coefficients; default none.
    std::function<DSP::Filter::NonAllocatingIIRCoefficients<36>(
        unsigned int shape, double samplingRate, double frequency, double gain, double q, bool isStatic,
        value_range<float> gainRange, value_range<float> qRange, DSP::IIRDesign& design)>
        designFilter;
};

class EQCurveViewReporterImpl : public Glass::EQCurveViewReporter, public Trackable {
public:
    // The controllers must outlive the reporter (either may be null: no bands, no selection); the
    // band list is read once. The predicate is true while live (metered) dynamic values are shown;
    // an empty one counts as false.
    EQCurveViewReporterImpl(EQCurveViewOptions options, EQController* eqController,
                            SelectedBandsController* selection, const std::function<bool()>& liveDynamicsActive);
    ~EQCurveViewReporterImpl() override;

    // An index outside the band list reads as a flat, hidden, disabled filter.
    int GetFilterCount() override;
    const std::vector<int>& GetSelectedFilterIndices() override;
    bool IsFilterFlat(int index) override;
    float GetFilterFrequency(int index) override;
    float GetFilterGain(int index) override;
    DSP::FilterResponse::Filter GetFilterCoefficients(int index, DSP::IIRDesign* design) override;
    bool IsFilterVisible(int index) override;
    bool IsFilterEnabled(int index) override;
    bool IsDynamicFilterFlat(int index) override;
    bool IsDynamicFilterSameAsStatic(int index) override;
    float GetDynamicFilterFrequency(int index) override;
    float GetDynamicFilterGain(int index) override;
    DSP::FilterResponse::Filter GetDynamicFilterCoefficients(int index, DSP::IIRDesign* design) override;

    // The names the equalizer display uses.
    float GetFrequency(int index) { return GetFilterFrequency(index); }
    float GetGain(int index) { return GetFilterGain(index); }
    float GetDynamicFrequency(int index) { return GetDynamicFilterFrequency(index); }
    float GetDynamicGain(int index) { return GetDynamicFilterGain(index); }
    DSP::FilterResponse::Filter GetCoefficients(int index, DSP::IIRDesign* design)
    {
        return GetFilterCoefficients(index, design);
    }
    DSP::FilterResponse::Filter GetDynamicCoefficients(int index, DSP::IIRDesign* design)
    {
        return GetDynamicFilterCoefficients(index, design);
    }

    struct Impl;

private:
    DSP::FilterResponse::Filter design(int index, bool dynamic, DSP::IIRDesign* design);

    std::function<float(float, unsigned int)> m_dynamicGainForMode;
    std::function<bool(unsigned int)> m_isShapeFlatAtZeroGain;
    decltype(EQCurveViewOptions::designFilter) m_designFilter;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Rodedo
