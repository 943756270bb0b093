#pragma once

#include "controller/EnumParam.h"
#include "dsp/filters/SectionCoefficients.h"
#include "editor/rodedo/EQCurveViewReporterImpl.h"

#include <functional>
#include <memory>
#include <optional>

namespace Controller {
class EqualizerViewControllerBase;
}

// The curve reporter the EQ display gives its curve views: the band values of the EQ widgets'
// reporter, the coefficients of a band designer (the EQ view controller of the equalizer shown)
// and a response resolution from a resolution parameter and the sampling rate. UI thread only.
namespace Pellmar {

class EQCurveViewReporterImpl : public Rodedo::EQCurveViewReporterImpl {
public:
    // (band, gain dB, frequency Hz, design) to the band's coefficients.
    using BandDesigner =
        std::function<DSP::Filter::Coefficients(int band, double gain, double frequency, DSP::IIRDesign* design)>;

    // The resolution parameter (values 0 to 4) may be null: the resolution is then 0. Its changes
    // are announced as ResponseResolutionChanged. An empty designer gives no coefficients.
    EQCurveViewReporterImpl(Rodedo::EQCurveViewOptions options, Rodedo::EQController* eqController,
                            Rodedo::SelectedBandsController* selection, BandDesigner bandDesigner,
                            const std::function<bool()>& liveDynamicsActive, Controller::EnumParam* resolution);
    ~EQCurveViewReporterImpl() override;

    // Announces nothing.
    void SetSamplingRate(float hz);

    // The designer's answer for the band's gain and frequency as set; no flatness test.
    DSP::FilterResponse::Filter GetFilterCoefficients(int index, DSP::IIRDesign* design) override;
    // The same for the band as it acts under dynamics.
    DSP::FilterResponse::Filter GetDynamicFilterCoefficients(int index, DSP::IIRDesign* design) override;
    // 0 without a resolution parameter or a sampling rate; else the latency of the resolution
    // value at that rate (EqualizerLatencySamples).
    float GetResponseResolution() override;

    // The names the equalizer display uses.
    float GetDelaySamples() { return GetResponseResolution(); }
    Signal<>& DelayChanged() { return ResponseResolutionChanged; }

private:
    DSP::FilterResponse::Filter designed(int index, double gain, double frequency, DSP::IIRDesign* design);

    BandDesigner m_bandDesigner;
    Controller::EnumParam* m_resolution;
    std::optional<float> m_samplingRate;
};

// A designer over one channel (0 the first, else the second) of an EQ view controller; once the
// controller has gone it gives empty coefficients.
EQCurveViewReporterImpl::BandDesigner MakeBandDesigner(std::weak_ptr<Controller::EqualizerViewControllerBase> controller,
                                                       int channel);
// The same over the controller's auxiliary curve; a band the controller gives none for has none.
EQCurveViewReporterImpl::BandDesigner MakeAuxBandDesigner(
    std::weak_ptr<Controller::EqualizerViewControllerBase> controller, int channel);

} // namespace Pellmar
