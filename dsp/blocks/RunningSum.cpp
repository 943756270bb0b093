/*
 * Computes a leaky windowed sum as the difference of two recursive averages: one follows the
 * inputs, the other follows the same inputs again as they leave the ring, scaled by the decay they
 * have gathered by then. Setup derives the coefficients and ends in Reset, which loads the steady
 * state of a constant input. For blocks of squares, AddSquaresOf sorts the sums by whether their
 * ring wraps in the call and hands those that do not to AddSquaresSideBySide. Both paths take
 * eight inputs at a time through a step function and leave the rest to AddOneByOne.
 */
#include "dsp/blocks/RunningSum.h"

#include "dsp/fft/IPP.h"
#include "platform/vector/CpuFeatures.h"

#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>

// d is chosen so that (1 - d)^length equals the leak, and e is that power: the weight an input
// still has when its slot comes round again. For length 2 and leak 0.25, d = 0.5, 1 / d = 2 and e
// = 0.25, so two inputs of 1 after silence give 1 + 0.5 = 1.5.
void RunningSum<double>::Setup(std::uint32_t length, double initialValue, double leak)
{
    // Makes the Reset below do its work; a sum still marked fresh would return early and keep the
    // old ring and accumulators under new coefficients.
    m_fresh = false;
    m_ring.resize(length);
    m_initial = initialValue;
    m_d = length > 0 ? 1.0 - std::pow(leak, 1.0 / static_cast<double>(length)) : 0.0;
    m_inverseD = m_d != 0.0 ? 1.0 / m_d : 0.0;
    m_e = std::pow(1.0 - m_d, static_cast<double>(length));
    double power = m_d;
    m_stepDecay = 0.0;
    // Filled from the newest input back, each older one taking one more factor of 1 - d. With d =
    // 0.5 the weights run from 0.5 at index 7 down to 0.5^8 = 0.00390625 at index 0, and their
    // sum, m_stepDecay, is 1 - 0.5^8 = 0.99609375.
    for (std::uint32_t j = 8; j-- > 0;) {
        m_stepWeights[j] = power;
        power *= 1.0 - m_d;
    }
    for (double w : m_stepWeights) {
        m_stepDecay += w;
    }
    Reset();
}

void RunningSum<double>::Reset()
{
    // Nothing was added since the last reset, so the ring need not be filled again.
    if (m_fresh) {
        return;
    }
    // Rounded first because the ring holds floats: the accumulators must start from the very value
    // that will later leave the ring.
    const float initial = static_cast<float>(m_initial);
    IPP::Set(static_cast<std::uint32_t>(m_ring.size()), m_ring.data(), initial);
    // These are the values both accumulators settle at under a constant input, so the sum starts
    // as if the initial value had been fed for ever. With d = 0.5, e = 0.25 and an initial value
    // of 1, the result is (1 - 0.25) * 2 = 1.5.
    m_s1 = initial;
    m_s2 = static_cast<double>(initial) * m_e;
    m_position = 0;
    m_fresh = true;
}

void RunningSums<double>::Setup(std::uint32_t channels, std::uint32_t length, double initialValue,
                                double leak)
{
    // The powers are computed once and copied to every channel, each copy with a ring of its own.
    // The copies are already fresh, so the Reset at the end returns at once for each.
    RunningSum<double> prototype;
    prototype.Setup(length, initialValue, leak);
    m_sums.clear();
    m_sums.assign(channels, prototype);
    Reset();
}

void RunningSums<double>::Reset()
{
    for (RunningSum<double>& s : m_sums) {
        s.Reset();
    }
}

void RunningSum<float>::Setup(std::uint32_t length, float startValue, float endWeight)
{
    m_start = startValue;
    m_fresh = false;
    m_delay.resize(length);
    m_alpha =
        length > 0 ? 1.0 - static_cast<double>(std::pow(endWeight, 1.0f / static_cast<float>(length))) : 0.0;
    // Taken from m_alpha and not from endWeight: the single-precision power makes the two differ
    // slightly, and a leaving sample must be scaled by the decay m_s1 really applied to it, or a
    // residue would stay in the difference.
    m_d = std::pow(1.0 - m_alpha, static_cast<double>(length));
    m_inverseAlpha = m_alpha != 0.0 ? 1.0 / m_alpha : 0.0;
    Reset();
}

void RunningSum<float>::Reset()
{
    if (m_fresh) {
        return;
    }
    std::fill(m_delay.begin(), m_delay.end(), m_start);
    m_s1 = m_start;
    m_s2 = static_cast<double>(m_start) * m_d;
    m_position = 0;
    m_fresh = true;
}

namespace {

constexpr std::uint32_t kSideStep = 8;

// One sum's eight-input step in SSE2: four squares per register, then two per register in double,
// the sums of the step in the registers' order.
inline __m128d StepOne(__m128d state, const float* v, float* slots, const __m128d (&w)[4], __m128d ee,
                       __m128d bb, __m128d floor)
{
    // The state holds s1 in its low half and s2 in its high half. u1 gathers the weighted new
    // squares and u2 the weighted leaving ones, both without the state, which enters only in the
    // final update.
    __m128d u1 = _mm_setzero_pd(), u2 = _mm_setzero_pd();
    for (std::uint32_t h = 0; h < 2; ++h) {
        const __m128 f = _mm_loadu_ps(v + 4 * h);
        const __m128 sq = _mm_mul_ps(f, f);
        // The leaving values have to be read before the new squares overwrite the same slots.
        const __m128 old = _mm_loadu_ps(slots + 4 * h);
        _mm_storeu_ps(slots + 4 * h, sq);
        const __m128d sq2[2] = {_mm_cvtps_pd(sq), _mm_cvtps_pd(_mm_movehl_ps(sq, sq))};
        const __m128d old2[2] = {_mm_cvtps_pd(old), _mm_cvtps_pd(_mm_movehl_ps(old, old))};
        for (int t = 0; t < 2; ++t) {
            u1 = _mm_add_pd(u1, _mm_mul_pd(w[2 * h + t], sq2[t]));
            u2 = _mm_add_pd(u2, _mm_mul_pd(w[2 * h + t], _mm_mul_pd(ee, old2[t])));
        }
    }
    // Each of u1 and u2 holds the even inputs' part low and the odd inputs' part high. The two
    // unpacks line these up so that one addition gives s1's total low and s2's total high,
    // matching the state.
    const __m128d both = _mm_add_pd(_mm_unpacklo_pd(u1, u2), _mm_unpackhi_pd(u1, u2));
    state = _mm_add_pd(state, _mm_sub_pd(both, _mm_mul_pd(bb, state)));
    // Clears only the half that is below the floor. A NaN compares false and is kept, as in the
    // scalar test.
    return _mm_andnot_pd(_mm_cmplt_pd(state, floor), state);
}

// Add's arithmetic for the inputs that take no step.
inline void AddOneByOne(double& s1, double& s2, double d, double e, const float* v, float* slots, std::uint32_t from,
                        std::uint32_t to)
{
    for (std::uint32_t j = from; j < to; ++j) {
        // The same rounded square feeds s1 and goes into the slot, so what later leaves equals
        // what entered; s2 must read the slot before that store.
        const float q = v[j] * v[j];
        s1 = s1 + d * (static_cast<double>(q) - s1);
        s1 = s1 < 1e-30 ? 0.0 : s1;
        s2 = s2 + d * (e * static_cast<double>(slots[j]) - s2);
        s2 = s2 < 1e-30 ? 0.0 : s2;
        slots[j] = q;
    }
}

// What one sum needs during a block. New squares go straight into its ring through slots, while
// the accumulators live in state and return to the sum only at the end.
struct SideState {
    __m128d state, ee, bb, w[4];
    const float* x;
    float* slots;
};

#if defined(__x86_64__)
// Two sums in the halves of an AVX register, each half doing StepOne's operations in its order
// (no fused multiply-add), so the results are StepOne's bit for bit.
__attribute__((target("avx2"))) void StepPairsAvx2(SideState* sides, std::size_t pairs, std::uint32_t steps)
{
    struct Pair {
        __m256d state, ee, bb, w[4];
    };
    // Two pairs cover the four sums of kMaxTogether; raising that limit means enlarging this array
    // as well.
    Pair p[2];
    for (std::size_t q = 0; q < pairs; ++q) {
        const SideState& a = sides[2 * q];
        const SideState& b = sides[2 * q + 1];
        // The even-numbered side takes the low half and the odd one the high half; the shuffles
        // and the write-back below depend on it.
        p[q].state = _mm256_set_m128d(b.state, a.state);
        p[q].ee = _mm256_set_m128d(b.ee, a.ee);
        p[q].bb = _mm256_set_m128d(b.bb, a.bb);
        for (int t = 0; t < 4; ++t) {
            p[q].w[t] = _mm256_set_m128d(b.w[t], a.w[t]);
        }
    }
    const __m256d floor = _mm256_set1_pd(1e-30);
    for (std::uint32_t k = 0; k < steps; ++k) {
        const std::uint32_t j = k * kSideStep;
        for (std::size_t q = 0; q < pairs; ++q) {
            const SideState& a = sides[2 * q];
            const SideState& b = sides[2 * q + 1];
            __m256d u1 = _mm256_setzero_pd(), u2 = _mm256_setzero_pd();
            for (std::uint32_t h = 0; h < 2; ++h) {
                const __m128 fa = _mm_loadu_ps(a.x + j + 4 * h);
                const __m128 fb = _mm_loadu_ps(b.x + j + 4 * h);
                const __m128 sqa = _mm_mul_ps(fa, fa);
                const __m128 sqb = _mm_mul_ps(fb, fb);
                const __m128 olda = _mm_loadu_ps(a.slots + j + 4 * h);
                const __m128 oldb = _mm_loadu_ps(b.slots + j + 4 * h);
                _mm_storeu_ps(a.slots + j + 4 * h, sqa);
                _mm_storeu_ps(b.slots + j + 4 * h, sqb);
                // Frames 0, 1 of both sums, then frames 2, 3: StepOne's two registers per sum.
                const __m256d sq2[2] = {_mm256_cvtps_pd(_mm_shuffle_ps(sqa, sqb, _MM_SHUFFLE(1, 0, 1, 0))),
                                        _mm256_cvtps_pd(_mm_shuffle_ps(sqa, sqb, _MM_SHUFFLE(3, 2, 3, 2)))};
                const __m256d old2[2] = {_mm256_cvtps_pd(_mm_shuffle_ps(olda, oldb, _MM_SHUFFLE(1, 0, 1, 0))),
                                         _mm256_cvtps_pd(_mm_shuffle_ps(olda, oldb, _MM_SHUFFLE(3, 2, 3, 2)))};
                for (int t = 0; t < 2; ++t) {
                    u1 = _mm256_add_pd(u1, _mm256_mul_pd(p[q].w[2 * h + t], sq2[t]));
                    u2 = _mm256_add_pd(u2, _mm256_mul_pd(p[q].w[2 * h + t], _mm256_mul_pd(p[q].ee, old2[t])));
                }
            }
            // These unpacks work within each 128-bit half, so the two sums never mix.
            const __m256d both = _mm256_add_pd(_mm256_unpacklo_pd(u1, u2), _mm256_unpackhi_pd(u1, u2));
            __m256d state = _mm256_add_pd(p[q].state, _mm256_sub_pd(both, _mm256_mul_pd(p[q].bb, p[q].state)));
            p[q].state = _mm256_andnot_pd(_mm256_cmp_pd(state, floor, _CMP_LT_OS), state);
        }
    }
    for (std::size_t q = 0; q < pairs; ++q) {
        sides[2 * q].state = _mm256_castpd256_pd128(p[q].state);
        sides[2 * q + 1].state = _mm256_extractf128_pd(p[q].state, 1);
    }
}
#endif

} // namespace

void RunningSum<double>::AddSquaresSideBySide(RunningSum* const* sums, const float* const* x, std::size_t count,
                                              std::uint32_t n, double* last, XqPlatform::Vector::Kernels kernels)
{
    // Needs rings that are not empty and have at least n slots left before their end, which
    // AddSquaresOf checks. The sums must be distinct, since each state is loaded here and stored
    // back after the block.
    SideState sides[kMaxTogether];
    for (std::size_t k = 0; k < count; ++k) {
        RunningSum& s = *sums[k];
        s.m_fresh = false;
        SideState& side = sides[k];
        side.state = _mm_set_pd(s.m_s2, s.m_s1);
        side.ee = _mm_set1_pd(s.m_e);
        side.bb = _mm_set1_pd(s.m_stepDecay);
        for (int t = 0; t < 4; ++t) {
            side.w[t] = _mm_loadu_pd(s.m_stepWeights + 2 * t);
        }
        side.x = x[k];
        side.slots = s.m_ring.data() + s.m_position;
    }
    // With n = 20, two steps cover inputs 0 to 15 and AddOneByOne takes 16 to 19.
    const std::uint32_t steps = n / kSideStep;
    // Index of the first sum left to StepOne: with three sums and AVX2, one pair goes ahead and
    // first becomes 2.
    std::size_t first = 0;
#if defined(__x86_64__)
    if (kernels == XqPlatform::Vector::Kernels::Best && XqPlatform::Vector::HasAvx2() && count >= 2) {
        StepPairsAvx2(sides, count / 2, steps);
        first = count / 2 * 2;
    }
#else
    (void)kernels;
#endif
    const __m128d floor = _mm_set1_pd(1e-30);
    for (std::uint32_t k = 0; k < steps; ++k) {
        const std::uint32_t j = k * kSideStep;
        // The sums take turns step by step because a step waits only on its own sum's previous
        // state, so the processor can overlap them.
        for (std::size_t i = first; i < count; ++i) {
            SideState& side = sides[i];
            side.state = StepOne(side.state, side.x + j, side.slots + j, side.w, side.ee, side.bb, floor);
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        RunningSum& s = *sums[k];
        const SideState& side = sides[k];
        double s1 = _mm_cvtsd_f64(side.state);
        double s2 = _mm_cvtsd_f64(_mm_unpackhi_pd(side.state, side.state));
        AddOneByOne(s1, s2, s.m_d, s.m_e, side.x, side.slots, steps * kSideStep, n);
        s.m_s1 = s1;
        s.m_s2 = s2;
        s.m_position += n;
        // Equality is enough, as n never reaches past the ring's end here.
        if (s.m_position == s.m_ring.size()) {
            s.m_position = 0;
        }
        last[k] = (s1 - s2) * s.m_inverseD;
    }
}

void RunningSum<double>::AddSquaresOf(RunningSum* const* sums, const float* const* x, std::size_t count,
                                      std::uint32_t n, double* last, XqPlatform::Vector::Kernels kernels)
{
    bool anyEmpty = false;
    for (std::size_t k = 0; k < count; ++k) {
        anyEmpty = anyEmpty || sums[k]->m_ring.empty();
    }
    // An empty ring has no slots to step through, and Add returns the square itself; one such sum
    // sends the whole call this way. With n = 0 nothing runs, so last and the fresh marks keep
    // their values.
    if (anyEmpty || n == 0) {
        for (std::size_t k = 0; k < count; ++k) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const double v = static_cast<double>(x[k][i]);
                last[k] = sums[k]->Add(v * v);
            }
        }
        return;
    }
    // The sums whose rings do not wrap in this call go side by side, the others one by one.
    bool wraps[kMaxTogether];
    RunningSum* side[kMaxTogether];
    const float* sideInputs[kMaxTogether];
    double sideLast[kMaxTogether];
    std::size_t sideCount = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // The position stays below the ring size, so the subtraction cannot underflow. Ending
        // exactly at the ring's end is no wrap: with size 10 and position 6, n = 4 goes side by
        // side and n = 5 does not.
        wraps[k] = sums[k]->m_ring.size() - sums[k]->m_position < n;
        if (!wraps[k]) {
            side[sideCount] = sums[k];
            sideInputs[sideCount++] = x[k];
        }
    }
    if (sideCount > 0) {
        AddSquaresSideBySide(side, sideInputs, sideCount, n, sideLast, kernels);
        // sideLast is packed without gaps in the order of the sums, so a second walk puts each
        // result back at its own index.
        for (std::size_t k = 0, i = 0; k < count; ++k) {
            if (!wraps[k]) {
                last[k] = sideLast[i++];
            }
        }
    }
    const __m128d floor = _mm_set1_pd(1e-30);
    for (std::size_t k = 0; k < count; ++k) {
        if (!wraps[k]) {
            continue;
        }
        RunningSum& s = *sums[k];
        s.m_fresh = false;
        const __m128d ee = _mm_set1_pd(s.m_e);
        const __m128d bb = _mm_set1_pd(s.m_stepDecay);
        __m128d w[4];
        for (int t = 0; t < 4; ++t) {
            w[t] = _mm_loadu_pd(s.m_stepWeights + 2 * t);
        }
        double s1 = s.m_s1, s2 = s.m_s2;
        float* ring = s.m_ring.data();
        const auto length = static_cast<std::uint32_t>(s.m_ring.size());
        std::uint32_t position = s.m_position;
        // With length 10, position 6 and n = 20 the stretches are 4, 10 and 6: four single inputs,
        // then one step and two singles, then six singles. A ring shorter than eight never takes a
        // step.
        for (std::uint32_t i = 0; i < n;) {
            // A stretch in which the ring does not wrap, in steps from its start.
            const std::uint32_t stretch = std::min(n - i, length - position);
            float* slots = ring + position;
            const float* v = x[k] + i;
            std::uint32_t j = 0;
            for (; j + kSideStep <= stretch; j += kSideStep) {
                const __m128d state = StepOne(_mm_set_pd(s2, s1), v + j, slots + j, w, ee, bb, floor);
                s1 = _mm_cvtsd_f64(state);
                s2 = _mm_cvtsd_f64(_mm_unpackhi_pd(state, state));
            }
            AddOneByOne(s1, s2, s.m_d, s.m_e, v, slots, j, stretch);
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
