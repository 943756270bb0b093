#include "dsp/meters/WindowedPeak.h"

#include "dsp/blocks/AmpToDB.h"

#include <algorithm>
#include <cmath>

namespace DSP::Meter {

WindowedPeak::WindowedPeak(float samplingRate, std::uint32_t channels, std::uint32_t maxBlockSize,
                           std::int64_t seconds)
    : m_windowFrames(static_cast<std::int32_t>(samplingRate * static_cast<float>(seconds))),
      m_seconds(seconds), m_maxBlockSize(std::max<std::uint32_t>(maxBlockSize, 32)),
      m_accumulation(channels, 0)
{
    const std::int32_t capacity = m_windowFrames / 32;
    if (capacity > 0) {
        m_ring.resize(static_cast<std::size_t>(capacity));
    }
    m_accumulation.Resize(2 * m_maxBlockSize);
    m_accumulation.SetFrameCount(0);
}

void WindowedPeak::Process(const MultichannelBufferView<const float>& view)
{
    Process(view.frames, view.ChannelPointers(), view.ChannelCount());
}

void WindowedPeak::Process(std::uint32_t frames, const float* const* channels, std::uint32_t channelCount)
{
    // The accumulation area holds two maximum blocks; longer blocks go in pieces of one.
    const float* pieces[kMaxViewChannels];
    const std::uint32_t n = std::min(channelCount, kMaxViewChannels);
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t chunk = std::min(frames - done, m_maxBlockSize);
        for (std::uint32_t c = 0; c < n; ++c) {
            pieces[c] = channels[c] + done;
        }
        ProcessChunk(chunk, pieces, n);
        done += chunk;
    }
}

void WindowedPeak::ProcessChunk(std::uint32_t frames, const float* const* channels,
                                std::uint32_t channelCount)
{
    const std::uint32_t f0 = m_accumulation.frameCount;
    const std::uint32_t channelsHeld = m_accumulation.channelCount;
    // Within capacity: only the frame count and the tables change.
    m_accumulation.frameCount = f0 + frames;
    for (std::uint32_t c = 0; c < channelsHeld && c < channelCount; ++c) {
        std::copy_n(channels[c], frames, m_accumulation.channelPointers[c] + f0);
    }
    const std::uint32_t held = m_accumulation.frameCount;
    if (held < 32) {
        return;
    }
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < channelsHeld; ++c) {
        const float* x = m_accumulation.channelPointers[c];
        const auto [lo, hi] = std::minmax_element(x, x + held);
        peak = std::max(peak, std::max(*hi, std::fabs(*lo)));
    }
    AddEntry(peak, static_cast<std::int32_t>(held));
    m_accumulation.frameCount = 0;
}

void WindowedPeak::AddEntry(float peak, std::int32_t frames)
{
    if (m_ring.empty()) {
        return;
    }
    if (m_count == m_ring.size()) {
        PopFront();
    }
    m_ring[(m_front + m_count) % m_ring.size()] = Entry{peak, frames};
    ++m_count;
    m_totalFrames += frames;
    if (m_cachedMaximum && peak > *m_cachedMaximum) {
        m_cachedMaximum = peak;
    }
    while (m_totalFrames > m_windowFrames && m_count > 0) {
        PopFront();
    }
}

void WindowedPeak::PopFront()
{
    const Entry removed = m_ring[m_front];
    m_front = (m_front + 1) % static_cast<std::uint32_t>(m_ring.size());
    --m_count;
    if (m_cachedMaximum && removed.peak >= *m_cachedMaximum) {
        m_cachedMaximum.reset();
    }
    m_totalFrames -= removed.frames;
}

float WindowedPeak::GetLevel()
{
    if (m_count == 0) {
        return -400.0f;
    }
    if (!m_cachedMaximum) {
        float best = 0.0f;
        for (std::uint32_t i = 0; i < m_count; ++i) {
            best = std::max(best, m_ring[(m_front + i) % m_ring.size()].peak);
        }
        m_cachedMaximum = best;
    }
    return DSP::AmpToDB(*m_cachedMaximum);
}

void WindowedPeak::Reset()
{
    m_front = 0;
    m_count = 0;
    m_totalFrames = 0;
    m_cachedMaximum.reset();
    std::fill(m_accumulation.samples.begin(), m_accumulation.samples.end(), 0.0f);
    m_accumulation.frameCount = 0;
}

} // namespace DSP::Meter
