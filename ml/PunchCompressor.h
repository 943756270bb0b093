#pragma once

#include "dsp/blocks/MultichannelBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>

// A compressor's envelope pair used as a transient meter: a fast attack/release follower and a
// slow follower of the power of the channels' mean. While learning it keeps a running mean and
// standard deviation (Welford) of ln(fast / slow) after a warm-up; the samples pass unchanged.
// One thread at a time; construction allocates, nothing else does.
namespace DSP {

class PunchCompressor {
public:
    // Precision mode 1 takes exact logarithms; it is the only mode there is, others act the same.
    // More than 24 channels throw std::bad_alloc.
    PunchCompressor(float sampleRate, std::uint32_t channels, int precisionMode = 1);
    ~PunchCompressor();
    PunchCompressor(PunchCompressor&&) noexcept;
    PunchCompressor& operator=(PunchCompressor&&) noexcept;

    // The slow time is max(attack, release) x slowFactor. Takes effect at the next Reset.
    void SetTimes(float attackSeconds, float releaseSeconds, float slowFactor);
    void SetWarmUp(float seconds);
    // Envelopes back to their start; the coefficients set become the ones in use.
    void Reset();
    void StartLearning();
    void StopLearning();
    void Process(const MultichannelBufferView<float>& block);

    // Present once more samples were learned than the warm-up holds.
    std::optional<float> GetLearnedDeviation() const;
    bool IsLearning() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace DSP
