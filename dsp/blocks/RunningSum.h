#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Leaky windowed sum of the last N inputs, weighted from 1 (newest) down to about the leak (oldest);
// constant work per input. Owned by one thread; Setup allocates, Add and Reset never do.
template <typename T> class RunningSum;

template <> class RunningSum<double> {
public:
    virtual ~RunningSum() = default;

    void Setup(std::uint32_t length, double initialValue, double leak);
    void Reset();

    double Add(double x)
    {
        m_fresh = false;
        if (m_ring.empty()) {
            return x;
        }
        m_s1 = m_s1 + m_d * (x - m_s1);
        if (m_s1 < 1e-30) {
            m_s1 = 0.0;
        }
        double& oldest = m_ring[m_position];
        m_s2 = m_s2 + m_d * (m_e * oldest - m_s2);
        if (m_s2 < 1e-30) {
            m_s2 = 0.0;
        }
        oldest = x;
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
    std::vector<double> m_ring;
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
    double s1[K], s2[K], d[K], e[K];
    double* ring[K];
    std::uint32_t position[K], length[K];
    for (std::size_t k = 0; k < K; ++k) {
        RunningSum& s = *sums[k];
        s.m_fresh = false;
        s1[k] = s.m_s1;
        s2[k] = s.m_s2;
        d[k] = s.m_d;
        e[k] = s.m_e;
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
        for (std::uint32_t j = 0; j < stretch; ++j) {
            for (std::size_t k = 0; k < K; ++k) {
                const double v = static_cast<double>(x[k][i + j]);
                const double sq = v * v;
                double a = s1[k] + d[k] * (sq - s1[k]);
                a = a < 1e-30 ? 0.0 : a;
                double* slot = ring[k] + position[k] + j;
                double b = s2[k] + d[k] * (e[k] * *slot - s2[k]);
                b = b < 1e-30 ? 0.0 : b;
                *slot = sq;
                s1[k] = a;
                s2[k] = b;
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
        s.m_s1 = s1[k];
        s.m_s2 = s2[k];
        s.m_position = position[k];
        last[k] = (s1[k] - s2[k]) * s.m_inverseD;
    }
}
