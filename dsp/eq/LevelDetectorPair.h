#pragma once

#include "dsp/filters/SidechainLevelDetector.h"

#include <cstdint>
#include <memory>

namespace DSP {
class ProcessingMemoryPool;
}

namespace DSP::Shared::DynamicEQ {

// A dynamic band's two level detectors over the same input: the band detector (band filter on)
// and the full-band detector (filter off); the level mode picks the band level (1), the full-band
// level (2) or their ratio (0). Construction and copying allocate (set-up); everything else runs
// on the audio thread between or inside blocks, without allocation (scratch from the pool).
class LevelDetectorPair {
public:
    LevelDetectorPair(std::uint32_t channels, float sampleRate, bool highResonance);
    LevelDetectorPair(const LevelDetectorPair& other);
    LevelDetectorPair& operator=(const LevelDetectorPair&) = delete;

    void SetLevelMode(std::int32_t mode);
    void SetDetectionType(std::int32_t type);
    void SetBandFilterShape(std::int32_t shape);
    void SetBandFrequency(float hz) { m_band->SetSidechainFrequency(hz); }
    void SetBandQ(float q) { m_band->SetSidechainQ(q); }
    void Reset();
    void Process(std::uint32_t frames, const float* const* input, float* output,
                 DSP::ProcessingMemoryPool* pool);
    // Process of each pair over the same input, outputs[i] for pairs[i] (at most
    // SidechainLevelDetector::kMaxSeveral pairs), with the detectors' filters run side by side.
    static void ProcessSeveral(LevelDetectorPair* const* pairs, std::uint32_t count, std::uint32_t frames,
                               const float* const* input, float* const* outputs, DSP::ProcessingMemoryPool* pool);

    std::int32_t GetLevelMode() const { return m_levelMode; }
    SidechainLevelDetector& GetBandDetector() { return *m_band; }
    SidechainLevelDetector& GetFullBandDetector() { return *m_fullBand; }

    static std::uint32_t ScratchSize(std::uint32_t channels, std::uint32_t frames);

private:
    std::int32_t m_levelMode = 1;
    std::unique_ptr<SidechainLevelDetector> m_band;
    std::unique_ptr<SidechainLevelDetector> m_fullBand;
};

} // namespace DSP::Shared::DynamicEQ
