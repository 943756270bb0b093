/*
 * Wraps a short-time transform processor, choosing its frame size, hop and window from the
 * options. Create has to run first: until then Analyse and Synthesise do nothing and the size
 * queries return 0. STFTLatency uses the same size choice without needing a processor, so both
 * agree for equal options.
 */
#include "dsp/filters/STFTFrontEnd.h"

#include <algorithm>

namespace {

struct Sizes {
    std::int32_t frame;
    std::int32_t hop;
};

// Without an explicit size the frame is the first power of two, from 8 up, that reaches 70% of the
// duration. At 48000 Hz and 0.05 s the target is 1680, so the frame is 2048 and an overlap of 4
// gives a hop of 512.
Sizes ChooseSizes(float sampleRate, const STFTOptions& options)
{
    const std::int32_t overlap = std::max(options.overlapFactor, 1);
    std::int32_t frame = options.explicitSize;
    if (!options.useExplicitSize) {
        frame = 8;
        const float target = sampleRate * options.duration * 0.7f;
        while (static_cast<float>(frame) < target && frame < (1 << 28)) {
            frame *= 2;
        }
    }
    return {frame, frame / overlap};
}

float WindowSelector(const STFTOptions& options)
{
    switch (options.windowKind) {
    case 0:
        return options.windowValue;
    case 1:
        return -1.0f;
    case 2:
        return -2.0f;
    default:
        return 0.0f;
    }
}

} // namespace

void STFTFrontEnd::Create(std::int32_t channels, float sampleRate, const STFTOptions& options)
{
    // Everything is built in locals and moved in at the end, so an exception leaves the previous
    // processor and bin edges in place.
    auto processor = std::make_unique<DSP::STFTProcessor>();
    processor->Configure(channels, static_cast<int>(sampleRate), 0);
    const Sizes sizes = ChooseSizes(sampleRate, options);
    processor->Setup(sizes.frame, sizes.hop, WindowSelector(options));
    // Lookahead 1, two iterations, no mixture groups.
    processor->SetIterativeMode(options.extraHop, 1, 2, 0);
    const std::vector<float>& low = processor->GetBinLow();
    const std::vector<float>& high = processor->GetBinHigh();
    std::vector<std::complex<float>> edges(std::min(low.size(), high.size()));
    for (std::size_t k = 0; k < edges.size(); ++k) {
        edges[k] = {low[k], high[k]};
    }
    m_processor = std::move(processor);
    m_binEdges = std::move(edges);
}

void STFTFrontEnd::Analyse(const DSP::MultichannelBufferView<const float>& block, float* const* spectra)
{
    if (m_processor) {
        m_processor->Analyse(block.ChannelPointers(), static_cast<int>(block.frames), spectra);
    }
}

void STFTFrontEnd::Synthesise(const float* const* spectra, const DSP::MultichannelBufferView<float>& block)
{
    if (m_processor) {
        m_processor->Synthesise(block.ChannelPointers(), static_cast<int>(block.frames), spectra);
    }
}

std::uint32_t STFTFrontEnd::GetHop() const
{
    return m_processor ? static_cast<std::uint32_t>(std::max(m_processor->GetHop(), 0)) : 0;
}

std::uint32_t STFTFrontEnd::GetBins() const
{
    return m_processor ? static_cast<std::uint32_t>(m_processor->GetFFTSize() / 2 + 1) : 0;
}

std::uint32_t STFTFrontEnd::GetHopCount(std::uint32_t frames) const
{
    const std::uint32_t hop = GetHop();
    return hop != 0 ? frames / hop : 0;
}

std::uint32_t STFTFrontEnd::GetSpectrumFloats(std::uint32_t frames) const
{
    const std::uint32_t hop = GetHop();
    if (hop == 0) {
        return 0;
    }
    // Rounds up, unlike GetHopCount: 1000 frames at hop 512 with 1025 bins need 2 * 1025 * 2 =
    // 4100 floats, though only one hop is complete.
    return (frames + hop - 1) / hop * GetBins() * 2;
}

float STFTFrontEnd::GetGain() const
{
    return m_processor ? m_processor->GetWindowGain() : 1.0f;
}

std::uint32_t STFTLatency(float sampleRate, const STFTOptions& options)
{
    const Sizes sizes = ChooseSizes(sampleRate, options);
    // For frame 2048, hop 512 and overlap 4 this gives 2048 + 3 * 512 = 3584 with extraHop set,
    // and 2048 - 512 = 1536 without.
    const std::int32_t factor = options.extraHop != 0 ? std::max(options.overlapFactor, 1) - 1 : -1;
    return static_cast<std::uint32_t>(std::max(sizes.frame + factor * sizes.hop, 0));
}
