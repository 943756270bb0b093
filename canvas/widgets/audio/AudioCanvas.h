#pragma once

#include "controller/Object.h"
#include "controller/Signal.h"

namespace UI {

// The audio settings that the displays of one editor share: the sample rate of the processed
// signal and its reciprocal. The editor window owns it; its displays and rulers hold it through
// AudioCanvasWindow. UI thread only; the signal is delivered synchronously.
class AudioCanvas : public Object {
public:
    explicit AudioCanvas(float sampleRate);
    ~AudioCanvas() override = default;

    // Stores the rate and emits SampleRateChanged when it differs (or either value is NaN).
    // A rate of 0 gives an infinite period.
    void SetSampleRate(float rate);

    Signal<float> SampleRateChanged;
    float sampleRate;
    float samplePeriod;
};

// Mixed into the windows that read the editor's audio canvas; the canvas is not owned and outlives
// the window.
class AudioCanvasWindow {
public:
    explicit AudioCanvasWindow(AudioCanvas* canvas) : m_audioCanvas(canvas) {}

    AudioCanvas* GetAudioCanvas() const { return m_audioCanvas; }

protected:
    AudioCanvas* m_audioCanvas;
};

} // namespace UI
