#include "dsp/fft/LevelConversions.h"

#include <cmath>

namespace DSP {

float AmplitudeToDecibels(float x)
{
    if (static_cast<double>(x) < 1e-20) {
        return -400.0f;
    }
    return std::log(x) * 8.685889f;
}

float DecibelsToAmplitude(float dB)
{
    return std::exp(dB * 0.115129255f);
}

float SmoothingCoefficient(float timeConstant, float rate)
{
    if (!(timeConstant > 0.0f)) {
        // A negative constant would give a coefficient below 0, which makes a smoother diverge.
        return 1.0f;
    }
    return 1.0f - std::exp(-1.0f / (timeConstant * rate));
}

int IndexOfMaximum(const float* values, int first, int last)
{
    int best = first;
    for (int i = first + 1; i <= last; ++i) {
        if (values[i] > values[best]) {
            best = i;
        }
    }
    return best;
}

} // namespace DSP
