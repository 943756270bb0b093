/*
 * Filters interleaved float audio through second-order state-variable sections in double
 * precision, with Q and gain free to change per frame, and also provides a fourth-order band
 * shelf. For a single band, the entry point derives the tuning, wraps the shape's formula in a
 * per-frame callback and runs it in a loop chosen by channel count. For a chain of stereo bands,
 * the settings are computed ahead into an array and one loop then runs the sections together. Both
 * paths use the same shape formulas and the same state vectors, which carry the filter memory from
 * block to block, so blocks must arrive in order.
 */
#include "dsp/eq/BandKernels.h"

#include "dsp/filters/DynamicBandKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP::Shared::DynamicEQ {
namespace {

// Lower limit for Q and gain, which are used as divisors.
constexpr double kTiny = 1e-6;

inline double Positive(double d)
{
    // NaN fails the comparison and so becomes kTiny too, which keeps it out of the filter memory.
    return d > kTiny ? d : kTiny;
}
inline double Lesser(double a, double b)
{
    return a < b ? a : b;
}

// Two frames in the lanes of a register, with the operations the mixes take, lane by lane
// those of double: maxpd and minpd pick as Positive and Lesser do.
struct Pair {
    Pair(double x) : v(_mm_set1_pd(x)) {}
    explicit Pair(__m128d x) : v(x) {}
    __m128d v;
};
inline Pair operator+(Pair a, Pair b)
{
    return Pair(_mm_add_pd(a.v, b.v));
}
inline Pair operator*(Pair a, Pair b)
{
    return Pair(_mm_mul_pd(a.v, b.v));
}
inline Pair operator/(Pair a, Pair b)
{
    return Pair(_mm_div_pd(a.v, b.v));
}
inline Pair Positive(Pair x)
{
    // The operand order matters: maxpd returns its second operand when one is NaN, so NaN becomes
    // kTiny as in the scalar form.
    return Pair(_mm_max_pd(x.v, _mm_set1_pd(kTiny)));
}
inline Pair Lesser(Pair a, Pair b)
{
    return Pair(_mm_min_pd(a.v, b.v));
}

// One frame's settings: g is the tuning, k the damping, and m0, m1, m2 weight the high-pass,
// band-pass and low-pass outputs in the sum. With m0 = 1, m1 = k and m2 = 1 the sum is the input
// again.
template <class T> struct MixOf {
    T g;
    T k;
    T m0;
    T m1;
    T m2;
};
using Mix = MixOf<double>;

// One frame of the state-variable section for every channel; C > 0 fixes the channel count at
// compile time so the one- and two-channel forms keep their states in registers.
template <std::uint32_t C>
void SvfBlock(std::uint32_t n, const float* input, float* output, SvfState& state, auto&& mixOf)
{
    const std::uint32_t channels = C ? C : state.GetChannelCount();
    double* s1 = state.s1.data();
    double* s2 = state.s2.data();
    if constexpr (C == 2) {
        // Both channels in one register pair, lane by lane the scalar operations in their order.
        __m128d v1 = _mm_loadu_pd(s1);
        __m128d v2 = _mm_loadu_pd(s2);
        for (std::uint32_t i = 0; i < n; ++i) {
            const Mix m = mixOf(i);
            // Solves the feedback within the frame: hp depends on bp and lp of the same frame, and
            // dividing by 1 + g*g + k*g removes that loop. It is recomputed per frame because g
            // and k may change.
            const double d = 1.0 / (1.0 + m.g * m.g + m.k * m.g);
            // Loads exactly two floats, so the last frame does not read past the buffer, and needs
            // no alignment.
            const __m128d x = _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(input + 2 * std::size_t(i)))));
            const __m128d g = _mm_set1_pd(m.g);
            const __m128d hp = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(_mm_set1_pd(m.g + m.k), v1)), v2),
                                          _mm_set1_pd(d));
            const __m128d bp = _mm_add_pd(_mm_mul_pd(g, hp), v1);
            const __m128d lp = _mm_add_pd(_mm_mul_pd(g, bp), v2);
            const __m128d twoG = _mm_set1_pd(2.0 * m.g);
            // Trapezoidal integrator update. It has to follow bp and lp, which are built from the
            // old states.
            v1 = _mm_add_pd(v1, _mm_mul_pd(twoG, hp));
            v2 = _mm_add_pd(v2, _mm_mul_pd(twoG, bp));
            const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(m.m0), hp), _mm_mul_pd(_mm_set1_pd(m.m1), bp)),
                                         _mm_mul_pd(_mm_set1_pd(m.m2), lp));
            // The frame was read in full before this write, which is what lets output be the same
            // buffer as input.
            _mm_storel_pi(reinterpret_cast<__m64*>(output + 2 * std::size_t(i)), _mm_cvtpd_ps(y));
        }
        _mm_storeu_pd(s1, v1);
        _mm_storeu_pd(s2, v2);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const Mix m = mixOf(i);
        const double d = 1.0 / (1.0 + m.g * m.g + m.k * m.g);
        const float* x = input + static_cast<std::size_t>(i) * channels;
        float* y = output + static_cast<std::size_t>(i) * channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Same arithmetic as the stereo form; x[c] is read before y[c] is written, so this
            // also works in place.
            const double hp = (x[c] - (m.g + m.k) * s1[c] - s2[c]) * d;
            const double bp = m.g * hp + s1[c];
            const double lp = m.g * bp + s2[c];
            s1[c] += 2.0 * m.g * hp;
            s2[c] += 2.0 * m.g * bp;
            y[c] = static_cast<float>(m.m0 * hp + m.m1 * bp + m.m2 * lp);
        }
    }
}

void Dispatch(std::uint32_t n, const float* input, float* output, SvfState& state, auto&& mixOf)
{
    // Returns before the state and audio pointers are used, so an empty block or a state without
    // channels changes nothing.
    if (n == 0 || state.GetChannelCount() == 0)
        return;
    switch (state.GetChannelCount()) {
    case 1:
        SvfBlock<1>(n, input, output, state, mixOf);
        break;
    case 2:
        SvfBlock<2>(n, input, output, state, mixOf);
        break;
    default:
        SvfBlock<0>(n, input, output, state, mixOf);
        break;
    }
}

} // namespace

double FastTan(double x)
{
    return DSP::DynamicBand::TanPrewarp(x);
}

// Stores pi / sampleRate, so a frequency in Hz becomes the tangent's argument by one
// multiplication: 1000 Hz at 48000 Hz gives about 0.0654.
SvfState::SvfState(double sampleRate, std::uint32_t channels)
    : radiansPerHertz(std::numbers::pi / sampleRate), s1(channels, 0.0), s2(channels, 0.0)
{
}

void SvfState::Reset()
{
    std::fill(s1.begin(), s1.end(), 0.0);
    std::fill(s2.begin(), s2.end(), 0.0);
}

BandShelfState::BandShelfState(double sampleRate, std::uint32_t channels)
    : radiansPerHertz(std::numbers::pi / sampleRate), v1(channels, 0.0), v2(channels, 0.0), v3(channels, 0.0),
      v4(channels, 0.0)
{
}

void BandShelfState::Reset()
{
    for (auto* v : {&v1, &v2, &v3, &v4})
        std::fill(v->begin(), v->end(), 0.0);
}

namespace {

// Each shape's mix of one frame (or of two side by side) from its Q and amplitude, as its kernel
// uses it and as the run of sections takes it.
template <class T> MixOf<T> BellMixOf(T g0, T q, T gain)
{
    // The gain at the centre is m1 / k = a * a, so the gain passed in is the square root of the
    // peak amplitude. Q 1 and gain 2 give k = 0.5 and m1 = 2, a peak of 4. Gain 1 gives m1 = k and
    // passes the input through.
    const T a = Positive(gain);
    const T k = T(1.0) / (Positive(q) * a);
    return {g0, k, T(1.0), a * a * k, T(1.0)};
}

template <class T> MixOf<T> ProportionalQMixOf(T g0, T q, T gain)
{
    const T a = Positive(gain);
    const T inv = T(1.0) / a;
    const T mn = Lesser(inv, a);
    // For a boost k shrinks to 1 / (q * a * a) while m1 stays 1 / q; for a cut k stays 1 / q and
    // m1 shrinks. With q 1, gain 2 gives k = 0.25 and m1 = 1, gain 0.5 gives k = 1 and m1 = 0.25:
    // exact inverses, with a centre gain of a * a.
    const T k = (T(1.0) / Positive(q)) * mn * inv;
    return {g0, k, T(1.0), a * a * k, T(1.0)};
}

template <class T> MixOf<T> HighShelfMixOf(T g0, T q, T gain)
{
    const T a = Positive(gain);
    const T k = T(1.0) / Positive(q);
    const T a2 = a * a;
    // High frequencies get a to the fourth power and low ones 1, so the gain passed in is the
    // fourth root of the shelf's amplitude: about 1.189 doubles it. Scaling the tuning by a keeps
    // the half-way point, a * a, at the set frequency.
    return {g0 * a, k, a2 * a2, a2 * k, T(1.0)};
}

template <class T> MixOf<T> LowShelfMixOf(T g0, T q, T gain)
{
    const T a = Positive(gain);
    const T k = T(1.0) / Positive(q);
    const T a2 = a * a;
    // Mirror image of the high shelf: the low-pass output carries the fourth power, and the tuning
    // is divided by a so that the half-way point stays at the set frequency.
    return {g0 / a, k, T(1.0), a2 * k, a2 * a2};
}

// The unnamed gain argument gives this the same signature as the other shapes, so that FillMixes
// can call it alike.
template <class T> MixOf<T> HighPassMixOf(T g, T q, T)
{
    return {g, T(1.0) / Positive(q), T(1.0), T(0.0), T(0.0)};
}

template <class T> MixOf<T> LowPassMixOf(T g, T q, T)
{
    return {g, T(1.0) / Positive(q), T(0.0), T(0.0), T(1.0)};
}

// The callback copies the pointers, not the values, so q and gain must hold n readable floats for
// the whole run. Unlike FillMixes, this path does not accept a null gain.
auto BellMix(double g0, const float* q, const float* gain)
{
    return [=](std::uint32_t i) { return BellMixOf<double>(g0, q[i], gain[i]); };
}

auto ProportionalQMix(double g0, const float* q, const float* gain)
{
    return [=](std::uint32_t i) { return ProportionalQMixOf<double>(g0, q[i], gain[i]); };
}

auto HighShelfMix(double g0, const float* q, const float* gain)
{
    return [=](std::uint32_t i) { return HighShelfMixOf<double>(g0, q[i], gain[i]); };
}

auto LowShelfMix(double g0, const float* q, const float* gain)
{
    return [=](std::uint32_t i) { return LowShelfMixOf<double>(g0, q[i], gain[i]); };
}

auto HighPassMix(double g, const float* q)
{
    return [=](std::uint32_t i) { return HighPassMixOf<double>(g, q[i], 0.0); };
}

auto LowPassMix(double g, const float* q)
{
    return [=](std::uint32_t i) { return LowPassMixOf<double>(g, q[i], 0.0); };
}

// The run's settings of frames [0, n): two frames per register, a last odd one alone; each
// setting stored in both lanes of its pair.
template <class Of> void FillMixes(std::uint32_t n, double g, const float* q, const float* gain, SvfMix* mixes, Of of)
{
    const auto store = [](double* to, __m128d v, int lane) {
        // Both lanes get the same value because ProcessSvfRun applies it to left and right at
        // once. The aligned store requires the fields of SvfMix to lie on 16-byte boundaries.
        _mm_store_pd(to, lane == 0 ? _mm_unpacklo_pd(v, v) : _mm_unpackhi_pd(v, v));
    };
    const auto load = [](const float* p) {
        return Pair(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))));
    };
    std::uint32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const MixOf<Pair> m = of(Pair(g), load(q + i), gain ? load(gain + i) : Pair(1.0));
        const Pair gk = m.g + m.k;
        // The division is done here, so the run over the sections needs none.
        const Pair d = Pair(1.0) / (Pair(1.0) + m.g * m.g + m.k * m.g);
        const Pair twoG = Pair(2.0) * m.g;
        for (int lane = 0; lane < 2; ++lane) {
            SvfMix& to = mixes[i + static_cast<std::uint32_t>(lane)];
            store(to.g, m.g.v, lane);
            store(to.gk, gk.v, lane);
            store(to.d, d.v, lane);
            store(to.twoG, twoG.v, lane);
            store(to.m0, m.m0.v, lane);
            store(to.m1, m.m1.v, lane);
            store(to.m2, m.m2.v, lane);
        }
    }
    // Runs at most once, for the last frame of an odd n, with the same formulas in plain double.
    for (; i < n; ++i) {
        const Mix m = of(g, static_cast<double>(q[i]), gain ? static_cast<double>(gain[i]) : 1.0);
        const double values[7] = {m.g, m.g + m.k, 1.0 / (1.0 + m.g * m.g + m.k * m.g), 2.0 * m.g, m.m0, m.m1, m.m2};
        double* fields[7] = {mixes[i].g, mixes[i].gk, mixes[i].d, mixes[i].twoG, mixes[i].m0, mixes[i].m1, mixes[i].m2};
        for (int f = 0; f < 7; ++f)
            fields[f][0] = fields[f][1] = values[f];
    }
}

// The frequency is fixed for a block, so the tangent is computed once and just Q and gain vary per
// frame.
double Tuning(float f, const SvfState& state)
{
    return FastTan(static_cast<double>(f) * state.radiansPerHertz);
}

} // namespace

void ProcessBell(std::uint32_t n, const float* input, float* output, float f, SvfState& state, const float* q,
                 const float* gain)
{
    Dispatch(n, input, output, state, BellMix(Tuning(f, state), q, gain));
}

void ProcessProportionalQ(std::uint32_t n, const float* input, float* output, float f, SvfState& state,
                          const float* q, const float* gain)
{
    Dispatch(n, input, output, state, ProportionalQMix(Tuning(f, state), q, gain));
}

void ProcessHighShelf(std::uint32_t n, const float* input, float* output, float f, SvfState& state,
                      const float* q, const float* gain)
{
    Dispatch(n, input, output, state, HighShelfMix(Tuning(f, state), q, gain));
}

void ProcessLowShelf(std::uint32_t n, const float* input, float* output, float f, SvfState& state,
                     const float* q, const float* gain)
{
    Dispatch(n, input, output, state, LowShelfMix(Tuning(f, state), q, gain));
}

// Takes the finished tuning g, not a frequency as the bell and shelf entry points do; the low-pass
// is the same.
void ProcessHighPass(std::uint32_t n, const float* input, float* output, double g, SvfState& state,
                     const float* q)
{
    Dispatch(n, input, output, state, HighPassMix(g, q));
}

void ProcessLowPass(std::uint32_t n, const float* input, float* output, double g, SvfState& state,
                    const float* q)
{
    Dispatch(n, input, output, state, LowPassMix(g, q));
}

void FillSvfMixes(SvfSection section, std::uint32_t n, double g, const float* q, const float* gain, SvfMix* mixes)
{
    // The generic lambdas let FillMixes call one formula both with register pairs and with plain
    // doubles. The tuning passed is the unshifted one, since the shelves apply their own shift.
    const auto with = [&](auto of) { FillMixes(n, g, q, gain, mixes, of); };
    switch (section) {
    case SvfSection::kBell:
        with([](auto... v) { return BellMixOf(v...); });
        break;
    case SvfSection::kProportionalQ:
        with([](auto... v) { return ProportionalQMixOf(v...); });
        break;
    case SvfSection::kHighShelf:
        with([](auto... v) { return HighShelfMixOf(v...); });
        break;
    case SvfSection::kLowShelf:
        with([](auto... v) { return LowShelfMixOf(v...); });
        break;
    case SvfSection::kHighPass:
        with([](auto... v) { return HighPassMixOf(v...); });
        break;
    case SvfSection::kLowPass:
        with([](auto... v) { return LowPassMixOf(v...); });
        break;
    }
}

// Runs a chain of sections in place over stereo audio. Within a step the sections work on
// different frames and on their own states, so none waits for another's result and their
// arithmetic can overlap. States must have two channels, audio 2 * n floats and each mixes[b] n
// entries.
void ProcessSvfRun(std::uint32_t n, float* audio, SvfState* const* states, const SvfMix* const* mixes,
                   std::uint32_t count)
{
    if (n == 0 || count == 0)
        return;
    constexpr std::uint32_t kMax = 32;
    __m128d v1[kMax], v2[kMax];
    // The local state arrays hold 32 sections, which limits a call to that many.
    count = std::min(count, kMax);
    for (std::uint32_t b = 0; b < count; ++b) {
        v1[b] = _mm_loadu_pd(states[b]->s1.data());
        v2[b] = _mm_loadu_pd(states[b]->s2.data());
    }
    // Step t: section b on frame t - b, the frame section b - 1 finished in step t - 1.
    const std::uint32_t steps = n + count - 1;
    for (std::uint32_t t = 0; t < steps; ++t) {
        // Sections below first have finished their n frames, those above last have not started.
        // With n = 4 and count = 3 there are 6 steps: step 2 runs sections 0, 1, 2 on frames 2, 1,
        // 0, and step 5 runs just section 2 on frame 3.
        const std::uint32_t first = t >= n ? t - n + 1 : 0;
        const std::uint32_t last = std::min(t, count - 1);
        for (std::uint32_t b = first; b <= last; ++b) {
            const std::uint32_t i = t - b;
            const SvfMix& m = mixes[b][i];
            float* frame = audio + 2 * std::size_t(i);
            const __m128d x =
                _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame))));
            const __m128d g = _mm_load_pd(m.g);
            const __m128d hp =
                _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(_mm_load_pd(m.gk), v1[b])), v2[b]), _mm_load_pd(m.d));
            const __m128d bp = _mm_add_pd(_mm_mul_pd(g, hp), v1[b]);
            const __m128d lp = _mm_add_pd(_mm_mul_pd(g, bp), v2[b]);
            const __m128d twoG = _mm_load_pd(m.twoG);
            v1[b] = _mm_add_pd(v1[b], _mm_mul_pd(twoG, hp));
            v2[b] = _mm_add_pd(v2[b], _mm_mul_pd(twoG, bp));
            const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(m.m0), hp), _mm_mul_pd(_mm_load_pd(m.m1), bp)),
                                         _mm_mul_pd(_mm_load_pd(m.m2), lp));
            // Stored as float before the next section reads it, so the rounding between sections
            // is that of separate passes over the buffer.
            _mm_storel_pi(reinterpret_cast<__m64*>(frame), _mm_cvtpd_ps(y));
        }
    }
    for (std::uint32_t b = 0; b < count; ++b) {
        _mm_storeu_pd(states[b]->s1.data(), v1[b]);
        _mm_storeu_pd(states[b]->s2.data(), v2[b]);
    }
}

// Band-pass form of a second-order section: each integrator is replaced by a resonator at the
// tuned frequency, hence four states per channel. There r and u vanish and v carries the input,
// giving a gain of a * a; far away r carries it unchanged.
void ProcessBandShelf(std::uint32_t n, const float* input, float* output, float f, double shape,
                      BandShelfState& state, const float* q, const float* gain)
{
    const std::uint32_t channels = static_cast<std::uint32_t>(state.v1.size());
    if (n == 0 || channels == 0)
        return;
    // Damping of the underlying second-order section; shape must not be zero.
    const double c2 = 1.0 / shape;
    const double g = FastTan(static_cast<double>(f) * state.radiansPerHertz);
    const double g2 = g * g;
    const double w = 1.0 + g2;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double a = Positive(gain[i]);
        // Here q acts as a bandwidth: a larger value widens the band, and a higher gain narrows it
        // by the square root of a.
        const double qa = Positive(q[i]) / std::sqrt(a);
        const double gq = qa * g;
        // Closed-form solution of the loop through both resonators, equal to 1 / (w * w + c2 * gq
        // * w + gq * gq). It gives u directly; v follows from u, and r from both.
        const double den = 1.0 / (gq * gq + c2 * gq + g2 * g2 + g2 * (c2 * gq + 1.0) + w);
        const float* x = input + static_cast<std::size_t>(i) * channels;
        float* y = output + static_cast<std::size_t>(i) * channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            double& V1 = state.v1[c];
            double& V2 = state.v2[c];
            double& V3 = state.v3[c];
            double& V4 = state.v4[c];
            const double xin = x[c];
            const double u = (qa * g2 * V2 - gq * V1 - g * w * V4 + w * (gq * xin + V3)) * den;
            const double v = (gq * u - g * V2 + V1) / w;
            const double r = xin - c2 * u - v;
            // The new states are computed from the old ones before any is overwritten, as V2 and
            // V4 also feed the updates of V1 and V3.
            const double n1 = V1 + 2.0 * g * (qa * u - (V2 + g * v));
            const double n2 = V2 + 2.0 * g * v;
            const double n3 = V3 + 2.0 * g * (qa * r - (V4 + g * u));
            const double n4 = V4 + 2.0 * g * u;
            V1 = n1;
            V2 = n2;
            V3 = n3;
            V4 = n4;
            // At gain 1 this is r + c2 * u + v, which is the input again.
            y[c] = static_cast<float>(r + c2 * a * u + a * a * v);
        }
    }
}

} // namespace DSP::Shared::DynamicEQ
