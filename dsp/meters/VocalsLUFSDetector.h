#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"
#include "dsp/meters/VocalSeparator.h"

#include <atomic>
#include <memory>

// "Vocals LUFS Detector": while "ProcessingEnabled" is on, separates a copy of every block and
// publishes the vocal balance (dB) as "Vocal Balance", flagged valid while a signal is present.
// - construction, destruction: outside processing (allocate).
// - ProcessInPlaceInternal, ResetInternal: processing thread under the processing lock; no
//   allocation (the copy comes from the host's pool), no lock.
// - the parameter's change handler: the thread that changes it; resets (blocking on the lock).
namespace PlumblineDSP {

class VocalsLUFSDetector : public DSP::ElementDispatcher {
public:
    // The separator comes from the process-wide factory (none installed: nothing is measured).
    VocalsLUFSDetector(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                       XqCore::Private::String name = "Vocals LUFS Detector");
    VocalsLUFSDetector(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                       XqCore::Private::String name, const DSP::VocalSeparatorFactory& factory);
    ~VocalsLUFSDetector() override;

    DSP::Meter::MeterResultDelegate<Plumbline::ExtendedSingleValueResult>* GetResultDelegate();
    float GetLastBalance() const;

    struct State;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;
    std::uint32_t GetMemoryRequirement() const override;

private:
    std::unique_ptr<State> m_state;
    std::atomic<bool> m_processingEnabled{false};
};

} // namespace PlumblineDSP
