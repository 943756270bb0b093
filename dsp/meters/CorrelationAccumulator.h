#pragma once

#include <cstdint>

// Phase correlation of a left/right pair from exponentially smoothed sums of L*L, R*R and L*R,
// read at a reduced output rate; values below the floor are flushed so that silence reads 0.
// Owned by one thread; nothing allocates.
namespace DSP {

class CorrelationAccumulator {
public:
    struct Settings {
        float timeConstant = 0.05f;
        float outputRate = 50.0f;
        float floor = 1e-20f;
        float threshold = 1e-4f;
    };

    explicit CorrelationAccumulator(float samplingRate) : CorrelationAccumulator(samplingRate, Settings{}) {}
    CorrelationAccumulator(float samplingRate, const Settings& settings);

    // True when an output value is due (every D-th sample).
    bool AddSample(float left, float right);
    // AddSample of every frame, eight frames a step: eight steps of s += c (x - s) taken as one,
    // s += sum_j w_j x_j - b s with w_j = c (1 - c)^(7 - j) and b = sum_j w_j, in double (two
    // frames per register), the floor flushing the sums after each step. The last frames go one
    // by one. Closer to the exact smoothing than the per-frame single-precision recurrence,
    // whose rounding it does not share.
    void AddBlock(const float* left, const float* right, std::uint32_t frames);
    // LR / sqrt(LL RR) while both sides are above the threshold, else 0.
    float GetCorrelation() const;
    bool IsValid() const;
    void Reset();

    struct Sums {
        float leftSquares, rightSquares, products;
    };
    // The smoothed L*L, R*R and L*R.
    Sums GetSums() const { return {m_ll, m_rr, m_lr}; }
    float GetCoefficient() const { return m_coefficient; }
    std::int32_t GetDecimation() const { return m_decimation; }

private:
    float m_coefficient;
    std::int32_t m_decimation;
    float m_floor;
    float m_threshold;
    float m_ll = 0.0f;
    float m_rr = 0.0f;
    float m_lr = 0.0f;
    std::int32_t m_counter = 0;
    double m_weights[8] = {};
    double m_stepDecay = 0.0;
};

} // namespace DSP
