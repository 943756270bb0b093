#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementParamRegistrationData.h"
#include "dsp/filters/CrossOver.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"

#include <atomic>
#include <functional>
#include <memory>

namespace DSP::Meter {

// "Crest Factor Meter": once per analysis block of fs * 0.0333 frames, the decaying peak over the
// sine-calibrated RMS level in dB, optionally of the band below a crossover and through a running
// median, published as "Crest Factor Stream". It measures a private copy and never changes the audio.
// - construction, destruction: the thread that builds the DSP set (allocates).
// - ProcessInPlaceInternal, ResetInternal, the parameter change actions, the value callback:
//   processing thread under the processing lock; no allocation, no lock (scratch from the host pool).
// - hostStateGate: set by the DSP set after construction, read by the processing thread (atomic).
class CrestFactorMeter : public ElementDispatcher {
public:
    using ValueCallback = std::function<void(float)>;

    CrestFactorMeter(ElementHost* host, float samplingRate, ChannelConfig config,
                     XqCore::Private::String name = "Crest Factor Meter", ValueCallback callback = {});
    ~CrestFactorMeter() override;

    std::uint32_t GetBlockLength() const { return m_blockLength; }
    MeterResultDelegate<SingleValueResult>& GetResultDelegate() { return *m_resultDelegate; }
    const CrossOver::CrossOver& GetCrossOver() const { return *m_crossOver; }
    float GetPeakDecay() const;

    // True: no value while the host's transport is stopped (playback states 1 and 4).
    std::atomic<bool> hostStateGate{false};

    struct Impl;

protected:
    static const ElementParamRegistrationData::ParamRegistrations<CrestFactorMeter>&
    getParamRegistrationData();

    void ResetInternal() override;
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;

private:
    void PublishBlock();
    void OnMedianShown(bool on);
    void OnPeakFallTime(float seconds);
    void OnMedianCount(float count);
    void OnBypass(bool on);

    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<CrossOver::CrossOver> m_crossOver;
    std::unique_ptr<MeterResultDelegate<SingleValueResult>> m_resultDelegate;
    bool m_showMedian = true;
    bool m_useCrossover = true;
    bool m_bypass = false;
    float m_peakFallTime = 0.6f;
    float m_medianCount = 100.0f;
    std::uint32_t m_blockLength;
    ValueCallback m_callback;
};

} // namespace DSP::Meter
