#include "dsp/filters/SidechainLevelDetector.h"

#include "dsp/fft/ProcessingMemoryPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Channel table (8-byte aligned) followed by the channels' samples (4-byte aligned) in one
// scratch block of SidechainLevelDetector::ScratchSize bytes.
float** LayoutScratch(void* block, std::uint32_t channels, std::uint32_t frames)
{
    auto address = reinterpret_cast<std::uintptr_t>(block);
    address = (address + 7u) & ~static_cast<std::uintptr_t>(7u);
    float** table = reinterpret_cast<float**>(address);
    float* samples = reinterpret_cast<float*>(address + sizeof(float*) * channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        table[c] = samples + static_cast<std::size_t>(c) * frames;
    }
    return table;
}

} // namespace

SidechainLevelDetector::SidechainLevelDetector(int channels, bool flag, float sampleRate)
    : m_envelope(std::make_unique<DSP::Enveloper>(static_cast<std::uint32_t>(std::max(channels, 0)))),
      m_rms(std::make_unique<DSP::RMSLevelMeter>(static_cast<std::uint32_t>(std::max(channels, 0)))),
      m_peak(std::make_unique<DSP::PeakEnvelope>(channels))
{
    m_rms->GetSmoother().SetTimeConstant(0.01f, sampleRate, 0.0f);
    m_peak->SetReleaseFactor(DSP::PeakEnvelope::ReleaseFactor(0.05f, sampleRate, 0.03f));
    for (int c = 0; c < channels; ++c) {
        m_filters.push_back(std::make_unique<SidechainBandFilter>(sampleRate, flag));
    }
}

SidechainLevelDetector::SidechainLevelDetector(const SidechainLevelDetector& other)
    : m_envelope(std::make_unique<DSP::Enveloper>(*other.m_envelope)),
      m_rms(std::make_unique<DSP::RMSLevelMeter>(*other.m_rms)),
      m_peak(std::make_unique<DSP::PeakEnvelope>(*other.m_peak)), m_filterOn(other.m_filterOn),
      m_mode(other.m_mode)
{
    for (const auto& f : other.m_filters) {
        m_filters.push_back(std::make_unique<SidechainBandFilter>(*f));
    }
}

std::uint32_t SidechainLevelDetector::ScratchSize(std::uint32_t channels, std::uint32_t frames)
{
    return channels == 0 || frames == 0 ? 0u : channels * (frames + 2u) * 4u + 12u;
}

void SidechainLevelDetector::Measure(std::uint32_t frames, const float* const* channels, float* output)
{
    switch (m_mode) {
    case kRMS:
        DSP::MeasureRMSLevel(*m_rms, frames, channels, output);
        break;
    case kEnvelope:
        m_envelope->ProcessBlock(frames, channels, output);
        break;
    case kPeak:
        m_peak->Process(frames, channels, output);
        break;
    default:
        std::fill_n(output, frames, 0.0f);
        break;
    }
}

void SidechainLevelDetector::Process(std::uint32_t frames, const float* const* input, float* output,
                                     DSP::ProcessingMemoryPool* pool)
{
    const auto channels = static_cast<std::uint32_t>(m_filters.size());
    if (frames == 0 || channels == 0) {
        return;
    }
    if (m_mode == kDisabled) {
        std::fill_n(output, frames, 0.0f);
        return;
    }
    const std::uint32_t bytes = ScratchSize(channels, frames);
    void* block = m_filterOn && pool != nullptr ? pool->AllocateProcessingMemory(bytes) : nullptr;
    if (block == nullptr) {
        Measure(frames, input, output);
        return;
    }
    float** filtered = LayoutScratch(block, channels, frames);
    constexpr std::uint32_t kGroup = 24;
    SidechainBandFilter* group[kGroup];
    for (std::uint32_t first = 0; first < channels; first += kGroup) {
        const std::uint32_t n = std::min(kGroup, channels - first);
        for (std::uint32_t c = 0; c < n; ++c)
            group[c] = m_filters[first + c].get();
        SidechainBandFilter::ProcessChannels(group, n, frames, input + first, filtered + first, m_frequency, m_q);
    }
    Measure(frames, filtered, output);
    pool->ReleaseProcessingMemory(block, bytes);
}

void SidechainLevelDetector::Reset()
{
    for (auto& f : m_filters) {
        f->Reset();
    }
    m_envelope->Reset();
    m_rms->Reset();
    m_peak->Reset();
}

void SidechainLevelDetector::SetSidechainFilterOn(bool on)
{
    if (on == m_filterOn) {
        return;
    }
    m_filterOn = on;
    if (!on) {
        Reset();
    }
}

void SidechainLevelDetector::SetMode(std::int32_t mode)
{
    mode = std::clamp(mode, 0, 3);
    const bool wasDisabled = m_mode == kDisabled;
    m_mode = mode;
    if (wasDisabled != (mode == kDisabled)) {
        Reset();
    }
}

void SidechainLevelDetector::SetFilterKind(std::int32_t kind)
{
    for (auto& f : m_filters) {
        f->SetKind(kind);
    }
}
