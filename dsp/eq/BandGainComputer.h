#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace DSP::Shared::DynamicEQ {

// Turns a dynamic band's detected linear level into its smoothed linear gain: a static curve in
// dB (threshold, target gain, static gain, compression or expansion, linked threshold, sine knee)
// sampled into a 4096-entry table indexed by the square root of the level, then a one-pole
// smoother with separate attack and release. Plain value; one thread at a time (the owning band's
// audio thread). Setters rebuild the table in place (bounded, no allocation once constructed);
// Process allocates nothing.
class BandGainComputer {
public:
    static constexpr std::uint32_t kTableSize = 4096;

    explicit BandGainComputer(float sampleRate);

    void SetThreshold(float db);
    void SetGain(float db);
    void SetStaticGain(float db);
    void SetLinkedThreshold(bool linked);
    void SetLinkFactor(float factor);
    void SetKnee(float db);
    // 0 compression, 1 expansion; other values keep the mode.
    void SetExpansionMode(std::uint32_t mode);
    void SetAttack(float ms);
    void SetRelease(float ms);
    float GetGain() const { return gain; }
    void Reset();

    // levels, gains and scratch of one length, three separate arrays; levels are linear
    // (non-finite or negative values read as silence).
    void Process(std::span<const float> levels, std::span<float> gains, std::span<std::int32_t> scratch);
    // Process of several computers over n frames each, computers[j] from levels[j] into gains[j]
    // with scratch[j] (n values each, no array shared), their smoothers frame by frame side by side
    // so that the recursions overlap. The same results as one by one.
    static void ProcessSeveral(BandGainComputer* const* computers, std::uint32_t count, std::size_t n,
                               const float* const* levels, float* const* gains, std::int32_t* const* scratch);

    float GetEffectiveThreshold() const;

    float sampleRate;
    float threshold = 0.0f;
    float gain = 0.0f;
    float staticGain = 0.0f;
    bool resetPending = true;
    float gainLinear = 0.0f;
    float smoothedGain = 0.0f;
    float releaseCoefficient = 1.0f;
    float attackCoefficient = 1.0f;
    bool linkedThreshold = false;
    float linkFactor = 1.0f;
    float knee = 0.0f;
    std::uint32_t mode = 0;
    std::vector<float> table;

private:
    void RebuildTable();
};

// The transfer curve of one level in dB.
float GainCurveDb(float threshold, float knee, float lowGain, float highGain, float kneeStart, float kneeEnd,
                  float levelDb);
float GainAtLevelDb(float threshold, float gain, float staticGain, float knee, float levelDb,
                    std::uint32_t mode);

} // namespace DSP::Shared::DynamicEQ
