#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Leaky windowed sum of the last N inputs, weighted from 1 (newest) down to about the leak (oldest);
// constant work per input. Inputs are rounded to single precision on the way in (half the delay
// line's memory: seconds of audio at high rates), the accumulators stay double. Owned by one
// thread; Setup allocates, Add and Reset never do.
template <typename T> class RunningSum;

template <> class RunningSum<double> {
public:
    virtual ~RunningSum() = default;

    void Setup(std::uint32_t length, double initialValue, double leak);
    void Reset();

    double Add(double input)
    {
        m_fresh = false;
        if (m_ring.empty()) {
            return input;
        }
        // The value that enters is the value that later leaves, so the two sums cancel exactly.
        const float kept = static_cast<float>(input);
        const double x = kept;
        m_s1 = m_s1 + m_d * (x - m_s1);
        if (m_s1 < 1e-30) {
            m_s1 = 0.0;
        }
        float& oldest = m_ring[m_position];
        m_s2 = m_s2 + m_d * (m_e * static_cast<double>(oldest) - m_s2);
        if (m_s2 < 1e-30) {
            m_s2 = 0.0;
        }
        oldest = kept;
        if (++m_position == m_ring.size()) {
            m_position = 0;
        }
        return (m_s1 - m_s2) * m_inverseD;
    }

    // Adds the squares of x[0..n) to every sum k (K sums side by side, so that their recursions
    // overlap); last[k] is sum k's result after its last input. Same arithmetic as Add.
    template <std::size_t K>
    static void AddSquaresTogether(RunningSum* const (&sums)[K], const float* const (&x)[K], std::uint32_t n,
                                   double (&last)[K]);

    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_ring.size()); }
    bool IsFresh() const { return m_fresh; }

private:
    bool m_fresh = true;
    std::uint32_t m_position = 0;
    std::vector<float> m_ring;
    double m_initial = 0.0;
    double m_d = 0.0;
    double m_e = 0.0;
    double m_inverseD = 0.0;
    double m_s1 = 0.0;
    double m_s2 = 0.0;
};

// The float instance: inputs and the delay line in single precision, accumulators in double, and no
// flush of small values (inputs may be of either sign). Same ownership rules as the double form.
template <> class RunningSum<float> {
public:
    RunningSum() = default;
    RunningSum(std::uint32_t length, float startValue, float endWeight)
    {
        Setup(length, startValue, endWeight);
    }
    virtual ~RunningSum() = default;

    // alpha = 1 - w^(1/N) (power in single precision), D = (1 - alpha)^N.
    void Setup(std::uint32_t length, float startValue, float endWeight);
    void Reset();

    float Process(float x)
    {
        m_fresh = false;
        if (m_delay.empty()) {
            return x;
        }
        m_s1 = m_s1 + m_alpha * (static_cast<double>(x) - m_s1);
        float& oldest = m_delay[m_position];
        m_s2 = m_s2 + m_alpha * (static_cast<double>(oldest) * m_d - m_s2);
        oldest = x;
        if (++m_position == m_delay.size()) {
            m_position = 0;
        }
        return static_cast<float>((m_s1 - m_s2) * m_inverseAlpha);
    }

    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_delay.size()); }
    bool IsFresh() const { return m_fresh; }

private:
    bool m_fresh = true;
    std::uint32_t m_position = 0;
    std::vector<float> m_delay;
    float m_start = 0.0f;
    double m_alpha = 0.0;
    double m_d = 0.0;
    double m_inverseAlpha = 0.0;
    double m_s1 = 0.0;
    double m_s2 = 0.0;
};

template <typename T> class RunningSums;

template <> class RunningSums<double> {
public:
    virtual ~RunningSums() = default;

    void Setup(std::uint32_t channels, std::uint32_t length, double initialValue, double leak);
    void Reset();

    RunningSum<double>& operator[](std::uint32_t channel) { return m_sums[channel]; }
    const RunningSum<double>& operator[](std::uint32_t channel) const { return m_sums[channel]; }
    std::uint32_t GetChannelCount() const { return static_cast<std::uint32_t>(m_sums.size()); }

private:
    std::vector<RunningSum<double>> m_sums;
};

template <std::size_t K>
void RunningSum<double>::AddSquaresTogether(RunningSum* const (&sums)[K], const float* const (&x)[K],
                                            std::uint32_t n, double (&last)[K])
{
    bool anyEmpty = false;
    for (std::size_t k = 0; k < K; ++k) {
        anyEmpty = anyEmpty || sums[k]->m_ring.empty();
    }
    if (anyEmpty || n == 0) {
        for (std::size_t k = 0; k < K; ++k) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const double v = static_cast<double>(x[k][i]);
                last[k] = sums[k]->Add(v * v);
            }
        }
        return;
    }
    // Two sums per vector: each lane does exactly the scalar arithmetic of Add, so results are the
    // same bit for bit, while the pair's recursions share instructions.
    typedef double Pair __attribute__((vector_size(16)));
    static_assert(K % 2 == 0, "sums go in pairs");
    constexpr std::size_t P = K / 2;
    const Pair floor = {1e-30, 1e-30};
    const Pair zero = {0.0, 0.0};
    Pair s1[P], s2[P], d[P], e[P];
    float* ring[K];
    std::uint32_t position[K], length[K];
    for (std::size_t k = 0; k < K; ++k) {
        RunningSum& s = *sums[k];
        s.m_fresh = false;
        s1[k / 2][k % 2] = s.m_s1;
        s2[k / 2][k % 2] = s.m_s2;
        d[k / 2][k % 2] = s.m_d;
        e[k / 2][k % 2] = s.m_e;
        ring[k] = s.m_ring.data();
        position[k] = s.m_position;
        length[k] = static_cast<std::uint32_t>(s.m_ring.size());
    }
    for (std::uint32_t i = 0; i < n;) {
        // A stretch in which no ring wraps.
        std::uint32_t stretch = n - i;
        for (std::size_t k = 0; k < K; ++k) {
            stretch = std::min(stretch, length[k] - position[k]);
        }
        const float* in[K];
        float* slots[K];
        for (std::size_t k = 0; k < K; ++k) {
            in[k] = x[k] + i;
            slots[k] = ring[k] + position[k];
        }
        for (std::uint32_t j = 0; j < stretch; ++j) {
            for (std::size_t p = 0; p < P; ++p) {
                const float q0 = in[2 * p][j] * in[2 * p][j];
                const float q1 = in[2 * p + 1][j] * in[2 * p + 1][j];
                const Pair sq = {static_cast<double>(q0), static_cast<double>(q1)};
                Pair a = s1[p] + d[p] * (sq - s1[p]);
                a = a < floor ? zero : a;
                const Pair oldest = {static_cast<double>(slots[2 * p][j]), static_cast<double>(slots[2 * p + 1][j])};
                Pair b = s2[p] + d[p] * (e[p] * oldest - s2[p]);
                b = b < floor ? zero : b;
                slots[2 * p][j] = q0;
                slots[2 * p + 1][j] = q1;
                s1[p] = a;
                s2[p] = b;
            }
        }
        i += stretch;
        for (std::size_t k = 0; k < K; ++k) {
            position[k] += stretch;
            if (position[k] == length[k]) {
                position[k] = 0;
            }
        }
    }
    for (std::size_t k = 0; k < K; ++k) {
        RunningSum& s = *sums[k];
        s.m_s1 = s1[k / 2][k % 2];
        s.m_s2 = s2[k / 2][k % 2];
        s.m_position = position[k];
        last[k] = (s.m_s1 - s.m_s2) * s.m_inverseD;
    }
}
