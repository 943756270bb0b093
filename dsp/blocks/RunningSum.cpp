#include "dsp/blocks/RunningSum.h"

#include "dsp/fft/IPP.h"

#include <algorithm>
#include <cmath>

void RunningSum<double>::Setup(std::uint32_t length, double initialValue, double leak)
{
    m_fresh = false;
    m_ring.resize(length);
    m_initial = initialValue;
    m_d = length > 0 ? 1.0 - std::pow(leak, 1.0 / static_cast<double>(length)) : 0.0;
    m_inverseD = m_d != 0.0 ? 1.0 / m_d : 0.0;
    m_e = std::pow(1.0 - m_d, static_cast<double>(length));
    double power = m_d;
    m_stepDecay = 0.0;
    for (std::uint32_t j = 8; j-- > 0;) {
        m_stepWeights[j] = power;
        power *= 1.0 - m_d;
    }
    for (double w : m_stepWeights) {
        m_stepDecay += w;
    }
    Reset();
}

void RunningSum<double>::Reset()
{
    if (m_fresh) {
        return;
    }
    const float initial = static_cast<float>(m_initial);
    IPP::Set(static_cast<std::uint32_t>(m_ring.size()), m_ring.data(), initial);
    m_s1 = initial;
    m_s2 = static_cast<double>(initial) * m_e;
    m_position = 0;
    m_fresh = true;
}

void RunningSums<double>::Setup(std::uint32_t channels, std::uint32_t length, double initialValue,
                                double leak)
{
    RunningSum<double> prototype;
    prototype.Setup(length, initialValue, leak);
    m_sums.clear();
    m_sums.assign(channels, prototype);
    Reset();
}

void RunningSums<double>::Reset()
{
    for (RunningSum<double>& s : m_sums) {
        s.Reset();
    }
}

void RunningSum<float>::Setup(std::uint32_t length, float startValue, float endWeight)
{
    m_start = startValue;
    m_fresh = false;
    m_delay.resize(length);
    m_alpha =
        length > 0 ? 1.0 - static_cast<double>(std::pow(endWeight, 1.0f / static_cast<float>(length))) : 0.0;
    m_d = std::pow(1.0 - m_alpha, static_cast<double>(length));
    m_inverseAlpha = m_alpha != 0.0 ? 1.0 / m_alpha : 0.0;
    Reset();
}

void RunningSum<float>::Reset()
{
    if (m_fresh) {
        return;
    }
    std::fill(m_delay.begin(), m_delay.end(), m_start);
    m_s1 = m_start;
    m_s2 = static_cast<double>(m_start) * m_d;
    m_position = 0;
    m_fresh = true;
}
