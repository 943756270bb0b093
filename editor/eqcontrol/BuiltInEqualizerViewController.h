#pragma once

#include "controller/KeyValueCoding.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"

#include <functional>
#include <memory>

namespace Controller {

// The product's own equalizer, the DSP set's EQ element, as the equalizer views see it: its eight
// bands (parameters under dsp.EQ "Band <i> <name>", i from 0; dynamic-EQ meters under meter.EQ
// "Dynamic EQ ... Band <n>", n from 1) for both channels, with the views' shape and Q parameters
// over the element's. Made once per context, after the DSP set has the element; UI thread.
class BuiltInEqualizerViewController : public PlumblineEqualizerViewControllerBase {
public:
    using MeterProvider = DSP::Meter::MeterResultProvider<DSP::Meter::SingleValueResult>;
    static constexpr int kNumBands = 8;

    BuiltInEqualizerViewController();
    ~BuiltInEqualizerViewController() override;

    std::shared_ptr<Rodedo::EQController> GetFirstEQController() override;
    std::shared_ptr<Rodedo::EQController> GetSecondEQController() override;
    std::shared_ptr<Rodedo::SelectedBandsController> GetFirstSelectedBandsController() override;
    std::shared_ptr<Rodedo::SelectedBandsController> GetSecondSelectedBandsController() override;
    std::function<bool()> GetIsActiveFunction() override;
    // Empty coefficients for a band outside 0..7; a null design is replaced by one of the
    // controller's sampling rate.
    DSP::Filter::Coefficients GetFirstChannelBandCoefficients(int band, float gain, float frequency,
                                                              DSP::IIRDesign* design) override;
    // The element's "Bypass", looked up on every call; null without one.
    BoolParam* GetBypassController() override;
    float GetSamplingRate() override;
    bool HasBandSolo() override;
    BandSoloControllers GetBandSoloControllers() override;
    std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> GetIntervalController() const override;
    bool SupportsDynamics() override;
    Param<XqCore::Private::String>* GetSupportedBandShapesController() override;
    // Null for a band outside 0..7.
    FloatParam* GetDisplayQController(int band) override;

    // The band's dynamic-EQ meters, looked up on every call; null when the meter node has none.
    MeterProvider* GetDynamicGainMeter(int band);
    MeterProvider* GetDynamicGainPeakHoldMeter(int band);
    MeterProvider* GetDynamicLevelMeter(int band);

private:
    friend std::shared_ptr<BuiltInEqualizerViewController>
    MakeBuiltInEqualizerViewController(KeyValueCoding* root, std::function<bool()> isActive, float samplingRate);

    MeterProvider* FindMeter(const char* format, int band);

    struct Impl;
    std::unique_ptr<Impl> m;
};

// `root` is the context's value tree; `isActive` tells whether the plug-in processes audio.
std::shared_ptr<BuiltInEqualizerViewController>
MakeBuiltInEqualizerViewController(KeyValueCoding* root, std::function<bool()> isActive, float samplingRate);

// Makes the equalizer views' shape look-ups and installs the built-in and the remote controllers'
// factories in the context's subsystems, so every context whose DSP set has the EQ element makes
// one and a context can connect to a peer's equalizer. Once, however often called; the core's
// start-up, before any instance.
void InstallEqualizerViewControllers();

} // namespace Controller
