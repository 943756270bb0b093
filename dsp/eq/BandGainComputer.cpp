/*
 * Turns detected levels into smoothed band gains. A setter that changes the curve resamples it
 * from dB into a table of linear gains, so the audio path needs just a square root, an
 * interpolated lookup and a one-pole step per frame. A block goes through three passes, during
 * which the output array holds first the table fraction, then the target gain, then the smoothed
 * gain. Between blocks the object keeps its last smoothed gain, plus a flag that lets a gain set
 * before the next block move the smoother's starting point.
 */
#include "dsp/eq/BandGainComputer.h"

#include "dsp/blocks/FourRecursions.h"
#include "dsp/eq/detail/Decibels.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace DSP::Shared::DynamicEQ {
namespace {

// Four one-pole smoothers over their targets in gains[0..3] (replaced by the smoothed gains),
// attack coefficient [0] and release [1], one register holding a frame of the four.
void SmoothFour(float* const* gains, float* smoothed, const float (*coefficient)[2], std::size_t n)
{
    const __m128 attack = _mm_setr_ps(coefficient[0][0], coefficient[1][0], coefficient[2][0], coefficient[3][0]);
    const __m128 release = _mm_setr_ps(coefficient[0][1], coefficient[1][1], coefficient[2][1], coefficient[3][1]);
    const __m128 floor = _mm_set1_ps(1e-18f);
    __m128 s = _mm_loadu_ps(smoothed);
    const auto step = [&](__m128 target) {
        const __m128 rising = _mm_cmpgt_ps(target, s);
        // A target above the current gain picks the release coefficient, one equal or below it
        // picks the attack, so a falling gain counts as attack.
        const __m128 c = _mm_or_ps(_mm_and_ps(rising, release), _mm_andnot_ps(rising, attack));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_sub_ps(target, s), c));
        // Gains under the floor become zero, so a decay towards zero does not linger in slow
        // subnormal numbers.
        s = _mm_andnot_ps(_mm_cmplt_ps(s, floor), s);
        return s;
    };
    float* const rows[4] = {gains[0], gains[1], gains[2], gains[3]};
    DSP::RunFourRecursions(rows, n, step);
    _mm_storeu_ps(smoothed, s);
}

// Corner values of the curve in dB: the gain below the knee, the gain reached at 0 dB, and the two
// levels between which the knee bends.
struct CurveShape {
    float threshold;
    float lowGain;
    float highGain;
    float kneeStart;
    float kneeEnd;
};

// Assigns the target and static gains to the low-level end and the 0 dB end of the curve; the sign
// of the target gain decides which end it takes.
CurveShape ShapeOf(float threshold, float gain, float staticGain, float knee, std::uint32_t mode)
{
    const float g = gain;
    const float s = staticGain;
    const float t = threshold;
    float low = 0.0f;
    float high = 0.0f;
    // Mode 0 holds the 0 dB end at or above low + t, so with a negative threshold the gain falls
    // by at most 1 dB per dB of level. With threshold -20 and static gain 0, a gain of -12 gives
    // high = -12, but a gain of -30 gives high = -20.
    if (mode == 0) {
        if (g >= 0.0f) {
            low = g;
            high = g + t > s ? g + t : s;
        } else {
            low = s;
            high = s + t > g ? s + t : g;
        }
    } else {
        // Mode 1 puts a boost at the loud end and a cut at the quiet end, without the slope limit.
        low = g >= 0.0f ? s : g;
        high = g >= 0.0f ? g : s;
        if (t == 0.0f)
            high = low;
    }
    // The knee's half-width is limited to |t|, so for a negative threshold the knee ends at 0 dB
    // at the latest: t = -4 with knee 6 spans -8 to 0.
    const float w = std::min(std::fabs(t), knee);
    return {t, low, high, t - w, t + w};
}

// The level in dB that each table entry stands for; the same for every table, so computed once.
const std::array<float, BandGainComputer::kTableSize>& EntryLevelsDb()
{
    // Built on the first call, which the constructor makes through RebuildTable; later rebuilds
    // just read it.
    static const auto levels = [] {
        std::array<float, BandGainComputer::kTableSize> a{};
        for (std::uint32_t i = 0; i < BandGainComputer::kTableSize; ++i) {
            // The square undoes the square-root indexing: entry 512 is level 0.25, about -12 dB,
            // and entry 1024 is level 1.0. Quiet levels get finer spacing this way. Entry 0 has no
            // logarithm and takes -400 dB.
            const float m = static_cast<float>(i) * static_cast<float>(i) * (1.0f / 1048576.0f);
            a[i] = m < 1e-20f ? -400.0f : std::log(m) * 8.685889f;
        }
        return a;
    }();
    return levels;
}

} // namespace

// Evaluates three parts: a constant lowGain up to kneeStart, a sine-shaped bend, and from kneeEnd
// a straight line from lowGain at the threshold to highGain at 0 dB. Levels above 0 dB read as 0
// dB.
float GainCurveDb(float threshold, float knee, float lowGain, float highGain, float kneeStart, float kneeEnd,
                  float levelDb)
{
    const float t = threshold;
    const float x = std::min(0.0f, levelDb);
    // A zero threshold leaves no span for the line and would divide by zero below.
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
    // The slope follows half a cosine from flat to the line's slope, so with a knee within |t|
    // both ends join smoothly. For t = -20, knee 6, low 0 and high -12, the level -20 gives -1.8 +
    // 1.15, about -0.65 dB. A zero knee has returned before this division.
    float r = lowGain - d / (2.0f * t) * dx + std::sin(dx * (kPi / 2.0f) / knee) * (d / t) * (knee / kPi);
    // Keeps the bend below both straight parts of a falling curve, or above both parts of a rising
    // one.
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

// The curve at one level, computed directly without table or smoothing. The threshold is used as
// passed; a linked one has to be resolved by the caller.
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

// A linked threshold follows the size of the gain: factor 1 with gain -12 or +12 gives -12 dB.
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
    // Until a block has run since construction or Reset, the smoother starts at the new gain;
    // afterwards it glides there through the table.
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
// One-pole step for a time constant in ms: 10 ms at 48000 Hz is 480 frames and gives about
// 0.00208, covering 63 % of a jump in that time. Zero, negative or NaN times give 1, which reaches
// the target in one frame.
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

// Restarts the smoother at the target gain and re-arms the flag, so a SetGain that follows still
// moves the start. The table is untouched.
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
    // An empty block leaves resetPending set, so the next SetGain can still place the start.
    if (n == 0)
        return;
    // Groups of 16 bound the stack arrays below, whatever the count.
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
            // Four frames per register, the comparisons as masks.
            std::size_t k = 0;
            const __m128 zero = _mm_setzero_ps(), scale = _mm_set1_ps(1024.0f), top = _mm_set1_ps(4096.0f);
            for (; k + 4 <= n; k += 4) {
                __m128 level = _mm_loadu_ps(in + k);
                // The comparison is false for NaN as well as for negative levels, so both are
                // masked to zero.
                level = _mm_and_ps(_mm_cmpge_ps(level, zero), level);
                __m128 root = _mm_mul_ps(_mm_sqrt_ps(level), scale);
                const __m128 below = _mm_cmplt_ps(root, top);
                root = _mm_or_ps(_mm_and_ps(below, root), _mm_andnot_ps(below, top));
                // Truncation equals floor here because root lies in 0 to 4096. Level 0.3 gives
                // root 560.87, so entry 560 and fraction 0.87.
                const __m128i whole = _mm_cvttps_epi32(root);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(ints + k), whole);
                _mm_storeu_ps(fraction + k, _mm_sub_ps(root, _mm_cvtepi32_ps(whole)));
            }
            for (; k < n; ++k) {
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
        // Each frame's target gain from its table position; independent of the smoothers.
        for (std::uint32_t j = 0; j < m; ++j) {
            const std::int32_t* __restrict ints = index[j];
            float* __restrict target = out[j];
            const float* __restrict entries = t[j];
            for (std::size_t k = 0; k < n; ++k) {
                std::int32_t i = ints[k];
                float f = target[k];
                // Entry i + 1 must stay inside the table. The top entries are equal, so stepping
                // back to 4094 does not change the gain.
                if (i >= 4095) {
                    i = 4094;
                    f = 0.0f;
                }
                target[k] = (1.0f - f) * entries[i] + f * entries[i + 1];
            }
        }
        // The smoothers frame by frame, four computers per register, the coefficient picked by
        // a mask: the scalar operations lane by lane.
        std::uint32_t four = 0;
        for (; four + 4 <= m; four += 4)
            SmoothFour(out + four, smoothed + four, coefficient + four, n);
        for (std::uint32_t j = four; j < m; ++j) {
            float s = smoothed[j];
            float* gain = out[j];
            for (std::size_t k = 0; k < n; ++k) {
                const float target = gain[k];
                const float c = coefficient[j][target > s ? 1 : 0];
                s = s + (target - s) * c;
                if (s < 1e-18f)
                    s = 0.0f;
                gain[k] = s;
            }
            smoothed[j] = s;
        }
        // The computers of a group must be distinct: each works on a local copy of its smoother,
        // and the last copy written would win.
        for (std::uint32_t j = 0; j < m; ++j)
            computers[first + j]->smoothedGain = smoothed[j];
    }
}

} // namespace DSP::Shared::DynamicEQ
