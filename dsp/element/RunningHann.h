#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace DSP {

// Moving average with Hann weights over the last 2a + 1 inputs, in constant time per sample: a
// running sum and one rotating first-harmonic accumulator, refreshed from a fresh accumulation
// every window length so rounding does not pile up. One thread; Process allocates nothing.
template <class T> class RunningHann {
public:
    RunningHann();
    RunningHann(const RunningHann& other);
    RunningHann& operator=(const RunningHann& other);
    RunningHann(RunningHann&&) noexcept = default;
    RunningHann& operator=(RunningHann&&) noexcept = default;

    void Setup(std::uint32_t halfLength, T initialValue);
    void Reset();
    T Process(T x);
    std::array<T, 4> ProcessUnscaled(T x);

    std::uint32_t GetHalfLength() const { return m_halfLength; }

private:
    struct alignas(16) Block {
        std::array<T, 4> c{}, s{}, p{}, q{}, re{}, im{}, sum{};
    };

    bool m_isReset = false;
    std::uint32_t m_halfLength = 0;
    std::uint32_t m_index = 0;
    std::vector<T> m_ring;
    T m_initialValue = 0;
    T m_scale = 0;
    std::unique_ptr<Block> m_block;
};

// A bank of smoothers, one per channel or bin.
template <class T> class RunningHanns {
public:
    RunningHanns() = default;
    virtual ~RunningHanns() = default;

    void Setup(std::uint32_t count, std::uint32_t halfLength, T initialValue);
    void Process(const T* inputs, T* outputs);
    std::size_t size() const { return m_smoothers.size(); }
    RunningHann<T>& operator[](std::size_t i) { return m_smoothers[i]; }

private:
    std::vector<RunningHann<T>> m_smoothers;
};

extern template class RunningHann<float>;
extern template class RunningHann<double>;
extern template class RunningHanns<float>;
extern template class RunningHanns<double>;

// One-pole smoothing coefficient of a time constant: 1 - exp(-1 / (tau * rate)), 1 for tau <= 0.
float TimeConstantToCoefficient(float tau, float rate);
// The same for the time to fall by a fraction: tau = time / -ln(1 - fraction).
float FallTimeToCoefficient(float time, float fraction, float rate);

} // namespace DSP
