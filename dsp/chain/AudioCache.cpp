#include "dsp/chain/AudioCache.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Tavi {

AudioCache::AudioCache(float samplingRate, DSP::ChannelConfig config, std::int64_t capacity)
    : m_samplingRate(samplingRate), m_config(config), m_channels(DSP::GetNumChannels(config)),
      m_capacity(std::max<std::int64_t>(capacity, 0)),
      m_framesPerBlock(m_channels == 0 ? 0 : kSamplesPerBlock / m_channels)
{
    if (m_framesPerBlock == 0) {
        m_capacity = 0;
        return;
    }
    for (std::int64_t at = 0; at < m_capacity; at += m_framesPerBlock) {
        const std::int64_t frames = std::min(m_framesPerBlock, m_capacity - at);
        auto block = XqPlatform::Memory::ZeroedPages::Map(static_cast<std::size_t>(frames * m_channels) * sizeof(float));
        if (!block)
            throw std::bad_alloc();
        m_blocks.push_back(std::move(block));
    }
}

void AudioCache::Append(const float* const* channels, std::int64_t frames, std::int64_t offset)
{
    if (!channels || offset < 0 || frames <= 0 || offset >= m_capacity)
        return;
    frames = std::min(frames, m_capacity - offset);
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t position = offset + done;
        const auto block = static_cast<std::size_t>(position / m_framesPerBlock);
        const std::int64_t inBlock = position % m_framesPerBlock;
        const std::int64_t n = std::min(frames - done, m_framesPerBlock - inBlock);
        float* out = Block(block) + inBlock * m_channels;
        for (std::int64_t i = 0; i < n; ++i)
            for (std::uint32_t c = 0; c < m_channels; ++c)
                *out++ = channels[c][done + i];
        done += n;
    }
    m_sampleCount = std::max(m_sampleCount, offset + frames);
}

float AudioCache::GetSample(std::uint32_t channel, std::int64_t frame) const
{
    if (channel >= m_channels || frame < 0 || frame >= m_sampleCount)
        return 0.0f;
    const auto block = static_cast<std::size_t>(frame / m_framesPerBlock);
    return Block(block)[static_cast<std::size_t>((frame % m_framesPerBlock) * m_channels + channel)];
}

std::vector<float> AudioCache::ReadChannel(std::uint32_t channel, std::int64_t start,
                                           std::int64_t count) const
{
    std::vector<float> out;
    if (channel >= m_channels)
        return out;
    start = std::max<std::int64_t>(start, 0);
    const std::int64_t end = std::min(m_sampleCount, start + std::max<std::int64_t>(count, 0));
    for (std::int64_t f = start; f < end; ++f)
        out.push_back(GetSample(channel, f));
    return out;
}

std::optional<std::uint32_t> FindFirstFrameAboveThreshold(const float* const* channels,
                                                          std::uint32_t channelCount, std::uint32_t frames,
                                                          float threshold)
{
    std::optional<std::uint32_t> first;
    if (!channels)
        return first;
    for (std::uint32_t c = 0; c < channelCount; ++c) {
        const std::uint32_t limit = first ? *first : frames;
        for (std::uint32_t i = 0; i < limit; ++i) {
            if (std::fabs(channels[c][i]) > threshold) {
                first = i;
                break;
            }
        }
    }
    return first;
}

std::int64_t SecondsToFrames(float seconds, float samplingRate)
{
    const float product = seconds * samplingRate;
    const float rounded = product + (product >= 0.0f ? 0.5f : -0.5f);
    if (!(std::fabs(rounded) < 9.0e18f))
        return 0;
    return static_cast<std::int64_t>(rounded);
}

float ThresholdFromDB(float thresholdDb)
{
    return thresholdDb < -400.0f ? 0.0f : std::exp(thresholdDb * 0.115129255f);
}

} // namespace Tavi
