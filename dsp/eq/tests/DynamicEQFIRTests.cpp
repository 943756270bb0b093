#include "dsp/eq/BandMagnitude.h"
#include "dsp/eq/CrossfadeConvolver.h"
#include "dsp/eq/DynamicEQ.h"
#include "dsp/eq/FIRBandPass.h"
#include "dsp/eq/tests/EqualizerTestHost.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace DynamicEQFIRTests {

namespace {

using namespace DSP::Shared::DynamicEQ;

// Reads "L B C blocks" and then the input (C x total) and one kernel per block from stdin; prints
// the expected output: per block (1 - w) * y_prev + w * y_new, where y_k is the convolution of the
// whole input stream with kernel k and the previous kernel of the first block is its own.
const char* kCrossfadeScript = R"PY(
import sys, numpy as np
L, B, C, n = [int(a) for a in sys.argv[1:5]]
v = np.array(sys.stdin.read().split(), dtype=np.float64)
x = v[:C*n*B].reshape(C, n*B)
k = v[C*n*B:].reshape(n, L)
w = (0.5 - 0.5*np.cos(np.float32(3.1415927)*np.arange(B, dtype=np.float32)*np.float32(1.0/B))).astype(np.float64)
out = np.zeros((C, n*B))
for c in range(C):
    for b in range(n):
        new = np.convolve(x[c], k[b])[:n*B]
        old = np.convolve(x[c], k[max(b-1, 0)])[:n*B]
        s = slice(b*B, (b+1)*B)
        out[c, s] = (1-w)*old[s] + w*new[s]
print(" ".join(repr(a) for a in out.ravel()))
)PY";

struct ConvolverCase {
    std::uint32_t L, B, C, blocks;
    bool changing;
    // Blocks per kernel; the repeats are passed as "the same kernel again".
    std::uint32_t hold = 1;
};

// Printed by its fields: gtest would print the case's bytes, padding included, into the test names.
void PrintTo(const ConvolverCase& c, std::ostream* os)
{
    *os << "L" << c.L << " B" << c.B << " C" << c.C << " blocks " << c.blocks
        << (c.changing ? " changing" : " fixed") << " hold " << c.hold;
}

class ConvolverOracle : public testing::TestWithParam<ConvolverCase> {};

TEST_P(ConvolverOracle, OutputEqualsCrossfadedLinearConvolutions)
{
    const ConvolverCase p = GetParam();
    const std::size_t total = static_cast<std::size_t>(p.blocks) * p.B;
    std::vector<std::vector<float>> x(p.C);
    for (std::uint32_t c = 0; c < p.C; ++c)
        x[c] = EqTest::Noise(total, 10 + c);
    std::vector<std::vector<float>> kernels(p.blocks);
    for (std::uint32_t b = 0; b < p.blocks; ++b)
        kernels[b] = EqTest::Noise(p.L, p.changing ? 100 + b / p.hold : 100, 0.2f);

    CrossfadeConvolver conv(p.C);
    conv.Setup(p.L, p.B);
    std::vector<std::vector<float>> y = x;
    for (std::uint32_t b = 0; b < p.blocks; ++b) {
        std::vector<float*> ch(p.C);
        for (std::uint32_t c = 0; c < p.C; ++c)
            ch[c] = y[c].data() + static_cast<std::size_t>(b) * p.B;
        conv.Process(ch.data(), b % p.hold != 0 ? nullptr : kernels[b].data());
    }

    std::string input;
    for (const auto& v : x)
        input += EqTest::Join(v);
    for (const auto& k : kernels)
        input += EqTest::Join(k);
    const std::vector<double> expected = EqTest::Scipy(
        kCrossfadeScript,
        {std::to_string(p.L), std::to_string(p.B), std::to_string(p.C), std::to_string(p.blocks)}, input);
    ASSERT_EQ(expected.size(), total * p.C);
    double peak = 0.0;
    for (double e : expected)
        peak = std::max(peak, std::fabs(e));
    for (std::uint32_t c = 0; c < p.C; ++c)
        for (std::size_t i = 0; i < total; ++i)
            ASSERT_NEAR(y[c][i], expected[c * total + i], 2e-5 * peak + 1e-6) << "channel " << c << " frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConvolverOracle,
                         testing::Values(ConvolverCase{64, 16, 2, 12, false}, ConvolverCase{8, 8, 1, 6, false},
                                         ConvolverCase{100, 32, 1, 10, false}, ConvolverCase{4096, 512, 2, 12, false},
                                         ConvolverCase{64, 16, 2, 12, true}, ConvolverCase{4096, 512, 1, 10, true}, ConvolverCase{64, 64, 2, 8, true},
                                         ConvolverCase{4096, 512, 2, 12, true, 3}, ConvolverCase{100, 32, 1, 10, true, 3}),
                         [](const testing::TestParamInfo<ConvolverCase>& row) {
                             const ConvolverCase& c = row.param;
                             return "L" + std::to_string(c.L) + "_B" + std::to_string(c.B) + "_C" + std::to_string(c.C) +
                                    "_blocks" + std::to_string(c.blocks) + (c.changing ? "_changing" : "_fixed") +
                                    (c.hold > 1 ? "_hold" + std::to_string(c.hold) : "");
                         });

TEST(CrossfadeConvolver, SizesOfTheSamplingRates)
{
    struct Row {
        float fs;
        std::uint32_t L, B, P, N;
    };
    for (const Row& r : {Row{44100.0f, 4096, 512, 9, 8192}, Row{48000.0f, 4096, 512, 9, 8192},
                         Row{96000.0f, 8192, 1024, 9, 16384}, Row{192000.0f, 16384, 2048, 9, 32768},
                         Row{8000.0f, 512, 64, 9, 1024}}) {
        EXPECT_EQ(DynamicEQ::FIRKernelLengthOf(r.fs), r.L) << r.fs;
        EXPECT_EQ(DynamicEQ::FIRBlockLengthOf(r.fs), r.B) << r.fs;
        CrossfadeConvolver conv(1);
        conv.Setup(r.L, r.B);
        EXPECT_EQ(conv.GetPartitionCount(), r.P);
        EXPECT_EQ(conv.GetTransformSize(), r.N);
        EXPECT_EQ(conv.GetBinCount(), r.N / 2 + 1);
    }
    // Rates beyond any the product runs at still fit the convolvers' longest kernel.
    EXPECT_EQ(DynamicEQ::FIRKernelLengthOf(4.0e6f), DynamicEQ::kMaxFIRKernelLength);
}

// Mono blocks first..last-1 of y (each B frames) through the convolver with one kernel.
void ProcessBlocks(CrossfadeConvolver& conv, std::vector<float>& y, const float* kernel, std::uint32_t first,
                   std::uint32_t last, std::uint32_t B)
{
    for (std::uint32_t i = first; i < last; ++i) {
        float* p = y.data() + static_cast<std::size_t>(i) * B;
        conv.Process(&p, kernel);
    }
}

TEST(CrossfadeConvolver, RepeatedSetupKeepsHistoryResetForgetsIt)
{
    const std::uint32_t L = 64, B = 16;
    const auto kernel = EqTest::Noise(L, 3, 0.3f);
    const auto input = EqTest::Noise(B * 8, 4);
    CrossfadeConvolver a(1), b(1), fresh(1);
    a.Setup(L, B);
    b.Setup(L, B);
    fresh.Setup(L, B);
    std::vector<float> ya = input, yb = input;
    ProcessBlocks(a, ya, kernel.data(), 0, 4, B);
    ProcessBlocks(b, yb, kernel.data(), 0, 4, B);
    b.Setup(L, B);
    a.Reset();
    std::vector<float> yf = input;
    ProcessBlocks(a, ya, kernel.data(), 4, 8, B);
    ProcessBlocks(b, yb, kernel.data(), 4, 8, B);
    ProcessBlocks(fresh, yf, kernel.data(), 4, 8, B);
    // b continues the stream: its block 4 still carries the tails of blocks 0..3.
    CrossfadeConvolver reference(1);
    reference.Setup(L, B);
    std::vector<float> yr = input;
    ProcessBlocks(reference, yr, kernel.data(), 0, 8, B);
    for (std::size_t i = 4 * B; i < 8 * B; ++i) {
        EXPECT_EQ(yb[i], yr[i]) << i;
        // After Reset the history is gone, as for a new convolver.
        EXPECT_EQ(ya[i], yf[i]) << i;
    }
    // Set up again for other sizes, it starts afresh: block by block as a new convolver.
    CrossfadeConvolver resized(1), fresh2(1);
    resized.Setup(L, B);
    {
        std::vector<float> y = input;
        ProcessBlocks(resized, y, kernel.data(), 0, 1, B);
    }
    resized.Setup(2 * L, 2 * B);
    fresh2.Setup(2 * L, 2 * B);
    const auto longKernel = EqTest::Noise(2 * L, 5, 0.3f);
    std::vector<float> y1 = input, y2 = input;
    ProcessBlocks(resized, y1, longKernel.data(), 0, 4, 2 * B);
    ProcessBlocks(fresh2, y2, longKernel.data(), 0, 4, 2 * B);
    EXPECT_EQ(y1, y2);

    // A unit impulse kernel passes the input.
    std::vector<float> unit(L, 0.0f);
    unit[0] = 1.0f;
    CrossfadeConvolver pass(1);
    pass.Setup(L, B);
    std::vector<float> yp = input;
    ProcessBlocks(pass, yp, unit.data(), 0, 8, B);
    for (std::size_t i = 0; i < yp.size(); ++i)
        ASSERT_NEAR(yp[i], input[i], 1e-6f) << i;
}

TEST(CrossfadeConvolver, ProcessDoesNotAllocate)
{
    CrossfadeConvolver conv(2);
    conv.Setup(4096, 512);
    auto l = EqTest::Noise(512, 1), r = EqTest::Noise(512, 2);
    const auto k1 = EqTest::Noise(4096, 3), k2 = EqTest::Noise(4096, 4);
    float* ch[2] = {l.data(), r.data()};
    XqTest::AllocationCounter counter;
    conv.Process(ch, k1.data());
    conv.Process(ch, k2.data());
    conv.Reset();
    conv.Process(ch, k1.data());
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(FIRKernelDesigner, EqualsSymmetrisedInverseTransformUnderKaiser)
{
    const char* script = R"PY(
import sys, numpy as np
L = int(sys.argv[1])
m = np.array(sys.stdin.read().split(), dtype=np.float64)
h = np.fft.irfft(m, L)
c = (L - 1) // 2
k = np.zeros(L)
k[c] = h[0]
for j in range(1, c + 1):
    k[c + j] = k[c - j] = (h[j] + h[L - j]) / 2
k[L - 1] = 0
k[:L - 1] *= np.kaiser(L - 1, 9.0)
print(" ".join(repr(a) for a in k))
)PY";
    for (std::uint32_t L : {64u, 4096u}) {
        EqTest::GestureHost host;
        Fir designer(static_cast<DSP::ElementHost*>(&host));
        designer.PrepareDesign(L);
        designer.PrepareDesignWindow(L, kFIRKernelBeta);
        std::vector<float> magnitude = EqTest::Noise(L / 2 + 1, L, 1.0f);
        for (float& v : magnitude)
            v = 1.0f + v;
        std::vector<float> kernel(L, 7.0f);
        designer.DesignLinearPhase(magnitude.data(), L, kFIRKernelBeta, kernel.data(), 0);
        const auto expected = EqTest::Scipy(script, {std::to_string(L)}, EqTest::Join(magnitude));
        ASSERT_EQ(expected.size(), L);
        for (std::uint32_t i = 0; i < L; ++i)
            ASSERT_NEAR(kernel[i], expected[i], 1e-6) << L << " tap " << i;
    }
}

TEST(BandMagnitude, GridOfEightPoints)
{
    const std::vector<float> g = BuildFrequencyGrid(8);
    const float r = std::cos(3.14159265f / 4.0f);
    const std::vector<float> expected = {1.0f, r, 0.0f, -r, 0.0f, -r, -1.0f, -r, -1.0f, 0.0f};
    ASSERT_EQ(g.size(), expected.size());
    for (std::size_t i = 0; i < g.size(); ++i)
        EXPECT_NEAR(g[i], expected[i], 1e-7f) << i;
}

// |H| of each band design on the bins of L, from scipy's freqz of the same coefficients.
TEST(BandMagnitude, GridMagnitudesEqualFreqz)
{
    const char* script = R"PY(
import sys, numpy as np
from scipy.signal import freqz
L = int(sys.argv[1])
v = np.array(sys.stdin.read().split(), dtype=np.float64).reshape(-1, 12)
w = 2*np.pi*np.arange(L//2 + 1)/L
out = []
for row in v:
    m = np.ones(len(w))
    for s in (row[:6], row[6:]):
        _, h = freqz(s[:3], s[3:], worN=w)
        m *= np.abs(h)
    out.extend(m)
print(" ".join(repr(a) for a in out))
)PY";
    const std::uint32_t L = 512;
    const float fs = 48000.0f;
    const std::vector<float> grid = BuildFrequencyGrid(L);
    struct Band {
        std::int32_t shape;
        float f, q, a;
    };
    std::vector<Band> bands;
    for (std::int32_t s = 0; s < kNumShapes; ++s) {
        bands.push_back({s, 1000.0f, 2.0f, 1.8f});
        bands.push_back({s, 150.0f, 0.7f, 0.4f});
    }
    bands.push_back({kPeaking, 30000.0f, 1.0f, 2.0f}); // above fs/2: flat
    std::string input;
    std::vector<std::vector<float>> ours;
    std::vector<std::string> designs;
    for (const Band& b : bands) {
        BandFilter filter(fs, 1, std::pow(10.0f, -30.0f / 20.0f), std::pow(10.0f, 15.0f / 20.0f));
        filter.shape = b.shape;
        const BandSections design = DesignBandSections(filter, b.f, b.q, b.a);
        designs.push_back(EqTest::Join(std::vector<double>(design.coefficients.begin(), design.coefficients.end())));
        input += designs.back();
        std::vector<float> m(L / 2 + 1, 1.0f);
        // Both sections: an unused second section is all ones and must leave the product alone.
        MultiplyBandMagnitude(m, grid.data(), design.Section(0));
        MultiplyBandMagnitude(m, grid.data(), design.Section(1));
        ours.push_back(m);
    }
    const auto expected = EqTest::Scipy(script, {std::to_string(L)}, input);
    ASSERT_EQ(expected.size(), bands.size() * (L / 2 + 1));
    for (std::size_t b = 0; b < bands.size(); ++b)
        for (std::uint32_t k = 0; k <= L / 2; ++k) {
            const double e = expected[b * (L / 2 + 1) + k];
            // The all-ones section vanishes at two bins; there the factor is 1 by rule.
            if (!std::isfinite(e))
                continue;
            const auto db = [](double v) { return 20.0 * std::log10(std::max(v, 1e-5)); };
            ASSERT_NEAR(db(ours[b][k]), db(e), 0.001)
                << "shape " << bands[b].shape << " bin " << k << ": " << designs[b];
        }
    // Above fs/2 and at 0 dB the factor is exactly 1.
    for (float v : ours.back())
        EXPECT_EQ(v, 1.0f);
    BandFilter flat(fs, 1, 0.03f, 5.6f);
    const BandSections unity = DesignBandSections(flat, 1000.0f, 1.0f, 1.0f);
    std::vector<float> m(L / 2 + 1, 1.0f);
    MultiplyBandMagnitude(m, grid.data(), unity.Section(0));
    for (float v : m)
        EXPECT_NEAR(v, 1.0f, 1e-6f);
    EXPECT_EQ(SectionCountOfShape(kBandShelf), 2u);
    EXPECT_EQ(SectionCountOfShape(kPeaking), 1u);
    EXPECT_EQ(SectionCountOfShape(14), 0u);
}

TEST(FIRBandPass, BlockAmplitudeIsTheGeometricMean)
{
    const std::vector<float> constant(64, 1.5f);
    std::vector<float> alternating(64);
    for (std::size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 ? 3.0f : 0.75f;
    EXPECT_NEAR(BlockAmplitude(constant), 1.5f, 1e-5f);
    EXPECT_NEAR(BlockAmplitude(alternating), 1.5f, 1e-5f);
    const std::vector<float> tiny(16, 1e-12f);
    EXPECT_NEAR(BlockAmplitude(tiny), 1e-10f, 1e-15f);
    // Gains over decades, a few below the floor, in blocks beyond one run of the product.
    for (std::size_t count : {7u, 512u, 2048u}) {
        std::vector<float> spread = EqTest::Noise(count, 11, 1.0f);
        double logSum = 0.0;
        for (std::size_t i = 0; i < spread.size(); ++i) {
            spread[i] = i % 97 == 5 ? 0.0f : std::pow(10.0f, 3.0f * spread[i]);
            logSum += std::log(std::max(static_cast<double>(spread[i]), 1e-10));
        }
        const double expected = std::exp(logSum / static_cast<double>(count));
        EXPECT_NEAR(BlockAmplitude(spread), expected, 1e-5 * expected) << count;
    }

    // Disabled bands leave the response alone; a Band Shelf multiplies by both sections.
    const std::uint32_t L = 256;
    const auto grid = BuildFrequencyGrid(L);
    BandRecord on(1, 48000.0f, false, -30.0f, 15.0f), off(1, 48000.0f, false, -30.0f, 15.0f);
    on.enable = true;
    on.filter.shape = kBandShelf;
    on.effectiveFrequency = 2000.0f;
    on.q = 1.0f;
    off.enable = false;
    off.filter.shape = kPeaking;
    off.effectiveFrequency = 500.0f;
    off.q = 1.0f;
    const std::vector<BandRecord> bands = {off, on};
    const float* curves[2] = {constant.data(), alternating.data()};
    std::vector<float> response(L / 2 + 1);
    AccumulateBandResponse(response, bands, BandCurves{curves, 64}, grid.data());
    const BandSections design = DesignBandSections(on.filter, 2000.0f, 1.0f, 1.5f);
    std::vector<float> expected(L / 2 + 1, 1.0f);
    MultiplyBandMagnitude(expected, grid.data(), design.Section(0));
    MultiplyBandMagnitude(expected, grid.data(), design.Section(1));
    for (std::uint32_t k = 0; k <= L / 2; ++k)
        EXPECT_NEAR(response[k], expected[k], 1e-4f * expected[k]) << k;
}

} // namespace

// Against a kernel designed for every block: blocks whose amplitudes stay within the step run on
// the last kernel, within the step's bound; a moved frequency or a larger amplitude step designs
// a new one at once.
TEST(FIRBandPass, KernelIsReusedOnlyWhileEveryBandStaysWithinTheStep)
{
    const std::uint32_t L = 64, B = 16;
    const auto grid = BuildFrequencyGrid(L);
    std::vector<BandRecord> bands(2, BandRecord(1, 48000.0f, false, -30.0f, 15.0f));
    for (std::size_t b = 0; b < bands.size(); ++b) {
        bands[b].enable = true;
        bands[b].filter.shape = kPeaking;
        bands[b].effectiveFrequency = b ? 6000.0f : 1500.0f;
        bands[b].q = 1.0f;
    }
    struct Pass {
        Pass() : designer(static_cast<DSP::ElementHost*>(&host)), convolver(1)
        {
            designer.PrepareDesign(64);
            designer.PrepareDesignWindow(64, kFIRKernelBeta);
            convolver.Setup(64, 16);
            pool.ReserveProcessingMemory(GetFIRBandPassMemory(64, 2));
            state.Setup(2);
        }
        EqTest::GestureHost host;
        Fir designer;
        CrossfadeConvolver convolver;
        DSP::SimpleProcessingMemoryPool pool;
        FIRDesignState state;
    };
    Pass reusing, designing;
    designing.state.gainStepDb = 0.0f;
    const float within = std::pow(10.0f, 0.5f * kFIRGainStepDb / 20.0f);
    struct Block {
        float a0, a1, frequency1;
    };
    const Block blocks[] = {{2.0f, 0.5f, 6000.0f},           {2.0f * within, 0.5f, 6000.0f},
                            {2.0f, 0.5f / within, 6000.0f},   {2.0f, 0.5f, 3000.0f},
                            {2.0f, 0.5f, 3000.0f},           {2.0f * within * within * within, 0.5f, 3000.0f},
                            {2.0f, 0.5f, 3000.0f}};
    const double bound = std::pow(10.0, 2 * kFIRGainStepDb / 20.0) - 1.0;
    const auto input = EqTest::Noise(B * std::size(blocks), 9);
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        bands[1].effectiveFrequency = blocks[i].frequency1;
        const std::vector<float> c0(B, blocks[i].a0), c1(B, blocks[i].a1);
        const float* curves[2] = {c0.data(), c1.data()};
        std::vector<float> out[2];
        for (int p = 0; p < 2; ++p) {
            Pass& pass = p ? designing : reusing;
            out[p].assign(input.begin() + i * B, input.begin() + (i + 1) * B);
            float* ch = out[p].data();
            ProcessBandsFIR(&ch, bands, BandCurves{curves, B}, pass.convolver, pass.designer, grid.data(), pass.pool,
                            pass.state);
        }
        double difference = 0.0, energy = 0.0;
        for (std::uint32_t n = 0; n < B; ++n) {
            difference += (out[0][n] - out[1][n]) * (out[0][n] - out[1][n]);
            energy += out[1][n] * out[1][n];
        }
        EXPECT_LE(std::sqrt(difference / energy), bound) << "block " << i;
        // Within the step the last kernel served; beyond it the same kernel as designing.
        if (i == 1 || i == 2) {
            EXPECT_GT(difference, 0.0) << "block " << i;
        }
    }
}

namespace {

struct FIRFixture {
    explicit FIRFixture(float fs = 48000.0f, std::uint32_t bands = 8, std::uint32_t maxBlock = 0)
        : host(MakeHost(maxBlock)), eq(host.get(), fs, DSP::kConfigStereo, bands, Options())
    {
        host->ReserveProcessingMemory(eq.GetTotalMemoryRequirement());
        // After a reset a mode change applies at the next block, without the fade.
        eq.Reset();
        Set<unsigned int>(0, DynamicEQ::kFilterMode, 1u);
    }
    static DynamicEQ::Options Options()
    {
        DynamicEQ::Options o;
        o.firAvailable = true;
        return o;
    }
    static std::unique_ptr<EqTest::GestureHost> MakeHost(std::uint32_t maxBlock)
    {
        auto h = std::make_unique<EqTest::GestureHost>();
        if (maxBlock)
            h->SetMaxBlockSize(maxBlock);
        return h;
    }
    template <class T> void Set(std::uint32_t band, std::uint32_t kind, T v)
    {
        const std::uint32_t index = kind < DynamicEQ::kNumGlobalParams ? kind : eq.GetParamIndex(kind, band);
        (void)eq.SetParamValueOnThread<T>(DSP::UIThread, index, v);
    }
    void Process(std::vector<float>& l, std::vector<float>& r, std::uint32_t block)
    {
        for (std::size_t at = 0; at < l.size(); at += block) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(block, l.size() - at));
            float* ch[2] = {l.data() + at, r.data() + at};
            DSP::ProcessCallScope call(*host, nullptr);
            eq.ProcessInPlace(n, ch);
        }
    }
    std::unique_ptr<EqTest::GestureHost> host;
    DynamicEQ eq;
};

} // namespace

// The reported latency is where an impulse comes out, for host blocks of any size.
TEST(DynamicEQFIR, ReportedLatencyIsTheMeasuredImpulseDelay)
{
    struct Case {
        float fs;
        std::uint32_t hostBlock;
        // The host's largest block at set-up, when it grows to the host block afterwards.
        std::uint32_t maxBlockAtSetUp;
    };
    for (const Case c : {Case{48000.0f, 512, 0}, Case{48000.0f, 100, 0}, Case{44100.0f, 4096, 0},
                         Case{96000.0f, 333, 0}, Case{48000.0f, 4096, 300}}) {
        FIRFixture f(c.fs, 8, c.maxBlockAtSetUp);
        if (c.maxBlockAtSetUp)
            f.host->SetMaxBlockSize(c.hostBlock);
        // The mode applies at the first block; settle the gain computers on silence first.
        std::vector<float> warm(48000, 0.0f), warmR(48000, 0.0f);
        f.Process(warm, warmR, c.hostBlock);
        ASSERT_EQ(f.eq.GetCurrentFilterMode(), 1);
        const std::uint32_t latency = f.eq.GetLatency(DSP::DSPThread);
        const std::uint32_t L = f.eq.GetFIRKernelLength(), B = f.eq.GetFIRBlockLength();
        EXPECT_EQ(latency, B + L / 2 - 2);
        EXPECT_EQ(f.eq.GetLatency(DSP::UIThread), latency);
        EXPECT_EQ(f.eq.GetMaxLatency(), latency);
        std::vector<float> l(latency + 4 * B, 0.0f), r(latency + 4 * B, 0.0f);
        l[0] = 1.0f;
        r[0] = -0.5f;
        f.Process(l, r, c.hostBlock);
        std::size_t peak = 0;
        for (std::size_t i = 0; i < l.size(); ++i)
            if (std::fabs(l[i]) > std::fabs(l[peak]))
                peak = i;
        EXPECT_EQ(peak, latency) << c.fs << " Hz, blocks of " << c.hostBlock;
        // Flat bands: the impulse comes out alone, scaled by the centre tap.
        EXPECT_NEAR(l[peak], 1.0f, 0.01f);
        EXPECT_NEAR(r[peak], -0.5f * l[peak], 1e-5f);
        for (std::size_t i = 0; i < l.size(); ++i) {
            if (i != peak) {
                ASSERT_LT(std::fabs(l[i]), 1e-3f) << i;
            }
        }
    }
    // Without the FIR option the latency is 0 and the mode stays "IIR".
    EqTest::GestureHost host;
    DynamicEQ iir(&host, 48000.0f, DSP::kConfigStereo, 2, DynamicEQ::Options{});
    (void)iir.SetParamValueOnThread<unsigned int>(DSP::UIThread, DynamicEQ::kFilterMode, 1u);
    EXPECT_EQ(iir.GetLatency(DSP::DSPThread), 0u);
    EXPECT_EQ(iir.GetMaxLatency(), 0u);
    EXPECT_FALSE(iir.IsFIRAvailable());
}

// Offering the FIR mode changes nothing while "IIR" is selected: a fresh element passes audio
// at once, without a transition, and reports no latency.
TEST(DynamicEQFIR, FreshElementWithTheOptionPassesAudio)
{
    EqTest::GestureHost host;
    DynamicEQ eq(&host, 48000.0f, DSP::kConfigStereo, 8, FIRFixture::Options());
    host.ReserveProcessingMemory(eq.GetTotalMemoryRequirement());
    EXPECT_TRUE(eq.IsFIRAvailable());
    auto l = EqTest::Noise(24000, 1), r = EqTest::Noise(24000, 2);
    const auto l0 = l;
    for (std::size_t at = 0; at < l.size(); at += 480) {
        float* ch[2] = {l.data() + at, r.data() + at};
        DSP::ProcessCallScope call(host, nullptr);
        eq.ProcessInPlace(480, ch);
    }
    for (std::size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR(l[i], l0[i], 2e-5f) << i;
    EXPECT_EQ(eq.GetLatency(DSP::DSPThread), 0u);
    EXPECT_EQ(eq.GetCurrentFilterMode(), 0);
}

// A band held at its full cut filters a sine at its frequency in FIR mode as in IIR mode.
TEST(DynamicEQFIR, SteadyCutMatchesTheIIRMode)
{
    double levels[2] = {};
    for (unsigned int mode : {0u, 1u}) {
        FIRFixture f(48000.0f, 2);
        f.Set<unsigned int>(0, DynamicEQ::kFilterMode, mode);
        f.Set<bool>(1, DynamicEQ::kEnable, false);
        f.Set<float>(0, DynamicEQ::kGain, -12.0f);
        f.Set<bool>(0, DynamicEQ::kLinkThreshold, false);
        f.Set<float>(0, DynamicEQ::kThreshold, -100.0f);
        f.Set<float>(0, DynamicEQ::kQ, 1.0f);
        std::vector<float> l(48000 * 2), r(48000 * 2);
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = 0.25f * std::sin(2.0f * 3.1415927f * 1000.0f * static_cast<float>(i) / 48000.0f);
        f.Process(l, r, 480);
        EXPECT_EQ(f.eq.GetCurrentFilterMode(), static_cast<std::int32_t>(mode));
        double e = 0.0;
        for (std::size_t i = l.size() - 9600; i < l.size(); ++i)
            e += static_cast<double>(l[i]) * l[i];
        levels[mode] = 10.0 * std::log10(e / 9600.0) - 20.0 * std::log10(0.25 / std::sqrt(2.0));
    }
    EXPECT_LT(levels[0], -6.0);
    EXPECT_NEAR(levels[1], levels[0], 0.3);
}

// Reusing the last kernel while every band's block amplitude stays within the step of the one it
// was designed with keeps each band's response within the step, so the output's RMS difference
// from designing every block stays within (10^(bands x step / 20) - 1) of the output's RMS. A band
// moved halfway gets its kernel at once, also when every band is static.
TEST(DynamicEQFIR, KernelReuseStaysWithinItsStepOfDesigningEveryBlock)
{
    constexpr std::uint32_t kBands = 8;
    const float frequencies[kBands] = {60, 150, 400, 900, 2000, 4500, 9000, 15000};
    for (const bool dynamic : {true, false}) {
        std::vector<float> outputs[2];
        for (int reuse = 0; reuse < 2; ++reuse) {
            FIRFixture f(48000.0f, kBands, 512);
            if (!reuse)
                f.eq.SetFIRGainStep(0.0f);
            for (std::uint32_t b = 0; b < kBands; ++b) {
                f.Set<float>(b, DynamicEQ::kFrequency, frequencies[b]);
                // Static bands only have a static gain.
                f.Set<float>(b, dynamic ? DynamicEQ::kGain : DynamicEQ::kStaticGain, b % 2 ? 4.0f : -6.0f);
                f.Set<bool>(b, DynamicEQ::kLinkThreshold, false);
                f.Set<float>(b, DynamicEQ::kThreshold, dynamic ? -30.0f : -100.0f);
                f.Set<float>(b, DynamicEQ::kQ, 1.5f);
            }
            // Level steps: the dynamic bands' gains move, then settle; static bands settle first.
            const std::size_t change = dynamic ? 48000 : 48000 * 8;
            std::vector<float> l = EqTest::Noise(change + 48000, 7), r = EqTest::Noise(change + 48000, 8);
            for (std::size_t i = 0; i < l.size(); ++i) {
                const float level = !dynamic ? 0.2f : (i / 12000) % 2 ? 0.4f : 0.05f;
                l[i] *= level;
                r[i] *= level;
            }
            std::vector<float> l2(l.begin() + change, l.end()), r2(r.begin() + change, r.end());
            l.resize(change);
            r.resize(change);
            f.Process(l, r, 512);
            f.Set<float>(3, DynamicEQ::kFrequency, 1200.0f);
            f.Process(l2, r2, 512);
            outputs[reuse] = l;
            outputs[reuse].insert(outputs[reuse].end(), l2.begin(), l2.end());
        }
        double difference = 0.0, energy = 0.0;
        for (std::size_t i = 0; i < outputs[0].size(); ++i) {
            const double d = static_cast<double>(outputs[1][i]) - outputs[0][i];
            difference += d * d;
            energy += static_cast<double>(outputs[0][i]) * outputs[0][i];
        }
        const double bound = std::pow(10.0, kBands * kFIRGainStepDb / 20.0) - 1.0;
        if (dynamic) {
            EXPECT_GT(difference, 0.0); // some kernels were reused
        }
        EXPECT_LE(std::sqrt(difference / energy), bound) << (dynamic ? "dynamic" : "static");
    }
}

TEST(DynamicEQFIR, NoAllocationPerProcessCallAfterSetUp)
{
    // The host's largest block is the block it calls with, so the reservation has no slack.
    for (std::uint32_t block : {128u, 700u, 4096u}) {
        FIRFixture f(48000.0f, 8, block);
        auto l = EqTest::Noise(4096, 5), r = EqTest::Noise(4096, 6);
        f.Process(l, r, block);
        for (int round = 0; round < 6; ++round) {
            for (std::uint32_t b = 0; b < 8; ++b) {
                f.Set<float>(b, DynamicEQ::kGain, -3.0f - round);
                f.Set<float>(b, DynamicEQ::kStaticGain, 2.0f);
                f.Set<unsigned int>(b, DynamicEQ::kShape, (b + round) % 14);
            }
            // Switch back and forth between the modes while processing.
            f.Set<unsigned int>(0, DynamicEQ::kFilterMode, round % 3 == 2 ? 0u : 1u);
            XqTest::AllocationCounter counter;
            f.Process(l, r, block);
            EXPECT_EQ(counter.Count(), 0u) << "block " << block << " round " << round;
        }
        for (float v : l)
            ASSERT_TRUE(std::isfinite(v));
    }
}

} // namespace DynamicEQFIRTests
