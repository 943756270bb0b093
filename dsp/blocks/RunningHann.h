#pragma once

#include "dsp/element/RunningHann.h"

#include <cstdint>
#include <memory>

// The recursive Hann-window averages are the element framework's (DSP::RunningHann<T>, one
// implementation for float and double); these are the names the statistics family uses for them.
template <class T> using RunningHann = DSP::RunningHann<T>;
template <class T> using RunningHanns = DSP::RunningHanns<T>;

namespace DSP {

// Resets every window of a bank (set-up or the owner's processing thread; no allocation).
template <class T> void ResetAll(RunningHanns<T>& hanns)
{
    for (std::size_t i = 0; i < hanns.size(); ++i) {
        hanns[i].Reset();
    }
}

// RMS level smoothed by the single-precision Hann window: sqrt(Hann average of x^2) * sqrt(2), so
// that a full-scale sine reads 1. Owned by one thread; SetLength allocates, processing never does.
class HannSmoothedRMS {
public:
    HannSmoothedRMS() : m_window(std::make_unique<RunningHann<float>>()) { m_window->Setup(0, 0.0f); }
    HannSmoothedRMS(const HannSmoothedRMS& other)
        : m_window(std::make_unique<RunningHann<float>>(*other.m_window))
    {
    }

    // Half-length round(seconds * rate) samples, initial value 0.
    void SetLength(float seconds, float sampleRate);
    float Process(float x);
    // Replaces every sample by its level; returns the last (0 for an empty buffer).
    float ProcessBuffer(std::uint32_t count, float* values);
    void ProcessRange(const float* in, float* out, std::uint32_t count);
    void Reset() { m_window->Reset(); }

private:
    std::unique_ptr<RunningHann<float>> m_window;
};

} // namespace DSP
