#pragma once

#include <cstddef>
#include <cstdint>

namespace XqResampler::detail {

// The polyphase loop of one call: outputs whose window fits (all of them when `untilFull` is
// false), at most `maxOutputs`. Built for AVX2/FMA as well, chosen at load time.
struct PolyphaseRun {
    const double* table;
    const std::uint32_t* advance;
    const std::uint32_t* nextPhase;
    const std::uint32_t* phaseRow;
    const double* history;
    std::size_t stride;
    std::uint32_t taps;
    std::uint32_t channels;
};
std::uint32_t RunPolyphase(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs,
                           bool untilFull, std::int64_t fill, std::int64_t& position, std::uint32_t& phase);

// Sum of x[k] * c[k]; four running sums so the loop vectorises.
inline double DotProduct(const double* x, const double* c, std::uint32_t n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        s0 += x[k] * c[k];
        s1 += x[k + 1] * c[k + 1];
        s2 += x[k + 2] * c[k + 2];
        s3 += x[k + 3] * c[k + 3];
    }
    for (; k < n; ++k) {
        s0 += x[k] * c[k];
    }
    return (s0 + s1) + (s2 + s3);
}

// Two channels against one coefficient row, sharing the coefficient loads.
inline void DotProduct2(const double* x0, const double* x1, const double* c, std::uint32_t n, double& y0,
                        double& y1)
{
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    std::uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        a0 += x0[k] * c[k];
        a1 += x0[k + 1] * c[k + 1];
        a2 += x0[k + 2] * c[k + 2];
        a3 += x0[k + 3] * c[k + 3];
        b0 += x1[k] * c[k];
        b1 += x1[k + 1] * c[k + 1];
        b2 += x1[k + 2] * c[k + 2];
        b3 += x1[k + 3] * c[k + 3];
    }
    for (; k < n; ++k) {
        a0 += x0[k] * c[k];
        b0 += x1[k] * c[k];
    }
    y0 = (a0 + a1) + (a2 + a3);
    y1 = (b0 + b1) + (b2 + b3);
}

} // namespace XqResampler::detail
