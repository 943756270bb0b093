/*
 * Computes polyphase resampler outputs as direct dot products in double precision: each output is
 * one row of the coefficient table summed against a window of every channel's history.
 * RunPolyphase picks one of two wrappers around the same inlined Run, which walks position and
 * phase through the advance and nextPhase tables. Run takes outputs in the largest groups the
 * set-up allows: two whole periods, then pairs, then one at a time. The grouped kernels read the
 * pair table, whose copies of a row let two neighbouring outputs share one window, while Single
 * reads the plain table. The stages share only the output count, position and phase, so each
 * resumes where the last one stopped.
 */
#include "dsp/filters/detail/PolyphaseRun.h"

#include "dsp/filters/detail/DoubleVector4.h"

#include <cstring>

namespace XqResampler::detail {

namespace {

// Two channels against one row. Sixteen-wide steps with four sums per channel: eight independent
// chains cover the latency of the multiply-adds, so the loads set the pace.
__attribute__((always_inline)) inline void Dot2(const double* x0, const double* x1, const double* c,
                                                std::uint32_t n, double& y0, double& y1)
{
    // The a sums belong to channel x0 and the b sums to x1; both meet the same coefficient load.
    V4 a0 = {}, a1 = {}, a2 = {}, a3 = {}, b0 = {}, b1 = {}, b2 = {}, b3 = {};
    std::uint32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const V4 c0 = XQ_V4_LOAD(c + k);
        const V4 c1 = XQ_V4_LOAD(c + k + 4);
        const V4 c2 = XQ_V4_LOAD(c + k + 8);
        const V4 c3 = XQ_V4_LOAD(c + k + 12);
        a0 += XQ_V4_LOAD(x0 + k) * c0;
        b0 += XQ_V4_LOAD(x1 + k) * c0;
        a1 += XQ_V4_LOAD(x0 + k + 4) * c1;
        b1 += XQ_V4_LOAD(x1 + k + 4) * c1;
        a2 += XQ_V4_LOAD(x0 + k + 8) * c2;
        b2 += XQ_V4_LOAD(x1 + k + 8) * c2;
        a3 += XQ_V4_LOAD(x0 + k + 12) * c3;
        b3 += XQ_V4_LOAD(x1 + k + 12) * c3;
    }
    // Groups of four left over after the wide steps go into the first sum alone. For n = 23 there
    // is one step of sixteen, one of four, and three values for the scalar loop.
    for (; k + 4 <= n; k += 4) {
        const V4 c0 = XQ_V4_LOAD(c + k);
        a0 += XQ_V4_LOAD(x0 + k) * c0;
        b0 += XQ_V4_LOAD(x1 + k) * c0;
    }
    double s0 = XQ_V4_SUM((a0 + a1) + (a2 + a3));
    double s1 = XQ_V4_SUM((b0 + b1) + (b2 + b3));
    // The scalar tail means n needs no rounding up: nothing past x[n - 1] or c[n - 1] is read.
    for (; k < n; ++k) {
        s0 += x0[k] * c[k];
        s1 += x1[k] * c[k];
    }
    y0 = s0;
    y1 = s1;
}

// One channel against one row, for the channel left over when Dot2 has taken the others in twos.
// It groups its additions as Dot2 does, so a change to the grouping belongs in both.
__attribute__((always_inline)) inline double Dot1(const double* x, const double* c, std::uint32_t n)
{
    V4 a0 = {}, a1 = {}, a2 = {}, a3 = {};
    std::uint32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        a0 += XQ_V4_LOAD(x + k) * XQ_V4_LOAD(c + k);
        a1 += XQ_V4_LOAD(x + k + 4) * XQ_V4_LOAD(c + k + 4);
        a2 += XQ_V4_LOAD(x + k + 8) * XQ_V4_LOAD(c + k + 8);
        a3 += XQ_V4_LOAD(x + k + 12) * XQ_V4_LOAD(c + k + 12);
    }
    for (; k + 4 <= n; k += 4) {
        a0 += XQ_V4_LOAD(x + k) * XQ_V4_LOAD(c + k);
    }
    double s = XQ_V4_SUM((a0 + a1) + (a2 + a3));
    for (; k < n; ++k) {
        s += x[k] * c[k];
    }
    return s;
}

// The four sums of a, b, c and d at once, each added as XQ_V4_SUM adds it: {sum a, sum b} in the
// lower half, {sum c, sum d} in the upper one.
#define XQ_V4_SUM4(a, b, c, d)                                                                     \
    __extension__({                                                                                \
        const ::XqResampler::detail::V4 xqAc_ = __builtin_shufflevector((a), (b), 0, 4, 2, 6) +      \
                                                __builtin_shufflevector((a), (b), 1, 5, 3, 7);      \
        const ::XqResampler::detail::V4 xqBd_ = __builtin_shufflevector((c), (d), 0, 4, 2, 6) +      \
                                                __builtin_shufflevector((c), (d), 1, 5, 3, 7);      \
        __builtin_shufflevector(xqAc_, xqBd_, 0, 1, 4, 5) + __builtin_shufflevector(xqAc_, xqBd_, 2, 3, 6, 7); \
    })

// Two outputs over one window, two channels: each loaded input meets both rows, so a multiply-add
// takes one load instead of one and a half. n is a multiple of 4. y0 and y1 take each channel's two
// outputs.
__attribute__((always_inline)) inline void PairDot2(const double* x0, const double* x1, const double* ca,
                                                    const double* cb, std::uint32_t n, double* y0, double* y1)
{
    // a and b are the sums of rows ca and cb over the even groups of four, e and f the same over
    // the odd ones; the digit is the channel. That makes eight independent chains again.
    V4 a0 = {}, a1 = {}, b0 = {}, b1 = {}, e0 = {}, e1 = {}, f0 = {}, f1 = {};
    std::uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const V4 u0 = XQ_V4_LOAD(x0 + k);
        const V4 u1 = XQ_V4_LOAD(x1 + k);
        const V4 v0 = XQ_V4_LOAD(x0 + k + 4);
        const V4 v1 = XQ_V4_LOAD(x1 + k + 4);
        const V4 p0 = XQ_V4_LOAD(ca + k);
        const V4 q0 = XQ_V4_LOAD(cb + k);
        const V4 p1 = XQ_V4_LOAD(ca + k + 4);
        const V4 q1 = XQ_V4_LOAD(cb + k + 4);
        a0 += u0 * p0;
        a1 += u1 * p0;
        b0 += u0 * q0;
        b1 += u1 * q0;
        e0 += v0 * p1;
        e1 += v1 * p1;
        f0 += v0 * q1;
        f1 += v1 * q1;
    }
    // At most one group of four remains. There is no scalar tail, so an n that is not a multiple
    // of 4 would read past the rows.
    for (; k < n; k += 4) {
        const V4 u0 = XQ_V4_LOAD(x0 + k);
        const V4 u1 = XQ_V4_LOAD(x1 + k);
        const V4 p0 = XQ_V4_LOAD(ca + k);
        const V4 q0 = XQ_V4_LOAD(cb + k);
        a0 += u0 * p0;
        a1 += u1 * p0;
        b0 += u0 * q0;
        b1 += u1 * q0;
    }
    // The lanes come out as {x0 by ca, x0 by cb, x1 by ca, x1 by cb}, so each half is one
    // channel's two consecutive outputs and can be copied straight to its buffer.
    const V4 sums = XQ_V4_SUM4(a0 + e0, b0 + f0, a1 + e1, b1 + f1);
    std::memcpy(y0, &sums, 2 * sizeof(double));
    std::memcpy(y1, reinterpret_cast<const double*>(&sums) + 2, 2 * sizeof(double));
}

// PairDot2 at two windows, xa and xb, against the same two rows: each row's loads serve four
// windows.
__attribute__((always_inline)) inline void PairDot2Twice(const double* xa0, const double* xa1,
                                                         const double* xb0, const double* xb1,
                                                         const double* ca, const double* cb, std::uint32_t n,
                                                         double* ya0, double* ya1, double* yb0, double* yb1)
{
    // Two windows by two rows by two channels already give eight chains, so steps of four suffice.
    // Each sum is a single chain where PairDot2 splits it in two, so the two kernels may differ in
    // the last bits.
    V4 a0 = {}, a1 = {}, b0 = {}, b1 = {}, c0 = {}, c1 = {}, d0 = {}, d1 = {};
    for (std::uint32_t k = 0; k < n; k += 4) {
        const V4 p = XQ_V4_LOAD(ca + k);
        const V4 q = XQ_V4_LOAD(cb + k);
        const V4 u0 = XQ_V4_LOAD(xa0 + k);
        const V4 u1 = XQ_V4_LOAD(xa1 + k);
        a0 += u0 * p;
        a1 += u1 * p;
        b0 += u0 * q;
        b1 += u1 * q;
        const V4 v0 = XQ_V4_LOAD(xb0 + k);
        const V4 v1 = XQ_V4_LOAD(xb1 + k);
        c0 += v0 * p;
        c1 += v1 * p;
        d0 += v0 * q;
        d1 += v1 * q;
    }
    // a and b belong to window xa, c and d to window xb; the lanes are ordered as in PairDot2.
    const V4 first = XQ_V4_SUM4(a0, b0, a1, b1);
    const V4 second = XQ_V4_SUM4(c0, d0, c1, d1);
    std::memcpy(ya0, &first, 2 * sizeof(double));
    std::memcpy(ya1, reinterpret_cast<const double*>(&first) + 2, 2 * sizeof(double));
    std::memcpy(yb0, &second, 2 * sizeof(double));
    std::memcpy(yb1, reinterpret_cast<const double*>(&second) + 2, 2 * sizeof(double));
}

// PairDot2 for the last channel of an odd count, with the same split into even and odd groups of
// four. n must again be a multiple of 4; y[0] takes row ca and y[1] row cb.
__attribute__((always_inline)) inline void PairDot1(const double* x, const double* ca, const double* cb,
                                                    std::uint32_t n, double* y)
{
    V4 a0 = {}, a1 = {}, b0 = {}, b1 = {};
    std::uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const V4 u = XQ_V4_LOAD(x + k);
        const V4 v = XQ_V4_LOAD(x + k + 4);
        a0 += u * XQ_V4_LOAD(ca + k);
        b0 += u * XQ_V4_LOAD(cb + k);
        a1 += v * XQ_V4_LOAD(ca + k + 4);
        b1 += v * XQ_V4_LOAD(cb + k + 4);
    }
    for (; k < n; k += 4) {
        const V4 u = XQ_V4_LOAD(x + k);
        a0 += u * XQ_V4_LOAD(ca + k);
        b0 += u * XQ_V4_LOAD(cb + k);
    }
    y[0] = XQ_V4_SUM(a0 + a1);
    y[1] = XQ_V4_SUM(b0 + b1);
}

// Output o of every channel: phase ph's row over the window at p.
__attribute__((always_inline)) inline void Single(const PolyphaseRun& run, std::int64_t p, std::uint32_t ph,
                                                  double* const* outputs, std::uint32_t o)
{
    const std::uint32_t T = run.taps;
    const std::size_t stride = run.stride;
    // Rows are found through phaseRow, so they need not lie in phase order. In the plain table
    // they are T values apart.
    const double* row = run.table + static_cast<std::size_t>(run.phaseRow[ph]) * T;
    const double* x = run.history + p;
    std::uint32_t c = 0;
    // Channels lie stride frames apart in the history. Five channels make two Dot2 calls and one
    // Dot1 call.
    for (; c + 2 <= run.channels; c += 2) {
        Dot2(x + c * stride, x + (c + 1) * stride, row, T, outputs[c][o], outputs[c + 1][o]);
    }
    for (; c < run.channels; ++c) {
        outputs[c][o] = Dot1(x + c * stride, row, T);
    }
}

// Works on local copies of position and phase and writes them back once at the end. With untilFull
// set, an output is made only while its T frames end at or before fill; otherwise maxOutputs alone
// decides, and the caller must have that much history in place.
__attribute__((always_inline)) inline std::uint32_t Run(const PolyphaseRun& run, double* const* outputs,
                                                        std::uint32_t maxOutputs, bool untilFull,
                                                        std::int64_t fill, std::int64_t& position,
                                                        std::uint32_t& phase)
{
    const std::uint32_t T = run.taps;
    const std::size_t stride = run.stride;
    std::int64_t p = position;
    std::uint32_t ph = phase;
    std::uint32_t o = 0;
    if (run.pairTable != nullptr && run.period != 0 && run.channels == 2) {
        // Two periods at a time: the pairs of the first and those a period later meet the same rows.
        const std::uint32_t W = run.pairWidth;
        // The pair table holds pairShifts copies of each row, each W values wide. With 3 shifts
        // and W = 16, row 2 at shift 1 starts at 2 * 48 + 16 = 112.
        const std::size_t copies = static_cast<std::size_t>(run.pairShifts) * W;
        const std::uint32_t period = run.period;
        const std::int64_t M = run.periodAdvance;
        // Checking the position after both periods covers each window inside them, since none
        // starts later. What this leaves undone falls to the pair loop below.
        while (o + 2 * period <= maxOutputs && (!untilFull || p + 2 * M + T <= fill)) {
            std::int64_t q = p;
            std::uint32_t h = ph;
            // Each step writes two outputs per period, so period must be even. With advances 1
            // then 2, period is 2 and periodAdvance 3: the first period's windows start at p and p
            // + 1, the second's at p + 3 and p + 4.
            for (std::uint32_t i = 0; i < period; i += 2) {
                const std::uint32_t shift = run.advance[h];
                const std::uint32_t next = run.nextPhase[h];
                const double* ca = run.pairTable + run.phaseRow[h] * copies;
                // The second output's window starts shift frames later, but both are summed from
                // q. Its copy must therefore hold the row's taps moved up by shift places.
                const double* cb =
                    run.pairTable + run.phaseRow[next] * copies + static_cast<std::size_t>(shift) * W;
                const double* x0 = run.history + q;
                const double* x1 = x0 + stride;
                PairDot2Twice(x0, x1, x0 + M, x1 + M, ca, cb, W, outputs[0] + o + i, outputs[1] + o + i,
                              outputs[0] + o + period + i, outputs[1] + o + period + i);
                q += shift + run.advance[next];
                h = run.nextPhase[next];
            }
            // ph stays as it is: a full period of steps leads back to the phase it started from.
            o += 2 * period;
            p += 2 * M;
        }
    }
    if (run.pairTable != nullptr) {
        const std::uint32_t W = run.pairWidth;
        const std::size_t copies = static_cast<std::size_t>(run.pairShifts) * W;
        while (o + 2 <= maxOutputs) {
            const std::uint32_t shift = run.advance[ph];
            const std::uint32_t next = run.nextPhase[ph];
            // The second window of the pair is the one that may not fit. The first still may, and
            // the last loop then makes it alone: with T = 8, shift = 1 and fill = p + 8, one more
            // output comes out.
            if (untilFull && p + shift + T > fill) {
                break;
            }
            // The table has no copy moved this far, so one output is made from the plain row and
            // pairing starts afresh at the next phase.
            if (shift >= run.pairShifts) {
                Single(run, p, ph, outputs, o);
                ++o;
                p += shift;
                ph = next;
                continue;
            }
            const double* ca = run.pairTable + run.phaseRow[ph] * copies;
            const double* cb = run.pairTable + run.phaseRow[next] * copies + static_cast<std::size_t>(shift) * W;
            // The kernels load W frames from here whatever fill says, so the history must be
            // readable that far.
            const double* x = run.history + p;
            std::uint32_t c = 0;
            for (; c + 2 <= run.channels; c += 2) {
                PairDot2(x + c * stride, x + (c + 1) * stride, ca, cb, W, outputs[c] + o, outputs[c + 1] + o);
            }
            for (; c < run.channels; ++c) {
                double y[2];
                PairDot1(x + c * stride, ca, cb, W, y);
                outputs[c][o] = y[0];
                outputs[c][o + 1] = y[1];
            }
            o += 2;
            // Both steps are taken at once: from the first output to the second, then on to the
            // one after the pair.
            p += shift + run.advance[next];
            ph = run.nextPhase[next];
        }
    }
    // Does all the work when there is no pair table; otherwise it takes an odd last output or the
    // one whose partner did not fit.
    while (o < maxOutputs && (!untilFull || p + T <= fill)) {
        Single(run, p, ph, outputs, o);
        ++o;
        p += run.advance[ph];
        ph = run.nextPhase[ph];
    }
    // These describe the next output, not the last one made, so a following call can carry on from
    // them. If nothing fitted they keep their values and the count is 0.
    position = p;
    phase = ph;
    return o;
}

// Holds its own inlined copy of Run and is reached only when UsesAvx2 accepts the run's kernels.
XQ_RESAMPLER_WIDE std::uint32_t RunWide(const PolyphaseRun& run, double* const* outputs,
                                        std::uint32_t maxOutputs, bool untilFull, std::int64_t fill,
                                        std::int64_t& position, std::uint32_t& phase)
{
    return Run(run, outputs, maxOutputs, untilFull, fill, position, phase);
}

std::uint32_t RunBaseline(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs,
                          bool untilFull, std::int64_t fill, std::int64_t& position, std::uint32_t& phase)
{
    return Run(run, outputs, maxOutputs, untilFull, fill, position, phase);
}

} // namespace

std::uint32_t RunPolyphase(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs,
                           bool untilFull, std::int64_t fill, std::int64_t& position, std::uint32_t& phase)
{
    // The choice is made once per call, outside the loops, so a single run never mixes the two
    // copies.
    return XqPlatform::Vector::UsesAvx2(run.kernels)
               ? RunWide(run, outputs, maxOutputs, untilFull, fill, position, phase)
               : RunBaseline(run, outputs, maxOutputs, untilFull, fill, position, phase);
}

} // namespace XqResampler::detail
