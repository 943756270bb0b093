/*
 * Checks the recursive and FIR filters against SciPy and against a second run of the same filter
 * that takes another route: other block sizes, one channel at a time, or one sample at a time.
 * Since a filter's history has to survive from call to call, most signals are split into several
 * calls. Comparisons with SciPy use tolerances, while runs that should do the same arithmetic are
 * compared exactly. The remaining tests cover normalisation, clearing of history and refused
 * parameters.
 */
#include "dsp/fft/FIRState.h"
#include "dsp/fft/IIRFilter.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include <xmmintrin.h>

namespace {

using FftTest::Noise;

// Three second-order sections, each as b0, b1, b2, a0, a1, a2, the row layout that SciPy's sos
// functions take. The first six values serve alone as the one-section case.
const std::vector<double> kSections = {0.2, 0.4,  0.2, 1.0, -0.5, 0.3,  1.0, -1.8, 0.9,
                                       1.0, -1.6, 0.8, 0.7, 0.1,  0.05, 1.0, 0.2,  0.1};

// Float and double processing, in chunks and across calls, equal scipy's sosfilt; the magnitude
// and group delay equal freqz and group_delay.
TEST(IIRFilter, MatchesSosfiltAndFreqz)
{
    const unsigned total = 1000;
    const auto x0 = Noise(total, 1), x1 = Noise(total, 2);
    // Prints four lines, matching want[0] to want[3]: the two filtered channels, the magnitudes
    // and the group delays. Delays of sections in series add up, so the script sums them over the
    // rows.
    const std::string script = std::string(FftTest::kPrelude) +
                               "from scipy.signal import sosfilt, sosfreqz, group_delay\n"
                               "sos = L[0].reshape(-1, 6)\n"
                               "out(sosfilt(sos, L[1])); out(sosfilt(sos, L[2]))\n"
                               "w = np.array([0.01, 0.3, 1.0, 2.5])\n"
                               "out(np.abs(sosfreqz(sos, worN=w)[1]))\n"
                               "gd = sum(group_delay((s[:3], s[3:]), w=w)[1] for s in sos)\n"
                               "out(gd)\n";
    const auto want =
        FftTest::OracleLines(script, FftTest::Lines({kSections, std::vector<double>(x0.begin(), x0.end()),
                                                     std::vector<double>(x1.begin(), x1.end())}));
    ASSERT_EQ(want.size(), 4u);

    DSP::IIRFilter filter(0, kSections.data(), 3, 2);
    std::vector<float> y0(total), y1(total);
    const float* in[2] = {x0.data(), x1.data()};
    float* out[2] = {y0.data(), y1.data()};
    {
        XqTest::AllocationCounter counter;
        filter.Process(600, in, out);
        const float* in2[2] = {x0.data() + 600, x1.data() + 600};
        float* out2[2] = {y0.data() + 600, y1.data() + 600};
        // The remaining 400 samples continue from the history of the first 600. A filter that
        // restarted here would differ from the unbroken SciPy run from sample 600 on.
        filter.Process(400, in2, out2);
        EXPECT_EQ(counter.Count(), 0u);
    }
    for (unsigned i = 0; i < total; ++i) {
        ASSERT_NEAR(y0[i], want[0][i], 1e-5) << i;
        ASSERT_NEAR(y1[i], want[1][i], 1e-5) << i;
    }
    const float omegas[4] = {0.01f, 0.3f, 1.0f, 2.5f};
    for (int k = 0; k < 4; ++k) {
        // The relative part follows the size of the response, and the small constant keeps the
        // bound usable where the response is close to zero.
        EXPECT_NEAR(filter.GetMagnitude(omegas[k]), want[2][k], 1e-4 * want[2][k] + 1e-6);
        EXPECT_NEAR(filter.GetGroupDelay(omegas[k]), want[3][k], 1e-2 * std::abs(want[3][k]) + 1e-2);
    }

    // Double path and one section (the direct form).
    DSP::IIRFilter single(0, kSections.data(), 1, 1);
    // The samples are floats widened to double, so both sides start from the same values. The
    // bound of 1e-12 is far below float precision and would expose a detour through float.
    std::vector<double> xd(x0.begin(), x0.end()), yd(total);
    const double* ind[1] = {xd.data()};
    double* outd[1] = {yd.data()};
    single.ProcessDouble(total, ind, outd);
    const auto oneSection = FftTest::OracleLines(
        std::string(FftTest::kPrelude) +
            "from scipy.signal import sosfilt\nout(sosfilt(L[0][:6].reshape(1, 6), L[1]))\n",
        FftTest::Lines({kSections, xd}));
    for (unsigned i = 0; i < total; ++i) {
        ASSERT_NEAR(yd[i], oneSection[0][i], 1e-12) << i;
    }
}

TEST(IIRFilter, CoefficientsDelayLinesAndIdentity)
{
    // Null coefficients make every section pass its input through, so the output equals the input
    // exactly.
    DSP::IIRFilter identity(0, nullptr, 2, 1);
    auto x = Noise(300, 4);
    std::vector<float> y(300);
    identity.ProcessChannel0(300, x.data(), y.data());
    EXPECT_EQ(y, x);
    // With no sections the product of gains is empty and gives 1, and the null pointer is not
    // needed.
    EXPECT_EQ(DSP::CascadeMagnitude(1.0f, nullptr, 2, 0), 1.0f);

    DSP::IIRFilter f(0, nullptr, 2, 1);
    // The first row has a0 = 2 and is divided by it: 2, 4, 6, 2, 1, 0.5 becomes 1, 2, 3, 1, 0.5,
    // 0.25. The second row has a0 = 0, which cannot be divided by, so it reads back as given.
    const double c[12] = {2, 4, 6, 2, 1, 0.5, 1, 2, 3, 0, 1, 1};
    f.SetCoefficients(c);
    std::vector<double> got(12);
    EXPECT_EQ(f.GetCoefficients(std::span<double>(got)), 12u);
    EXPECT_EQ(got[0], 1.0);
    EXPECT_EQ(got[4], 0.5);
    EXPECT_EQ(got[6], 1.0); // a0 = 0: unchanged
    EXPECT_EQ(got[9], 0.0);

    DSP::IIRFilter g(0, kSections.data(), 3, 1);
    // This is the answer of a fresh filter to 1. The sample after it leaves further history
    // behind, so the last call can repeat this value only if the delay line was cleared.
    const auto first = g.ProcessSample(1.0f);
    g.ProcessSample(0.5f);
    const double odd[5] = {};
    g.SetDelayLine(std::span<const double>(odd, 5)); // wrong length: cleared
    EXPECT_EQ(g.ProcessSample(1.0f), first);

    const auto shelf = DSP::DesignKWeightingShelf(48000.0);
    EXPECT_NEAR(shelf[0], 1.54191, 1e-5);
    EXPECT_NEAR(shelf[1], -2.70502, 1e-5);
    EXPECT_NEAR(shelf[2], 1.20446, 1e-5);
    EXPECT_NEAR(shelf[4], -1.69122, 1e-5);
    EXPECT_NEAR(shelf[5], 0.73257, 1e-5);
    // At zero frequency z is 1 and the gain is the sum of the b values over the sum of the a
    // values: 0.04135 / 0.04135 = 1, or 0 dB. At pi the middle terms change sign, which gives
    // 5.45139 / 3.42379 = 1.592, or 4.04 dB.
    EXPECT_NEAR(20 * std::log10(DSP::CascadeMagnitude(0.0f, shelf.data(), 2, 1)), 0.0, 1e-4);
    EXPECT_NEAR(20 * std::log10(DSP::CascadeMagnitude(std::numbers::pi_v<float>, shelf.data(), 2, 1)), 4.04,
                0.01);
    // At this low rate the design falls back to the identity section, whose values are exact.
    EXPECT_EQ(DSP::DesignKWeightingShelf(2900.0), (std::array<double, 6>{1, 0, 0, 1, 0, 0}));
    const auto highPass = DSP::DesignKWeightingHighPass(48000.0);
    EXPECT_NEAR(DSP::CascadeMagnitude(0.0f, highPass.data(), 2, 1), 0.0, 1e-9);
    EXPECT_NEAR(DSP::CascadeMagnitude(std::numbers::pi_v<float>, highPass.data(), 2, 1), 1.0, 1e-6);
}

TEST(FIRState, BlocksDelayLinesAndRates)
{
    const auto taps = Noise(17, 7);
    const auto x = Noise(500, 8);
    IPP::FIRState<float> whole(taps.data(), 17);
    IPP::FIRState<float> split(taps.data(), 17);
    // b starts as a copy of x because split filters it in place, in two calls of 123 and 377
    // samples that share 16 samples of history.
    std::vector<float> a(500), b = x;
    whole.Filter(500, x.data(), a.data());
    split.Filter(123, b.data());
    split.Filter(377, b.data() + 123);
    const auto want = FftTest::FftConvolve({{x, taps}});
    for (int i = 0; i < 500; ++i) {
        EXPECT_NEAR(a[i], want[0][i], 1e-5);
        EXPECT_NEAR(b[i], a[i], 1e-6);
    }
    split.ClearDelayLine();
    std::vector<float> c(500);
    split.Filter(500, x.data(), c.data());
    // The cleared filter now has the same zero history and the same single block as whole had, so
    // the results are compared without a tolerance.
    EXPECT_EQ(c, a);

    const float one = 2.0f;
    IPP::FIRState<float> single(&one, 1);
    EXPECT_EQ(single.Filter(3.0f), 6.0f);
    IPP::FIRState<double> refused(nullptr, 0);
    EXPECT_FALSE(refused.IsValid());

    // Up by 2: zero-stuffed input filtered, two outputs per input.
    IPP::FIRMRState<float> up(2, 1, taps.data(), 17, nullptr, 0, 0);
    // Of 17 taps, at most 9 meet a real input sample at once when every second sample is a stuffed
    // zero, so the history needs (17 + 1) / 2 entries.
    EXPECT_EQ(up.GetDelayLineLength(), 9u);
    std::vector<float> y(1000);
    up.Filter(x.data(), y.data(), 500);
    std::vector<float> stuffed(1000, 0.0f);
    for (int i = 0; i < 500; ++i) {
        stuffed[2 * i] = x[i];
    }
    const auto upWant = FftTest::FftConvolve({{stuffed, taps}});
    for (int i = 0; i < 1000; ++i) {
        EXPECT_NEAR(y[i], upWant[0][i], 1e-5) << i;
    }
}

TEST(IIRState, NewTapsClearHistoryAndRefusals)
{
    const double taps[6] = {0.5, 0.2, 0.1, 1.0, -0.3, 0.1};
    IPP::IIRState<double> state(IPP::IIRState<double>::Direct, taps, 2);
    ASSERT_TRUE(state.IsValid());
    const double first = state.Filter(1.0);
    state.Filter(1.0);
    // Setting the same taps still clears the history. With the history kept, the next output would
    // be 0.8 + 0.3 * 0.85 - 0.1 * 0.5 = 1.005 instead of the first output, 0.5.
    state.SetTaps(taps);
    EXPECT_EQ(state.Filter(1.0), first);
    IPP::IIRState<float> tooHigh(IPP::IIRState<float>::BiQuad, nullptr, 1000);
    EXPECT_FALSE(tooHigh.IsValid());
    // The fourth value is a0. It is zero, so the section cannot be normalised and the state is
    // refused.
    const double zeroA0[6] = {1, 0, 0, 0, 0, 0};
    IPP::IIRState<double> badA0(IPP::IIRState<double>::BiQuad, zeroA0, 1);
    EXPECT_FALSE(badA0.IsValid());
}

} // namespace

namespace {

// The filter's processing over all channels (the fused path where it applies) against each
// channel through a filter of its own, one channel at a time (the generic path): equal bit for
// bit, also for cascades too long to fuse and for sections that a0 = 0 leaves invalid.
TEST(IIRFilter, AllChannelsAtOnceEqualOneChannelAtATime)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::uint32_t sections = 1; sections <= 6; ++sections) {
        for (std::uint32_t channels : {1u, 2u, 5u}) {
            std::vector<double> c;
            for (std::uint32_t s = 0; s < sections; ++s) {
                // The poles sit at radius r and angles plus and minus theta, which gives a1 = -2r
                // cos(theta) and a2 = r^2. With r below 0.95 every random section is stable.
                const double r = 0.2 + 0.75 * std::abs(u(rng)), theta = 3.0 * std::abs(u(rng));
                c.insert(c.end(), {u(rng), u(rng), u(rng), 1.0, -2.0 * r * std::cos(theta), r * r});
            }
            if (sections == 3)
                c[3] = 0.0; // an invalid state: both paths leave the samples as they are
            DSP::IIRFilter all(0, c.data(), sections, channels);
            all.SetCoefficients(c.data());
            std::vector<std::vector<float>> x, y;
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                x.push_back(Noise(900, 10 * sections + ch));
                y.push_back(x.back()); // in place
            }
            std::vector<float*> p;
            for (auto& v : y)
                p.push_back(v.data());
            // Two calls of 300 and 600 samples are compared with one call of 900 below, so the
            // history has to carry over in this path too.
            all.ProcessInPlace(300, p.data());
            for (auto& q : p)
                q += 300;
            all.ProcessInPlace(600, p.data());
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                DSP::IIRFilter one(0, c.data(), sections, 1);
                one.SetCoefficients(c.data());
                std::vector<float> want(900);
                one.ProcessChannel0(900, x[ch].data(), want.data());
                ASSERT_EQ(y[ch], want) << sections << " sections, channel " << ch;
            }
        }
    }
}

// Sound, a silence long enough for every history to decay (with denormals flushed, as the
// processing mode has them), faint sound, then sound again, in blocks: the filter over all
// channels (which writes zeros for a block of zeros on histories of zeros) against a filter like it
// fed one sample at a time (which never does), equal at every sample, out of place and in place.
// Equal as numbers: the signs of zeros differ between block splits even without the shortcut.
TEST(IIRFilter, ZerosOnAHistoryOfZerosGiveWhatTheRecursionGives)
{
    // The control register belongs to the thread, so its old value is kept and put back after the
    // loops.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u); // flush to zero, denormals are zero
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::uint32_t sections : {1u, 2u, 4u}) {
        for (std::uint32_t channels : {1u, 2u}) {
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(::testing::Message() << sections << " sections, " << channels << " channels, "
                                                  << (inPlace ? "in place" : "out of place"));
                std::vector<double> c;
                for (std::uint32_t s = 0; s < sections; ++s) {
                    // A radius below 0.95 makes the histories fade quickly enough for the silence.
                    // 0.95^60000 is about 1e-1337, far under the smallest normal double of
                    // 2.2e-308, so with flushing they become exact zeros with many blocks to
                    // spare.
                    const double r = 0.5 + 0.45 * std::abs(u(rng)), theta = 3.0 * std::abs(u(rng));
                    c.insert(c.end(), {u(rng), u(rng), u(rng), 1.0, -2.0 * r * std::cos(theta), r * r});
                }
                DSP::IIRFilter all(0, c.data(), sections, channels);
                all.SetCoefficients(c.data());
                DSP::IIRFilter steps(0, c.data(), sections, channels);
                steps.SetCoefficients(c.data());
                std::vector<std::vector<float>> x(channels);
                for (std::uint32_t ch = 0; ch < channels; ++ch) {
                    const std::vector<float> sound = Noise(3000, 40 * sections + ch);
                    x[ch] = sound;
                    x[ch].resize(x[ch].size() + 60000, 0.0f);
                    // Values around 1e-30 are tiny but still above 1.2e-38, the smallest normal
                    // float. They are not flushed, so a block of them must not be taken for
                    // silence.
                    for (float v : sound)
                        x[ch].push_back(v * 1e-30f);
                    x[ch].insert(x[ch].end(), sound.begin(), sound.end());
                }
                constexpr std::uint32_t kBlock = 512;
                // The in-place run overwrites its input block, so it works on a copy and x stays
                // intact for the sample-by-sample filter.
                std::vector<std::vector<float>> in(channels, std::vector<float>(kBlock)), out = in;
                std::vector<std::vector<float>> want(channels, std::vector<float>(kBlock));
                // The signal has 3000 + 60000 + 3000 + 3000 = 69000 samples, which makes 134 whole
                // blocks. The last 392 samples are left out.
                for (std::size_t at = 0; at + kBlock <= x[0].size(); at += kBlock) {
                    std::vector<const float*> src;
                    std::vector<float*> dst;
                    for (std::uint32_t ch = 0; ch < channels; ++ch) {
                        std::copy_n(x[ch].begin() + static_cast<std::ptrdiff_t>(at), kBlock, in[ch].begin());
                        // A value that silence cannot produce: if the filter skipped a silent
                        // block without writing its zeros, the 7s would remain and fail the
                        // comparison.
                        std::fill(out[ch].begin(), out[ch].end(), 7.0f);
                        src.push_back(in[ch].data());
                        dst.push_back(inPlace ? in[ch].data() : out[ch].data());
                    }
                    all.Process(kBlock, src.data(), dst.data());
                    for (std::uint32_t i = 0; i < kBlock; ++i) {
                        std::vector<const float*> one;
                        std::vector<float*> oneOut;
                        for (std::uint32_t ch = 0; ch < channels; ++ch) {
                            one.push_back(x[ch].data() + at + i);
                            oneOut.push_back(want[ch].data() + i);
                        }
                        // The history lives in steps across these one-sample calls, so together
                        // they form the same recursion as one call of kBlock.
                        steps.Process(1, one.data(), oneOut.data());
                    }
                    for (std::uint32_t ch = 0; ch < channels; ++ch)
                        for (std::uint32_t i = 0; i < kBlock; ++i)
                            ASSERT_EQ(dst[ch][i], want[ch][i]) << "channel " << ch << " at " << at + i;
                }
            }
        }
    }
    _mm_setcsr(saved);
}

} // namespace
