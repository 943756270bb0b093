#include "dsp/blocks/RunningExps.h"

void RunningExps<float>::Setup(float timeConstant, float updateRate, float startValue)
{
    RunningExp<float> prototype;
    prototype.SetTimeConstant(timeConstant, updateRate, startValue);
    prototype.Reset();
    m_exps.clear();
    m_exps.assign(kCount, prototype);
    Reset();
}

void RunningExps<float>::Reset()
{
    for (RunningExp<float>& e : m_exps) {
        e.Reset();
    }
}
