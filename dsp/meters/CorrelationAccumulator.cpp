#include "dsp/meters/CorrelationAccumulator.h"

#include <cmath>

namespace DSP {

CorrelationAccumulator::CorrelationAccumulator(float samplingRate, const Settings& settings)
    : m_floor(settings.floor), m_threshold(settings.threshold)
{
    if (settings.timeConstant <= 0.0f) {
        m_coefficient = 1.0f;
    } else {
        const float product = settings.timeConstant * samplingRate;
        m_coefficient = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(product)));
    }
    const float quotient = samplingRate / settings.outputRate;
    m_decimation = static_cast<std::int32_t>(quotient < 0.0f ? quotient - 0.5f : quotient + 0.5f);
}

bool CorrelationAccumulator::AddSample(float left, float right)
{
    if (std::fabs(left) < m_floor) {
        left = 0.0f;
    }
    if (std::fabs(right) < m_floor) {
        right = 0.0f;
    }
    m_ll = m_ll + (left * left - m_ll) * m_coefficient;
    if (m_ll < m_floor) {
        m_ll = 0.0f;
    }
    m_rr = m_rr + (right * right - m_rr) * m_coefficient;
    if (m_rr < m_floor) {
        m_rr = 0.0f;
    }
    m_lr = m_lr + (left * right - m_lr) * m_coefficient;
    if (std::fabs(m_lr) < m_floor) {
        m_lr = 0.0f;
    }
    if (++m_counter >= m_decimation) {
        m_counter = 0;
        return true;
    }
    return false;
}

float CorrelationAccumulator::GetCorrelation() const
{
    if (!IsValid()) {
        return 0.0f;
    }
    return m_lr / (std::sqrt(m_rr) * std::sqrt(m_ll));
}

bool CorrelationAccumulator::IsValid() const
{
    return std::sqrt(m_ll) > m_threshold && std::sqrt(m_rr) > m_threshold;
}

void CorrelationAccumulator::Reset()
{
    m_ll = 0.0f;
    m_rr = 0.0f;
    m_lr = 0.0f;
    m_counter = 0;
}

} // namespace DSP
