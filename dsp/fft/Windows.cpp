#include "dsp/fft/Windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP {

double BesselI0(double x)
{
    if (x == 0.0) {
        return 1.0;
    }
    static constexpr double kP[15] = {2.10580722890567e-23, 3.80715242345326e-20, 4.794402575483e-17,
                                      4.35125971262668e-14, 3.0093112711296e-11,  1.60224679395361e-8,
                                      6.54858370096785e-6,  0.00202591084143397,  0.463076284721,
                                      75.4337328948189,     8307.92541809429,     571661.130563785,
                                      21641557.2361227,     356644482.244025,     1440482982.27235};
    const double y = x * x;
    double p = kP[0];
    for (int i = 1; i < 15; ++i) {
        p = p * y + kP[i];
    }
    const double q = ((y - 3076.46912682801) * y + 3476263.32405882) * y - 1440482982.27235;
    return -p / q;
}

double BesselI0Series(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x * 0.5) / k;
        const double square = term * term;
        sum += square;
        if (square < 1e-10 * sum) {
            break;
        }
    }
    return sum;
}

namespace {

template <typename T> T MakeKBD(T* window, int count, double alpha)
{
    const int half = count / 2;
    const double a = alpha * std::numbers::pi;
    double total = 0.0;
    for (int i = 0; i <= half; ++i) {
        const double r = 4.0 * i / count - 1.0;
        total += BesselI0(a * std::sqrt(std::max(0.0, 1.0 - r * r)));
    }
    double running = 0.0;
    T last = T(0);
    for (int j = 0; j < half; ++j) {
        const double r = 4.0 * j / count - 1.0;
        running += BesselI0(a * std::sqrt(std::max(0.0, 1.0 - r * r)));
        last = static_cast<T>(std::sqrt(running / total));
        window[j] = last;
        window[count - 1 - j] = last;
    }
    return last;
}

template <typename T> double KaiserWeights(T* buffer, int count, double beta, double (*i0)(double))
{
    const double c = (count - 1) / 2.0;
    const double b = i0(beta);
    double sum = 0.0;
    const int upper = (count + 1) / 2;
    for (int i = 0; i < upper; ++i) {
        const double r = c == 0.0 ? 0.0 : (i - c) / c;
        const double g = i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / b;
        buffer[i] = static_cast<T>(buffer[i] * g);
        sum += g;
        if (i < count / 2) {
            buffer[count - 1 - i] = static_cast<T>(buffer[count - 1 - i] * g);
            sum += g;
        }
    }
    return sum;
}

} // namespace

float MakeKBDWindow(float* window, int count, double alpha)
{
    return MakeKBD(window, count, alpha);
}
double MakeKBDWindow(double* window, int count, double alpha)
{
    return MakeKBD(window, count, alpha);
}

void ApplyKaiserWindow(float* buffer, int count, double beta, int mode)
{
    if (count <= 0) {
        return;
    }
    const double sum = KaiserWeights(buffer, count, beta, &BesselI0);
    if (mode == 2) {
        return;
    }
    const float scale = static_cast<float>(count / sum);
    for (int i = 0; i < count; ++i) {
        buffer[i] *= scale;
    }
}

namespace {

// The vector helpers are inlined into each clone; their ABI never crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double D4 __attribute__((vector_size(32)));
typedef long long L4 __attribute__((vector_size(32)));

// BesselI0Series of four arguments: each lane takes the scalar series' steps and stops where it
// stops. The clones leave out fused multiply-adds so the sums round as the scalar ones do.
// The four values are passed in memory: a vector argument would take the baseline clone's ABI.
__attribute__((always_inline)) inline void BesselI0Series4(double* values)
{
    const D4 x = {values[0], values[1], values[2], values[3]};
    D4 sum = {1.0, 1.0, 1.0, 1.0};
    D4 term = sum;
    L4 active = {-1, -1, -1, -1};
    const D4 half = x * 0.5;
    for (int k = 1; k < 50; ++k) {
        term *= half / static_cast<double>(k);
        const D4 square = term * term;
        const D4 next = sum + square;
        sum = reinterpret_cast<D4>((reinterpret_cast<L4>(next) & active) | (reinterpret_cast<L4>(sum) & ~active));
        active &= ~(square < 1e-10 * next);
        // Steps after every lane stopped change nothing; testing every step costs more than they do.
        if ((k & 7) == 0 && (active[0] | active[1] | active[2] | active[3]) == 0) {
            break;
        }
    }
    for (int l = 0; l < 4; ++l) {
        values[l] = sum[l];
    }
}

// The ifunc resolver of a cloned function runs before ThreadSanitizer's runtime is ready, so
// sanitized thread builds keep the baseline version only.
#if defined(__SANITIZE_THREAD__)
#define XQ_WINDOW_CLONES
#else
#define XQ_WINDOW_CLONES __attribute__((target_clones("avx", "default")))
#endif

// KaiserWeights with the series I0, its Bessel values four at a time in chunks; the weights are
// applied and summed in the same order.
XQ_WINDOW_CLONES double KaiserSeriesWeights(double* buffer, int count, double beta)
{
    constexpr int kChunk = 64;
    double g[kChunk];
    const double c = (count - 1) / 2.0;
    const double b = BesselI0Series(beta);
    double sum = 0.0;
    const int upper = (count + 1) / 2;
    for (int start = 0; start < upper; start += kChunk) {
        const int n = std::min(kChunk, upper - start);
        for (int j = 0; j < n; ++j) {
            const int i = start + j;
            const double r = c == 0.0 ? 0.0 : (i - c) / c;
            g[j] = beta * std::sqrt(std::max(0.0, 1.0 - r * r));
        }
        int j = 0;
        for (; j + 4 <= n; j += 4) {
            BesselI0Series4(g + j);
        }
        for (; j < n; ++j) {
            g[j] = BesselI0Series(g[j]);
        }
        for (j = 0; j < n; ++j) {
            const int i = start + j;
            const double w = g[j] / b;
            buffer[i] = buffer[i] * w;
            sum += w;
            if (i < count / 2) {
                buffer[count - 1 - i] = buffer[count - 1 - i] * w;
                sum += w;
            }
        }
    }
    return sum;
}

} // namespace

void ApplyKaiserWindowDouble(double* buffer, int count, double beta)
{
    if (count <= 0) {
        return;
    }
    const double scale = count / KaiserSeriesWeights(buffer, count, beta);
    for (int i = 0; i < count; ++i) {
        buffer[i] *= scale;
    }
}

float MakeHannPowerWindow(float* window, int count, int mode, float power)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double h = (1.0 - std::cos(2.0 * std::numbers::pi * (i + 0.5) / count)) / 2.0;
        const double w = power == 1.0f ? h : std::pow(h, static_cast<double>(power));
        window[i] = static_cast<float>(w);
        sum += mode == 0 ? w * w : w;
    }
    if (count <= 0 || sum <= 0.0) {
        return 1.0f;
    }
    const double factor = mode == 0 ? 1.0 / std::sqrt(sum / count) : count / sum;
    if (mode == 2) {
        return static_cast<float>(factor);
    }
    for (int i = 0; i < count; ++i) {
        window[i] = static_cast<float>(window[i] * factor);
    }
    return 1.0f;
}

void MakeBlackmanWindow(float* window, unsigned count)
{
    const float twoPi = 2.0f * std::numbers::pi_v<float>;
    for (unsigned i = 0; i < count; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        window[i] = 0.42f - 0.5f * std::cos(twoPi * t) + 0.08f * std::cos(2.0f * twoPi * t);
    }
}

} // namespace DSP
