/*
 * Holds the convolution classes to reference results: Noise supplies signals and responses,
 * FftTest::FftConvolve computes the expected outputs in double precision, and the streams are fed
 * through Process in calls of uneven length. The output must line up with the reference sample for
 * sample, so added latency or a result that depends on where calls are cut fails the comparison.
 * Allocation counters are placed around processing after setup, because setting a response may
 * allocate but processing must not. The last linear convolution test uses a plain double loop as
 * its reference instead.
 */
#include "dsp/fft/Conv.h"
#include "dsp/fft/IPPTransforms.h"
#include "dsp/fft/PartConvNoLock.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

using FftTest::Noise;

// Feeds x through `process` in calls cycling through `calls` frames.
template <typename F>
std::vector<float> RunInCalls(const std::vector<float>& x, const std::vector<unsigned>& calls, F process)
{
    // The signal is copied first and then overwritten in place, so process sees its input and
    // output at one address. The last call is cut to what remains: 2692 frames in calls of 300 end
    // with one of 292. The list of calls must hold at least one nonzero length, or the loop could
    // not advance.
    std::vector<float> y = x;
    std::size_t done = 0;
    for (std::size_t i = 0; done < y.size(); ++i) {
        const unsigned n =
            static_cast<unsigned>(std::min<std::size_t>(calls[i % calls.size()], y.size() - done));
        process(y.data() + done, n);
        done += n;
    }
    return y;
}

void ExpectClose(const std::vector<float>& got, const std::vector<double>& want, const std::string& what)
{
    // Lengths are compared first so that the loop can index both vectors. A failed ASSERT leaves
    // only this helper; the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    // The tolerance follows the peak of the reference because single-precision rounding error
    // grows with the signal: a peak of 50 allows 1e-3, and a peak below 1 still allows 2e-5.
    const double tol = 2e-5 * std::max(1.0, FftTest::MaxAbs(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i], want[i], tol) << what << " at " << i;
    }
}

// The exponents are base-2 logarithms of the smallest and largest partition, so 6 and 10 mean
// partitions from 64 to 1024 samples.
struct PartConvCase {
    unsigned irLength;
    unsigned minExponent;
    unsigned maxExponent;
    std::vector<unsigned> calls;
};

TEST(PartConvNoLock, EqualsDirectConvolutionWithoutDelay)
{
    // The lengths sit around partition borders: 1 is far below the smallest partition of 64, 64
    // fills exactly one and 65 spills one sample into the next. Call lengths run from a single
    // frame to 5000, well above the largest partition of 512 in that case, so one call must also
    // be able to complete many partitions.
    const std::vector<PartConvCase> cases = {
        {1, 6, 6, {1, 100}},       {64, 6, 10, {64}},          {65, 6, 10, {1, 7, 300}},
        {100, 4, 4, {3, 17}},      {1000, 6, 8, {512, 1, 33}}, {4096, 10, 10, {1, 100, 1024, 3000}},
        {5000, 6, 10, {64, 4096}}, {3000, 5, 9, {5000}},       {2048, 6, 10, {127, 129}},
    };
    std::vector<std::pair<std::vector<float>, std::vector<float>>> pairs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each signal outlasts its response by far (3 * 64 + 2500 = 2692 samples for 64 taps), so
        // every partition contributes to the output before the stream ends.
        pairs.emplace_back(Noise(3 * cases[i].irLength + 2500, static_cast<unsigned>(i)),
                           Noise(cases[i].irLength, 100 + static_cast<unsigned>(i)));
    }
    // All references are computed in one batch. Each has the length of its input signal, not
    // signal plus response minus one, since ExpectClose requires equal sizes.
    const auto want = FftTest::FftConvolve(pairs);
    ASSERT_EQ(want.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        DSP::PartConvNoLock conv(c.irLength, 1, 1, c.minExponent, c.maxExponent, nullptr, nullptr, false);
        const float* ir = pairs[i].second.data();
        conv.SetImpulseResponse(c.irLength, &ir);
        std::size_t allocations = 0;
        const auto got = RunInCalls(pairs[i].first, c.calls, [&](float* p, unsigned n) {
            // The counter lives only for this one call, which keeps the copy made by RunInCalls
            // out of the total.
            XqTest::AllocationCounter counter;
            conv.Process(n, p);
            allocations += counter.Count();
        });
        EXPECT_EQ(allocations, 0u);
        ExpectClose(got, want[i], "case " + std::to_string(i));
    }
}

TEST(PartConvNoLock, PlansAndPassThrough)
{
    // No response has been set here, and in that state the convolver hands its input through
    // unchanged.
    DSP::PartConvNoLock fresh(4096, 1, 1, 6, 10, nullptr, nullptr, false);
    auto x = Noise(1000, 3);
    auto y = RunInCalls(x, {1, 300}, [&](float* p, unsigned n) { fresh.Process(n, p); });
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(y[i], x[i], 1e-6);
    }

    // With equal exponents the plan is uniform: 4096 / 1024 = 4 partitions on one level. The tail
    // count of 3 leaves out the first partition.
    DSP::PartConvNoLock uniform(4096, 1, 1, 10, 10, nullptr, nullptr, false);
    std::vector<float> ir(4096, 0.0f);
    const float* p = ir.data();
    uniform.SetImpulseResponse(4096, &p);
    EXPECT_EQ(uniform.GetPartitionSizes(), (std::vector<std::uint32_t>{1024, 1024, 1024, 1024}));
    EXPECT_EQ(uniform.GetTailCount(), 3u);
    EXPECT_EQ(uniform.GetLevelCount(), 1u);
    EXPECT_EQ(uniform.GetRingLength(), 1024u);

    // The plan starts with two partitions of 64 and then doubles: 64 + 64 + 128 + 256 + 512 = 1024
    // samples are covered before the first partition of 1024. The remaining 3976 need four of
    // those, since three would cover only 3072. Five different sizes make five levels, and the
    // ring is as long as the largest partition.
    DSP::PartConvNoLock growing(5000, 1, 1, 6, 10, nullptr, nullptr, false);
    ir.resize(5000);
    p = ir.data();
    growing.SetImpulseResponse(5000, &p);
    EXPECT_EQ(growing.GetPartitionSizes(),
              (std::vector<std::uint32_t>{64, 64, 128, 256, 512, 1024, 1024, 1024, 1024}));
    EXPECT_EQ(growing.GetTailCount(), 4u);
    EXPECT_EQ(growing.GetLevelCount(), 5u);
    EXPECT_EQ(growing.GetRingLength(), 1024u);
}

// Two channels and two responses give four outputs; accumulate adds to the outputs.
TEST(PartConvNoLock, ChannelsTimesResponsesAndAccumulate)
{
    const unsigned n = 3000;
    const auto x0 = Noise(n, 1), x1 = Noise(n, 2);
    const auto h0 = Noise(700, 3), h1 = Noise(700, 4);
    // The order matches out[0] to out[3]: both channels through the first response, then both
    // through the second.
    const auto want = FftTest::FftConvolve({{x0, h0}, {x1, h0}, {x0, h1}, {x1, h1}});
    DSP::SimpleProcessingMemoryPool pool;
    DSP::PartConvNoLock conv(700, 2, 2, 7, 9, &pool, nullptr, false);
    EXPECT_GE(pool.GetReservedSize(), conv.GetScratchSize());
    const float* irs[2] = {h0.data(), h1.data()};
    conv.SetImpulseResponse(700, irs);
    std::vector<float> out[4];
    for (auto& o : out) {
        // Starting from 1 instead of 0 reveals a Process call that overwrites: after 1 is
        // subtracted below, such an output would be off by 1 everywhere.
        o.assign(n, 1.0f);
    }
    // 250 is no multiple of the smallest partition of 128, so successive calls begin at different
    // positions within a partition.
    for (unsigned done = 0; done < n; done += 250) {
        const float* in[2] = {x0.data() + done, x1.data() + done};
        float* r0[2] = {out[0].data() + done, out[1].data() + done};
        float* r1[2] = {out[2].data() + done, out[3].data() + done};
        // The output tables are indexed by response first and channel second.
        float* const* tables[2] = {r0, r1};
        conv.Process(250, in, tables, true);
        // Scratch memory taken from the pool has to be back by the time Process returns.
        EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);
    }
    for (int k = 0; k < 4; ++k) {
        for (auto& v : out[k]) {
            v -= 1.0f;
        }
        ExpectClose(out[k], want[k], "output " + std::to_string(k));
    }
}

// Overlap-save yields FFT size - filter length + 1 usable samples per transform. One tap gives 8 -
// 1 + 1 = 8, and 100 taps give 256 - 100 + 1 = 157, which are the hops expected here.
TEST(Conv, OverlapSaveSizesAndResult)
{
    DSP::Conv<float> unit;
    unit.SetChannels(1);
    const float one = 1.0f;
    unit.SetFilter(0, &one, 1, 1);
    EXPECT_EQ(unit.GetFFTSize(), 8u);
    EXPECT_EQ(unit.GetHop(), 8u);
    auto x = Noise(100, 9);
    std::vector<float> y(100);
    float* outCh[1] = {y.data()};
    float* const* outTables[1] = {outCh};
    const float* in[1] = {x.data()};
    unit.Process(in, 100, outTables, 0, 0, false);
    ExpectClose(y, std::vector<double>(x.begin(), x.end()), "unit filter");

    DSP::Conv<float> conv;
    conv.SetChannels(2);
    const auto h = Noise(100, 10);
    conv.SetFilter(0, h.data(), 1, 100);
    EXPECT_EQ(conv.GetFFTSize(), 256u);
    EXPECT_EQ(conv.GetHop(), 157u);
    const auto x0 = Noise(1000, 11), x1 = Noise(1000, 12);
    const auto want = FftTest::FftConvolve({{x0, h}, {x1, h}});
    std::vector<float> y0(1000), y1(1000);
    float* outs[2] = {y0.data(), y1.data()};
    float* const* tables[1] = {outs};
    const float* ins[2] = {x0.data(), x1.data()};
    XqTest::AllocationCounter counter;
    conv.Process(ins, 1000, tables, 0, 0, false);
    EXPECT_EQ(counter.Count(), 0u);
    ExpectClose(y0, want[0], "channel 0");
    ExpectClose(y1, want[1], "channel 1");

    // Re-setting the filter restarts from silence.
    conv.SetFilter(0, h.data(), 1, 100);
    // The same input is run again. Had the history survived SetFilter, the first 99 outputs would
    // contain the end of the previous run.
    conv.Process(ins, 1000, tables, 0, 0, false);
    ExpectClose(y0, want[0], "after reset");
}

// Channels 0 and 1 share one complex transform where they meet the same filters (modes 0 and 2);
// channel 2 goes alone. Their histories carry on when a call in mode 1 takes them one by one. With
// the AVX2 build of the spectral products and copies (where the processor has it) and the baseline
// one; on double input and on float input, which the convolver widens as it takes it.
TEST(Conv, PairedChannelsInDoublePrecisionAndAcrossModes)
{
    for (const auto kernels : {XqPlatform::Vector::Kernels::Best, XqPlatform::Vector::Kernels::Baseline})
    for (const bool floatInput : {false, true}) {
        SCOPED_TRACE(kernels == XqPlatform::Vector::Kernels::Baseline ? "baseline build" : "best build");
        SCOPED_TRACE(floatInput ? "float input" : "double input");
        const std::vector<unsigned> calls = {1000, 7, 300, 1024, 1};
        unsigned total = 0;
        for (unsigned n : calls) {
            total += n;
        }
        const std::vector<float> h0 = Noise(356, 20), h1 = Noise(356, 21);
        std::vector<std::vector<float>> x;
        for (unsigned c = 0; c < 3; ++c) {
            x.push_back(Noise(total, 30 + c));
        }
        std::vector<std::pair<std::vector<float>, std::vector<float>>> pairs;
        for (unsigned c = 0; c < 3; ++c) {
            pairs.emplace_back(x[c], h0);
            pairs.emplace_back(x[c], h1);
        }
        const auto want = FftTest::FftConvolve(pairs); // channel c, filter j at 2 c + j

        DSP::Conv<double> conv;
        conv.SetKernels(kernels);
        conv.SetChannels(3);
        // Widening float to double is exact, so both input types describe the same signal and can
        // share one reference and the tight 1e-12 tolerance.
        const std::vector<double> d0(h0.begin(), h0.end()), d1(h1.begin(), h1.end());
        conv.SetFilter(0, d0.data(), 2, 356);
        conv.SetFilter(1, d1.data(), 2, 356);
        std::vector<std::vector<double>> in(3), y(6, std::vector<double>(total, 0.0));
        for (unsigned c = 0; c < 3; ++c) {
            in[c].assign(x[c].begin(), x[c].end());
        }
        unsigned start = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // Call 2 in mode 1 (filter c on channel c, nothing on channel 2), the others in mode 2.
            const int mode = i == 2 ? 1 : 2;
            // Inputs are advanced by hand while the output tables keep their base addresses,
            // because start offsets the output only.
            const double* ins[3] = {in[0].data() + start, in[1].data() + start, in[2].data() + start};
            const float* floats[3] = {x[0].data() + start, x[1].data() + start, x[2].data() + start};
            double* first[3] = {y[0].data(), y[2].data(), y[4].data()};
            double* second[3] = {y[1].data(), y[3].data(), y[5].data()};
            double* const* tables[2] = {first, second};
            XqTest::AllocationCounter counter;
            if (floatInput) {
                conv.Process(floats, calls[i], tables, start, mode, true);
            } else {
                conv.Process(ins, calls[i], tables, start, mode, true);
            }
            EXPECT_EQ(counter.Count(), 0u);
            start += calls[i];
        }
        // Mode 1 covers samples 1007 to 1306, the third call after 1000 + 7 frames.
        const unsigned modeOneFrom = calls[0] + calls[1], modeOneTo = modeOneFrom + calls[2];
        for (unsigned c = 0; c < 3; ++c) {
            for (unsigned j = 0; j < 2; ++j) {
                const auto& w = want[2 * c + j];
                const double tol = 1e-12 * std::max(1.0, FftTest::MaxAbs(w));
                for (unsigned t = 0; t < total; ++t) {
                    // Mode 1 writes only the first table's channels 0 (filter 0) and 1 (filter 1).
                    const bool modeOne = t >= modeOneFrom && t < modeOneTo;
                    // Outputs that mode 1 does not write are skipped for that range only; checking
                    // them again afterwards shows that the histories took in the mode 1 input.
                    if (modeOne && (j != 0 || c == 2)) {
                        continue;
                    }
                    // In mode 1 channel c meets filter c, found at 2 * c + c = 3 * c: want[0] for
                    // channel 0 and want[3] for channel 1.
                    const double expected = modeOne ? want[3 * c][t] : w[t];
                    ASSERT_NEAR(y[2 * c + j][t], expected, tol)
                        << "channel " << c << " filter " << j << " at " << t;
                }
            }
        }
    }
}

TEST(IPPConvolve, FullLinearConvolution)
{
    const std::vector<std::pair<unsigned, unsigned>> sizes = {{1, 5}, {5, 1}, {4, 4}, {3, 1000}};
    for (auto [a, b] : sizes) {
        const auto x = Noise(a, a), h = Noise(b, b + 1);
        std::vector<float> y(a + b - 1);
        ASSERT_EQ(IPP::Convolve(a, x.data(), b, h.data(), y.data()), 0);
        for (unsigned k = 0; k < a + b - 1; ++k) {
            double s = 0.0;
            for (unsigned j = 0; j < a; ++j) {
                // Restricts the sum to taps that exist. For a = 3, b = 1000 and the last output k
                // = 1001, only j = 2 with h[999] remains.
                if (k >= j && k - j < b) {
                    s += static_cast<double>(x[j]) * h[k - j];
                }
            }
            EXPECT_NEAR(y[k], s, 1e-6);
        }
    }
}

} // namespace

namespace {

// Host pools: transforms come from the host's FFT pool; keepState carries the history over.
TEST(PartConvNoLock, HostPoolsAndKeepState)
{
    struct Host : DSP::SimpleProcessingMemoryPool, DSP::UtilProcessingFFTPool {
        Host() : DSP::UtilProcessingFFTPool("PluginFFTPool") {}
    } host;
    DSP::PartConvNoLock conv(2000, 1, 1, 6, 9, &host, true);
    // Transforms are twice as long as their partitions: partitions of 64 need order 7 (128
    // points), and partitions of 512 need order 10 (1024 points).
    EXPECT_TRUE(host.GetPool().IsPrepared(7));
    EXPECT_TRUE(host.GetPool().IsPrepared(10));
    EXPECT_GE(host.GetReservedSize(), conv.GetScratchSize());
    const auto h = Noise(2000, 21);
    const auto x = Noise(4000, 22);
    const auto want = FftTest::FftConvolve({{x, h}});
    const float* ir = h.data();
    conv.SetImpulseResponse(2000, &ir, false, true);
    auto y = x;
    // 1500 is a multiple of neither 64 nor 512, so the response is reloaded while partitions are
    // partly filled. Losing that state would show in the outputs right after frame 1500.
    conv.Process(1500, y.data());
    // Same length, keepState: the spectra are reloaded and the stream continues.
    conv.SetImpulseResponse(2000, &ir, true, true);
    // Counting starts after the reload, so only the resumed processing has to be free of
    // allocations.
    XqTest::AllocationCounter counter;
    conv.Process(2500, y.data() + 1500);
    EXPECT_EQ(counter.Count(), 0u);
    ExpectClose(y, want[0], "host pools");
}

} // namespace
