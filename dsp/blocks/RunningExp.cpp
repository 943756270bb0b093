/*
 * Both set-up paths derive a coefficient for the same recurrence and put the state at the start
 * value, so each set-up also restarts the smoother.
 */
#include "dsp/blocks/RunningExp.h"

#include "dsp/element/RunningHann.h"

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
    m_coefficient = DSP::FallTimeToCoefficient(fallTime, ratio, sampleRate);
    m_state = startValue;
}
