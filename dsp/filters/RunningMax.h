#pragma once

#include <cstdint>
#include <vector>

// Maxima of the last W values, one tree per channel or bin: leaves W..2W-1 form a ring and slot 1
// holds the largest leaf. Setup allocates; Push is constant work of log2(2W) steps, no allocation.
// One thread.
template <typename T> class RunningMaxs;

template <> class RunningMaxs<float> {
public:
    void Setup(std::uint32_t count, std::uint32_t window, float initialValue);
    // Every slot back to the initial value, ring position W.
    void Reset();
    // Replaces tree i's oldest leaf; returns the maximum of the last W values.
    float Push(std::uint32_t i, float value);
    float GetMax(std::uint32_t i) const { return m_slots[static_cast<std::size_t>(i) * 2 * m_window + 1]; }

    std::uint32_t GetWindow() const { return m_window; }

private:
    std::uint32_t m_window = 0;
    float m_initial = 0.0f;
    std::vector<float> m_slots;
    std::vector<std::uint32_t> m_positions;
};
