#include "dsp/eq/LevelDetectorPair.h"

#include "dsp/fft/ProcessingMemoryPool.h"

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
    switch (m_levelMode) {
    case 1:
        m_band->Process(frames, input, output, pool);
        break;
    case 2:
        m_fullBand->Process(frames, input, output, pool);
        break;
    case 0: {
        if (frames == 0)
            return;
        const std::uint32_t bytes = frames * 4u + 4u;
        void* block = pool ? pool->AllocateProcessingMemory(bytes) : nullptr;
        if (!block) {
            m_band->Process(frames, input, output, pool);
            return;
        }
        auto address = reinterpret_cast<std::uintptr_t>(block);
        float* full = reinterpret_cast<float*>((address + 3u) & ~std::uintptr_t{3});
        m_band->Process(frames, input, output, pool);
        m_fullBand->Process(frames, input, full, pool);
        for (std::uint32_t n = 0; n < frames; ++n)
            output[n] = (output[n] + 1e-12f) / (full[n] + 1e-12f);
        pool->ReleaseProcessingMemory(block, bytes);
        break;
    }
    default:
        break;
    }
}

} // namespace DSP::Shared::DynamicEQ
