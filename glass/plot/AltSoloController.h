#pragma once

#include "controller/BoolParam.h"
#include "controller/FloatParam.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "dsp/blocks/FilterResponse.h"

#include <memory>

namespace Controller {
class KeyValueCoding;
}

namespace DSP {
class IIRDesign;
}

// The four parameters of the auditioned solo band (frequency, gain, Q, active) as the views that
// draw and drag that band see them: cached values turned into two signals, clamping accessors and
// the band's filter. The parameters belong to the value tree and must outlive the controller.
// UI thread only.
namespace Glass {

class AltSoloController : public Trackable {
public:
    struct Options {
        ::Controller::FloatParam* freq = nullptr;
        ::Controller::FloatParam* gain = nullptr;
        ::Controller::FloatParam* q = nullptr;
        ::Controller::BoolParam* active = nullptr;
    };

    // Every pointer must name a parameter.
    explicit AltSoloController(Options&& options);
    // Looks the four parameters up directly in `node`; every one must exist (see Create).
    explicit AltSoloController(const ::Controller::KeyValueCoding& node);
    AltSoloController(const AltSoloController&) = delete;
    AltSoloController& operator=(const AltSoloController&) = delete;

    // Empty, after one line on stderr, when `node` lacks one of the four parameters.
    static std::shared_ptr<AltSoloController> Create(const ::Controller::KeyValueCoding& node);

    // The band's section, or none while the band is not active. Only the design's sample rate is
    // read; the live parameter values are used, not the cache.
    DSP::FilterResponse::Filter MakeActiveBandFilter(const DSP::IIRDesign& design) const;
    DSP::FilterResponse::Filter MakeBandFilterAlways(const DSP::IIRDesign& design) const;

    // Getters read the parameters; setters clamp into the parameter's range, then set it.
    bool IsActive() const;
    void SetActive(bool on);
    float GetFrequency() const;
    void SetFrequency(float hz);
    float GetGain() const;
    void SetGain(float dB);
    float GetQ() const;
    void SetQ(float q);

    // A real change of frequency, gain or Q.
    Signal<> ParamsChanged;
    // A real change of Active, or of frequency, gain or Q while the band is active.
    Signal<> DisplayChanged;

    ::Controller::FloatParam* const freq;
    ::Controller::FloatParam* const gain;
    ::Controller::FloatParam* const q;
    ::Controller::BoolParam* const active;

private:
    void floatChanged(float& cached, float value);
    void activeChanged(bool value);

    float m_freq;
    float m_gain;
    float m_q;
    bool m_active;
};

} // namespace Glass
