#pragma once

#include "dsp/blocks/RunningExp.h"

#include <cstdint>
#include <vector>

// A bank of one-pole smoothers sharing one time constant: bins 0..2048 of a 4096-point spectrum.
// One thread; Setup allocates, Reset and the per-bin steps never do.
template <typename T> class RunningExps;

template <> class RunningExps<float> {
public:
    static constexpr std::uint32_t kCount = 2049;

    virtual ~RunningExps() = default;

    // Coefficient 1 - exp(-1 / (tau * rate)), 1 when tau is not positive; the bank is refilled with
    // kCount copies and reset.
    void Setup(float timeConstant, float updateRate, float startValue);
    void Reset();

    // values[k] becomes smoother k's new state, for k below min(count, bank size). The states sit
    // side by side so that the step vectorises.
    void Process(float* values, std::uint32_t count)
    {
        const std::uint32_t n = count < m_states.size() ? count : static_cast<std::uint32_t>(m_states.size());
        const float c = m_prototype.GetCoefficient();
        float* __restrict states = m_states.data();
        float* __restrict v = values;
        for (std::uint32_t k = 0; k < n; ++k) {
            const float y = states[k] + c * (v[k] - states[k]);
            states[k] = y;
            v[k] = y;
        }
    }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_states.size()); }
    float GetCoefficient() const { return m_prototype.GetCoefficient(); }
    float GetState(std::uint32_t k) const { return m_states[k]; }

private:
    RunningExp<float> m_prototype;
    std::vector<float> m_states;
};
