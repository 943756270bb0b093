#pragma once

#include <cstdint>
#include <vector>

// The sum of the last N inputs without drift: inputs are quantised to 32-bit integers on a scale
// at which N inputs of the promised largest magnitude cannot overflow, and summed as integers.
// One thread at a time; Setup allocates, Process and Reset do not.
class RunningSumInt {
public:
    RunningSumInt() = default;
    virtual ~RunningSumInt() = default;

    float Setup(std::uint32_t length, float largestMagnitude, float initialValue);
    float Reset();
    // The sum of the last N quantised inputs (inputs beyond the magnitude are clamped to it).
    float Process(float x);

    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_ring.size()); }
    std::int64_t GetSum() const { return m_sum; }
    float GetScale() const { return m_scale; }
    float GetInverseScale() const { return m_inverseScale; }

private:
    std::int32_t Quantise(float x) const;

    std::uint32_t m_writeIndex = 0;
    std::vector<std::int32_t> m_ring;
    std::int64_t m_sum = 0;
    float m_initialValue = 0.0f;
    float m_scale = 0.0f;
    float m_inverseScale = 0.0f;
    float m_largest = 0.0f;
};
