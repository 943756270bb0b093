/*
 * Turns an input block into one level curve per pair, taken from a detector with its sidechain
 * filter on, from one with it off, or as the quotient of the two. Process is a batch of one, so
 * the level logic sits in ProcessSeveral: it collects the detectors that each pair's mode needs,
 * runs them in one call per batch, then divides where a ratio is wanted.
 */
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
    // Mode 1 leaves the full-band detector idle, so its old levels are cleared before the ratio
    // uses them.
    if (mode == 0)
        m_fullBand->Reset();
    // Mode 2 stops running the band detector; clearing it now keeps old levels out of a later
    // return to mode 0 or 1.
    if (mode == 2)
        m_band->Reset();
}

void LevelDetectorPair::SetDetectionType(std::int32_t type)
{
    // A type other than 0, 2 or 3 falls back to 1, so 7 becomes 1. Both detectors get the same
    // type, which keeps the ratio a like-for-like comparison.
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
    // For 2 channels and 64 frames this is 256 + 528 + 12 = 796 bytes.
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
    // Up to two detectors per pair in one side-by-side call.
    constexpr std::uint32_t kPairs = SidechainLevelDetector::kMaxSeveral / 2;
    for (std::uint32_t first = 0; first < count; first += kPairs) {
        const std::uint32_t n = std::min(kPairs, count - first);
        SidechainLevelDetector* detectors[SidechainLevelDetector::kMaxSeveral] = {};
        float* levels[SidechainLevelDetector::kMaxSeveral] = {};
        // The ratio mode's full-band levels (without scratch that pair keeps its band level).
        void* blocks[kPairs] = {};
        float* full[kPairs] = {};
        // The 4 spare bytes cover the up to 3 lost when the address is rounded up below.
        const std::uint32_t bytes = frames * 4u + 4u;
        std::uint32_t d = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            LevelDetectorPair& pair = *pairs[first + i];
            const std::int32_t mode = pair.m_levelMode;
            // An unknown mode takes no detector slot and leaves that pair's output unwritten.
            if (mode != 0 && mode != 1 && mode != 2)
                continue;
            // In mode 0 the band level goes straight to the output and is divided in place later.
            detectors[d] = mode == 2 ? pair.m_fullBand.get() : pair.m_band.get();
            levels[d++] = outputs[first + i];
            if (mode != 0 || frames == 0 || pool == nullptr)
                continue;
            blocks[i] = pool->AllocateProcessingMemory(bytes);
            if (blocks[i] == nullptr)
                continue;
            const auto address = reinterpret_cast<std::uintptr_t>(blocks[i]);
            // Rounds up to a multiple of 4: 1001 becomes 1004, while 1004 stays.
            full[i] = reinterpret_cast<float*>((address + 3u) & ~std::uintptr_t{3});
            detectors[d] = pair.m_fullBand.get();
            levels[d++] = full[i];
        }
        SidechainLevelDetector::ProcessSeveral(detectors, d, frames, input, levels, pool);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (full[i] == nullptr)
                continue;
            float* output = outputs[first + i];
            // The small offset on both sides makes silence give 1 instead of 0 / 0.
            for (std::uint32_t k = 0; k < frames; ++k)
                output[k] = (output[k] + 1e-12f) / (full[i][k] + 1e-12f);
        }
        // Blocks go back in reverse order of allocation, with the byte count they were taken with.
        for (std::uint32_t i = n; i-- > 0;) {
            if (blocks[i] != nullptr)
                pool->ReleaseProcessingMemory(blocks[i], bytes);
        }
    }
}

} // namespace DSP::Shared::DynamicEQ
