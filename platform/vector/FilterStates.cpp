/*
 * Filters blocks of samples with recursive (IIR) filters and with plain and rate-changing FIR
 * filters, all set up in memory the caller supplies. For each kind a size function comes first,
 * then an init function that places a header with its coefficients behind it in that memory, then
 * the processing calls. IIR history lives inside the state and moves on with each block, so a
 * state belongs to one stream; FIR set-ups are only read while filtering and the caller passes the
 * history in and out. Iir handles one channel of either form, while IirSections runs several
 * channels through short double-precision cascades with SIMD kernels. Both keep the same delay
 * values, so a stream may switch between them from block to block.
 */
#include "platform/vector/FilterStates.h"

#include "platform/vector/CpuFeatures.h"

#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
// Set on 64-bit x86 only; other builds leave out the AVX2 kernel and run every channel pair
// through the SSE2 one.
#define XQ_FILTER_AVX 1
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace XqPlatform::Vector {

// Header at the front of the caller's block. Both pointers lead into that same block, so copying
// its bytes elsewhere would give a state that still works on the old memory.
template <typename T> class IirState {
public:
    IirForm form;
    int order;
    T* taps;  // normalised, b then a (direct: 2N + 2; biquad: 6 per section)
    T* delay; // direct: N; biquad: 2 per section
};

// Holds coefficients only. No history is kept here, so one set-up can filter several streams, each
// with its own delay arrays.
template <typename T> class FirSpec {
public:
    int tapsLen;
    T* taps;
};

template <typename T> class FirMRSpec {
public:
    int tapsLen;
    int up;
    int upPhase;
    int down;
    int downPhase;
    // Input samples the caller must keep between calls. With 5 taps and up = 2 it is (5 + 1) / 2 =
    // 3.
    int history; // ceil(tapsLen / up)
    T* taps;
};

namespace {

// Rounds a header size up so that the values placed behind it are suitably aligned: with a 16-byte
// max_align_t, 24 becomes 39 / 16 * 16 = 32. The result does not depend on T, so Align<double>
// also serves float set-ups.
template <typename T> constexpr std::size_t Align(std::size_t bytes)
{
    return (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

// For BiQuad, order counts sections, not the degree of the filter: order 2 means two sections and
// 12 taps. For Direct, order 2 gives b0 b1 b2 a0 a1 a2, 6 taps.
int TapCount(IirForm form, int order)
{
    return form == IirForm::Direct ? 2 * order + 2 : 6 * order;
}
int DelayCount(IirForm form, int order)
{
    return form == IirForm::Direct ? order : 2 * order;
}

} // namespace

// One block holds the aligned header, the taps and then the delay values. A BiQuad of order 2
// needs 12 + 4 = 16 values, which is 128 bytes of double after the header. IirInit uses the same
// function to check form and order, so the two accept the same range.
template <typename T> Status IirGetStateSize(IirForm form, int order, int* bytes)
{
    if (bytes == nullptr) {
        return Status::NullPointerError;
    }
    if (order < 1 || order > kMaxIirOrder || (form != IirForm::Direct && form != IirForm::BiQuad)) {
        return Status::SizeError;
    }
    *bytes = static_cast<int>(Align<T>(sizeof(IirState<T>)) +
                              sizeof(T) *
                                  static_cast<std::size_t>(TapCount(form, order) + DelayCount(form, order)));
    return Status::Ok;
}

// A null delayLine resets the filter to rest. Otherwise it must hold one value per order for
// Direct, or z1 z2 for each section in turn for BiQuad, the layout IirGetDelayLine writes.
template <typename T> Status IirSetDelayLine(IirState<T>* state, const T* delayLine)
{
    if (state == nullptr) {
        return Status::NullPointerError;
    }
    const int count = DelayCount(state->form, state->order);
    if (delayLine == nullptr) {
        std::fill(state->delay, state->delay + count, T(0));
    } else {
        std::copy(delayLine, delayLine + count, state->delay);
    }
    return Status::Ok;
}

template <typename T> Status IirGetDelayLine(const IirState<T>* state, T* delayLine)
{
    if (state == nullptr || delayLine == nullptr) {
        return Status::NullPointerError;
    }
    std::copy(state->delay, state->delay + DelayCount(state->form, state->order), delayLine);
    return Status::Ok;
}

// Builds the state inside memory, which must hold the bytes IirGetStateSize reports and be aligned
// for IirState. Nothing is allocated, so there is nothing to release, and the taps are copied, so
// the caller's array is not needed afterwards. The caller's state pointer is set only on success;
// a zero a0 returns before that, though memory may already be partly written.
template <typename T>
Status IirInit(IirForm form, IirState<T>** state, const T* taps, int order, const T* delayLine, void* memory)
{
    int bytes = 0;
    if (const Status s = IirGetStateSize<T>(form, order, &bytes); s != Status::Ok) {
        return s;
    }
    if (state == nullptr || taps == nullptr || memory == nullptr) {
        return Status::NullPointerError;
    }
    auto* base = static_cast<std::uint8_t*>(memory);
    auto* st = new (base) IirState<T>{form, order, nullptr, nullptr};
    st->taps = reinterpret_cast<T*>(base + Align<T>(sizeof(IirState<T>)));
    st->delay = st->taps + TapCount(form, order);
    if (form == IirForm::Direct) {
        // The b taps fill indices 0 to order, so a0 sits at order + 1.
        const T a0 = taps[order + 1];
        if (a0 == T(0)) {
            return Status::DivByZeroError;
        }
        // Dividing the whole set by a0 makes a0 itself 1, which is why the filter loops never read
        // it. With b0 = 2 and a0 = 4 the stored b0 is 0.5.
        for (int k = 0; k < 2 * order + 2; ++k) {
            st->taps[k] = taps[k] / a0;
        }
    } else {
        for (int s = 0; s < order; ++s) {
            // Each section has six taps, b0 b1 b2 a0 a1 a2, and is normalised by its own a0 at
            // offset 3.
            const T a0 = taps[6 * s + 3];
            if (a0 == T(0)) {
                return Status::DivByZeroError;
            }
            for (int k = 0; k < 6; ++k) {
                st->taps[6 * s + k] = taps[6 * s + k] / a0;
            }
        }
    }
    IirSetDelayLine(st, delayLine);
    *state = st;
    return Status::Ok;
}

// Processes one channel and leaves the delay values ready for the next block, so consecutive calls
// continue the same stream. Each sample is read before the output at its index is written, so src
// and dst may be the same array.
template <typename T> Status Iir(const T* src, T* dst, int len, IirState<T>* state)
{
    if (src == nullptr || dst == nullptr || state == nullptr) {
        return Status::NullPointerError;
    }
    if (len <= 0) {
        return Status::SizeError;
    }
    const int order = state->order;
    T* z = state->delay;
    const T* c = state->taps;
    if (state->form == IirForm::BiQuad) {
        // Transposed direct form II per section, section by section over the whole block.
        const T* in = src;
        // The first section reads src and writes dst; the later ones filter dst in place. No
        // scratch buffer is needed for any number of sections.
        for (int s = 0; s < order; ++s) {
            const T b0 = c[6 * s], b1 = c[6 * s + 1], b2 = c[6 * s + 2], a1 = c[6 * s + 4], a2 = c[6 * s + 5];
            T z1 = z[2 * s], z2 = z[2 * s + 1];
            for (int i = 0; i < len; ++i) {
                const T x = in[i];
                const T y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                dst[i] = y;
            }
            z[2 * s] = z1;
            z[2 * s + 1] = z2;
            in = dst;
        }
        return Status::Ok;
    }
    const T* b = c;
    // The a taps start after the order + 1 b taps, so a[0] is the normalised a0.
    const T* a = c + order + 1;
    for (int i = 0; i < len; ++i) {
        const T x = src[i];
        const T y = b[0] * x + z[0];
        // Must run upwards: z[k] needs the previous sample's z[k + 1], which the next round
        // overwrites. For order 2 it sets z[0] = b1 x - a1 y + z[1], and the line after the loop
        // sets z[1] = b2 x - a2 y. For order 1 the loop does nothing and only that last line runs.
        for (int k = 0; k + 1 < order; ++k) {
            z[k] = b[k + 1] * x - a[k + 1] * y + z[k + 1];
        }
        z[order - 1] = b[order] * x - a[order] * y;
        dst[i] = y;
    }
    return Status::Ok;
}

namespace {

// Sections of a state that the fused kernels take; 0 for others.
int FusedSections(const IirState<double>* state)
{
    if (state == nullptr) {
        return 0;
    }
    // A Direct filter of order 2 has the taps b0 b1 b2 a0 a1 a2 and two delay values, exactly the
    // layout of one biquad section, so the kernels can run it unchanged. Other Direct orders do
    // not match and give 0.
    if (state->form == IirForm::Direct) {
        return state->order == 2 ? 1 : 0;
    }
    return state->order <= kMaxFusedSections ? state->order : 0;
}

// The fused kernels run each section as y[i] = (b0 x[i] + b1 x[i-1] + u) - a1 y[i-1], u being
// b2 x[i-2] - a2 y[i-2], so that only a multiplication and a subtraction wait on the previous
// output (a third of transposed direct form II's chain). The states stay in that form's z1 z2:
// on entry z1 stands for the whole first sum and z2 for the second u; on exit they are rebuilt.
// Only the rounding differs from Iir.
template <int S, typename IO> void FusedOne(const IO* src, IO* dst, int len, IirState<double>* state)
{
    const double* c = state->taps;
    double* z = state->delay;
    double b0[S], b1[S], b2[S], a1[S], a2[S], ua[S], ub[S], xp[S], yp[S];
    for (int s = 0; s < S; ++s) {
        b0[s] = c[6 * s];
        b1[s] = c[6 * s + 1];
        b2[s] = c[6 * s + 2];
        a1[s] = c[6 * s + 4];
        a2[s] = c[6 * s + 5];
        // With xp and yp at zero, the first frame computes b0 x + z1, as Iir would. The second
        // frame then picks up z2 through ua.
        ua[s] = z[2 * s];
        ub[s] = z[2 * s + 1];
        xp[s] = 0.0;
        yp[s] = 0.0;
    }
    for (int i = 0; i < len; ++i) {
        double x = static_cast<double>(src[i]);
        for (int s = 0; s < S; ++s) {
            // Example from rest with b0 = 1, b1 = 0.5, a1 = -0.5, b2 = a2 = 0 and input 1, 0: the
            // first y is 1, the second is (0 + 0.5 + 0) + 0.5 = 1. Iir gets the same, as its z1
            // after the first frame is 0.5 + 0.5 = 1.
            const double y = (b0[s] * x + b1[s] * xp[s] + ua[s]) - a1[s] * yp[s];
            // ua must take the old ub before ub is replaced; that gives the b2 and a2 terms their
            // delay of two frames.
            ua[s] = ub[s];
            ub[s] = b2[s] * x - a2[s] * y;
            xp[s] = x;
            yp[s] = y;
            x = y;
        }
        // Sections hand doubles to each other, so for float data rounding to float happens once,
        // after the last section.
        dst[i] = static_cast<IO>(x);
    }
    for (int s = 0; s < S; ++s) {
        // Folds the last input and output back into z1, so that the delay values mean the same to
        // Iir, IirGetDelayLine and the next block, whichever kernel runs it.
        z[2 * s] = b1[s] * xp[s] - a1[s] * yp[s] + ua[s];
        z[2 * s + 1] = ub[s];
    }
}

inline __m128d LoadPair(const float* p0, const float* p1, int i)
{
    // _mm_set_pd takes the high lane first, so p0, the first channel, ends up in the low lane. The
    // stores below and the coefficient loads in FusedPair rely on this order.
    return _mm_set_pd(static_cast<double>(p1[i]), static_cast<double>(p0[i]));
}
inline __m128d LoadPair(const double* p0, const double* p1, int i)
{
    return _mm_set_pd(p1[i], p0[i]);
}
inline void StorePair(float* p0, float* p1, int i, __m128d v)
{
    p0[i] = static_cast<float>(_mm_cvtsd_f64(v));
    p1[i] = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}
inline void StorePair(double* p0, double* p1, int i, __m128d v)
{
    _mm_storel_pd(p0 + i, v);
    _mm_storeh_pd(p1 + i, v);
}

// Two channels in the two lanes of SSE2 registers; each lane does FusedOne's operations.
template <int S, typename IO>
void FusedPair(const IO* src0, const IO* src1, IO* dst0, IO* dst1, int len, IirState<double>* st0,
               IirState<double>* st1)
{
    const double* c0 = st0->taps;
    const double* c1 = st1->taps;
    __m128d b0[S], b1[S], b2[S], a1[S], a2[S], ua[S], ub[S], xp[S], yp[S];
    for (int s = 0; s < S; ++s) {
        b0[s] = _mm_set_pd(c1[6 * s], c0[6 * s]);
        b1[s] = _mm_set_pd(c1[6 * s + 1], c0[6 * s + 1]);
        b2[s] = _mm_set_pd(c1[6 * s + 2], c0[6 * s + 2]);
        a1[s] = _mm_set_pd(c1[6 * s + 4], c0[6 * s + 4]);
        a2[s] = _mm_set_pd(c1[6 * s + 5], c0[6 * s + 5]);
        ua[s] = _mm_set_pd(st1->delay[2 * s], st0->delay[2 * s]);
        ub[s] = _mm_set_pd(st1->delay[2 * s + 1], st0->delay[2 * s + 1]);
        xp[s] = _mm_setzero_pd();
        yp[s] = _mm_setzero_pd();
    }
    // Advances both channels by one frame through all S sections. It changes the captured ua, ub,
    // xp and yp, so it must be called once per frame and in frame order.
    const auto step = [&](__m128d x) {
        for (int s = 0; s < S; ++s) {
            const __m128d p = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0[s], x), _mm_mul_pd(b1[s], xp[s])), ua[s]);
            const __m128d y = _mm_sub_pd(p, _mm_mul_pd(a1[s], yp[s]));
            ua[s] = ub[s];
            ub[s] = _mm_sub_pd(_mm_mul_pd(b2[s], x), _mm_mul_pd(a2[s], y));
            xp[s] = x;
            yp[s] = y;
            x = y;
        }
        return x;
    };
    int i = 0;
    if constexpr (std::is_same_v<IO, float>) {
        // Four frames of both channels per load and store, turned into and out of channel pairs.
        for (; i + 4 <= len; i += 4) {
            const __m128 l = _mm_loadu_ps(src0 + i);
            const __m128 r = _mm_loadu_ps(src1 + i);
            const __m128 lo = _mm_unpacklo_ps(l, r); // l0 r0 l1 r1
            const __m128 hi = _mm_unpackhi_ps(l, r); // l2 r2 l3 r3
            // The frames in order: each step carries the states to the next.
            const __m128 y0 = _mm_cvtpd_ps(step(_mm_cvtps_pd(lo)));
            // _mm_cvtps_pd converts only the two low floats, so movehl first brings the second
            // frame of the register down.
            const __m128 y1 = _mm_cvtpd_ps(step(_mm_cvtps_pd(_mm_movehl_ps(lo, lo))));
            const __m128 y2 = _mm_cvtpd_ps(step(_mm_cvtps_pd(hi)));
            const __m128 y3 = _mm_cvtpd_ps(step(_mm_cvtps_pd(_mm_movehl_ps(hi, hi))));
            const __m128 y01 = _mm_movelh_ps(y0, y1);
            const __m128 y23 = _mm_movelh_ps(y2, y3);
            // y01: l0 r0 l1 r1, y23: l2 r2 l3 r3.
            _mm_storeu_ps(dst0 + i, _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(dst1 + i, _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    }
    // Finishes the up to three frames left over from the float loop; for double data it handles
    // the whole block.
    for (; i < len; ++i) {
        StorePair(dst0, dst1, i, step(LoadPair(src0, src1, i)));
    }
    for (int s = 0; s < S; ++s) {
        const __m128d z1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(b1[s], xp[s]), _mm_mul_pd(a1[s], yp[s])), ua[s]);
        _mm_storel_pd(st0->delay + 2 * s, z1);
        _mm_storeh_pd(st1->delay + 2 * s, z1);
        _mm_storel_pd(st0->delay + 2 * s + 1, ub[s]);
        _mm_storeh_pd(st1->delay + 2 * s + 1, ub[s]);
    }
}

#if XQ_FILTER_AVX
// Two sections of two channels in the four lanes of an AVX register (section 0 in the low half),
// each lane doing FusedOne's operations in its order, so the results are FusedPair's bit for bit.
// The second section runs kSkew frames behind the first and takes its outputs from a small ring,
// so that no step waits on the step before for more than its own lanes' recursions. The first and
// last kSkew frames run one section in one half.
constexpr int kSkew = 8;

// Lanes from low to high are section 0 of channel 0, section 0 of channel 1, section 1 of channel
// 0 and section 1 of channel 1. Every member uses this order.
struct TwoSectionLanes {
    __m256d b0, b1, b2, a1, a2, ua, ub, xp, yp;
};

// Lets these functions use AVX2 while the rest of the file is built for the baseline processor.
// They may be entered only after HasAvx2() has returned true, which FusedChannels checks.
#define XQ_AVX2 __attribute__((target("avx2")))

template <int Half> XQ_AVX2 inline __m128d HalfOf(__m256d v)
{
    if constexpr (Half == 0) {
        return _mm256_castpd256_pd128(v);
    } else {
        return _mm256_extractf128_pd(v, 1);
    }
}

// One section in one half (0: the first section, 1: the second).
template <int Half> XQ_AVX2 inline __m128d StepHalf(TwoSectionLanes& r, __m128d x)
{
    const __m128d p = _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(HalfOf<Half>(r.b0), x), _mm_mul_pd(HalfOf<Half>(r.b1), HalfOf<Half>(r.xp))),
        HalfOf<Half>(r.ua));
    const __m128d y = _mm_sub_pd(p, _mm_mul_pd(HalfOf<Half>(r.a1), HalfOf<Half>(r.yp)));
    // Each insert replaces one half and leaves the other as it was. During the first frames the
    // second section therefore keeps its starting state until its own first input is ready.
    r.ua = _mm256_insertf128_pd(r.ua, HalfOf<Half>(r.ub), Half);
    r.ub = _mm256_insertf128_pd(
        r.ub, _mm_sub_pd(_mm_mul_pd(HalfOf<Half>(r.b2), x), _mm_mul_pd(HalfOf<Half>(r.a2), y)), Half);
    r.xp = _mm256_insertf128_pd(r.xp, x, Half);
    r.yp = _mm256_insertf128_pd(r.yp, y, Half);
    return y;
}

// Tap k of both sections of both channels, in the lanes' order.
XQ_AVX2 inline __m256d TapLanes(const double* c0, const double* c1, int k)
{
    // The arguments run from the highest lane down. The offset of 6 reaches the second section's
    // taps; k = 3 is not asked for, since that tap is 1 after normalising.
    return _mm256_set_pd(c1[6 + k], c0[6 + k], c1[k], c0[k]);
}

template <typename IO>
XQ_AVX2 void FusedPairTwoSectionsAvx2(const IO* src0, const IO* src1, IO* dst0, IO* dst1, int len,
                                      IirState<double>* st0, IirState<double>* st1)
{
    const double* c0 = st0->taps;
    const double* c1 = st1->taps;
    TwoSectionLanes r{TapLanes(c0, c1, 0),
                      TapLanes(c0, c1, 1),
                      TapLanes(c0, c1, 2),
                      TapLanes(c0, c1, 4),
                      TapLanes(c0, c1, 5),
                      _mm256_set_pd(st1->delay[2], st0->delay[2], st1->delay[0], st0->delay[0]),
                      _mm256_set_pd(st1->delay[3], st0->delay[3], st1->delay[1], st0->delay[1]),
                      _mm256_setzero_pd(),
                      _mm256_setzero_pd()};
    // The first section's outputs of the last kSkew frames, frame t at t % kSkew.
    __m128d ring[kSkew];
    // A block shorter than kSkew never reaches the four-lane loop. With len = 5 the first section
    // runs frames 0 to 4 into the ring, and the closing loop runs the second section over the same
    // five.
    const int head = std::min(kSkew, len);
    for (int t = 0; t < head; ++t) {
        ring[t] = StepHalf<0>(r, LoadPair(src0, src1, t));
    }
    // With len = 20 this loop takes frames 8 to 19 through the first section and frames 0 to 11
    // through the second; the closing loop then finishes frames 12 to 19.
    for (int t = kSkew; t < len; ++t) {
        // The low half gets the new input of frame t, the high half the first section's output of
        // frame t - kSkew. Both frames share a ring slot, so the slot must be read here before y
        // overwrites it below.
        const __m256d x = _mm256_set_m128d(ring[t % kSkew], LoadPair(src0, src1, t));
        const __m256d p =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(r.b0, x), _mm256_mul_pd(r.b1, r.xp)), r.ua);
        const __m256d y = _mm256_sub_pd(p, _mm256_mul_pd(r.a1, r.yp));
        r.ua = r.ub;
        r.ub = _mm256_sub_pd(_mm256_mul_pd(r.b2, x), _mm256_mul_pd(r.a2, y));
        r.xp = x;
        r.yp = y;
        ring[t % kSkew] = _mm256_castpd256_pd128(y);
        StorePair(dst0, dst1, t - kSkew, _mm256_extractf128_pd(y, 1));
    }
    // Only the second section still has work: its inputs for the last frames, at most kSkew of
    // them, are waiting in the ring.
    for (int t = std::max(len - kSkew, 0); t < len; ++t) {
        StorePair(dst0, dst1, t, StepHalf<1>(r, ring[t % kSkew]));
    }
    const __m256d z1 =
        _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(r.b1, r.xp), _mm256_mul_pd(r.a1, r.yp)), r.ua);
    alignas(32) double z[4], u[4];
    _mm256_store_pd(z, z1);
    _mm256_store_pd(u, r.ub);
    for (int s = 0; s < 2; ++s) {
        // Takes the lanes apart again: index 2 * s is channel 0 and 2 * s + 1 is channel 1 of
        // section s, for the rebuilt z1 in z and for z2 in u.
        st0->delay[2 * s] = z[2 * s];
        st1->delay[2 * s] = z[2 * s + 1];
        st0->delay[2 * s + 1] = u[2 * s];
        st1->delay[2 * s + 1] = u[2 * s + 1];
    }
}
#endif

// Takes the channels two at a time and gives an odd last one to FusedOne. With five channels, 0 to
// 3 go in pairs and 4 runs alone.
template <int S, typename IO>
void FusedChannels(const IO* const* src, IO* const* dst, int len, int channels,
                   IirState<double>* const* states, Kernels kernels)
{
    int c = 0;
#if XQ_FILTER_AVX
    // The AVX2 kernel is written for exactly two sections; other counts use the SSE2 pairs even
    // when AVX2 is present.
    if constexpr (S == 2) {
        if (kernels == Kernels::Best && HasAvx2()) {
            for (; c + 1 < channels; c += 2) {
                FusedPairTwoSectionsAvx2(src[c], src[c + 1], dst[c], dst[c + 1], len, states[c],
                                         states[c + 1]);
            }
        }
    }
#else
    (void)kernels;
#endif
    // Carries on from c, so after the AVX2 loop no pair is left for it.
    for (; c + 1 < channels; c += 2) {
        FusedPair<S>(src[c], src[c + 1], dst[c], dst[c + 1], len, states[c], states[c + 1]);
    }
    if (c < channels) {
        FusedOne<S>(src[c], dst[c], len, states[c]);
    }
}

// Whether every sample is zero (either sign); a NaN counts as not zero. Stops at the first
// stretch that is not, so a block with signal costs little more than its first samples.
template <typename IO> bool AllZero(const IO* x, int len)
{
    using Bits = std::conditional_t<sizeof(IO) == 4, std::uint32_t, std::uint64_t>;
    // All bits except the sign, 0x7fffffff for float. Masking with it makes -0.0 count as zero,
    // while denormals and NaNs still leave bits set.
    constexpr Bits kMagnitude = static_cast<Bits>(~Bits{0} >> 1);
    constexpr int kStretch = 64;
    for (int start = 0; start < len; start += kStretch) {
        const int end = std::min(len, start + kStretch);
        // Bits are gathered without a branch per sample and tested once per stretch of 64, which
        // keeps the inner loop simple to vectorise.
        Bits any = 0;
        for (int i = start; i < end; ++i) {
            Bits b;
            std::memcpy(&b, x + i, sizeof(b));
            any |= b & kMagnitude;
        }
        if (any != 0) {
            return false;
        }
    }
    return true;
}

// A cascade whose delay values are all zero gives zero for a block of zeros and stays at zero
// (every product and sum of the recursion is a zero), so silence through a filter at rest costs a
// scan of the input instead of the recursion.
template <typename IO>
bool AtRestOnSilence(const IO* const* src, int len, int channels, IirState<double>* const* states, int sections)
{
    // The delay values come first because they are few: a filter that is still ringing is ruled
    // out without scanning any input. One channel that is not at rest sends all channels through
    // the kernels.
    for (int c = 0; c < channels; ++c) {
        const double* delay = states[c]->delay;
        for (int k = 0; k < 2 * sections; ++k) {
            if (delay[k] != 0.0) {
                return false;
            }
        }
    }
    for (int c = 0; c < channels; ++c) {
        if (!AllZero(src[c], len)) {
            return false;
        }
    }
    return true;
}

// Shared body of both IirSections overloads. All pointers and states are checked before any sample
// is processed, so an error leaves the outputs and the delay values as they were.
template <typename IO>
Status Sections(const IO* const* src, IO* const* dst, int len, int channels, IirState<double>* const* states,
                Kernels kernels)
{
    if (src == nullptr || dst == nullptr || states == nullptr) {
        return Status::NullPointerError;
    }
    if (len <= 0 || channels <= 0) {
        return Status::SizeError;
    }
    // A null first state gives 0 here, so it is reported in the loop as BadArgumentError rather
    // than NullPointerError. Every channel must have the same number of sections, because paired
    // channels share one loop over them.
    const int sections = FusedSections(states[0]);
    for (int c = 0; c < channels; ++c) {
        if (src[c] == nullptr || dst[c] == nullptr) {
            return Status::NullPointerError;
        }
        if (sections == 0 || FusedSections(states[c]) != sections) {
            return Status::BadArgumentError;
        }
    }
    if (AtRestOnSilence(src, len, channels, states, sections)) {
        for (int c = 0; c < channels; ++c) {
            // An in-place channel already holds its silence and needs no write. The delay values
            // are not touched either, as they are zero and stay so.
            if (dst[c] != src[c]) {
                std::fill_n(dst[c], len, IO{0});
            }
        }
        return Status::Ok;
    }
    switch (sections) {
    case 1:
        FusedChannels<1>(src, dst, len, channels, states, kernels);
        break;
    case 2:
        FusedChannels<2>(src, dst, len, channels, states, kernels);
        break;
    case 3:
        FusedChannels<3>(src, dst, len, channels, states, kernels);
        break;
    default:
        FusedChannels<4>(src, dst, len, channels, states, kernels);
        break;
    }
    return Status::Ok;
}

} // namespace

Status IirSections(const float* const* src, float* const* dst, int len, int channels,
                   IirState<double>* const* states, Kernels kernels)
{
    return Sections(src, dst, len, channels, states, kernels);
}

Status IirSections(const double* const* src, double* const* dst, int len, int channels,
                   IirState<double>* const* states, Kernels kernels)
{
    return Sections(src, dst, len, channels, states, kernels);
}

// Sized with FirSpec<double> for both element sizes, since the header holds just an int and a
// pointer. The work buffer size is always 0, and FirSR ignores its last argument.
Status FirSRGetSize(int tapsLen, int elementBytes, int* specBytes, int* bufferBytes)
{
    if (specBytes == nullptr || bufferBytes == nullptr) {
        return Status::NullPointerError;
    }
    if (tapsLen < 1 || tapsLen > kMaxFirTaps || (elementBytes != 4 && elementBytes != 8)) {
        return Status::SizeError;
    }
    *specBytes = static_cast<int>(Align<double>(sizeof(FirSpec<double>)) +
                                  static_cast<std::size_t>(elementBytes) * tapsLen);
    *bufferBytes = 0;
    return Status::Ok;
}

// Null taps are allowed and give a filter of zeros, whose output is silence for finite input.
// Given taps are copied behind the header.
template <typename T> Status FirSRInit(const T* taps, int tapsLen, FirSpec<T>** fftSpec, void* memory)
{
    int specBytes = 0, bufferBytes = 0;
    if (const Status s = FirSRGetSize(tapsLen, sizeof(T), &specBytes, &bufferBytes); s != Status::Ok) {
        return s;
    }
    if (fftSpec == nullptr || memory == nullptr) {
        return Status::NullPointerError;
    }
    auto* base = static_cast<std::uint8_t*>(memory);
    auto* sp = new (base) FirSpec<T>{tapsLen, nullptr};
    sp->taps = reinterpret_cast<T*>(base + Align<double>(sizeof(FirSpec<double>)));
    if (taps != nullptr) {
        std::copy(taps, taps + tapsLen, sp->taps);
    } else {
        std::fill(sp->taps, sp->taps + tapsLen, T(0));
    }
    *fftSpec = sp;
    return Status::Ok;
}

template <typename T>
Status FirSR(const T* src, T* dst, int len, const FirSpec<T>* fftSpec, const T* dlySrc, T* dlyDst, void*)
{
    if (src == nullptr || dst == nullptr || fftSpec == nullptr) {
        return Status::NullPointerError;
    }
    if (len <= 0) {
        return Status::SizeError;
    }
    // The new history is written before filtering starts, while the old one is still needed for
    // the first outputs, so the two arrays must differ.
    if (dlySrc != nullptr && dlySrc == dlyDst) {
        return Status::BadArgumentError;
    }
    const int h = fftSpec->tapsLen - 1;
    const T* taps = fftSpec->taps;
    // Reads the stream at position j, where negative positions lie before this block. History is
    // stored oldest first: with four taps h is 3, and j = -1 reads dlySrc[2], the newest sample.
    // Without dlySrc the past is silence.
    const auto input = [&](int j) -> T {
        return j >= 0 ? src[j] : (dlySrc != nullptr ? dlySrc[h + j] : T(0));
    };
    // Has to come before the filter loop, which overwrites src in an in-place call. Blocks shorter
    // than the history work too: with h = 3 and len = 2 the new history is dlySrc[2], src[0],
    // src[1].
    if (dlyDst != nullptr) {
        for (int k = 0; k < h; ++k) {
            dlyDst[k] = input(len - h + k);
        }
    }
    // Backwards, so that an in-place call reads every input before it is overwritten.
    for (int i = len - 1; i >= 0; --i) {
        T sum = T(0);
        // Splits the taps so that the first loop reads src without a test per tap. With h = 3 and
        // i = 1, taps 0 and 1 meet src and taps 2 and 3 go to the history.
        const int direct = std::min(h, i);
        for (int k = 0; k <= direct; ++k) {
            sum += taps[k] * src[i - k];
        }
        for (int k = direct + 1; k <= h; ++k) {
            sum += taps[k] * input(i - k);
        }
        dst[i] = sum;
    }
    return Status::Ok;
}

Status FirMRGetSize(int tapsLen, int upFactor, int downFactor, int elementBytes, int* specBytes,
                    int* bufferBytes)
{
    if (specBytes == nullptr || bufferBytes == nullptr) {
        return Status::NullPointerError;
    }
    // The limits on the factors also keep FirMR's 64-bit positions in range: with both at 65536
    // and the largest int of iterations, they stay below 2^63.
    if (tapsLen < 1 || tapsLen > kMaxFirTaps || upFactor < 1 || downFactor < 1 || upFactor > 1 << 16 ||
        downFactor > 1 << 16 || (elementBytes != 4 && elementBytes != 8)) {
        return Status::SizeError;
    }
    *specBytes = static_cast<int>(Align<double>(sizeof(FirMRSpec<double>)) +
                                  static_cast<std::size_t>(elementBytes) * tapsLen);
    *bufferBytes = 0;
    return Status::Ok;
}

// Unlike FirSRInit, this needs taps. Each phase must lie below its factor; FirMR relies on that to
// stay within the inputs and the history.
template <typename T>
Status FirMRInit(const T* taps, int tapsLen, int upFactor, int upPhase, int downFactor, int downPhase,
                 FirMRSpec<T>** fftSpec, void* memory)
{
    int specBytes = 0, bufferBytes = 0;
    if (const Status s = FirMRGetSize(tapsLen, upFactor, downFactor, sizeof(T), &specBytes, &bufferBytes);
        s != Status::Ok) {
        return s;
    }
    if (fftSpec == nullptr || memory == nullptr || taps == nullptr) {
        return Status::NullPointerError;
    }
    if (upPhase < 0 || upPhase >= upFactor || downPhase < 0 || downPhase >= downFactor) {
        return Status::BadArgumentError;
    }
    auto* base = static_cast<std::uint8_t*>(memory);
    const int history = (tapsLen + upFactor - 1) / upFactor;
    auto* sp = new (base) FirMRSpec<T>{tapsLen, upFactor, upPhase, downFactor, downPhase, history, nullptr};
    sp->taps = reinterpret_cast<T*>(base + Align<double>(sizeof(FirMRSpec<double>)));
    std::copy(taps, taps + tapsLen, sp->taps);
    *fftSpec = sp;
    return Status::Ok;
}

// Acts as if up - 1 zeros followed each input, the taps ran over that stream and every down-th
// result were kept, but computes only the products that are not zero. Each iteration reads down
// inputs and writes up outputs.
template <typename T>
Status FirMR(const T* src, T* dst, int iterations, const FirMRSpec<T>* fftSpec, const T* dlySrc, T* dlyDst,
             void*)
{
    if (src == nullptr || dst == nullptr || fftSpec == nullptr) {
        return Status::NullPointerError;
    }
    if (iterations <= 0) {
        return Status::SizeError;
    }
    const int up = fftSpec->up;
    const int down = fftSpec->down;
    const int d = fftSpec->history;
    const std::int64_t inputs = static_cast<std::int64_t>(iterations) * down;
    const std::int64_t outputs = static_cast<std::int64_t>(iterations) * up;
    const auto input = [&](std::int64_t q) -> T {
        if (q >= 0) {
            return src[q];
        }
        return (dlySrc != nullptr && d + q >= 0) ? dlySrc[d + q] : T(0);
    };
    for (std::int64_t r = 0; r < outputs; ++r) {
        // Position of this output in the upsampled stream. As downPhase is below down, the newest
        // input ever read is inputs - 1.
        const std::int64_t m = r * down + fftSpec->downPhase;
        // Taps k that meet an upsampled input sample: (m - k - upPhase) divisible by up.
        std::int64_t first = (m - fftSpec->upPhase) % up;
        // The remainder of a negative number is negative or zero in C++. With m = 0, upPhase = 1
        // and up = 2 it is -1, which becomes 1, the first tap that meets an input.
        if (first < 0) {
            first += up;
        }
        T sum = T(0);
        // With up = 2, down = 3 and both phases 0, output 1 has m = 3 and first = 1: tap 1 meets
        // input 1, tap 3 input 0 and tap 5 input -1 from the history. The division is exact for
        // each k visited, so negative positions are not rounded.
        for (std::int64_t k = first; k < fftSpec->tapsLen; k += up) {
            sum += fftSpec->taps[k] * input((m - k - fftSpec->upPhase) / up);
        }
        dst[r] = sum;
    }
    if (dlyDst != nullptr) {
        T* history = dlyDst;
        if (dlySrc == dlyDst) {
            return Status::BadArgumentError;
        }
        // Keeps the last d inputs, oldest first. If the call had fewer than d, the older ones come
        // from dlySrc: with d = 3 and two inputs, entry 0 is dlySrc[2].
        for (int k = 0; k < d; ++k) {
            history[k] = input(inputs - d + k);
        }
    }
    return Status::Ok;
}

// The template bodies are in this source file, so other files can link only to the versions
// instantiated here. A new public template, or a changed signature, needs its line in this list.
#define XQ_FILTER_STATES(T)                                                                                  \
    template Status IirGetStateSize<T>(IirForm, int, int*);                                                  \
    template Status IirInit<T>(IirForm, IirState<T>**, const T*, int, const T*, void*);                      \
    template Status Iir<T>(const T*, T*, int, IirState<T>*);                                                 \
    template Status IirSetDelayLine<T>(IirState<T>*, const T*);                                              \
    template Status IirGetDelayLine<T>(const IirState<T>*, T*);                                              \
    template Status FirSRInit<T>(const T*, int, FirSpec<T>**, void*);                                        \
    template Status FirSR<T>(const T*, T*, int, const FirSpec<T>*, const T*, T*, void*);                     \
    template Status FirMRInit<T>(const T*, int, int, int, int, int, FirMRSpec<T>**, void*);                  \
    template Status FirMR<T>(const T*, T*, int, const FirMRSpec<T>*, const T*, T*, void*);
XQ_FILTER_STATES(float)
XQ_FILTER_STATES(double)
#undef XQ_FILTER_STATES

} // namespace XqPlatform::Vector
