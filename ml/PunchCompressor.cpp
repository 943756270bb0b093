/*
 * Follows the power of a signal with a fast and a slow envelope and gathers the spread of their
 * log ratio. SetTimes only stages coefficients; Reset puts them in use, StartLearning clears the
 * statistics, and Process then updates envelopes and statistics frame by frame. The learned
 * deviation has to be read before StopLearning, which wipes it. Reset leaves the statistics and
 * the learning flag alone.
 */
#include "ml/PunchCompressor.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace DSP {

namespace {

// The share of the gap that a one-pole follower closes per sample: 0.01 s at 48000 Hz is 480
// samples, so 1 - exp(-1/480), about 0.0021. A time of zero or less gives 1, which follows the
// input at once and avoids a division by zero.
float Coefficient(float seconds, float rate)
{
    if (seconds <= 0.0f) {
        return 1.0f;
    }
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(seconds) * static_cast<double>(rate))));
}

} // namespace

struct PunchCompressor::State {
    float sampleRate = 0.0f;
    std::uint32_t channels = 0;
    std::optional<float> attackSet;
    std::optional<float> releaseSet;
    std::optional<float> slowSet;
    float attack = 1.0f;
    float release = 1.0f;
    float slow = 1.0f;
    float fast = 0.0f;
    float slowEnvelope = 0.0f;
    bool slowStarts = true;
    bool learning = false;
    // Counts the warm-up too, while `counted` holds just the samples in the statistics and is
    // their divisor.
    std::uint32_t seen = 0;
    std::uint32_t counted = 0;
    float mean = 0.0f;
    float squares = 0.0f;
    float deviation = 0.0f;
    float warmUpSeconds = 3.0f;

    void ClearLearning()
    {
        seen = 0;
        counted = 0;
        mean = 0.0f;
        squares = 0.0f;
        deviation = 0.0f;
    }
};

PunchCompressor::PunchCompressor(float sampleRate, std::uint32_t channels, int /*precisionMode*/)
    : m_state(std::make_unique<State>())
{
    if (channels > kMaxViewChannels) {
        throw std::bad_alloc();
    }
    m_state->sampleRate = sampleRate;
    m_state->channels = channels;
}

PunchCompressor::~PunchCompressor() = default;
PunchCompressor::PunchCompressor(PunchCompressor&&) noexcept = default;
PunchCompressor& PunchCompressor::operator=(PunchCompressor&&) noexcept = default;

void PunchCompressor::SetTimes(float attackSeconds, float releaseSeconds, float slowFactor)
{
    State& s = *m_state;
    s.attackSet = Coefficient(attackSeconds, s.sampleRate);
    s.releaseSet = Coefficient(releaseSeconds, s.sampleRate);
    s.slowSet = Coefficient(std::fmax(attackSeconds, releaseSeconds) * slowFactor, s.sampleRate);
}

void PunchCompressor::SetWarmUp(float seconds)
{
    m_state->warmUpSeconds = seconds;
}

void PunchCompressor::Reset()
{
    State& s = *m_state;
    s.fast = 0.0f;
    // The old slow envelope may stay: the next frame overwrites it with its own power, so it does
    // not have to climb from zero.
    s.slowStarts = true;
    s.attack = s.attackSet.value_or(1.0f);
    s.release = s.releaseSet.value_or(1.0f);
    s.slow = s.slowSet.value_or(1.0f);
}

void PunchCompressor::StartLearning()
{
    m_state->ClearLearning();
    m_state->learning = true;
}

void PunchCompressor::StopLearning()
{
    m_state->ClearLearning();
    m_state->learning = false;
}

bool PunchCompressor::IsLearning() const
{
    return m_state->learning;
}

std::optional<float> PunchCompressor::GetLearnedDeviation() const
{
    const State& s = *m_state;
    // The same test as in Process: 3 s at 48000 Hz gives a value from sample 144001 on.
    if (static_cast<float>(s.seen) > s.warmUpSeconds * s.sampleRate) {
        return s.deviation;
    }
    return std::nullopt;
}

void PunchCompressor::Process(const MultichannelBufferView<float>& block)
{
    State& s = *m_state;
    const std::uint32_t channels = std::min(s.channels, block.ChannelCount());
    if (channels == 0) {
        return;
    }
    float* const* x = block.ChannelPointers();
    const float warmUp = s.warmUpSeconds * s.sampleRate;
    const float scale = 1.0f / static_cast<float>(channels);
    for (std::uint32_t i = 0; i < block.frames; ++i) {
        float sum = 0.0f;
        for (std::uint32_t c = 0; c < channels; ++c) {
            sum += x[c][i];
        }
        const float mean = sum * scale;
        const float power = mean * mean;
        s.fast += (power - s.fast) * (power > s.fast ? s.attack : s.release);
        if (s.slowStarts) {
            s.slowEnvelope = power;
            s.slowStarts = false;
        }
        s.slowEnvelope += (power - s.slowEnvelope) * s.slow;
        // The small floor keeps silence finite: two zero envelopes give a ratio of 1 and a
        // logarithm of 0.
        const float ratio = (1e-12f + s.fast) / (1e-12f + s.slowEnvelope);
        const float c = std::fabs(ratio) < 1e-36f ? -1e35f : std::log(ratio);
        if (!s.learning) {
            continue;
        }
        ++s.seen;
        if (static_cast<float>(s.seen) > warmUp) {
            ++s.counted;
            // `delta` uses the old mean and `squares` also the new one, so the order matters.
            // Values 1 and 3: mean 1, then delta 2, mean 2, squares 2, deviation sqrt(2/2) = 1.
            const float delta = c - s.mean;
            s.mean += delta / static_cast<float>(s.counted);
            s.squares += (c - s.mean) * delta;
            s.deviation = std::sqrt(s.squares / static_cast<float>(s.counted));
        }
    }
}

} // namespace DSP
