#pragma once

#include "platform/vector/FilterStates.h"

#include <emmintrin.h>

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

    // Adds the squares of x[0..n) to every sum k; last[k] is sum k's result after its last input.
    // The squares are rounded to single precision as Add rounds its inputs. Eight inputs go in one
    // step where the ring does not wrap: eight steps of s += d (x - s) as s += sum_j w_j x_j - b s
    // (w_j = d (1 - d)^(7 - j), b = sum_j w_j), so that only one short step per eight inputs
    // waits on the last, the small sums flushed after each step; other inputs take Add's
    // arithmetic. Within 1e-12 (relative) of Add one by one.
    // The sums whose rings do not wrap inside the call take their steps side by side (with AVX2
    // two sums a register), each sum's steps the same operations in the same order: bit for bit
    // what each gives on its own, on either build. Kernels::Baseline keeps to the SSE2 build.
    template <std::size_t K>
    static void AddSquaresTogether(RunningSum* const (&sums)[K], const float* const (&x)[K], std::uint32_t n,
                                   double (&last)[K],
                                   XqPlatform::Vector::Kernels kernels = XqPlatform::Vector::Kernels::Best)
    {
        static_assert(K <= kMaxTogether);
        AddSquaresOf(sums, x, K, n, last, kernels);
    }

    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_ring.size()); }
    bool IsFresh() const { return m_fresh; }

private:
    static constexpr std::size_t kMaxTogether = 4;
    static void AddSquaresOf(RunningSum* const* sums, const float* const* x, std::size_t count, std::uint32_t n,
                             double* last, XqPlatform::Vector::Kernels kernels);
    static void AddSquaresSideBySide(RunningSum* const* sums, const float* const* x, std::size_t count,
                                     std::uint32_t n, double* last, XqPlatform::Vector::Kernels kernels);

    bool m_fresh = true;
    std::uint32_t m_position = 0;
    std::vector<float> m_ring;
    double m_initial = 0.0;
    double m_d = 0.0;
    double m_e = 0.0;
    double m_inverseD = 0.0;
    double m_s1 = 0.0;
    double m_s2 = 0.0;
    double m_stepWeights[8] = {};
    double m_stepDecay = 0.0;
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

