#include "dsp/blocks/RunningExp.h"

#include <cmath>

namespace DSP {

float TimeConstantToCoefficient(float timeConstant, float sampleRate)
{
    if (!(timeConstant > 0.0f)) {
        return 1.0f;
    }
    const float product = timeConstant * sampleRate;
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(product)));
}

} // namespace DSP

void RunningExp<float>::SetTimeConstant(float timeConstant, float sampleRate, float startValue)
{
    m_timeConstant = timeConstant;
    m_start = startValue;
    m_coefficient = DSP::TimeConstantToCoefficient(timeConstant, sampleRate);
    m_state = startValue;
}

void RunningExp<float>::SetFallTime(float fallTime, float ratio, float sampleRate, float startValue)
{
    m_start = startValue;
    m_timeConstant = fallTime;
    const float tau = fallTime / -std::log(1.0f - ratio);
    m_coefficient = DSP::TimeConstantToCoefficient(tau, sampleRate);
    m_state = startValue;
}
