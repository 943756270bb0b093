#pragma once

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
