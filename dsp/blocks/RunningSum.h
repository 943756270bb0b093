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
                                   XqPlatform::Vector::Kernels kernels = XqPlatform::Vector::Kernels::Best);

    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_ring.size()); }
    bool IsFresh() const { return m_fresh; }

private:
    static constexpr std::size_t kMaxSideBySide = 4;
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

template <std::size_t K>
void RunningSum<double>::AddSquaresTogether(RunningSum* const (&sums)[K], const float* const (&x)[K],
                                            std::uint32_t n, double (&last)[K], XqPlatform::Vector::Kernels kernels)
{
    static_assert(K <= kMaxSideBySide);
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
    constexpr std::uint32_t kStep = 8;
    // The sums whose rings do not wrap in this call go side by side, the others one by one.
    bool wraps[K];
    RunningSum* side[K];
    const float* sideInputs[K];
    double sideLast[K];
    std::size_t sideCount = 0;
    for (std::size_t k = 0; k < K; ++k) {
        wraps[k] = sums[k]->m_ring.size() - sums[k]->m_position < n;
        if (!wraps[k]) {
            side[sideCount] = sums[k];
            sideInputs[sideCount++] = x[k];
        }
    }
    if (sideCount > 0) {
        AddSquaresSideBySide(side, sideInputs, sideCount, n, sideLast, kernels);
        for (std::size_t k = 0, i = 0; k < K; ++k) {
            if (!wraps[k]) {
                last[k] = sideLast[i++];
            }
        }
    }
    for (std::size_t k = 0; k < K; ++k) {
        if (!wraps[k]) {
            continue;
        }
        RunningSum& s = *sums[k];
        s.m_fresh = false;
        double s1 = s.m_s1, s2 = s.m_s2;
        const double d = s.m_d, e = s.m_e;
        float* ring = s.m_ring.data();
        const auto length = static_cast<std::uint32_t>(s.m_ring.size());
        std::uint32_t position = s.m_position;
        const float* in = x[k];
        const __m128d ee = _mm_set1_pd(e);
        const __m128d bb = _mm_set1_pd(s.m_stepDecay);
        const __m128d floor = _mm_set1_pd(1e-30);
        __m128d w[4];
        for (int t = 0; t < 4; ++t) {
            w[t] = _mm_loadu_pd(s.m_stepWeights + 2 * t);
        }
        for (std::uint32_t i = 0; i < n;) {
            // A stretch in which the ring does not wrap.
            const std::uint32_t stretch = std::min(n - i, length - position);
            float* slots = ring + position;
            const float* v = in + i;
            std::uint32_t j = 0;
            for (; j + kStep <= stretch; j += kStep) {
                // Four squares per register, then two per register in double; the sums of the
                // step go in the registers' order.
                __m128d u1 = _mm_setzero_pd(), u2 = _mm_setzero_pd();
                for (std::uint32_t h = 0; h < 2; ++h) {
                    const __m128 f = _mm_loadu_ps(v + j + 4 * h);
                    const __m128 sq = _mm_mul_ps(f, f);
                    const __m128 old = _mm_loadu_ps(slots + j + 4 * h);
                    _mm_storeu_ps(slots + j + 4 * h, sq);
                    const __m128d sq2[2] = {_mm_cvtps_pd(sq), _mm_cvtps_pd(_mm_movehl_ps(sq, sq))};
                    const __m128d old2[2] = {_mm_cvtps_pd(old), _mm_cvtps_pd(_mm_movehl_ps(old, old))};
                    for (int t = 0; t < 2; ++t) {
                        u1 = _mm_add_pd(u1, _mm_mul_pd(w[2 * h + t], sq2[t]));
                        u2 = _mm_add_pd(u2, _mm_mul_pd(w[2 * h + t], _mm_mul_pd(ee, old2[t])));
                    }
                }
                const __m128d both = _mm_add_pd(_mm_unpacklo_pd(u1, u2), _mm_unpackhi_pd(u1, u2));
                __m128d state = _mm_set_pd(s2, s1);
                state = _mm_add_pd(state, _mm_sub_pd(both, _mm_mul_pd(bb, state)));
                state = _mm_andnot_pd(_mm_cmplt_pd(state, floor), state);
                s1 = _mm_cvtsd_f64(state);
                s2 = _mm_cvtsd_f64(_mm_unpackhi_pd(state, state));
            }
            for (; j < stretch; ++j) {
                const float q = v[j] * v[j];
                s1 = s1 + d * (static_cast<double>(q) - s1);
                s1 = s1 < 1e-30 ? 0.0 : s1;
                s2 = s2 + d * (e * static_cast<double>(slots[j]) - s2);
                s2 = s2 < 1e-30 ? 0.0 : s2;
                slots[j] = q;
            }
            i += stretch;
            position += stretch;
            if (position == length) {
                position = 0;
            }
        }
        s.m_s1 = s1;
        s.m_s2 = s2;
        s.m_position = position;
        last[k] = (s1 - s2) * s.m_inverseD;
    }
}
