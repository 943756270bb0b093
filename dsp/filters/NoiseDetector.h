#pragma once

#include "dsp/element/RunningHann.h"
#include "dsp/filters/RunningMax.h"

#include <cstdint>
#include <vector>

// One-pole smoother that rises and falls with separate coefficients.
template <typename T> class RunningExp2;

template <> class RunningExp2<float> {
public:
    virtual ~RunningExp2() = default;
    // Each coefficient 1 - exp(-1 / (time * rate)), 1 for a time <= 0; state = initial value.
    void SetTimeConstants(float riseTime, float fallTime, float rate, float initialValue);
    float Process(float x)
    {
        const float c = state < x ? rise : fall;
        state += (x - state) * c;
        if (state < 1e-30f) {
            state = 0.0f;
        }
        return state;
    }
    void Reset() { state = initial; }

    float initial = 0.0f;
    float rise = 1.0f;
    float fall = 1.0f;
    float state = 0.0f;
};

template <typename T> class RunningExps2;

template <> class RunningExps2<float> {
public:
    virtual ~RunningExps2() = default;
    void Setup(std::uint32_t count, float riseTime, float fallTime, float rate, float initialValue);
    void Reset();
    RunningExp2<float>& operator[](std::size_t i) { return m_smoothers[i]; }
    std::size_t size() const { return m_smoothers.size(); }

private:
    std::vector<RunningExp2<float>> m_smoothers;
};

namespace DSP {

// Per-bin noise floor of a stream of spectra: a Hann average over a few frames, the minimum over
// two seconds and a smoother that rises in 10 s and falls in 0.1 s. Near-silent frames before the
// first sound pass through uncounted; the first frames after it come out halved while the
// statistics warm up. Setup allocates and leaves the detector ready; Process and Reset do not
// allocate. One thread (the separator's hop step); a copy continues where its source stands.
class NoiseDetector {
public:
    virtual ~NoiseDetector() = default;

    void Setup(std::uint32_t bins, float sampleRate, std::uint32_t hop, float threshold = 1e-5f);
    // Back to the state right after Setup.
    void Reset();
    // bins values in, bins values out (not aliased).
    void Process(const float* input, float* output);

    std::uint64_t GetFrameCount() const { return m_frames; }
    std::uint32_t GetHalfLength() const { return m_halfLength; }
    std::uint32_t GetMinimumWindow() const { return m_minimums.GetWindow(); }

private:
    std::uint32_t m_bins = 0;
    float m_threshold = 0.0f;
    std::uint32_t m_halfLength = 2;
    RunningHanns<float> m_hanns;
    std::vector<float> m_hannOutputs; // each smoother's current output
    RunningMaxs<float> m_minimums;
    RunningExps2<float> m_floors;
    std::uint64_t m_frames = 0;
};

} // namespace DSP
