#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Recursive moving average under a Hann window of L = 2N + 1 taps sampled at half-tap offsets.
// Lane 0 slides; lane 1 restarts every L inputs and then replaces lane 0, so rounding does not
// accumulate. Owned by one thread; Setup allocates, Add and Reset never do.
template <typename T> class RunningHann;

template <> class RunningHann<double> {
public:
    RunningHann() = default;
    virtual ~RunningHann() = default;
    RunningHann(const RunningHann& other);
    RunningHann& operator=(const RunningHann& other);
    RunningHann(RunningHann&&) noexcept = default;
    RunningHann& operator=(RunningHann&&) noexcept = default;

    void Setup(std::uint32_t halfLength, double initialValue);
    void Reset();

    // Normalised Hann average.
    double Add(double x) { return AddUnnormalised(x) * m_inverseLength; }
    // Returns 0 for results below 1e-30.
    double AddFlushed(double x)
    {
        const double y = Add(x);
        return y < 1e-30 ? 0.0 : y;
    }
    double AddUnnormalised(double x);

    std::uint32_t GetHalfLength() const { return m_halfLength; }
    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_ring.size()); }

private:
    struct Block {
        double c1[2];
        double s1[2];
        double negCosHalf[2];
        double sinHalf[2];
        double re[2];
        double im[2];
        double total[2];
    };
    void Rotate(double m0, double m1);

    bool m_fresh = true;
    std::uint32_t m_halfLength = 0;
    std::uint32_t m_position = 0;
    std::vector<double> m_ring;
    double m_initial = 0.0;
    double m_inverseLength = 1.0;
    std::unique_ptr<Block> m_block = std::make_unique<Block>();
};

template <typename T> class RunningHanns;

template <> class RunningHanns<double> {
public:
    virtual ~RunningHanns() = default;

    void Setup(std::uint32_t channels, std::uint32_t halfLength, double initialValue);
    void Reset();

    RunningHann<double>& operator[](std::uint32_t channel) { return m_states[channel]; }
    const RunningHann<double>& operator[](std::uint32_t channel) const { return m_states[channel]; }
    std::uint32_t GetChannelCount() const { return static_cast<std::uint32_t>(m_states.size()); }

private:
    std::vector<RunningHann<double>> m_states;
};

inline void RunningHann<double>::Rotate(double m0, double m1)
{
    Block& b = *m_block;
    const double m[2] = {m0, m1};
    for (int lane = 0; lane < 2; ++lane) {
        const double re = b.re[lane];
        const double im = b.im[lane];
        b.re[lane] = b.c1[lane] * re + b.s1[lane] * im + b.negCosHalf[lane] * m[lane];
        b.im[lane] = b.c1[lane] * im - b.s1[lane] * re + b.sinHalf[lane] * m[lane];
        b.total[lane] = b.total[lane] + m[lane];
    }
}

inline double RunningHann<double>::AddUnnormalised(double x)
{
    m_fresh = false;
    Block& b = *m_block;
    double& leaving = m_ring[m_position];
    Rotate(x - leaving, x);
    leaving = x;
    const double out = b.total[0] + b.re[0];
    if (++m_position == m_ring.size()) {
        m_position = 0;
        b.re[0] = b.re[1];
        b.im[0] = b.im[1];
        b.total[0] = b.total[1];
        b.re[1] = b.im[1] = b.total[1] = 0.0;
    }
    return out;
}
