#include "dsp/eq/BandGainComputer.h"

#include "dsp/eq/detail/Decibels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace DSP::Shared::DynamicEQ {
namespace {

struct CurveShape {
    float threshold;
    float lowGain;
    float highGain;
    float kneeStart;
    float kneeEnd;
};

CurveShape ShapeOf(float threshold, float gain, float staticGain, float knee, std::uint32_t mode)
{
    const float g = gain;
    const float s = staticGain;
    const float t = threshold;
    float low = 0.0f;
    float high = 0.0f;
    if (mode == 0) {
        if (g >= 0.0f) {
            low = g;
            high = g + t > s ? g + t : s;
        } else {
            low = s;
            high = s + t > g ? s + t : g;
        }
    } else {
        low = g >= 0.0f ? s : g;
        high = g >= 0.0f ? g : s;
        if (t == 0.0f)
            high = low;
    }
    const float w = std::min(std::fabs(t), knee);
    return {t, low, high, t - w, t + w};
}

// The level in dB that each table entry stands for; the same for every table, so computed once.
const std::array<float, BandGainComputer::kTableSize>& EntryLevelsDb()
{
    static const auto levels = [] {
        std::array<float, BandGainComputer::kTableSize> a{};
        for (std::uint32_t i = 0; i < BandGainComputer::kTableSize; ++i) {
            const float m = static_cast<float>(i) * static_cast<float>(i) * (1.0f / 1048576.0f);
            a[i] = m < 1e-20f ? -400.0f : std::log(m) * 8.685889f;
        }
        return a;
    }();
    return levels;
}

} // namespace

float GainCurveDb(float threshold, float knee, float lowGain, float highGain, float kneeStart, float kneeEnd,
                  float levelDb)
{
    const float t = threshold;
    const float x = std::min(0.0f, levelDb);
    if (t == 0.0f)
        return lowGain == 0.0f ? highGain : lowGain;
    if (kneeStart >= x)
        return lowGain;
    const float d = highGain - lowGain;
    const float line = (x - t) / (0.0f - t) * d + lowGain;
    if (x >= kneeEnd)
        return line;
    const float dx = x - kneeStart;
    const float kPi = 3.14159265358979f;
    float r = lowGain - d / (2.0f * t) * dx + std::sin(dx * (kPi / 2.0f) / knee) * (d / t) * (knee / kPi);
    if (lowGain > highGain) {
        if (x < t)
            r = std::min(r, lowGain);
        else if (x > t)
            r = std::min(r, line);
    } else {
        if (x < t)
            r = std::max(r, lowGain);
        else if (x > t)
            r = std::max(r, line);
    }
    return r;
}

float GainAtLevelDb(float threshold, float gain, float staticGain, float knee, float levelDb,
                    std::uint32_t mode)
{
    const CurveShape c = ShapeOf(threshold, gain, staticGain, knee, mode);
    return GainCurveDb(c.threshold, knee, c.lowGain, c.highGain, c.kneeStart, c.kneeEnd, levelDb);
}

BandGainComputer::BandGainComputer(float rate) : sampleRate(rate), table(kTableSize, 0.0f)
{
    RebuildTable();
}

float BandGainComputer::GetEffectiveThreshold() const
{
    return linkedThreshold ? -(linkFactor * std::fabs(gain)) : threshold;
}

void BandGainComputer::RebuildTable()
{
    // The table never changes size after construction, so a rebuild on the audio thread only
    // writes (4096 curve evaluations).
    table.resize(kTableSize);
    const CurveShape c = ShapeOf(GetEffectiveThreshold(), gain, staticGain, knee, mode);
    // Levels above 0 dBFS count as 0 dBFS, so every entry past 1024 (level 1.0) equals entry 1024.
    const auto& levels = EntryLevelsDb();
    constexpr std::uint32_t kUnity = 1024;
    for (std::uint32_t i = 0; i <= kUnity; ++i) {
        const float r =
            GainCurveDb(c.threshold, knee, c.lowGain, c.highGain, c.kneeStart, c.kneeEnd, levels[i]);
        table[i] = EqualizerDetail::DBToAmplitude(r);
    }
    std::fill(table.begin() + kUnity + 1, table.end(), table[kUnity]);
}

void BandGainComputer::SetThreshold(float db)
{
    threshold = db;
    RebuildTable();
}

void BandGainComputer::SetGain(float db)
{
    gain = db;
    gainLinear = EqualizerDetail::DBToAmplitude(db);
    if (resetPending)
        smoothedGain = gainLinear;
    RebuildTable();
}

void BandGainComputer::SetStaticGain(float db)
{
    staticGain = db;
    RebuildTable();
}

void BandGainComputer::SetLinkedThreshold(bool linked)
{
    linkedThreshold = linked;
    RebuildTable();
}

void BandGainComputer::SetLinkFactor(float factor)
{
    linkFactor = factor;
    RebuildTable();
}

void BandGainComputer::SetKnee(float db)
{
    knee = db;
    RebuildTable();
}

void BandGainComputer::SetExpansionMode(std::uint32_t value)
{
    if (value <= 1)
        mode = value;
    RebuildTable();
}

namespace {
float TimeCoefficient(float ms, float rate)
{
    const double s = static_cast<double>(ms) * 0.001;
    if (!(s > 0.0))
        return 1.0f;
    return static_cast<float>(1.0 - std::exp(-1.0 / (s * static_cast<double>(rate))));
}
} // namespace

void BandGainComputer::SetAttack(float ms)
{
    attackCoefficient = TimeCoefficient(ms, sampleRate);
}
void BandGainComputer::SetRelease(float ms)
{
    releaseCoefficient = TimeCoefficient(ms, sampleRate);
}

void BandGainComputer::Reset()
{
    smoothedGain = gainLinear;
    resetPending = true;
}

void BandGainComputer::Process(std::span<const float> levels, std::span<float> gains,
                               std::span<std::int32_t> scratch)
{
    BandGainComputer* self = this;
    const float* in = levels.data();
    float* out = gains.data();
    std::int32_t* ints = scratch.data();
    ProcessSeveral(&self, 1, std::min({levels.size(), gains.size(), scratch.size()}), &in, &out, &ints);
}

void BandGainComputer::ProcessSeveral(BandGainComputer* const* computers, std::uint32_t count, std::size_t n,
                                      const float* const* levels, float* const* gains,
                                      std::int32_t* const* scratch)
{
    if (n == 0)
        return;
    constexpr std::uint32_t kGroup = 16;
    for (std::uint32_t first = 0; first < count; first += kGroup) {
        const std::uint32_t m = std::min(kGroup, count - first);
        float smoothed[kGroup], coefficient[kGroup][2];
        const float* t[kGroup];
        float* out[kGroup];
        const std::int32_t* index[kGroup];
        for (std::uint32_t j = 0; j < m; ++j) {
            BandGainComputer& c = *computers[first + j];
            c.resetPending = false;
            smoothed[j] = c.smoothedGain;
            coefficient[j][0] = c.attackCoefficient;
            coefficient[j][1] = c.releaseCoefficient;
            t[j] = c.table.data();
            out[j] = gains[first + j];
            index[j] = scratch[first + j];
            // The table position of every frame: its entry and the fraction towards the next. NaN,
            // infinities and negative levels would make the entry undefined: they read entry 0 (an
            // infinite level the top of the table).
            const float* __restrict in = levels[first + j];
            float* __restrict fraction = out[j];
            std::int32_t* __restrict ints = scratch[first + j];
            for (std::size_t k = 0; k < n; ++k) {
                float level = in[k];
                if (!(level >= 0.0f))
                    level = 0.0f;
                float root = std::sqrt(level) * 1024.0f;
                if (!(root < 4096.0f))
                    root = 4096.0f;
                ints[k] = static_cast<std::int32_t>(root);
                fraction[k] = root - static_cast<float>(ints[k]);
            }
        }
        // The smoothers frame by frame, side by side.
        for (std::size_t k = 0; k < n; ++k) {
            for (std::uint32_t j = 0; j < m; ++j) {
                std::int32_t i = index[j][k];
                float f = out[j][k];
                if (i >= 4095) {
                    i = 4094;
                    f = 0.0f;
                }
                const float target = (1.0f - f) * t[j][i] + f * t[j][i + 1];
                // Picked by index, not by a branch: noise makes the comparison unpredictable.
                const float c = coefficient[j][target > smoothed[j] ? 1 : 0];
                float s = smoothed[j] + (target - smoothed[j]) * c;
                if (s < 1e-18f)
                    s = 0.0f;
                smoothed[j] = s;
                out[j][k] = s;
            }
        }
        for (std::uint32_t j = 0; j < m; ++j)
            computers[first + j]->smoothedGain = smoothed[j];
    }
}

} // namespace DSP::Shared::DynamicEQ
