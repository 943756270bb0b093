/*
 * Checks the two block convolvers, PartConv and HybridConv, against SciPy's convolution without
 * any delay, and the complex products against a plain loop. Each convolver is set up, given its
 * responses and then fed the signal in consecutive pieces, so the overlap between calls is tested
 * along with the sums. Signals run on past the end of the response so that each stage contributes.
 * Allocations are counted around the processing calls where the test demands none, and tolerances
 * grow with the peak of the expected output.
 */
#include "dsp/fft/PartConv.h"
#include "dsp/fft/detail/SpectrumMath.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using FftTest::Noise;

// Frames per call, length of the response in samples, and number of channels.
struct ChainCase {
    int block;
    int length;
    int channels;
};

// Every chain shape equals the zero-delay convolution, both channels, every block.
TEST(PartConv, EqualsDirectConvolutionWithoutDelay)
{
    // The cases cover responses of many blocks, one of 700 samples that is no multiple of its
    // block, and one of 50 that is shorter than its block of 100, which is itself no power of two.
    const std::vector<ChainCase> cases = {
        {512, 48000, 1}, {64, 5000, 2}, {256, 700, 1}, {100, 50, 2}, {128, 20000, 1}};
    std::vector<std::pair<std::vector<float>, std::vector<float>>> pairs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto h = Noise(static_cast<std::size_t>(cases[i].length), 50 + static_cast<unsigned>(i));
        const std::size_t total =
            static_cast<std::size_t>(cases[i].length) + 20 * static_cast<std::size_t>(cases[i].block);
        for (int c = 0; c < cases[i].channels; ++c) {
            pairs.emplace_back(Noise(total, static_cast<unsigned>(10 * i + c)), h);
        }
    }
    const auto want = FftTest::FftConvolve(pairs);
    // Pairs and results are stored case by case with one entry per channel, so at is the first
    // channel of the current case and moves on by the channel count.
    std::size_t at = 0;
    for (const auto& cs : cases) {
        PartConv conv;
        conv.Prepare(cs.channels, 48000, cs.block);
        // All channels of a case were paired with the same h, so the first pair's copy serves as
        // the single response for all of them.
        const float* response = pairs[at].second.data();
        conv.SetImpulseResponse(&response, cs.length, 1);
        const std::size_t total = pairs[at].first.size();
        std::vector<std::vector<float>> y;
        for (int c = 0; c < cs.channels; ++c) {
            y.push_back(pairs[at + c].first);
        }
        std::size_t allocations = 0;
        for (std::size_t done = 0; done + cs.block <= total; done += cs.block) {
            std::vector<float*> ptr(cs.channels);
            for (int c = 0; c < cs.channels; ++c) {
                ptr[c] = y[c].data() + done;
            }
            // The counter starts after the pointer vector is built, because that vector allocates
            // and would be counted.
            XqTest::AllocationCounter counter;
            conv.Process(ptr.data(), cs.block, nullptr);
            allocations += counter.Count();
        }
        EXPECT_EQ(allocations, 0u);
        // Process runs on whole blocks, and the samples after the last one still hold raw input.
        // In the second case 6280 samples make 98 blocks of 64, so 6272 are checked.
        const std::size_t checked = total / cs.block * cs.block;
        for (int c = 0; c < cs.channels; ++c) {
            // The error follows the loudest output, but the bound does not drop below 3e-5 for
            // quiet ones.
            const double tol = 3e-5 * std::max(1.0, FftTest::MaxAbs(want[at + c]));
            for (std::size_t t = 0; t < checked; ++t) {
                ASSERT_NEAR(y[c][t], want[at + c][t], tol)
                    << "block " << cs.block << " L " << cs.length << " t " << t;
            }
        }
        at += cs.channels;
    }
}

TEST(PartConv, ChainShape)
{
    PartConv conv;
    conv.Prepare(1, 48000, 512);
    // The response is all zeros, since the shape of the chain follows from the length and block
    // size and not from the content.
    std::vector<float> h(48000, 0.0f);
    const float* p = h.data();
    conv.SetImpulseResponse(&p, 48000, 1);
    // Follows the chain from the first stage, each stage handing the later part of the response to
    // its tail. The last stage has no tail and holds its part in partitions of one FFT size.
    const PartConv* stage = &conv;
    const int heads[4] = {1, 1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stage->HasTail()) << i;
        EXPECT_EQ(stage->GetHeadBlocks(), heads[i]) << i;
        stage = stage->GetTail();
    }
    EXPECT_FALSE(stage->HasTail());
    EXPECT_TRUE(stage->IsPartitioned());
    EXPECT_EQ(stage->GetPartitionCount(), 11);
    EXPECT_EQ(stage->GetFFTSize(), 8192);

    PartConv shortOne;
    shortOne.Prepare(1, 48000, 256);
    std::vector<float> small(200, 0.0f);
    p = small.data();
    // 200 samples fit in one block of 256, so a single FFT of twice the block does the work
    // without partitions.
    shortOne.SetImpulseResponse(&p, 200, 1);
    EXPECT_FALSE(shortOne.IsPartitioned());
    EXPECT_EQ(shortOne.GetFFTSize(), 512);
}

} // namespace

#include "dsp/fft/HybridConv.h"

namespace {

// The call sizes are used in turn and start over until the signal is used up.
struct HybridCase {
    std::uint32_t length;
    std::vector<unsigned> calls;
};

// Head plus tails equal the zero-delay convolution for calls of 1 frame, of the block, and of
// more than the maximum block (processed in pieces).
TEST(HybridConv, EqualsDirectConvolutionWithoutDelay)
{
    // 128 fills the head exactly and needs no tails, while 48000 and 3000 do. Calls of 300 exceed
    // the partition of 128 and have to be split inside Process. 90 is shorter than the head.
    const std::vector<HybridCase> cases = {
        {128, {1, 100, 128}}, {48000, {1, 100, 128}}, {3000, {300, 7}}, {90, {64}}};
    std::vector<std::pair<std::vector<float>, std::vector<float>>> pairs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        pairs.emplace_back(Noise(cases[i].length + 5000, 70 + static_cast<unsigned>(i)),
                           Noise(cases[i].length, 80 + static_cast<unsigned>(i)));
    }
    const auto want = FftTest::FftConvolve(pairs);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        HybridConv conv;
        conv.Setup(1, 100, 128, 0, 1, 0);
        EXPECT_EQ(conv.GetPartitionSize(), 128u);
        const float* h = pairs[i].second.data();
        conv.SetImpulseResponses(&h, cases[i].length, 1);
        EXPECT_EQ(conv.HasTails(), cases[i].length > 128);
        auto y = pairs[i].first;
        std::size_t done = 0;
        std::size_t allocations = 0;
        for (std::size_t k = 0; done < y.size(); ++k) {
            // Picks the next call size in the cycle and shortens the last call to what is left of
            // the signal.
            const auto n = static_cast<std::uint32_t>(
                std::min<std::size_t>(cases[i].calls[k % cases[i].calls.size()], y.size() - done));
            // Input and output are the same buffer here, as the null output argument below shows.
            // The reference was computed earlier from its own copy.
            float* ch[1] = {y.data() + done};
            XqTest::AllocationCounter counter;
            conv.Process(ch, n, nullptr);
            allocations += counter.Count();
            done += n;
        }
        EXPECT_EQ(allocations, 0u);
        const double tol = 3e-5 * std::max(1.0, FftTest::MaxAbs(want[i]));
        for (std::size_t t = 0; t < y.size(); ++t) {
            ASSERT_NEAR(y[t], want[i][t], tol) << "case " << i << " t " << t;
        }
    }
}

// Mode 2: three responses on two channels give three tail stages and six outputs.
TEST(HybridConv, EveryResponseOnEveryChannel)
{
    const std::uint32_t length = 600, total = 3000;
    const auto x0 = Noise(total, 1), x1 = Noise(total, 2);
    const auto h0 = Noise(length, 3), h1 = Noise(length, 4), h2 = Noise(length, 5);
    // Outputs are grouped by response and then by channel, so output j is response j / 2 on
    // channel j % 2. Output 3, for example, is h1 on x1.
    const auto want = FftTest::FftConvolve({{x0, h0}, {x1, h0}, {x0, h1}, {x1, h1}, {x0, h2}, {x1, h2}});
    HybridConv conv;
    conv.Setup(2, 64, 256, 2, 3, 0);
    const float* hs[3] = {h0.data(), h1.data(), h2.data()};
    conv.SetImpulseResponses(hs, length, 3);
    EXPECT_EQ(conv.GetTailCount(), 3u);
    std::vector<std::vector<float>> out(6, std::vector<float>(total));
    // 3000 samples make 15 calls of 200, which is not a divisor of the partition sizes, so calls
    // and partitions drift against each other.
    for (std::uint32_t done = 0; done < total; done += 200) {
        const float* in[2] = {x0.data() + done, x1.data() + done};
        float* outs[6];
        for (int j = 0; j < 6; ++j) {
            outs[j] = out[j].data() + done;
        }
        conv.Process(in, 200, outs);
    }
    for (int j = 0; j < 6; ++j) {
        const double tol = 3e-5 * std::max(1.0, FftTest::MaxAbs(want[j]));
        for (std::uint32_t t = 0; t < total; ++t) {
            ASSERT_NEAR(out[j][t], want[j][t], tol) << "output " << j << " t " << t;
        }
    }
}

} // namespace

// The vectorised complex products give the plain loop's bits, also for the odd bin at the end.
TEST(SpectrumMath, VectorProductsMatchThePlainLoop)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    // Apart from 2, the sizes are odd and leave a bin over after the vector steps. 1 has no room
    // for a full vector step.
    for (std::uint32_t bins : {1u, 2u, 5u, 65u, 1025u}) {
        std::vector<float> a(2 * bins), b(2 * bins), acc(2 * bins), dst(2 * bins), in(2 * bins);
        for (std::uint32_t k = 0; k < 2 * bins; ++k) {
            a[k] = d(rng);
            b[k] = d(rng);
            acc[k] = d(rng);
            in[k] = d(rng);
        }
        // The expected values start from copies made before the calls below change acc and in.
        std::vector<float> wantAcc = acc, wantDst(2 * bins), wantIn = in;
        for (std::uint32_t k = 0; k < 2 * bins; k += 2) {
            const float ar = a[k], ai = a[k + 1], br = b[k], bi = b[k + 1];
            wantAcc[k] += ar * br - ai * bi;
            wantAcc[k + 1] += ar * bi + ai * br;
            wantDst[k] = ar * br - ai * bi;
            wantDst[k + 1] = ar * bi + ai * br;
            // Both parts are read before either is replaced. The imaginary result needs the old
            // real part, which a true in-place loop would already have overwritten.
            const float xr = in[k], xi = in[k + 1];
            wantIn[k] = xr * a[k] - xi * a[k + 1];
            wantIn[k + 1] = xr * a[k + 1] + xi * a[k];
        }
        DSP::FftDetail::MultiplyAccumulate(a.data(), b.data(), acc.data(), bins);
        DSP::FftDetail::Multiply(a.data(), b.data(), dst.data(), bins);
        DSP::FftDetail::MultiplyInPlace(a.data(), in.data(), bins);
        // Comparing bytes also separates 0 from -0. It holds only if both sides round after the
        // same steps, so fusing a multiply and an add in one of them would fail here.
        EXPECT_EQ(std::memcmp(acc.data(), wantAcc.data(), acc.size() * sizeof(float)), 0) << bins;
        EXPECT_EQ(std::memcmp(dst.data(), wantDst.data(), dst.size() * sizeof(float)), 0) << bins;
        EXPECT_EQ(std::memcmp(in.data(), wantIn.data(), in.size() * sizeof(float)), 0) << bins;

        // A sum over several terms equals one accumulation after another.
        std::vector<std::vector<float>> as(7, a), bs(7, b);
        std::vector<const float*> ap, bp;
        for (std::size_t j = 0; j < as.size(); ++j) {
            for (float& x : as[j])
                x = d(rng);
            ap.push_back(as[j].data());
            bp.push_back(bs[j].data());
        }
        std::vector<float> sum = acc, sequential = acc;
        // Float addition depends on order, so the summed version has to add the seven products to
        // the accumulator in the order of j to match the repeated calls.
        DSP::FftDetail::MultiplyAccumulateSum(ap.data(), bp.data(), 7, sum.data(), bins);
        for (std::size_t j = 0; j < as.size(); ++j)
            DSP::FftDetail::MultiplyAccumulate(ap[j], bp[j], sequential.data(), bins);
        EXPECT_EQ(std::memcmp(sum.data(), sequential.data(), sum.size() * sizeof(float)), 0) << bins;
    }
}
