/*
 * Supplies the curve views of an EQ display with filter coefficients per band and with a response
 * resolution. A view asks for a band; the base class gives its gain and frequency, as set or under
 * dynamics, and the stored designer turns them into coefficients. The designers made at the end
 * reach one channel of an equalizer view controller, main or auxiliary curve, and do not keep it
 * alive. The resolution is computed on request from the resolution parameter and the last sampling
 * rate, so neither is cached as a result.
 */
#include "editor/eq/EQCurveViewReporterImpl.h"

#include "editor/eqcontrol/EqualizerViewControllerBase.h"

#include <utility>

namespace Pellmar {

EQCurveViewReporterImpl::EQCurveViewReporterImpl(Rodedo::EQCurveViewOptions options,
                                                 Rodedo::EQController* eqController,
                                                 Rodedo::SelectedBandsController* selection,
                                                 BandDesigner bandDesigner,
                                                 const std::function<bool()>& liveDynamicsActive,
                                                 Controller::EnumParam* resolution)
    : Rodedo::EQCurveViewReporterImpl(std::move(options), eqController, selection, liveDynamicsActive),
      m_bandDesigner(std::move(bandDesigner)), m_resolution(resolution)
{
    // The lambda keeps a bare this, so the connection is tied to this object as its Trackable and
    // must not outlive it.
    if (m_resolution)
        (void)m_resolution->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                                            [this](const unsigned int&) {
                                                                ResponseResolutionChanged.Emit();
                                                            });
}

EQCurveViewReporterImpl::~EQCurveViewReporterImpl() = default;

void EQCurveViewReporterImpl::SetSamplingRate(float hz)
{
    m_samplingRate = hz;
}

DSP::FilterResponse::Filter EQCurveViewReporterImpl::GetFilterCoefficients(int index, DSP::IIRDesign* design)
{
    const double gain = GetFilterGain(index);
    return designed(index, gain, GetFilterFrequency(index), design);
}

DSP::FilterResponse::Filter EQCurveViewReporterImpl::GetDynamicFilterCoefficients(int index, DSP::IIRDesign* design)
{
    // Unlike the static variant, both values come from the base class's dynamic getters; mixing
    // one of each would draw a curve that matches neither state.
    const double frequency = GetDynamicFilterFrequency(index);
    return designed(index, GetDynamicFilterGain(index), frequency, design);
}

DSP::FilterResponse::Filter EQCurveViewReporterImpl::designed(int index, double gain, double frequency,
                                                              DSP::IIRDesign* design)
{
    // Calling an empty std::function throws, so a reporter without a designer answers with a
    // default filter instead.
    if (!m_bandDesigner)
        return {};
    return Glass::ToResponseFilter(m_bandDesigner(index, gain, frequency, design));
}

float EQCurveViewReporterImpl::GetResponseResolution()
{
    return static_cast<float>(Controller::EqualizerLatencySamples(m_resolution, m_samplingRate));
}

namespace {

// A designer over the controller held weakly: `design` asks the live controller for the band's
// coefficients at the gain and frequency given; empty ones once it has gone.
template <class Design>
EQCurveViewReporterImpl::BandDesigner WeakDesigner(std::weak_ptr<Controller::EqualizerViewControllerBase> controller,
                                                   Design design)
{
    return [controller = std::move(controller), design](int band, double gain, double frequency,
                                                         DSP::IIRDesign* iir) -> DSP::Filter::Coefficients {
        // The lock holds shared ownership until the call returns, so the controller cannot be
        // destroyed while it is designing.
        const std::shared_ptr<Controller::EqualizerViewControllerBase> live = controller.lock();
        if (!live)
            return {};
        return design(*live, band, static_cast<float>(gain), static_cast<float>(frequency), iir);
    };
}

} // namespace

EQCurveViewReporterImpl::BandDesigner MakeBandDesigner(std::weak_ptr<Controller::EqualizerViewControllerBase> controller,
                                                       int channel)
{
    // The channel is fixed when the designer is made; showing the other channel takes a new
    // designer.
    return WeakDesigner(std::move(controller), [channel](Controller::EqualizerViewControllerBase& c, int band, float g,
                                                         float f, DSP::IIRDesign* iir) {
        // Any value but 0 means the second channel, so 1 and -1 give the same curve.
        return channel == 0 ? c.GetFirstChannelBandCoefficients(band, g, f, iir)
                            : c.GetSecondChannelBandCoefficients(band, g, f, iir);
    });
}

EQCurveViewReporterImpl::BandDesigner MakeAuxBandDesigner(
    std::weak_ptr<Controller::EqualizerViewControllerBase> controller, int channel)
{
    return WeakDesigner(std::move(controller), [channel](Controller::EqualizerViewControllerBase& c, int band, float g,
                                                         float f, DSP::IIRDesign* iir) {
        std::optional<DSP::Filter::Coefficients> aux = channel == 0 ? c.GetFirstChannelAuxCoefficients(band, g, f, iir)
                                                                    : c.GetSecondChannelAuxCoefficients(band, g, f, iir);
        // A missing auxiliary curve becomes default coefficients, the same answer as for a
        // controller that has gone, so the caller cannot tell the two cases apart.
        return aux ? std::move(*aux) : DSP::Filter::Coefficients{};
    });
}

} // namespace Pellmar
