/*
 * Process tests for a capture first, then the hold, then the release, so a new extreme also
 * restarts a running hold. A zero m_holdCounter means that no hold is running. The block form
 * repeats the single-sample step, and the state carries over from one block to the next.
 */
#include "dsp/filters/PeakHoldFollower.h"

#include <algorithm>
#include <cmath>

namespace DSP {

PeakHoldFollower::PeakHoldFollower(float sampleRate, float holdMs, float releaseMs, float restValue,
                                   bool noDownCapture, bool noUpCapture, float tolerance)
    : m_rest(restValue), m_value(restValue),
      m_release(releaseMs == 0.0f ? 1.0f : 1.0f - std::exp(-1.0f / (releaseMs * 0.001f * sampleRate))),
      m_holdLength(static_cast<std::int64_t>(std::round(holdMs * sampleRate * 0.001f))),
      m_noDownCapture(noDownCapture), m_noUpCapture(noUpCapture), m_tolerance(tolerance)
{
}

float PeakHoldFollower::Process(float x)
{
    if ((!m_noUpCapture && x > m_rest && x > m_value) || (!m_noDownCapture && x < m_rest && x < m_value)) {
        m_value = x;
        m_holdCounter = 1;
        return x;
    }
    if (m_holdCounter != 0) {
        ++m_holdCounter;
        // With a hold length of 3 the extreme is returned for 3 samples, the capturing one
        // included; the next finds 4 > 3 and starts the release.
        if (m_holdCounter > m_holdLength) {
            m_holdCounter = 0;
        } else {
            return m_value;
        }
    }
    // The exponential release only approaches the rest value; this snap ends it.
    if (std::abs(m_value - m_rest) <= m_tolerance) {
        m_value = m_rest;
        return m_value;
    }
    m_value += (m_rest - m_value) * m_release;
    // Coming down towards the rest value, never below an input that is still above it (and the
    // mirror image below the rest value).
    if (m_value > m_rest && x > m_rest) {
        m_value = std::max(m_value, x);
    } else if (m_value < m_rest && x < m_rest) {
        m_value = std::min(m_value, x);
    }
    return m_value;
}

void PeakHoldFollower::Process(std::uint32_t frames, const float* input, float* output)
{
    for (std::uint32_t i = 0; i < frames; ++i) {
        output[i] = Process(input[i]);
    }
}

void PeakHoldFollower::Reset()
{
    m_value = m_rest;
    m_holdCounter = 0;
}

} // namespace DSP
