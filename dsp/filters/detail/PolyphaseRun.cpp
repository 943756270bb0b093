#include "dsp/filters/detail/PolyphaseRun.h"

#include "dsp/filters/detail/DoubleVector4.h"

namespace XqResampler::detail {

namespace {

// Two channels against one row. Sixteen-wide steps with four sums per channel: eight independent
// chains cover the latency of the multiply-adds, so the loads set the pace.
__attribute__((always_inline)) inline void Dot2(const double* x0, const double* x1, const double* c,
                                                std::uint32_t n, double& y0, double& y1)
{
    V4 a0 = {}, a1 = {}, a2 = {}, a3 = {}, b0 = {}, b1 = {}, b2 = {}, b3 = {};
    std::uint32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const V4 c0 = Load(c + k);
        const V4 c1 = Load(c + k + 4);
        const V4 c2 = Load(c + k + 8);
        const V4 c3 = Load(c + k + 12);
        a0 += Load(x0 + k) * c0;
        b0 += Load(x1 + k) * c0;
        a1 += Load(x0 + k + 4) * c1;
        b1 += Load(x1 + k + 4) * c1;
        a2 += Load(x0 + k + 8) * c2;
        b2 += Load(x1 + k + 8) * c2;
        a3 += Load(x0 + k + 12) * c3;
        b3 += Load(x1 + k + 12) * c3;
    }
    for (; k + 4 <= n; k += 4) {
        const V4 c0 = Load(c + k);
        a0 += Load(x0 + k) * c0;
        b0 += Load(x1 + k) * c0;
    }
    double s0 = Sum((a0 + a1) + (a2 + a3));
    double s1 = Sum((b0 + b1) + (b2 + b3));
    for (; k < n; ++k) {
        s0 += x0[k] * c[k];
        s1 += x1[k] * c[k];
    }
    y0 = s0;
    y1 = s1;
}

__attribute__((always_inline)) inline double Dot1(const double* x, const double* c, std::uint32_t n)
{
    V4 a0 = {}, a1 = {}, a2 = {}, a3 = {};
    std::uint32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        a0 += Load(x + k) * Load(c + k);
        a1 += Load(x + k + 4) * Load(c + k + 4);
        a2 += Load(x + k + 8) * Load(c + k + 8);
        a3 += Load(x + k + 12) * Load(c + k + 12);
    }
    for (; k + 4 <= n; k += 4) {
        a0 += Load(x + k) * Load(c + k);
    }
    double s = Sum((a0 + a1) + (a2 + a3));
    for (; k < n; ++k) {
        s += x[k] * c[k];
    }
    return s;
}

} // namespace

XQ_RESAMPLER_CLONES std::uint32_t
RunPolyphase(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs, bool untilFull,
             std::int64_t fill, std::int64_t& position, std::uint32_t& phase)
{
    const std::uint32_t T = run.taps;
    const std::size_t stride = run.stride;
    std::int64_t p = position;
    std::uint32_t ph = phase;
    std::uint32_t o = 0;
    while (o < maxOutputs && (!untilFull || p + T <= fill)) {
        const double* row = run.table + static_cast<std::size_t>(run.phaseRow[ph]) * T;
        const double* x = run.history + p;
        std::uint32_t c = 0;
        for (; c + 2 <= run.channels; c += 2) {
            Dot2(x + c * stride, x + (c + 1) * stride, row, T, outputs[c][o], outputs[c + 1][o]);
        }
        for (; c < run.channels; ++c) {
            outputs[c][o] = Dot1(x + c * stride, row, T);
        }
        ++o;
        p += run.advance[ph];
        ph = run.nextPhase[ph];
    }
    position = p;
    phase = ph;
    return o;
}

} // namespace XqResampler::detail
