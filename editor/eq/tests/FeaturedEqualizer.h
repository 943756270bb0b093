/*
 * Wraps a built-in equalizer controller. Bands, filter coefficients, applied gain and sampling
 * rate come from the inner controller, while the optional display features are backed by
 * parameters held in the wrapper itself. Public switches decide whether a getter hands out a
 * pointer to such a parameter or null. They are read at the moment of the call and changing one
 * notifies nobody, so a test sets them before a view asks. The pointers lead into the wrapper,
 * which must outlive whoever keeps them.
 */
#pragma once

#include "controller/ParamMemory.h"
#include "controller/ParamMemoryStorage.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "glass/core/LogicalFloatIntervalController.h"

#include <memory>
#include <optional>
#include <utility>

// An equalizer view controller over the built-in equalizer's bands that offers what the product's
// controllers leave out, each part switched on by the test: the extra curves, an auxiliary curve,
// two channels, a heads-up mode, band solo and the phase and delay zooms.
namespace EQDisplayTest {

using Zoom = Glass::Controller::LogicalFloatIntervalController;

// Each call makes a separate controller, so the phase and delay zooms can be given different ones.
inline std::shared_ptr<Zoom> MakeZoom(value_range<float> interval = {0.0f, 1.0f})
{
    return std::make_shared<Zoom>(Controller::MakeParamMemoryStorage(interval));
}

class FeaturedEqualizer : public Controller::EqualizerViewControllerBase {
public:
    // The wrapper shares ownership of the inner controller and dereferences it unchecked, so it
    // must not be null.
    explicit FeaturedEqualizer(std::shared_ptr<Controller::BuiltInEqualizerViewController> inner)
        : m_inner(std::move(inner))
    {
    }

    // Which optional parts the controller offers.
    bool extraSwitch = false, showPhase = false, showPhaseDelay = false, showGroupDelay = false;
    // The heads-up mode is offered unless a test turns it off, and noZoom works the other way
    // round from the rest: it hides the inner controller's zoom.
    bool aux = false, bandSolo = false, hudModeOffered = true, noZoom = false;
    // Null until a test assigns them and handed out as they are, so null means that the zoom is
    // not offered.
    std::shared_ptr<Zoom> phaseZoom, delayZoom;

    // The parameters below exist whatever the switches say. A switch only decides whether the
    // getter returns the pointer, so a test can set a value before offering it.
    Controller::BoolParamMemory extraCurves{false};
    Controller::BoolParamMemory phase{false};
    Controller::BoolParamMemory phaseDelay{false};
    Controller::BoolParamMemory groupDelay{false};
    Controller::BoolParamMemory auxCurve{false};
    Controller::EnumParamMemory editedChannel{0, value_range<unsigned int>{0, 1}, std::vector<XqCore::Private::String>{}};
    Controller::EnumParamMemory channelMode{0, value_range<unsigned int>{0, 2}, std::vector<XqCore::Private::String>{}};
    Controller::EnumParamMemory hudMode{0, value_range<unsigned int>{0, 1}, std::vector<XqCore::Private::String>{}};
    Controller::BoolParamMemory soloOn{false};
    Controller::EnumParamMemory soloBand{0, value_range<unsigned int>{0, 7}, std::vector<XqCore::Private::String>{}};
    // The solo range starts at 500 to 2000, with both edges limited to 20 to 20000.
    Controller::FloatParamMemory soloLow{500.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory soloHigh{2000.0f, {20.0f, 20000.0f}};
    Controller::BoolParamMemory keepSolo{false};
    Controller::EnumParamMemory latency{0, value_range<unsigned int>{0, 4}, std::vector<XqCore::Private::String>{}};
    // Raised on every request for auxiliary coefficients, so a test can tell whether that curve
    // was calculated.
    int auxCoefficientCalls = 0;

    Controller::BuiltInEqualizerViewController& Inner() { return *m_inner; }

    std::shared_ptr<Rodedo::EQController> GetFirstEQController() override { return m_inner->GetFirstEQController(); }
    std::shared_ptr<Rodedo::EQController> GetSecondEQController() override { return m_inner->GetSecondEQController(); }
    std::shared_ptr<Rodedo::SelectedBandsController> GetFirstSelectedBandsController() override
    {
        return m_inner->GetFirstSelectedBandsController();
    }
    std::shared_ptr<Rodedo::SelectedBandsController> GetSecondSelectedBandsController() override
    {
        return m_inner->GetSecondSelectedBandsController();
    }
    std::function<bool()> GetIsActiveFunction() override { return m_inner->GetIsActiveFunction(); }
    DSP::Filter::Coefficients GetFirstChannelBandCoefficients(int band, float gain, float frequency,
                                                              DSP::IIRDesign* design) override
    {
        return m_inner->GetFirstChannelBandCoefficients(band, gain, frequency, design);
    }
    DSP::Filter::Coefficients GetSecondChannelBandCoefficients(int band, float gain, float frequency,
                                                               DSP::IIRDesign* design) override
    {
        return m_inner->GetSecondChannelBandCoefficients(band, gain, frequency, design);
    }
    // The aux curve is the band at half its gain.
    std::optional<DSP::Filter::Coefficients> GetFirstChannelAuxCoefficients(int band, float gain, float frequency,
                                                                            DSP::IIRDesign* design) override
    {
        // Counted and answered whatever the aux switch says, as that switch only governs
        // GetAuxCurveController.
        ++auxCoefficientCalls;
        // Halving the gain keeps the auxiliary curve distinct from the band's own: a gain of 6
        // yields the coefficients for 3 at the same frequency. At zero gain the two requests are
        // the same.
        return m_inner->GetFirstChannelBandCoefficients(band, gain / 2.0f, frequency, design);
    }
    Controller::EnumParam* GetSelectedChannelController() override { return &editedChannel; }
    Controller::EnumParam* GetProcessingMethodController() override { return &channelMode; }
    Controller::EnumParam* GetEQModeController() override { return hudModeOffered ? &hudMode : nullptr; }
    Controller::BoolParam* GetBandSoloLatchController() override { return &keepSolo; }
    Controller::BoolParam* GetBypassController() override { return m_inner->GetBypassController(); }
    Controller::BoolParam* GetReservedBoolControllerA() override { return nullptr; }
    Controller::BoolParam* GetReservedBoolControllerB() override { return nullptr; }
    Controller::BoolParam* GetReservedBoolControllerC() override { return nullptr; }
    Controller::EnumParam* GetLatencyModeController() override { return &latency; }
    Controller::BoolParam* GetShowExtraCurvesController() override { return extraSwitch ? &extraCurves : nullptr; }
    float GetSamplingRate() override { return m_inner->GetSamplingRate(); }
    std::function<float(float, unsigned int)> GetAppliedGainFunction() const override
    {
        return m_inner->GetAppliedGainFunction();
    }
    std::function<bool(int)> GetIsShapeResponseUnityAtZeroGainFn() const override
    {
        return m_inner->GetIsShapeResponseUnityAtZeroGainFn();
    }
    bool HasBandSolo() override { return bandSolo; }
    // Returns all four pointers even when bandSolo is false; that switch only changes the answer
    // of HasBandSolo.
    Controller::BandSoloControllers GetBandSoloControllers() override
    {
        return {&soloOn, &soloBand, &soloLow, &soloHigh};
    }
    bool IsReservedFeatureSupported() override { return false; }
    std::shared_ptr<Zoom> GetIntervalController() const override
    {
        return noZoom ? nullptr : m_inner->GetIntervalController();
    }
    std::shared_ptr<Zoom> GetSecondIntervalController() const override { return phaseZoom; }
    std::shared_ptr<Zoom> GetThirdIntervalController() const override { return delayZoom; }
    Controller::BoolParam* GetShowPhaseResponseController() override { return showPhase ? &phase : nullptr; }
    Controller::BoolParam* GetShowPhaseDelayController() override { return showPhaseDelay ? &phaseDelay : nullptr; }
    Controller::BoolParam* GetShowGroupDelayController() override { return showGroupDelay ? &groupDelay : nullptr; }
    Controller::BoolParam* GetAuxCurveController() override { return aux ? &auxCurve : nullptr; }

private:
    // Shared so that the inner controller lives at least as long as this wrapper.
    std::shared_ptr<Controller::BuiltInEqualizerViewController> m_inner;
};

} // namespace EQDisplayTest
