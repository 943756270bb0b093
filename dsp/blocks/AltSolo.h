#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/SmoothIIRFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

// Auditions one frequency band: while active, every channel is replaced by a band-pass filtered
// copy of itself at an adjustable level; band changes fade in without clicks.
// Threads: construction on the UI thread; parameter handlers, ProcessInPlaceInternal and
// ResetInternal on the processing side under the host's processing lock (never at the same time).
// Processing takes its scratch from the host's pool (declared by GetMemoryRequirement).
namespace DSP::AltSolo {

class AltSolo : public ElementDispatcher {
public:
    struct FloatRegistration {
        const char* name;
        float defaultValue;
        float minimum;
        float maximum;
        float AltSolo::*member;
        void (*handler)(AltSolo&, float);
    };
    struct BoolRegistration {
        const char* name;
        bool defaultValue;
        bool AltSolo::*member;
    };
    struct ParamRegistrations {
        std::vector<FloatRegistration> floats; // indices 0, 1, 2
        std::vector<BoolRegistration> bools;   // index 3
    };

    AltSolo(ElementHost* host, float samplingRate, ChannelConfig config);
    ~AltSolo() override;

    float GetFrequency() const { return m_frequency; }
    float GetGain() const { return m_gain; }
    float GetQ() const { return m_q; }
    float GetGainFactor() const { return m_gainFactor; }
    bool IsSoloActive() const { return m_active; }

protected:
    // Built once per process under its own lock; later calls return a copy.
    static ParamRegistrations getParamRegistrationData();

    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;
    std::uint32_t GetMemoryRequirement() const override;

private:
    void UpdateCoefficients();
    static void OnFrequency(AltSolo& self, float value);
    static void OnGain(AltSolo& self, float value);
    static void OnQ(AltSolo& self, float value);

    float m_frequency = 200.0f;
    float m_gain = 0.0f;
    float m_q = 3.0f;
    float m_gainFactor = 1.0f;
    bool m_active = false;
    std::vector<std::shared_ptr<SmoothIIRFilter>> m_filters;
};

} // namespace DSP::AltSolo
