/*
 * One prototype smoother supplies the coefficient and start value; the bank itself holds just a
 * state per bin, refilled from it.
 */
#include "dsp/blocks/RunningExps.h"

void RunningExps<float>::Setup(float timeConstant, float updateRate, float startValue)
{
    m_prototype.SetTimeConstant(timeConstant, updateRate, startValue);
    m_prototype.Reset();
    m_states.assign(kCount, m_prototype.GetState());
    Reset();
}

void RunningExps<float>::Reset()
{
    m_prototype.Reset();
    m_states.assign(m_states.size(), m_prototype.GetState());
}
