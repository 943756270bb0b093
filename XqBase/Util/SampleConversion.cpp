#include "XqBase/Util/SampleConversion.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Util {

namespace {

// Clamps with NaN taken as 0.
inline double Clamp(double v, double lo, double hi)
{
    if (!(v >= lo)) {
        return v != v ? 0.0 : lo;
    }
    return v > hi ? hi : v;
}

} // namespace

void ConvertU8ToFloat(uint32_t count, const uint8_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = (static_cast<float>(source[i]) - 128.0f) / 128.0f;
    }
}

void ConvertS16ToFloat(uint32_t count, const int16_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(source[i]) / 32768.0f;
    }
}

void ConvertS24ToFloat(uint32_t count, const uint8_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = source + 3 * i;
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                         static_cast<uint32_t>(p[2]) << 16);
        v = (v ^ 0x800000) - 0x800000;
        destination[i] = static_cast<float>(v) / 8388608.0f;
    }
}

void ConvertS32ToFloat(uint32_t count, const int32_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(static_cast<double>(source[i]) / 2147483648.0);
    }
}

void ConvertS24In32ToFloat(uint32_t count, const int32_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t v =
            ((static_cast<int32_t>(static_cast<uint32_t>(source[i]) & 0xFFFFFF)) ^ 0x800000) - 0x800000;
        destination[i] = static_cast<float>(v) / 8388608.0f;
    }
}

void ConvertFloatToU8(uint32_t count, const float* source, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const double v = std::nearbyint(Clamp(128.0 * source[i], -128.0, 127.0));
        destination[i] = static_cast<uint8_t>(static_cast<int>(v) + 128);
    }
}

void ConvertFloatToS16(uint32_t count, const float* source, int16_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<int16_t>(std::nearbyint(Clamp(32768.0 * source[i], -32768.0, 32767.0)));
    }
}

int32_t FloatToS24(float x)
{
    float c = x != x ? 0.0f : x;
    c = c < -1.0f ? -1.0f : (c > 0.9999999f ? 0.9999999f : c);
    const double scaled = static_cast<double>(c) * 8388608.0;
    return static_cast<int32_t>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
}

void ConvertFloatToS24(uint32_t count, const float* source, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint32_t>(FloatToS24(source[i]));
        destination[3 * i] = static_cast<uint8_t>(v);
        destination[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        destination[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
}

void ConvertFloatToS32(uint32_t count, const float* source, int32_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<int32_t>(
            std::nearbyint(Clamp(2147483648.0 * source[i], -2147483648.0, 2147483647.0)));
    }
}

void ConvertFloatToS24In32(uint32_t count, const float* source, int32_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = FloatToS24(source[i]);
    }
}

void ConvertIntegerToFloat(uint32_t count, const void* source, float* destination, int32_t type)
{
    switch (type) {
    case kSampleU8:
        ConvertU8ToFloat(count, static_cast<const uint8_t*>(source), destination);
        break;
    case kSampleS16:
        ConvertS16ToFloat(count, static_cast<const int16_t*>(source), destination);
        break;
    case kSampleS24:
        ConvertS24ToFloat(count, static_cast<const uint8_t*>(source), destination);
        break;
    case kSampleS32:
        ConvertS32ToFloat(count, static_cast<const int32_t*>(source), destination);
        break;
    default:
        break;
    }
}

void ConvertFloatToInteger(uint32_t count, const float* source, void* destination, int32_t type)
{
    switch (type) {
    case kSampleU8:
        ConvertFloatToU8(count, source, static_cast<uint8_t*>(destination));
        break;
    case kSampleS16:
        ConvertFloatToS16(count, source, static_cast<int16_t*>(destination));
        break;
    case kSampleS24:
        ConvertFloatToS24(count, source, static_cast<uint8_t*>(destination));
        break;
    case kSampleS32:
        ConvertFloatToS32(count, source, static_cast<int32_t*>(destination));
        break;
    default:
        break;
    }
}

namespace {

// The vector helpers are inlined into each clone; their ABI never crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double D4 __attribute__((vector_size(32)));
typedef float F4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef int64_t L4 __attribute__((vector_size(32)));
typedef uint64_t UL4 __attribute__((vector_size(32)));

// Below this magnitude a double rounds to a finite float.
constexpr double kFloatLimit = 0x1.ffffffp127;

// True when DitheredNarrow draws for x.
__attribute__((always_inline)) inline bool Draws(double x)
{
    const double a = std::fabs(x);
    return a > 1e-30 && a < kFloatLimit;
}

// NextFloat of four raw draws: the halves convert exactly and their sum rounds once, as the
// conversion of the whole does; the power-of-two scale is exact.
__attribute__((always_inline)) inline D4 DrawsToDouble(U4 u)
{
    const F4 hi = __builtin_convertvector(reinterpret_cast<I4>(u >> 16), F4) * 65536.0f;
    const F4 lo = __builtin_convertvector(reinterpret_cast<I4>(u & 0xFFFFu), F4);
    return __builtin_convertvector((hi + lo) * 2.3283064365386963e-10f, D4);
}

// Where a chunk keeps the draws of value k: per four values, their first draws and then their
// second ones, so that a vector loads each half as it is.
__attribute__((always_inline)) inline uint32_t DrawSlot(uint32_t k, uint32_t second)
{
    return 8 * (k / 4) + 4 * second + k % 4;
}

// DitheredNarrow's arithmetic on four values with their two draws each (as DrawSlot keeps them),
// the same operations in the same order (this file is built without fused multiply-adds). Clears
// `all` unless every value draws.
__attribute__((always_inline)) inline F4 Narrow4(const double* source, const uint32_t* draws, L4& all)
{
    D4 x;
    std::memcpy(&x, source, sizeof(x));
    const D4 magnitude = reinterpret_cast<D4>(reinterpret_cast<L4>(x) & 0x7FFFFFFFFFFFFFFFll);
    all &= (magnitude > 1e-30) & (magnitude < kFloatLimit);
    const F4 f = __builtin_convertvector(x, F4);
    const U4 bits = reinterpret_cast<U4>(f);
    const L4 e = __builtin_convertvector(reinterpret_cast<I4>((bits >> 23) & 0xFFu) - 126, L4);
    const F4 mf = reinterpret_cast<F4>((bits & 0x807FFFFFu) | (126u << 23));
    const D4 xs = x * reinterpret_cast<D4>(reinterpret_cast<UL4>(1023 - e) << 52);
    const D4 diff = __builtin_convertvector(mf, D4) - xs;
    const D4 d = reinterpret_cast<D4>(reinterpret_cast<L4>(diff) & 0x7FFFFFFFFFFFFFFFll);
    const D4 amplitude = 0.56 + 23000000.0 * d;
    const D4 step = reinterpret_cast<D4>(reinterpret_cast<UL4>(1023 + e - 24) << 52);
    U4 raw1, raw2;
    std::memcpy(&raw1, draws, sizeof(raw1));
    std::memcpy(&raw2, draws + 4, sizeof(raw2));
    const D4 du = DrawsToDouble(raw2) - DrawsToDouble(raw1);
    return __builtin_convertvector(x + du * step * amplitude, F4);
}

// The generator's step is linear over GF(2) (shifts, rotations and exclusive ors of the state), so
// jumping ahead is a 128 x 128 bit matrix; kept as the jumps of each nibble of the state, one
// exclusive or per nibble.
struct JumpTable {
    U4 entry[32][16];
};

constexpr JumpTable MakeJumpTable(uint32_t steps)
{
    // By linearity a nibble's jump is the exclusive or of its bits' jumps, so only the 128 single
    // bits are stepped: few enough steps for any compiler's constant evaluation.
    U4 bit[128] = {};
    for (uint32_t b = 0; b < 128; ++b) {
        uint32_t words[4] = {0, 0, 0, 0};
        words[b / 32] = uint32_t{1} << (b % 32);
        Xoshiro128PlusState s{words[0], words[1], words[2], words[3]};
        for (uint32_t k = 0; k < steps; ++k) {
            NextUInt32(s);
        }
        bit[b] = U4{s.s0, s.s1, s.s2, s.s3};
    }
    JumpTable table{};
    for (uint32_t nibble = 0; nibble < 32; ++nibble) {
        for (uint32_t value = 0; value < 16; ++value) {
            U4 sum = {0, 0, 0, 0};
            for (uint32_t i = 0; i < 4; ++i) {
                if ((value >> i) & 1u) {
                    sum ^= bit[4 * nibble + i];
                }
            }
            table.entry[nibble][value] = sum;
        }
    }
    return table;
}

// Draws per generator lane: short lanes for short runs, long ones where a run fills all eight,
// which take the same seven jumps for four times the draws.
constexpr uint32_t kLaneDraws = 64;
constexpr uint32_t kLongLaneDraws = 256;

template <uint32_t Steps> struct Jump {
    static constexpr JumpTable table = MakeJumpTable(Steps);
};

// The state Steps steps on.
template <uint32_t Steps> __attribute__((always_inline)) inline U4 JumpAhead(U4 state)
{
    const JumpTable& jump = Jump<Steps>::table;
    U4 a = {0, 0, 0, 0};
    U4 b = {0, 0, 0, 0};
    for (uint32_t word = 0; word < 4; ++word) {
        const uint32_t w = state[word];
        for (uint32_t n = 0; n < 8; n += 2) {
            a ^= jump.entry[8 * word + n][(w >> (4 * n)) & 15u];
            b ^= jump.entry[8 * word + n + 1][(w >> (4 * n + 4)) & 15u];
        }
    }
    return a ^ b;
}

// Columns of eight rows of eight: out[l][i] = rows[i][l].
__attribute__((always_inline)) inline void Transpose8(const U8* rows, U8* out)
{
    U8 t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = __builtin_shufflevector(rows[i], rows[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[i + 1] = __builtin_shufflevector(rows[i], rows[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    U8 u[8];
    for (int i = 0; i < 8; i += 4) {
        u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int l = 0; l < 4; ++l) {
        out[l] = __builtin_shufflevector(u[l], u[l + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        out[l + 4] = __builtin_shufflevector(u[l], u[l + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The next 2 * pairs draws, as NextUInt32 gives them one after another, at their DrawSlot: up to eight lanes,
// each LaneDraws on from the one before, step side by side, and the rest follows one at a time.
template <uint32_t LaneDraws>
__attribute__((always_inline)) inline void DrawPairs(Xoshiro128PlusState& state, uint32_t* draws, uint32_t pairs)
{
    constexpr uint32_t kLanes = 8;
    constexpr uint32_t kLanePairs = LaneDraws / 2;
    const uint32_t lanes = pairs / kLanePairs < kLanes ? pairs / kLanePairs : kLanes;
    if (lanes >= 2) {
        U8 s0, s1, s2, s3;
        U4 lane = {state.s0, state.s1, state.s2, state.s3};
        for (uint32_t l = 0; l < kLanes; ++l) {
            s0[l] = lane[0];
            s1[l] = lane[1];
            s2[l] = lane[2];
            s3[l] = lane[3];
            if (l + 1 < lanes) {
                lane = JumpAhead<LaneDraws>(lane);
            }
        }
        for (uint32_t block = 0; block < LaneDraws; block += kLanes) {
            U8 rows[kLanes];
            for (uint32_t k = 0; k < kLanes; ++k) {
                rows[k] = s0 + s3;
                const U8 t = s1 << 9;
                s2 ^= s0;
                s3 ^= s1;
                s1 ^= s2;
                s0 ^= s3;
                s2 ^= t;
                s3 = (s3 << 11) | (s3 >> 21);
            }
            // Rows taken even steps first: each lane's column then holds four values' first draws
            // and then their second ones, as DrawSlot places them.
            const U8 ordered[kLanes] = {rows[0], rows[2], rows[4], rows[6],
                                        rows[1], rows[3], rows[5], rows[7]};
            U8 columns[kLanes];
            Transpose8(ordered, columns);
            for (uint32_t l = 0; l < lanes; ++l) {
                std::memcpy(draws + l * LaneDraws + block, &columns[l], sizeof(U8));
            }
        }
        state = Xoshiro128PlusState{s0[lanes - 1], s1[lanes - 1], s2[lanes - 1], s3[lanes - 1]};
    }
    for (uint32_t k = lanes >= 2 ? lanes * kLanePairs : 0; k < pairs; ++k) {
        draws[DrawSlot(k, 0)] = NextUInt32(state);
        draws[DrawSlot(k, 1)] = NextUInt32(state);
    }
}

// A run's chunks: of eight long lanes while the run fills them, then of at most eight short ones.
constexpr uint32_t kChunk = 4 * kLaneDraws;
constexpr uint32_t kLongChunk = 4 * kLongLaneDraws;

__attribute__((always_inline)) inline uint32_t ChunkLength(uint32_t left)
{
    return left >= kLongChunk ? kLongChunk : left < kChunk ? left : kChunk;
}

__attribute__((always_inline)) inline void DrawChunk(Xoshiro128PlusState& state, uint32_t* draws, uint32_t n)
{
    if (n == kLongChunk) {
        DrawPairs<kLongLaneDraws>(state, draws, n);
    } else {
        DrawPairs<kLaneDraws>(state, draws, n);
    }
}

} // namespace

namespace {

#define XQ_NARROW_AVX2 __attribute__((target("avx2,fma")))

// 1e-30 < |x| < kFloatLimit on the bits of |x| as one signed comparison: the bits moved so that the
// range starts at the lowest signed value.
constexpr int64_t kDrawShift = static_cast<int64_t>((1ull << 63) - std::bit_cast<uint64_t>(1e-30) - 1);
constexpr int64_t kDrawBound = static_cast<int64_t>(
    (std::bit_cast<uint64_t>(kFloatLimit) - std::bit_cast<uint64_t>(1e-30) - 1) ^ (1ull << 63));

// Narrow4 in AVX2 instructions with the same results (no fused multiply-add rounds what Narrow4
// rounds). Powers of two carry the exponent arithmetic, and scaling by them is exact: the step
// 2^(e - 24) with the draws' 2^-32 is f's leading power of two, 2^(e - 1), times 2^-55, and the
// amplitude times the step is
// 0.56 step + 23e6 2^-56 |f - x|, each product and the sum rounded as the amplitude's are. A draw's
// halves convert exactly and their sum rounds once (one multiply-add, the product being exact).
XQ_NARROW_AVX2 __attribute__((always_inline)) inline __m128 Narrow4Avx2(const double* source,
                                                                        const uint32_t* draws, __m256i& all)
{
    const __m256d x = _mm256_loadu_pd(source);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256i magnitude = _mm256_castpd_si256(_mm256_and_pd(x, absMask));
    all = _mm256_and_si256(all,
                           _mm256_cmpgt_epi64(_mm256_set1_epi64x(kDrawBound),
                                              _mm256_add_epi64(magnitude, _mm256_set1_epi64x(kDrawShift))));
    const __m256d f = _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
    const __m256d step = _mm256_castsi256_pd(_mm256_sub_epi64(
        _mm256_castpd_si256(_mm256_and_pd(f, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000ll)))),
        _mm256_set1_epi64x(55ll << 52)));
    const __m256d error = _mm256_and_pd(_mm256_sub_pd(f, x), absMask);
    const __m256d scale = _mm256_add_pd(_mm256_mul_pd(step, _mm256_set1_pd(0.56)),
                                        _mm256_mul_pd(error, _mm256_set1_pd(23000000.0 * 0x1p-56)));
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws));
    const __m256 rounded =
        _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(raw, 16)), _mm256_set1_ps(65536.0f),
                        _mm256_cvtepi32_ps(_mm256_and_si256(raw, _mm256_set1_epi32(0xFFFF))));
    const __m256d du = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(rounded, 1)),
                                     _mm256_cvtps_pd(_mm256_castps256_ps128(rounded)));
    return _mm256_cvtpd_ps(_mm256_add_pd(x, _mm256_mul_pd(du, scale)));
}

// A chunk's values in at most two pieces: value j < n1 at x1[j] and y1[j], the others at x2[j - n1]
// and y2[j - n1].
struct ChunkPieces {
    const double* x1;
    float* y1;
    uint32_t n1;
    const double* x2;
    float* y2;

    __attribute__((always_inline)) double X(uint32_t j) const { return j < n1 ? x1[j] : x2[j - n1]; }
    __attribute__((always_inline)) float& Y(uint32_t j) const { return j < n1 ? y1[j] : y2[j - n1]; }
    // Values j to j + 3, which start in the first piece and end in the second, copied out.
    __attribute__((always_inline)) void Gather(uint32_t j, double* x) const
    {
        for (uint32_t i = 0; i < 4; ++i) {
            x[i] = X(j + i);
        }
    }
    __attribute__((always_inline)) void Scatter(uint32_t j, const float* y) const
    {
        for (uint32_t i = 0; i < 4; ++i) {
            Y(j + i) = y[i];
        }
    }
};

// What follows a chunk's vector pass: its last values one at a time, or, where a value draws
// nothing, the whole chunk again one value at a time.
__attribute__((always_inline)) inline void FinishChunk(Xoshiro128PlusState& state,
                                                       const Xoshiro128PlusState& before, const ChunkPieces& c,
                                                       const uint32_t* draws, uint32_t j, uint32_t n, bool drawn)
{
    for (; j < n && drawn; ++j) {
        const double x = c.X(j);
        drawn = Draws(x);
        c.Y(j) = !drawn ? 0.0f
                        : NarrowWithDraws(x, static_cast<float>(draws[DrawSlot(j, 0)]) * 2.3283064365386963e-10f,
                                          static_cast<float>(draws[DrawSlot(j, 1)]) * 2.3283064365386963e-10f);
    }
    if (!drawn) {
        state = before;
        for (j = 0; j < n; ++j) {
            c.Y(j) = DitheredNarrow(state, c.X(j));
        }
    }
}

// One chunk of at most kLongChunk values. The groups of four that lie in one piece are read and
// written where they are, only one across the pieces goes through a copy.
XQ_NARROW_AVX2 void NarrowChunkAvx2(Xoshiro128PlusState& state, const ChunkPieces& c, uint32_t n)
{
    uint32_t draws[2 * kLongChunk];
    const Xoshiro128PlusState before = state;
    DrawChunk(state, draws, n);
    __m256i all = _mm256_set1_epi64x(-1);
    // The pieces in locals: the stores may alias anything.
    const double* const x1 = c.x1;
    float* const y1 = c.y1;
    const double* const x2 = c.x2;
    float* const y2 = c.y2;
    const uint32_t n1 = c.n1;
    const uint32_t groups = n / 4 * 4;
    uint32_t j = 0;
    for (const uint32_t first = n1 / 4 * 4 < groups ? n1 / 4 * 4 : groups; j < first; j += 4) {
        _mm_storeu_ps(y1 + j, Narrow4Avx2(x1 + j, draws + 2 * j, all));
    }
    if (j < n1 && j < groups) {
        double x[4];
        float y[4];
        c.Gather(j, x);
        _mm_storeu_ps(y, Narrow4Avx2(x, draws + 2 * j, all));
        c.Scatter(j, y);
        j += 4;
    }
    for (; j < groups; j += 4) {
        _mm_storeu_ps(y2 + (j - n1), Narrow4Avx2(x2 + (j - n1), draws + 2 * j, all));
    }
    FinishChunk(state, before, c, draws, j, n, _mm256_movemask_pd(_mm256_castsi256_pd(all)) == 15);
}

// A chunk's draws come first, as if every value drew, lanes of the generator side by side; then the
// arithmetic runs four wide. A chunk with a value that draws nothing is redone one value at a time.
void NarrowChunkBaseline(Xoshiro128PlusState& state, const ChunkPieces& c, uint32_t n)
{
    uint32_t draws[2 * kLongChunk];
    const Xoshiro128PlusState before = state;
    DrawChunk(state, draws, n);
    L4 all = {-1, -1, -1, -1};
    const double* const x1 = c.x1;
    float* const y1 = c.y1;
    const double* const x2 = c.x2;
    float* const y2 = c.y2;
    const uint32_t n1 = c.n1;
    const uint32_t groups = n / 4 * 4;
    uint32_t j = 0;
    for (const uint32_t first = n1 / 4 * 4 < groups ? n1 / 4 * 4 : groups; j < first; j += 4) {
        const F4 r = Narrow4(x1 + j, draws + 2 * j, all);
        std::memcpy(y1 + j, &r, sizeof(r));
    }
    if (j < n1 && j < groups) {
        double x[4];
        c.Gather(j, x);
        const F4 r = Narrow4(x, draws + 2 * j, all);
        float y[4];
        std::memcpy(y, &r, sizeof(r));
        c.Scatter(j, y);
        j += 4;
    }
    for (; j < groups; j += 4) {
        const F4 r = Narrow4(x2 + (j - n1), draws + 2 * j, all);
        std::memcpy(y2 + (j - n1), &r, sizeof(r));
    }
    FinishChunk(state, before, c, draws, j, n, (all[0] & all[1] & all[2] & all[3]) != 0);
}

// The runs one after another in chunks as one run would take them, so that the runs' ends cost no
// short chunks of their own: a chunk that spans the end of one run goes on in the next where it is,
// one over more runs (runs shorter than a chunk) is gathered and scattered.
void NarrowRuns(Xoshiro128PlusState& state, const double* const* sources, float* const* destinations,
                uint32_t runs, uint32_t count, bool wide)
{
    const uint64_t total = static_cast<uint64_t>(runs) * count;
    for (uint64_t start = 0, n = 0; start < total; start += n) {
        n = ChunkLength(static_cast<uint32_t>(total - start < kLongChunk ? total - start : kLongChunk));
        const auto run = static_cast<uint32_t>(start / count);
        const auto at = static_cast<uint32_t>(start % count);
        const auto chunk = static_cast<uint32_t>(n);
        if (at + chunk <= 2 * static_cast<uint64_t>(count)) {
            const uint32_t first = at + chunk <= count ? chunk : count - at;
            const ChunkPieces pieces{sources[run] + at, destinations[run] + at, first,
                                     first < chunk ? sources[run + 1] : nullptr,
                                     first < chunk ? destinations[run + 1] : nullptr};
            wide ? NarrowChunkAvx2(state, pieces, chunk) : NarrowChunkBaseline(state, pieces, chunk);
            continue;
        }
        double x[kLongChunk];
        float y[kLongChunk];
        for (uint32_t j = 0, r = run, i = at; j < chunk; j += count - i, ++r, i = 0) {
            std::memcpy(x + j, sources[r] + i,
                        sizeof(double) * (chunk - j < count - i ? chunk - j : count - i));
        }
        const ChunkPieces gathered{x, y, chunk, nullptr, nullptr};
        wide ? NarrowChunkAvx2(state, gathered, chunk) : NarrowChunkBaseline(state, gathered, chunk);
        for (uint32_t j = 0, r = run, i = at; j < chunk; j += count - i, ++r, i = 0) {
            std::memcpy(destinations[r] + i, y + j,
                        sizeof(float) * (chunk - j < count - i ? chunk - j : count - i));
        }
    }
}

} // namespace

void DitheredNarrowBlock(Xoshiro128PlusState& state, const double* source, float* destination, uint32_t count,
                         XqPlatform::Vector::Kernels kernels)
{
    NarrowRuns(state, &source, &destination, 1, count, XqPlatform::Vector::UsesAvx2(kernels));
}

void DitheredNarrowRuns(Xoshiro128PlusState& state, const double* const* sources, float* const* destinations,
                        uint32_t runs, uint32_t count, XqPlatform::Vector::Kernels kernels)
{
    NarrowRuns(state, sources, destinations, runs, count, XqPlatform::Vector::UsesAvx2(kernels));
}

} // namespace Util
