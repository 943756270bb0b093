#pragma once

#include "dsp/fft/IIRFilter.h"
#include "dsp/filters/SecondOrderButterworth.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP {

// Splits every channel into a fourth-order low band and a high band that is the delayed input
// minus the low band, so that both add up to the input delayed by GetLatency() samples.
// Construction and LoadDesign with delays beyond 0.1 s: set-up (allocate). LoadDesign within
// 0.1 s, Process and Reset: the one processing thread, no allocation, no lock.
class Crossover2band {
public:
    Crossover2band(std::uint32_t channels, float sampleRate, std::uint32_t maxBlockSize);
    virtual ~Crossover2band() = default;
    Crossover2band(const Crossover2band&) = delete;
    Crossover2band& operator=(const Crossover2band&) = delete;

    // taps: two sections b0 b1 b2 a0 a1 a2; states and tails are cleared.
    void LoadDesign(const double* taps, std::int32_t delay, std::int32_t outputLatency,
                    std::int32_t inputLatency);
    // frames <= the maximum block; high and chain may be null. Outputs must not alias the input.
    void Process(const float* const* input, std::uint32_t frames, float* const* low, float* const* high,
                 float* const* chain);
    void Reset();

    std::int32_t GetLatency() const { return m_delay + m_inputLatency + m_outputLatency; }
    std::int32_t GetDelay() const { return m_delay; }
    std::int32_t GetInputLatency() const { return m_inputLatency; }
    std::int32_t GetOutputLatency() const { return m_outputLatency; }
    std::uint32_t GetChannels() const { return m_channels; }
    bool IsLoaded() const { return m_loaded; }

private:
    void SizeTails();

    std::uint32_t m_channels;
    std::uint32_t m_maxBlockSize;
    std::int32_t m_delay = 0;
    std::int32_t m_inputLatency = 0;
    std::int32_t m_outputLatency = 0;
    float m_sampleRate;
    bool m_loaded = false;
    std::unique_ptr<IIRFilter> m_lowPass;
    std::vector<const float*> m_filterInput;
    std::vector<float*> m_filterOutput;
    // Per channel: [history][one block].
    std::vector<std::vector<float>> m_inputTail;
    std::vector<std::vector<float>> m_lowTail;
    std::vector<std::vector<float>> m_highTail;
};

// Second-order section design for the crossover: kind 0 low-pass, 2 high-pass, 1 band-pass;
// frequencies in cycles per sample. Pure: any thread, no allocation.
void DesignSection(ButterworthCoefficients& out, std::int32_t kind, double frequency, double second);

} // namespace DSP
