#pragma once

#include <cstdint>

// Follows excursions away from a rest value: a new extreme is captured at once and held for the
// hold time, then the value releases towards the rest value without passing the input.
// Single precision. One thread (the owner's audio thread); no allocation.
namespace DSP {

class PeakHoldFollower {
public:
    PeakHoldFollower(float sampleRate, float holdMs, float releaseMs, float restValue, bool noDownCapture,
                     bool noUpCapture, float tolerance);

    float Process(float x);
    void Process(std::uint32_t frames, const float* input, float* output);
    void Reset();
    float GetValue() const { return m_value; }

private:
    float m_rest;
    float m_value;
    float m_release;
    std::int64_t m_holdLength;
    std::int64_t m_holdCounter = 0;
    bool m_noDownCapture;
    bool m_noUpCapture;
    float m_tolerance;
};

} // namespace DSP
