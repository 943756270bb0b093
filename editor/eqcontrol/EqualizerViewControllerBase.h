#pragma once

#include "PluginCore/Context/ContextSubsystems.h"
#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/Param.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"
#include "controller/ValueRange.h"
#include "dsp/filters/SectionCoefficients.h"
#include "glass/core/LogicalFloatIntervalController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace DSP {
class IIRDesign;
}
namespace Glass {
class AltSoloController;
}
namespace Rodedo {
class EQController;
class SelectedBandsController;
} // namespace Rodedo

namespace Controller {

// The four band-solo parameters of an equalizer; any of them null when it lacks one.
struct BandSoloControllers {
    BoolParam* enable = nullptr;
    EnumParam* bandIndex = nullptr;
    FloatParam* cutoffLow = nullptr;
    FloatParam* cutoffHigh = nullptr;
};

// What an equalizer display reads and edits of one equalizer, whichever it is. Channels come in
// pairs: the processing method 0 (stereo) has only the first, 1 mid and side, 2 left and right.
// Bands count from 0. Parameter getters return parameters that live as long as the controller.
// Held by shared pointer; the context keeps it as its equalizer view controller, whose view state
// is the first ruler's interval. UI thread: every operation; the activity function may read what
// the audio thread writes.
class EqualizerViewControllerBase : public Context::EqualizerViewController {
public:
    EqualizerViewControllerBase();
    ~EqualizerViewControllerBase() override;
    EqualizerViewControllerBase(const EqualizerViewControllerBase&) = delete;
    EqualizerViewControllerBase& operator=(const EqualizerViewControllerBase&) = delete;

    // The band set changed; the display rebuilds.
    Signal<> BandsChanged;

    virtual std::shared_ptr<Rodedo::EQController> GetFirstEQController() = 0;
    virtual std::shared_ptr<Rodedo::EQController> GetSecondEQController() = 0;
    virtual std::shared_ptr<Rodedo::SelectedBandsController> GetFirstSelectedBandsController() = 0;
    virtual std::shared_ptr<Rodedo::SelectedBandsController> GetSecondSelectedBandsController() = 0;
    // Whether audio flows through the equalizer.
    virtual std::function<bool()> GetIsActiveFunction() = 0;
    // One band's coefficients for the gain (dB) and frequency (Hz) given, everything else from the
    // band's current state, designed at the controller's sampling rate.
    virtual DSP::Filter::Coefficients GetFirstChannelBandCoefficients(int band, float gain, float frequency,
                                                                      DSP::IIRDesign* design) = 0;
    virtual DSP::Filter::Coefficients GetSecondChannelBandCoefficients(int band, float gain, float frequency,
                                                                       DSP::IIRDesign* design) = 0;
    // The auxiliary curve's coefficients; none here.
    virtual std::optional<DSP::Filter::Coefficients> GetFirstChannelAuxCoefficients(int band, float gain,
                                                                                    float frequency,
                                                                                    DSP::IIRDesign* design);
    virtual std::optional<DSP::Filter::Coefficients> GetSecondChannelAuxCoefficients(int band, float gain,
                                                                                     float frequency,
                                                                                     DSP::IIRDesign* design);
    // 0 the first channel, 1 the second.
    virtual EnumParam* GetSelectedChannelController() = 0;
    // 0 stereo, 1 mid/side, 2 left/right.
    virtual EnumParam* GetProcessingMethodController() = 0;
    virtual EnumParam* GetEQModeController() = 0;
    // While false, band solo ends when the pointer leaves the band nodes.
    virtual BoolParam* GetBandSoloLatchController() = 0;
    virtual BoolParam* GetBypassController() = 0;
    virtual BoolParam* GetReservedBoolControllerA() = 0;
    virtual BoolParam* GetReservedBoolControllerB() = 0;
    virtual BoolParam* GetReservedBoolControllerC() = 0;
    // Values 0 to 4, the curve's latency (EqualizerLatencySamples); null here, latency 0.
    virtual EnumParam* GetLatencyModeController();
    // The master switch of the phase and delay curves; null here.
    virtual BoolParam* GetShowExtraCurvesController();
    virtual FloatParam* GetReservedControllerB();
    virtual FloatParam* GetReservedControllerC();
    virtual float GetSamplingRate() = 0;
    // (gain in dB, dynamics mode) to the gain the band applies.
    virtual std::function<float(float, unsigned int)> GetAppliedGainFunction() const = 0;
    // Whether a shape number's response is flat at 0 dB.
    virtual std::function<bool(int)> GetIsShapeResponseUnityAtZeroGainFn() const = 0;
    virtual bool HasBandSolo();
    virtual BandSoloControllers GetBandSoloControllers() = 0;
    virtual std::shared_ptr<Glass::AltSoloController> GetAltSoloController();
    virtual bool IsReservedFeatureSupported() = 0;
    // The visible intervals of the display's three value rulers; empty here.
    virtual std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> GetIntervalController() const;
    virtual std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> GetSecondIntervalController() const;
    virtual std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> GetThirdIntervalController() const;
    virtual BoolParam* GetShowPhaseResponseController();
    virtual BoolParam* GetShowPhaseDelayController();
    virtual BoolParam* GetShowGroupDelayController();
    // When present, the display adds the auxiliary curve.
    virtual BoolParam* GetAuxCurveController();
    virtual bool SupportsDynamics();

    // The first ruler's interval; none without an interval controller.
    std::optional<value_range<float>> GetIntervalValue() const;
    // Through the edit path; nothing without an interval controller.
    void SetIntervalValue(value_range<float> interval);

    // The interval packed as two floats (minimum in the low half); a state with a non-finite end
    // changes nothing.
    std::optional<std::uint64_t> GetViewState() const override;
    void SetViewState(std::uint64_t state) override;
};

// The product's equalizers: both answer band solo and dynamics themselves, and say which shapes
// they offer and how a band's Q reads; the shape rules and the gain they apply are the views' own,
// and both show one channel with the same fixed parameters for what they lack.
class PlumblineEqualizerViewControllerBase : public EqualizerViewControllerBase {
public:
    // One band set serves both channels: the second channel's coefficients are the first's.
    DSP::Filter::Coefficients GetSecondChannelBandCoefficients(int band, float gain, float frequency,
                                                               DSP::IIRDesign* design) override;
    // AppliedBandGain.
    std::function<float(float, unsigned int)> GetAppliedGainFunction() const override;
    // ShapeHasGain of the number read as a BandShape (anything else counts as Bell).
    std::function<bool(int)> GetIsShapeResponseUnityAtZeroGainFn() const override;
    bool IsReservedFeatureSupported() override;
    // One channel, stereo: constants 0 that ignore writes.
    EnumParam* GetSelectedChannelController() override;
    EnumParam* GetProcessingMethodController() override;
    // A constant 0.
    EnumParam* GetEQModeController() override;
    // The one always-false parameter.
    BoolParam* GetBandSoloLatchController() override;
    BoolParam* GetReservedBoolControllerA() override;
    BoolParam* GetReservedBoolControllerB() override;
    BoolParam* GetReservedBoolControllerC() override;
    bool HasBandSolo() override = 0;
    bool SupportsDynamics() override = 0;
    // The supported BandShape values in decimal, joined by "," without blanks.
    virtual Param<XqCore::Private::String>* GetSupportedBandShapesController() = 0;
    // The band's Q as shown to the user; null when there is none.
    virtual FloatParam* GetDisplayQController(int band) = 0;

protected:
    BoolParam* AlwaysFalse() { return &m_alwaysFalse; }

private:
    AlwaysFalseController m_alwaysFalse;
    ConstantValueEnumController m_selectedChannel{0};
    ConstantValueEnumController m_processingMethod{0};
    ConstantValueEnumController m_eqMode{0};
};

// The latency in samples that a curve subtracts from its group delay: 0 without a mode parameter
// or a sampling rate, or with a mode outside 0 to 4; otherwise d / 2 - 1 for the smallest power of
// two d from 8 up (at most 2^31) that is not below 0.7 x rate / m, m = 48, 24, 12, 6, 3 for the
// values 0 to 4. A rate that is not finite gives 3.
std::uint32_t EqualizerLatencySamples(const EnumParam* latencyMode, std::optional<float> samplingRate);

} // namespace Controller
