/*
 * Keeps a moving sum in a ring of integers with a 64-bit total: a new input is added and the
 * oldest one subtracted, so no rounding error builds up. Setup sizes the ring and fixes the scale;
 * with an empty ring, Process returns its input.
 */
#include "dsp/eq/RunningSumInt.h"

#include <algorithm>
#include <cmath>

float RunningSumInt::Setup(std::uint32_t length, float largestMagnitude, float initialValue)
{
    m_initialValue = initialValue;
    m_ring.assign(length, 0);
    m_largest = std::fabs(largestMagnitude);
    // Length 4 and magnitude 1 give 2^29, so four full-scale inputs sum to 2^31.
    m_scale = 2147483648.0f / (static_cast<float>(length) * largestMagnitude);
    m_inverseScale = 1.0f / m_scale;
    return Reset();
}

std::int32_t RunningSumInt::Quantise(float x) const
{
    // Inputs beyond the promised magnitude (and NaN) would overflow the integer range.
    if (!(std::fabs(x) <= m_largest))
        x = std::isnan(x) ? 0.0f : std::copysign(m_largest, x);
    const double q = static_cast<double>(std::nearbyint(x * m_scale));
    // With length 1 a full-scale input scales to 2^31, one more than an int32_t holds.
    return static_cast<std::int32_t>(std::clamp(q, -2147483647.0, 2147483647.0));
}

float RunningSumInt::Reset()
{
    const std::int32_t q0 = m_ring.empty() ? 0 : Quantise(m_initialValue);
    // The window starts as if the initial value had already been fed in length times.
    std::fill(m_ring.begin(), m_ring.end(), q0);
    m_writeIndex = 0;
    m_sum = static_cast<std::int64_t>(m_ring.size()) * q0;
    return static_cast<float>(m_sum) * m_inverseScale;
}

float RunningSumInt::Process(float x)
{
    if (m_ring.empty())
        return x;
    const std::int32_t q = Quantise(x);
    m_sum += static_cast<std::int64_t>(q) - m_ring[m_writeIndex];
    m_ring[m_writeIndex] = q;
    if (++m_writeIndex == m_ring.size())
        m_writeIndex = 0;
    return static_cast<float>(m_sum) * m_inverseScale;
}
