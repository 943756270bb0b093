#include "canvas/widgets/audio/AudioCanvas.h"

namespace UI {

AudioCanvas::AudioCanvas(float rate) : Object("AudioCanvas"), sampleRate(rate), samplePeriod(1.0f / rate) {}

void AudioCanvas::SetSampleRate(float rate)
{
    // NaN never compares equal, so a NaN on either side counts as a change.
    if (rate == sampleRate)
        return;
    sampleRate = rate;
    samplePeriod = 1.0f / rate;
    SampleRateChanged.Emit(sampleRate);
}

} // namespace UI
