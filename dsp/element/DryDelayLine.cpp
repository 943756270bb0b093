#include "dsp/element/DryDelayLine.h"

#include <algorithm>
#include <cstring>

namespace DSP {

DryDelayLine::DryDelayLine(std::uint32_t length)
    : m_length(std::max<std::uint32_t>(length, 1)), m_ring(m_length, 0.0f)
{
    m_oldRead = m_length;
}

std::uint32_t DryDelayLine::GetDelay() const
{
    return (m_write + m_length - m_read) % m_length;
}

void DryDelayLine::SetDelay(std::uint32_t d)
{
    if (d > m_length - 1)
        return;
    if (!m_changePending && !m_crossfading && GetDelay() == d)
        return;
    if (m_oldRead == m_length) {
        m_read = Wrap(std::uint64_t(m_write) + m_length - d);
        return;
    }
    m_pendingDelay = d;
    m_changePending = true;
}

void DryDelayLine::StartPendingChange()
{
    if (!m_changePending || m_crossfading)
        return;
    m_oldRead = m_read;
    m_read = Wrap(std::uint64_t(m_write) + m_length - m_pendingDelay);
    m_crossfading = true;
    m_fadePosition = m_fadeStep;
    m_changePending = false;
}

void DryDelayLine::Clear()
{
    const std::uint32_t d = m_changePending ? m_pendingDelay : GetDelay();
    std::fill(m_ring.begin(), m_ring.end(), 0.0f);
    m_fadePosition = 0.0f;
    m_changePending = m_crossfading = false;
    m_write = 0;
    m_read = d == 0 ? 0 : m_length - d;
    m_oldRead = m_length;
}

void DryDelayLine::Advance()
{
    m_write = m_write + 1 == m_length ? 0 : m_write + 1;
    m_read = m_read + 1 == m_length ? 0 : m_read + 1;
    if (m_oldRead < m_length)
        m_oldRead = m_oldRead + 1 == m_length ? 0 : m_oldRead + 1;
    else
        m_oldRead = 0;
    if (m_crossfading) {
        m_fadePosition += m_fadeStep;
        if (m_fadePosition >= 1.0f) {
            m_fadePosition = 1.0f;
            m_crossfading = false;
        }
    }
}

void DryDelayLine::SkipSample()
{
    Advance();
}

void DryDelayLine::ProcessInPlace(std::uint32_t count, float* x)
{
    if (m_length == 1)
        return;
    StartPendingChange();
    if (m_changePending || m_crossfading) {
        for (std::uint32_t i = 0; i < count; ++i) {
            StartPendingChange();
            m_ring[m_write] = x[i];
            float out;
            if (m_crossfading)
                out = (1.0f - m_fadePosition) * m_ring[m_oldRead] + m_fadePosition * m_ring[m_read];
            else
                out = m_ring[m_read];
            Advance();
            x[i] = out;
        }
        return;
    }
    const std::uint32_t d = GetDelay();
    if (d != 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_ring[m_write] = x[i];
            x[i] = m_ring[m_read];
            m_write = m_write + 1 == m_length ? 0 : m_write + 1;
            m_read = m_read + 1 == m_length ? 0 : m_read + 1;
        }
        m_oldRead = Wrap(std::uint64_t(m_oldRead == m_length ? 0 : m_oldRead) + count);
        return;
    }
    if (count < m_length) {
        for (std::uint32_t i = 0; i < count; ++i) {
            m_ring[m_write] = x[i];
            m_write = m_write + 1 == m_length ? 0 : m_write + 1;
        }
        m_read = m_write;
    } else {
        std::memcpy(m_ring.data(), x + (count - m_length), m_length * sizeof(float));
        m_write = m_read = 0;
    }
    m_oldRead = Wrap(std::uint64_t(m_oldRead == m_length ? 0 : m_oldRead) + count);
}

void DryDelayLine::ProcessBlock(const float* input, float* output, std::uint32_t count)
{
    if (m_length == 1) {
        if (output != input)
            std::memmove(output, input, count * sizeof(float));
        return;
    }
    // In place, or while the delay moves, sample by sample.
    if (output == input || m_changePending || m_crossfading) {
        if (output != input)
            std::memcpy(output, input, count * sizeof(float));
        ProcessInPlace(count, output);
        return;
    }
    const std::uint32_t d = GetDelay();
    const std::uint32_t held = std::min(d, count);
    for (std::uint32_t i = 0; i < held; ++i)
        output[i] = m_ring[(m_read + i) % m_length];
    if (count > d)
        std::memcpy(output + d, input, (count - d) * sizeof(float));
    if (count < m_length) {
        for (std::uint32_t i = 0; i < count; ++i)
            m_ring[(m_write + i) % m_length] = input[i];
        m_write = Wrap(std::uint64_t(m_write) + count);
        m_read = Wrap(std::uint64_t(m_read) + count);
    } else {
        for (std::uint32_t i = 0; i < m_length; ++i)
            m_ring[(m_write + i) % m_length] = input[count - m_length + i];
    }
    // The line has run: later delay changes crossfade.
    m_oldRead = Wrap(std::uint64_t(m_oldRead == m_length ? 0 : m_oldRead) + count);
}

} // namespace DSP
