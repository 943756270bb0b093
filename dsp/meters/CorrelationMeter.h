#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"

#include <memory>

// "Phase Meter": publishes, as "Correlation", the normalised cross-correlation of the first two
// channels over a 0.5 s exponential window, gated on the block level (> -65 dB). A mono element
// compares its channel with itself. The audio passes unchanged.
// - construction, destruction: the thread that builds the DSP set, outside processing (allocate).
// - ProcessInPlaceInternal, ResetInternal: processing thread under the processing lock; no
//   allocation, no lock.
namespace PlumblineDSP {

class CorrelationMeter : public DSP::ElementDispatcher {
public:
    CorrelationMeter(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                     XqCore::Private::String name = "Phase Meter");
    ~CorrelationMeter() override;

    DSP::Meter::MeterResultDelegate<Plumbline::ExtendedSingleValueResult>& GetResultDelegate();
    // The value the next posted result carries (processing side; for inspection).
    float GetStoredCorrelation() const;

    struct Impl;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace PlumblineDSP
