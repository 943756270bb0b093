/*
 * Tracks the largest sample magnitude over a sliding window as a ring of peaks, each with its
 * frame count. Process cuts the input into pieces, ProcessChunk holds short ones back until 32
 * frames are together, and AddEntry stores one peak and evicts old entries through PopFront.
 * GetLevel scans the ring only when the cached maximum is empty: AddEntry raises that cache, and
 * PopFront clears it when the leaving peak may have been the maximum.
 */
#include "dsp/meters/WindowedPeak.h"

#include "dsp/blocks/AmpToDB.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace DSP::Meter {

WindowedPeak::WindowedPeak(float samplingRate, std::uint32_t channels, std::uint32_t maxBlockSize,
                           std::int64_t seconds)
    : m_windowFrames(static_cast<std::int32_t>(samplingRate * static_cast<float>(seconds))),
      m_seconds(seconds), m_maxBlockSize(std::max<std::uint32_t>(maxBlockSize, 32)),
      m_accumulation(channels, 0)
{
    // ProcessChunk never adds an entry below 32 frames, so this many entries can span the window:
    // 144000 frames need 4500. A window under 32 frames leaves the ring empty, and the level then
    // stays at -400.
    const std::int32_t capacity = m_windowFrames / 32;
    if (capacity > 0) {
        m_ring.resize(static_cast<std::size_t>(capacity));
    }
    // At most 31 frames wait when a piece of up to m_maxBlockSize arrives, and that limit is at
    // least 32, so twice the limit has room for both.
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

namespace {

// max(max x, |min x|) over the samples, with 0 as the floor: the largest magnitude.
float LargestMagnitude(const float* x, std::uint32_t n, float peak)
{
    // Starting from the peak passed in lets calls be chained over channels and areas. With x =
    // {0.2, -0.7} and peak 0.5 the vector loop is skipped, top stays 0.5, bottom becomes -0.7 and
    // the result is 0.7.
    __m128 hi = _mm_set1_ps(peak);
    __m128 lo = _mm_set1_ps(-peak);
    std::uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(x + i);
        hi = _mm_max_ps(hi, v);
        lo = _mm_min_ps(lo, v);
    }
    alignas(16) float h[4], l[4];
    _mm_store_ps(h, hi);
    _mm_store_ps(l, lo);
    float top = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
    float bottom = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    for (; i < n; ++i) {
        top = std::max(top, x[i]);
        bottom = std::min(bottom, x[i]);
    }
    return std::max(top, -bottom);
}

} // namespace

void WindowedPeak::ProcessChunk(std::uint32_t frames, const float* const* channels,
                                std::uint32_t channelCount)
{
    const std::uint32_t f0 = m_accumulation.frameCount;
    const std::uint32_t channelsHeld = m_accumulation.channelCount;
    const std::uint32_t held = f0 + frames;
    // Blocks of 12 frames wait at 12 and 24; the third makes 36 and yields one entry of 36 frames.
    if (held < 32) {
        // Short blocks wait in the accumulation area until 32 frames are held.
        m_accumulation.frameCount = held;
        for (std::uint32_t c = 0; c < channelsHeld && c < channelCount; ++c) {
            std::copy_n(channels[c], frames, m_accumulation.channelPointers[c] + f0);
        }
        return;
    }
    // The entry covers what waited and this block, measured where each lies.
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < channelsHeld; ++c) {
        peak = LargestMagnitude(m_accumulation.channelPointers[c], f0, peak);
        if (c < channelCount) {
            peak = LargestMagnitude(channels[c], frames, peak);
        } else {
            // A channel the block does not have holds what was there before.
            peak = LargestMagnitude(m_accumulation.channelPointers[c] + f0, frames, peak);
        }
    }
    AddEntry(peak, static_cast<std::int32_t>(held));
    m_accumulation.frameCount = 0;
}

void WindowedPeak::AddEntry(float peak, std::int32_t frames)
{
    // Also keeps the modulo below from dividing by zero.
    if (m_ring.empty()) {
        return;
    }
    if (m_count == m_ring.size()) {
        PopFront();
    }
    m_ring[(m_front + m_count) % m_ring.size()] = Entry{peak, frames};
    ++m_count;
    m_totalFrames += frames;
    // An empty cache stays empty here: this peak alone says nothing about the older entries.
    if (m_cachedMaximum && peak > *m_cachedMaximum) {
        m_cachedMaximum = peak;
    }
    // With a 48000-frame window full of 480-frame entries, one more makes 48480 and a single
    // removal restores 48000. An entry longer than the window removes even itself.
    while (m_totalFrames > m_windowFrames && m_count > 0) {
        PopFront();
    }
}

void WindowedPeak::PopFront()
{
    const Entry removed = m_ring[m_front];
    m_front = (m_front + 1) % static_cast<std::uint32_t>(m_ring.size());
    --m_count;
    // Another entry may hold the same peak, so the cache is only cleared and the next GetLevel
    // finds the maximum again.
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
    // The samples are cleared too, because a channel missing from a later block is measured from
    // what this area still holds.
    std::fill(m_accumulation.samples.begin(), m_accumulation.samples.end(), 0.0f);
    m_accumulation.frameCount = 0;
}

} // namespace DSP::Meter
