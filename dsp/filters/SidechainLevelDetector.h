#pragma once

#include "dsp/blocks/RMSLevelMeter.h"
#include "dsp/filters/Enveloper.h"
#include "dsp/filters/PeakEnvelope.h"
#include "dsp/filters/SidechainBandFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP {
class ProcessingMemoryPool;
}

// The side-chain level of one dynamic band over all channels of a block: each channel optionally
// through the band's side-chain filter, then reduced to one level per frame by the detection mode
// ("RMS", "Envelope", "Peak"; "Disabled" writes zeros). Construction and copying allocate
// (set-up). Process, Reset and the setters: audio thread, between blocks; no allocation (scratch
// comes from the caller's processing pool), no lock.
class SidechainLevelDetector {
public:
    enum Mode : std::int32_t { kRMS = 0, kEnvelope = 1, kPeak = 2, kDisabled = 3 };
    static constexpr const char* kModeNames[4] = {"RMS", "Envelope", "Peak", "Disabled"};

    SidechainLevelDetector(int channels, bool flag, float sampleRate);
    SidechainLevelDetector(const SidechainLevelDetector& other);
    SidechainLevelDetector(SidechainLevelDetector&&) noexcept = default;
    SidechainLevelDetector& operator=(SidechainLevelDetector&&) noexcept = default;

    // One level per frame into output; the pool serves the filtered copy while the filter is on
    // (without a pool the block is measured unfiltered).
    void Process(std::uint32_t frames, const float* const* input, float* output,
                 DSP::ProcessingMemoryPool* pool);
    // Process of each detector over the same input (the same channel count), outputs[i] for
    // detectors[i], with all their filter channels run side by side. The same results.
    static void ProcessSeveral(SidechainLevelDetector* const* detectors, std::uint32_t count, std::uint32_t frames,
                               const float* const* input, float* const* outputs, DSP::ProcessingMemoryPool* pool);
    // Most detectors that one ProcessSeveral call takes.
    static constexpr std::uint32_t kMaxSeveral = 32;
    void Reset();

    void SetSidechainFilterOn(bool on);
    void SetSidechainFrequency(float frequency) { m_frequency = frequency; }
    void SetSidechainQ(float q) { m_q = q; }
    // Clamped to 0..3; entering or leaving "Disabled" resets.
    void SetMode(std::int32_t mode);
    void SetFilterKind(std::int32_t kind);

    static std::uint32_t ScratchSize(std::uint32_t channels, std::uint32_t frames);

    std::int32_t GetMode() const { return m_mode; }
    bool IsSidechainFilterOn() const { return m_filterOn; }
    int GetChannelCount() const { return static_cast<int>(m_filters.size()); }

private:
    void Measure(std::uint32_t frames, const float* const* channels, float* output);

    std::vector<std::unique_ptr<SidechainBandFilter>> m_filters;
    std::unique_ptr<DSP::Enveloper> m_envelope;
    std::unique_ptr<DSP::RMSLevelMeter> m_rms;
    std::unique_ptr<DSP::PeakEnvelope> m_peak;
    bool m_filterOn = true;
    float m_frequency = 0.0f;
    float m_q = 0.0f;
    std::int32_t m_mode = kEnvelope;
};
