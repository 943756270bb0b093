#pragma once

#include "dsp/fft/IPPVector.h"

#include <cstdint>
#include <vector>

// Maximum of the last L values as a tournament tree over a ring: leaves L..2L-1 hold the values,
// node k the larger of nodes 2k and 2k+1, node 1 the window's maximum; node 0 is unused. On a tie
// (or an unordered comparison) the sibling wins. One thread at a time; Reset and Resize allocate
// when a tree grows, Process never allocates.
template <typename T> class RunningMax;

template <> class RunningMax<float> {
public:
    virtual ~RunningMax() = default;

    // L = max(length, 1) (at most 2^30); every node and leaf becomes initialValue.
    void Reset(std::uint32_t length, float initialValue);
    void Reset();

    float Process(float x)
    {
        float* t = m_tree.data();
        t[m_cursor] = x;
        for (std::uint32_t k = m_cursor; k != 1; k /= 2) {
            const std::uint32_t s = k ^ 1u;
            t[k / 2] = t[k] > t[s] ? t[k] : t[s];
        }
        if (++m_cursor >= 2 * m_length) {
            m_cursor = m_length;
        }
        return t[1];
    }

    float GetMax() const { return m_tree.empty() ? m_initialValue : m_tree[1]; }
    std::uint32_t GetLength() const { return m_length; }

private:
    std::uint32_t m_length = 0;
    std::uint32_t m_cursor = 0;
    IPP::Vector<float> m_tree;
    float m_initialValue = 0.0f;
};

// One running maximum per channel or bin. Resize allocates; Process and Push never do.
template <typename T> class RunningMaxs;

template <> class RunningMaxs<float> {
public:
    virtual ~RunningMaxs() = default;

    // Exactly count maxima, every one (old or new) restarted with (length, initialValue).
    void Resize(std::uint32_t count, std::uint32_t length, float initialValue);
    // out[i] = maximum i after adding in[i]; in and out may be the same array.
    void Process(const float* in, float* out)
    {
        const std::size_t n = m_maxs.size();
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = m_maxs[i].Process(in[i]);
        }
    }

    // The names the spectral noise-floor detector uses.
    void Setup(std::uint32_t count, std::uint32_t length, float initialValue)
    {
        Resize(count, length, initialValue);
    }
    void Reset()
    {
        for (RunningMax<float>& m : m_maxs) {
            m.Reset();
        }
    }
    float Push(std::uint32_t i, float value) { return m_maxs[i].Process(value); }
    float GetMax(std::uint32_t i) const { return m_maxs[i].GetMax(); }
    std::uint32_t GetWindow() const { return m_maxs.empty() ? 0 : m_maxs.front().GetLength(); }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_maxs.size()); }
    RunningMax<float>& operator[](std::uint32_t i) { return m_maxs[i]; }

private:
    std::vector<RunningMax<float>> m_maxs;
};
