#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"

#include <memory>

// "Loudness Meter": publishes, as "Loudness", the 3-second sample peak minus the louder of the
// momentary and short-term K-weighted loudness, smoothed over one second, with a signal-present flag.
// - construction, destruction: the thread that builds the DSP set, outside processing (allocates).
// - ProcessInPlaceInternal, ResetInternal: processing thread under the processing lock; no
//   allocation, no lock (blocks longer than the host maximum are measured in pieces).
namespace PlumblineDSP {

class LoudnessMeter : public DSP::ElementDispatcher {
public:
    LoudnessMeter(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                  XqCore::Private::String name = "Loudness Meter");
    ~LoudnessMeter() override;

    DSP::Meter::MeterResultDelegate<Plumbline::ExtendedSingleValueResult>& GetResultDelegate();

    struct Impl;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace PlumblineDSP
