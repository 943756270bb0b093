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
    const double frequency = GetDynamicFilterFrequency(index);
    return designed(index, GetDynamicFilterGain(index), frequency, design);
}

DSP::FilterResponse::Filter EQCurveViewReporterImpl::designed(int index, double gain, double frequency,
                                                              DSP::IIRDesign* design)
{
    if (!m_bandDesigner)
        return {};
    return Glass::ToResponseFilter(m_bandDesigner(index, gain, frequency, design));
}

float EQCurveViewReporterImpl::GetResponseResolution()
{
    return static_cast<float>(Controller::EqualizerLatencySamples(m_resolution, m_samplingRate));
}

EQCurveViewReporterImpl::BandDesigner MakeBandDesigner(std::weak_ptr<Controller::EqualizerViewControllerBase> controller,
                                                       int channel)
{
    return [controller = std::move(controller), channel](int band, double gain, double frequency,
                                                          DSP::IIRDesign* design) -> DSP::Filter::Coefficients {
        const std::shared_ptr<Controller::EqualizerViewControllerBase> live = controller.lock();
        if (!live)
            return {};
        const auto g = static_cast<float>(gain);
        const auto f = static_cast<float>(frequency);
        return channel == 0 ? live->GetFirstChannelBandCoefficients(band, g, f, design)
                            : live->GetSecondChannelBandCoefficients(band, g, f, design);
    };
}

EQCurveViewReporterImpl::BandDesigner MakeAuxBandDesigner(
    std::weak_ptr<Controller::EqualizerViewControllerBase> controller, int channel)
{
    return [controller = std::move(controller), channel](int band, double gain, double frequency,
                                                          DSP::IIRDesign* design) -> DSP::Filter::Coefficients {
        const std::shared_ptr<Controller::EqualizerViewControllerBase> live = controller.lock();
        if (!live)
            return {};
        const auto g = static_cast<float>(gain);
        const auto f = static_cast<float>(frequency);
        std::optional<DSP::Filter::Coefficients> c = channel == 0 ? live->GetFirstChannelAuxCoefficients(band, g, f, design)
                                                                  : live->GetSecondChannelAuxCoefficients(band, g, f, design);
        return c ? std::move(*c) : DSP::Filter::Coefficients{};
    };
}

} // namespace Pellmar
