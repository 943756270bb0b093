#pragma once

#include <memory>

// One-pole exponential smoother. Owned by one thread (the audio thread for meters); set-up
// operations never allocate except Create; Process never allocates.
template <typename T> class RunningExp;

template <> class RunningExp<float> {
public:
    virtual ~RunningExp() = default;

    static std::unique_ptr<RunningExp<float>> Create() { return std::make_unique<RunningExp<float>>(); }

    // Coefficient 1 - exp(-1 / (tau * fs)); 1 (no smoothing) when tau is not positive.
    void SetTimeConstant(float timeConstant, float sampleRate, float startValue);
    // tau = t / -ln(1 - ratio), then as SetTimeConstant.
    void SetFallTime(float fallTime, float ratio, float sampleRate, float startValue);

    void Reset() { m_state = m_start; }
    float Process(float x)
    {
        m_state = m_state + m_coefficient * (x - m_state);
        return m_state;
    }
    float ProcessSquared(float x) { return Process(x * x); }

    float GetState() const { return m_state; }
    // For callers that run the recurrence themselves on a copy of the state.
    void SetState(float state) { m_state = state; }
    float GetCoefficient() const { return m_coefficient; }
    float GetTimeConstant() const { return m_timeConstant; }
    float GetStartValue() const { return m_start; }

private:
    float m_start = 0.0f;
    float m_coefficient = 1.0f;
    float m_state = 0.0f;
    float m_timeConstant = 0.0f;
};
