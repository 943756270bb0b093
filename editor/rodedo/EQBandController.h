#pragma once

#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "controller/ValueRange.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"

#include <functional>
#include <memory>
#include <vector>

namespace Util {
class SingleValueResultAverager;
}

// The per-band view model of the EQ widgets and the equalizer model that owns one per band.
// UI thread only: meter batches arrive through the meter framework's UI-side delivery, and every
// signal is emitted synchronously there. Nothing locks.
namespace Rodedo {

// One band as the widgets see it: each parameter slot may be null, and then its default stands in.
struct EQBandControllerOptions {
    Controller::FloatParam* frequency = nullptr;
    float frequencyDefault = 440.0f;
    value_range<float> frequencyRange{20.0f, 20000.0f};
    Controller::FloatParam* gain = nullptr;
    float gainDefault = 0.0f;
    value_range<float> gainRange{-100.0f, 0.0f};
    Controller::FloatParam* q = nullptr;
    float qDefault = 0.0f;
    value_range<float> qRange{0.0f, 20.0f};
    Controller::EnumParam* shape = nullptr;
    unsigned int shapeDefault = 0;
    Controller::BoolParam* enable = nullptr;
    Controller::BoolParam* visible = nullptr;
    // Whether a change of the effective-frequency meter is announced.
    Controller::BoolParam* dynamicFrequency = nullptr;
    // True while the band applies no dynamics; the applied gain is announced only while false.
    Controller::BoolParam* isStatic = nullptr;
    bool staticDefault = true;
    Controller::FloatParam* threshold = nullptr;
    Controller::EnumParam* dynamicsMode = nullptr;
    unsigned int dynamicsModeDefault = 0;
    // A float value the equalizer offers beside the band's own; carried, not read here.
    Controller::FloatParam* auxiliaryFloat = nullptr;
    // (gain in dB, dynamics mode) to the gain shown.
    std::function<float(float, unsigned int)> appliedGain;
    // Tests of the shape value.
    std::function<bool(unsigned int)> isQDisabledForShape;
    std::function<bool(unsigned int)> qShapePredicate;
    std::function<bool(unsigned int)> isGainDisabledForShape;
};

class EQController;

class EQBandController : public Trackable {
public:
    using Provider = DSP::Meter::MeterResultProvider<DSP::Meter::SingleValueResult>;

    // Empty functions of the record are replaced: the applied gain by 1, the tests by false.
    EQBandController(EQController* controller, EQBandControllerOptions options, int bandIndex);
    ~EQBandController();
    EQBandController(const EQBandController&) = delete;
    EQBandController& operator=(const EQBandController&) = delete;

    // Emitted with the new effective frequency (Hz) and the new displayed gain (dB).
    Signal<float> effectiveFrequencyChanged;
    Signal<float> gainChanged;

    // True without a Q (gain) parameter; false without a shape parameter; else the shape's test.
    bool IsQDisabled() const;
    bool IsGainDisabled() const;
    // False without a Q or a shape parameter; else the record's further shape test.
    bool TestQShapePredicate() const;

    // The providers must outlive this band controller or be replaced first. The frequency one is
    // ignored entirely when the record has no dynamic-frequency switch.
    void SetEffectiveFrequencyResultDelegate(Provider& provider);
    void SetGainResultDelegate(Provider& provider);
    Provider* GetGainResultProvider() const { return m_gainResultProvider; }

    const EQBandControllerOptions& GetOptions() const { return m_options; }
    int GetBandIndex() const { return m_bandIndex; }
    EQController* GetController() const { return m_controller; }
    float GetEffectiveFrequency() const { return m_effectiveFrequency; }
    float GetDisplayedGain() const { return m_displayedGain; }

    // The band's current values: the parameter's when the record has one, else the record's default.
    float GetFrequency() const;
    float GetGain() const;
    float GetQ() const;
    unsigned int GetShape() const;
    bool IsStatic() const;
    unsigned int GetDynamicsMode() const;
    value_range<float> GetGainRange() const;
    value_range<float> GetQRange() const;

    // Each clamped to its parameter's range and set; nothing without the parameter.
    void SetFrequency(float hz);
    void SetGain(float db);
    void SetQ(float q);
    // Nothing without the Enable (Visible) parameter.
    void SetEnabled(bool enabled);
    void SetVisible(bool visible);
    // The band's Visible value, or null when it has none (a band that is always shown).
    Controller::BoolParam* GetVisibleValue() const { return m_options.visible; }

private:
    void OnAveragedFrequency(float value);
    void OnAveragedGain(float value);
    std::unique_ptr<Util::SingleValueResultAverager>& Attach(std::unique_ptr<Util::SingleValueResultAverager>& slot,
                                                             Provider& provider,
                                                             void (EQBandController::*handler)(float));

    std::function<float(float, unsigned int)> m_gainDisplayFunction;
    std::function<bool(unsigned int)> m_isQDisabledForShape;
    std::function<bool(unsigned int)> m_qShapePredicate;
    std::function<bool(unsigned int)> m_isGainDisabledForShape;
    EQBandControllerOptions m_options;
    int m_bandIndex;
    EQController* m_controller;
    float m_effectiveFrequency = 0.0f;
    float m_displayedGain = 0.0f;
    std::unique_ptr<Util::SingleValueResultAverager> m_frequencyAverager;
    std::unique_ptr<Util::SingleValueResultAverager> m_gainAverager;
    Provider* m_gainResultProvider = nullptr;
};

// The equalizer model: one band controller per options record, in record order, fixed for life.
class EQController : public Trackable {
public:
    using Provider = EQBandController::Provider;

    explicit EQController(std::vector<EQBandControllerOptions> bands);
    ~EQController();
    EQController(const EQController&) = delete;
    EQController& operator=(const EQController&) = delete;

    int GetNumBands() const { return static_cast<int>(m_bands.size()); }
    // Null outside 0 .. GetNumBands() - 1.
    EQBandController* GetBand(int index) const;

    // For band i, "<prefix> Freq Band <i + 1>" and "<prefix> Gain Band <i + 1>" looked up in
    // `source`; a name that is missing or holds something else leaves that meter unbound.
    void ConnectBandMeters(const Controller::KeyValueCoding& source, const XqCore::Private::String& prefix);

    // Provider i of each list goes to band i; lists shorter than the band list leave the rest.
    struct BandResultDelegates {
        std::vector<Provider*> appliedGain;
        std::vector<Provider*> effectiveFrequency;
    };
    void SetBandResultDelegates(const BandResultDelegates& delegates);

private:
    std::vector<std::unique_ptr<EQBandController>> m_bands;
};

} // namespace Rodedo
