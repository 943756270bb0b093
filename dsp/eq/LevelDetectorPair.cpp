#include "dsp/eq/LevelDetectorPair.h"

#include "dsp/fft/ProcessingMemoryPool.h"

#include <algorithm>
#include <cstdint>

namespace DSP::Shared::DynamicEQ {

LevelDetectorPair::LevelDetectorPair(std::uint32_t channels, float sampleRate, bool highResonance)
    : m_band(std::make_unique<SidechainLevelDetector>(static_cast<int>(channels), highResonance, sampleRate)),
      m_fullBand(std::make_unique<SidechainLevelDetector>(static_cast<int>(channels), false, sampleRate))
{
    m_band->SetSidechainFilterOn(true);
    m_fullBand->SetSidechainFilterOn(false);
    m_fullBand->Reset();
}

LevelDetectorPair::LevelDetectorPair(const LevelDetectorPair& other)
    : m_levelMode(other.m_levelMode), m_band(std::make_unique<SidechainLevelDetector>(*other.m_band)),
      m_fullBand(std::make_unique<SidechainLevelDetector>(*other.m_fullBand))
{
}

void LevelDetectorPair::SetLevelMode(std::int32_t mode)
{
    if (mode == m_levelMode)
        return;
    m_levelMode = mode;
    if (mode == 0)
        m_fullBand->Reset();
    if (mode == 2)
        m_band->Reset();
}

void LevelDetectorPair::SetDetectionType(std::int32_t type)
{
    const std::int32_t t = (type == 0 || type == 2 || type == 3) ? type : 1;
    m_band->SetMode(t);
    m_fullBand->SetMode(t);
}

void LevelDetectorPair::SetBandFilterShape(std::int32_t shape)
{
    m_band->SetFilterKind((shape == 1 || shape == 2 || shape == 3) ? shape : 0);
}

void LevelDetectorPair::Reset()
{
    m_band->Reset();
    m_fullBand->Reset();
}

std::uint32_t LevelDetectorPair::ScratchSize(std::uint32_t channels, std::uint32_t frames)
{
    if (channels && frames)
        return frames * 4u + channels * (frames + 2u) * 4u + 12u;
    return frames * 4u;
}

void LevelDetectorPair::Process(std::uint32_t frames, const float* const* input, float* output,
                                DSP::ProcessingMemoryPool* pool)
{
    LevelDetectorPair* self = this;
    ProcessSeveral(&self, 1, frames, input, &output, pool);
}

void LevelDetectorPair::ProcessSeveral(LevelDetectorPair* const* pairs, std::uint32_t count, std::uint32_t frames,
                                       const float* const* input, float* const* outputs,
                                       DSP::ProcessingMemoryPool* pool)
{
    count = std::min(count, SidechainLevelDetector::kMaxSeveral);
    // The detector whose level each pair reports (the band detector also in the ratio mode).
    SidechainLevelDetector* detectors[SidechainLevelDetector::kMaxSeveral] = {};
    float* levels[SidechainLevelDetector::kMaxSeveral] = {};
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t mode = pairs[i]->m_levelMode;
        if (mode != 0 && mode != 1 && mode != 2)
            continue;
        detectors[n] = mode == 2 ? pairs[i]->m_fullBand.get() : pairs[i]->m_band.get();
        levels[n++] = outputs[i];
    }
    SidechainLevelDetector::ProcessSeveral(detectors, n, frames, input, levels, pool);
    // The ratio mode divides by the full-band level (without scratch it keeps the band level).
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pairs[i]->m_levelMode != 0 || frames == 0)
            continue;
        const std::uint32_t bytes = frames * 4u + 4u;
        void* block = pool ? pool->AllocateProcessingMemory(bytes) : nullptr;
        if (!block)
            continue;
        auto address = reinterpret_cast<std::uintptr_t>(block);
        float* full = reinterpret_cast<float*>((address + 3u) & ~std::uintptr_t{3});
        pairs[i]->m_fullBand->Process(frames, input, full, pool);
        float* output = outputs[i];
        for (std::uint32_t k = 0; k < frames; ++k)
            output[k] = (output[k] + 1e-12f) / (full[k] + 1e-12f);
        pool->ReleaseProcessingMemory(block, bytes);
    }
}

} // namespace DSP::Shared::DynamicEQ
