#pragma once

#include "dsp/eq/DynamicEQDelegates.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Shared::DynamicEQ {

class DynamicEQ;

// The per-band meter streams of a dynamic equalizer: "%1 Gain %2", "%1 Gain Peak Hold %2",
// "%1 Level %2" and "%1 Freq %2" (prefix, "Band n"), one value every 50 samples while someone
// subscribes; the peak-hold stream holds a gain's peak for 600 ms, then releases toward 1.0.
// Threads: construction and destruction on the UI thread while the element is not processed
// (allocate); the On* reports on the audio thread inside the element's block (no allocation
// with a pool, no lock).
class MeterDelegates : public AppliedGainDelegate,
                       public DetectedLevelDelegate,
                       public EffectiveFrequencyDelegate {
public:
    using Delegate = DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>;
    static constexpr std::uint32_t kResultInterval = 50;

    struct GainPeakHold {
        float held = 1.0f;
        float releaseCoefficient = 0.0f;
        float neutral = 1.0f;
        float snapThreshold = 0.001f;
        std::uint32_t holdCounter = 0;
        std::uint32_t holdLength = 0;
        bool ignoreFalls = false;
        bool ignoreRises = false;

        void Process(float* values, std::uint32_t n);
    };

    MeterDelegates(DynamicEQ& element, XqCore::Private::String prefix);
    ~MeterDelegates() override;
    MeterDelegates(const MeterDelegates&) = delete;
    MeterDelegates& operator=(const MeterDelegates&) = delete;

    void OnAppliedGain(std::uint32_t band, std::span<const float> gains,
                       DSP::ProcessingMemoryPool* memory) override;
    void OnDetectedLevel(std::uint32_t band, std::span<const float> levels) override;
    void OnEffectiveFrequency(std::uint32_t band, float frequency, std::uint32_t numSamples,
                              DSP::ProcessingMemoryPool* memory) override;
    std::uint32_t GetRequiredMemory(std::uint32_t numSamples) const override
    {
        return numSamples ? 4u * numSamples + 4u : 0u;
    }

    Delegate& GetGainDelegate(std::uint32_t band) { return *m_gain[band]; }
    Delegate& GetGainPeakHoldDelegate(std::uint32_t band) { return *m_gainPeakHold[band]; }
    Delegate& GetLevelDelegate(std::uint32_t band) { return *m_level[band]; }
    Delegate& GetFrequencyDelegate(std::uint32_t band) { return *m_frequency[band]; }
    const GainPeakHold& GetPeakHold(std::uint32_t band) const { return m_peakHolds[band]; }
    std::uint32_t GetPhase(const Delegate& delegate) const;

private:
    struct Stream {
        Delegate* delegate;
        std::uint32_t phase;
    };
    void Publish(std::uint32_t index, const float* values, std::uint32_t n);
    template <typename ValueAt> void PublishEach(std::uint32_t index, ValueAt valueAt, std::uint32_t n);
    std::unique_ptr<Delegate> Make(DynamicEQ& element, const char* pattern,
                                   const XqCore::Private::String& prefix,
                                   const XqCore::Private::String& band);

    DynamicEQ& m_element;
    std::vector<std::unique_ptr<Delegate>> m_gain;
    std::vector<std::unique_ptr<Delegate>> m_gainPeakHold;
    std::vector<std::unique_ptr<Delegate>> m_level;
    std::vector<std::unique_ptr<Delegate>> m_frequency;
    std::vector<GainPeakHold> m_peakHolds;
    // Phase of every delegate: band b's gain, peak hold, level, frequency at 4b .. 4b + 3.
    std::vector<std::uint32_t> m_phases;
};

} // namespace DSP::Shared::DynamicEQ
