#pragma once

#include <cstdint>
#include <cstring>

// Conversions between linear amplitude and decibels. -400 dB stands for silence everywhere.
// All functions are pure and reentrant: any thread, the audio thread included; no allocation, no lock.
namespace DSP {

// Inputs below `threshold` give `belowValue`; others give e^(input * factor).
struct DBToAmpParams {
    float threshold = -400.0f;
    float belowValue = 0.0f;
    float factor = 0.115129255f; // ln(10) / 20
};

// ln(max(input, floor)) * factor.
struct AmpToDBParams {
    float factor = 8.685889f; // 20 / ln(10)
    float floor = 1e-20f;
};

// ln(max(input, floor)).
struct LogParams {
    float floor = 1e-20f;
};

// log2(10) / 20 and 20 / log2(10), from the single-precision base-2 logarithm of 10.
extern const float kDBToLog2;
extern const float kLog2ToDB;

// Whole arrays: groups of four go through SSE, the remaining count % 4 through expf / logf.
// Pointers need no alignment; `in` and `out` may be the same array.
void DBToAmpArray(uint32_t count, const float* in, float* out);
void DBToAmpArray(uint32_t count, const float* in, float* out, const DBToAmpParams& params);
void AmpToDBArray(uint32_t count, const float* in, float* out);
void AmpToDBArray(uint32_t count, const float* in, float* out, const AmpToDBParams& params);
void LogArray(uint32_t count, const float* in, float* out, const LogParams& params);

// c0 + c1 x + ... + cN x^N, Horner form.
template <int N> struct Polynomial {
    static_assert(N == 4 || N == 6 || N == 7, "4, 6 or 7 coefficients");
    float c[N];
    float operator()(float x) const
    {
        float r = c[N - 1];
        for (int i = N - 2; i >= 0; --i) {
            r = r * x + c[i];
        }
        return r;
    }
};

namespace detail {

inline float BitsToFloat(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

inline uint32_t FloatToBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

struct CoarseExp2Poly {
    float operator()(float f) const { return 1.0f + f * (0.6934787f + f * (0.23392968f + f * 0.07211338f)); }
};

struct FineExp2Poly {
    float operator()(float f) const
    {
        const float f2 = f * f;
        const float even = 1.0f + f2 * (0.24020883f + f2 * 0.009213075f);
        const float odd = 0.69314754f + f2 * (0.05564866f + f2 * 0.0017814323f);
        return even + f * odd;
    }
};

// (m - 1) * Q(m)
struct CoarseLog2Poly {
    float operator()(float m) const
    {
        return (m - 1.0f) * (3.416757f + m * (-4.189488f + m * (3.2039194f + m * -0.9889446f)));
    }
};

struct FineLog2Poly {
    float operator()(float m) const
    {
        const float m2 = m * m;
        const float even = 4.18622f + m2 * (18.05893f + m2 * (17.589153f + m2 * 1.4291084f));
        const float odd = -9.500294f + m2 * (-22.666098f + m2 * -7.654323f);
        return (m - 1.0f) * (even + m * odd);
    }
};

} // namespace detail

// 2^t from the exponent bits and P(fraction); `poly` is P.
template <typename Poly> inline float FastExp2Generic(float t, Poly poly)
{
    if (t != t) {
        return t;
    }
    // Beyond these bounds the exponent saturates anyway; clamping keeps the integer cast defined.
    if (t < -200.0f) {
        return 0.0f;
    }
    if (t > 200.0f) {
        t = 200.0f;
    }
    int n = static_cast<int>(t);
    if (t < 0.0f) {
        n -= 1;
    }
    int e = n + 127;
    if (e <= 0) {
        return 0.0f;
    }
    if (e > 255) {
        e = 255;
    }
    const float s = detail::BitsToFloat(static_cast<uint32_t>(e) << 23);
    const float f = t - static_cast<float>(n);
    return poly(f) * s;
}

// log2(x) for x > 0: exponent plus `poly(m)`, where poly gives (m - 1) * Q(m) for m in [0.5, 1).
template <typename Poly> inline float FastLog2Generic(float x, Poly poly)
{
    const uint32_t b = detail::FloatToBits(x);
    int e = static_cast<int>(b >> 23) - 126;
    float m = detail::BitsToFloat((b & 0x807FFFFFu) | (126u << 23));
    if (m == 0.5f) {
        // Powers of two come out exact.
        m = 1.0f;
        e -= 1;
    }
    return static_cast<float>(e) + poly(m);
}

template <typename Poly> inline float FastDBToAmpGeneric(float x, Poly poly)
{
    if (x < -400.0f) {
        return 0.0f;
    }
    return FastExp2Generic(x * kDBToLog2, poly);
}

template <typename Poly> inline float FastAmpToDBGeneric(float x, Poly poly)
{
    if (x == 0.0f) {
        return -400.0f;
    }
    return FastLog2Generic(x, poly) * kLog2ToDB;
}

inline float FastExp2(float t)
{
    return FastExp2Generic(t, detail::CoarseExp2Poly{});
}
inline float FastExp2Fine(float t)
{
    return FastExp2Generic(t, detail::FineExp2Poly{});
}
inline float FastLog2(float x)
{
    return FastLog2Generic(x, detail::CoarseLog2Poly{});
}
inline float FastLog2Fine(float x)
{
    return FastLog2Generic(x, detail::FineLog2Poly{});
}
inline float FastDBToAmp(float x)
{
    return FastDBToAmpGeneric(x, detail::CoarseExp2Poly{});
}
inline float FastDBToAmpFine(float x)
{
    return FastDBToAmpGeneric(x, detail::FineExp2Poly{});
}
inline float FastAmpToDB(float x)
{
    return FastAmpToDBGeneric(x, detail::CoarseLog2Poly{});
}
inline float FastAmpToDBFine(float x)
{
    return FastAmpToDBGeneric(x, detail::FineLog2Poly{});
}

void FastAmpToDBArray(uint32_t count, const float* in, float* out);

} // namespace DSP
