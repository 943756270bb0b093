#pragma once

#include "dsp/blocks/LoudnessEngine.h"
#include "dsp/blocks/RMSLevelMeter.h"
#include "dsp/meters/VocalSeparator.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

// The loudness difference between the two outputs of a vocal separation.
// Construction, destruction: outside processing (allocate). ProcessInPlace, Reset: processing
// thread; no allocation with a host (scratch from its pool), no lock.
namespace VocalBalanceDetector {

struct NoNewMeasurement {};
struct MeasurementRejected {};
// Alternatives in order: no new measurement, rejected, a balance in dB.
using BalanceOutcome = std::variant<NoNewMeasurement, MeasurementRejected, float>;

class VocalBalanceDetector {
public:
    // The separator may be null: then no measurement is ever made.
    VocalBalanceDetector(float samplingRate, std::uint32_t maxBlockSize, DSP::ElementHost* host,
                         std::unique_ptr<DSP::VocalSeparator> separator);
    ~VocalBalanceDetector();

    void ProcessInPlace(std::uint32_t frames, float* const* channels, std::uint32_t channelCount);
    void Reset();

    const BalanceOutcome& GetOutcome() const { return m_outcome; }
    // 8 * M + 28 bytes for the mono-to-stereo copy plus the separator's own requirement.
    std::uint32_t GetMemoryRequirement() const;
    bool HasSeparator() const { return m_separator != nullptr; }

private:
    class Sink;
    void ProcessChunk(std::uint32_t frames, float* const* channels, std::uint32_t channelCount);

    DSP::ElementHost* m_host;
    std::uint32_t m_maxBlock;
    std::unique_ptr<DSP::VocalSeparator> m_separator;
    DSP::LoudnessEngine m_engines[2];
    DSP::RMSLevelMeter m_levels[2];
    BalanceOutcome m_outcome;
    std::vector<float> m_ownScratch;
};

} // namespace VocalBalanceDetector
