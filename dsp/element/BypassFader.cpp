#include "dsp/element/BypassFader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace DSP {

BypassFader::BypassFader(std::uint32_t numChannels, std::uint32_t length) : m_numChannels(numChannels)
{
    SetLength(length);
}

void BypassFader::SetLength(std::uint32_t length)
{
    m_length = length < 2 ? 1 : length;
    m_ramp.resize(m_length);
    for (std::uint32_t i = 0; i < m_length; ++i)
        m_ramp[i] = static_cast<float>(0.5 - 0.5 * std::cos(i * std::numbers::pi / m_length));
    m_position = std::min(m_position, m_length);
}

void BypassFader::JumpToTarget()
{
    m_state = m_target ? 2 : 0;
    m_ramping = false;
    m_position = 0;
}

void BypassFader::UpdateState()
{
    switch (m_state) {
    case 0:
        if (m_target)
            m_state = m_immediate ? 2 : 1;
        break;
    case 2:
        if (!m_target)
            m_state = m_immediate ? 0 : 3;
        break;
    case 1:
        if (!m_target) {
            m_state = 3;
            m_position = m_length - std::min(m_position, m_length - 1) - 1;
        } else if (m_position >= m_length) {
            m_state = 2;
            m_ramping = false;
        }
        break;
    case 3:
        if (m_target) {
            m_state = 1;
            m_position = m_length - std::min(m_position, m_length - 1) - 1;
        } else if (m_position >= m_length) {
            m_state = 0;
            m_ramping = false;
        }
        break;
    default:
        break;
    }
    if ((m_state == 1 || m_state == 3) && !m_ramping) {
        m_ramping = true;
        m_position = 0;
    }
    if (m_state == 0 || m_state == 2) {
        m_ramping = false;
        m_position = 0;
    }
}

void BypassFader::Process(std::uint32_t numFrames, float* const* dry, float* const* channels)
{
    std::uint32_t frame = 0;
    while (frame < numFrames) {
        const std::uint32_t rest = numFrames - frame;
        if (m_state == 0)
            return;
        if (m_state == 2) {
            for (std::uint32_t c = 0; c < m_numChannels; ++c)
                std::memcpy(channels[c] + frame, dry[c] + frame, rest * sizeof(float));
            return;
        }
        const std::uint32_t run = std::min(rest, m_length - std::min(m_position, m_length));
        const bool toBypass = m_state == 1;
        for (std::uint32_t c = 0; c < m_numChannels; ++c) {
            const float* d = dry[c] + frame;
            float* x = channels[c] + frame;
            for (std::uint32_t i = 0; i < run; ++i) {
                const float w = m_ramp[m_position + i];
                x[i] = toBypass ? d[i] * w + x[i] * (1.0f - w) : d[i] * (1.0f - w) + x[i] * w;
            }
        }
        m_position += run;
        frame += run;
        if (m_position >= m_length)
            UpdateState();
    }
}

} // namespace DSP
