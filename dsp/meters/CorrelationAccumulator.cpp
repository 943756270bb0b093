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
    const double c = m_coefficient;
    double power = c;
    for (std::uint32_t j = 8; j-- > 0;) {
        m_weights[j] = power;
        power *= 1.0 - c;
    }
    for (double w : m_weights) {
        m_stepDecay += w;
    }
}

void CorrelationAccumulator::AddBlock(const float* left, const float* right, std::uint32_t frames)
{
    constexpr std::uint32_t kStep = 8;
    const std::uint32_t steps = frames / kStep;
    if (steps > 0) {
        const double floor = m_floor;
        const double b = m_stepDecay;
        double ll = m_ll, rr = m_rr, lr = m_lr;
        for (std::uint32_t k = 0; k < steps; ++k) {
            double pll[kStep], prr[kStep], plr[kStep];
            for (std::uint32_t j = 0; j < kStep; ++j) {
                float l = left[k * kStep + j];
                float r = right[k * kStep + j];
                l = std::fabs(l) < m_floor ? 0.0f : l;
                r = std::fabs(r) < m_floor ? 0.0f : r;
                const double wl = m_weights[j] * static_cast<double>(l);
                pll[j] = wl * static_cast<double>(l);
                prr[j] = m_weights[j] * static_cast<double>(r) * static_cast<double>(r);
                plr[j] = wl * static_cast<double>(r);
            }
            // Summed as trees, so that the additions do not wait on each other.
            const auto sum = [](const double* p) {
                return ((p[0] + p[1]) + (p[2] + p[3])) + ((p[4] + p[5]) + (p[6] + p[7]));
            };
            ll += sum(pll) - b * ll;
            rr += sum(prr) - b * rr;
            lr += sum(plr) - b * lr;
            ll = ll < floor ? 0.0 : ll;
            rr = rr < floor ? 0.0 : rr;
            lr = std::fabs(lr) < floor ? 0.0 : lr;
        }
        m_ll = static_cast<float>(ll);
        m_rr = static_cast<float>(rr);
        m_lr = static_cast<float>(lr);
        if (m_decimation > 1) {
            const auto done = static_cast<std::int64_t>(steps) * kStep;
            m_counter = static_cast<std::int32_t>((m_counter + done) % m_decimation);
        } else {
            m_counter = 0;
        }
    }
    for (std::uint32_t i = steps * kStep; i < frames; ++i) {
        (void)AddSample(left[i], right[i]);
    }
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
