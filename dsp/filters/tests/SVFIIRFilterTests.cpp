/*
 * Runs a cascade of state-variable sections, converted from biquads, against references computed
 * another way: SciPy filtering, a Python model of the smoothers and a bisection solve of the
 * saturating node. Coefficients travel as a flat list, six doubles per section in the order b0,
 * b1, b2, a0, a1, a2, and audio travels as interleaved frames. The order of calls matters
 * throughout: on a fresh or reset filter new coefficients take effect at once, while after a
 * Process call they start glides that later Process calls advance. Several tests therefore process
 * a short block first, just to put the filter in the running state.
 */
#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/SVFIIRFilter.h"
#include "dsp/filters/tests/FilterOracle.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace SVFIIRFilterTests {

namespace {

using DSP::SVFIIRFilter;

constexpr float kRate = 48000.0f;

// Six sections of different shapes, one after the other.
std::vector<double> SixSections()
{
    std::vector<DSP::BiquadCoefficients> s(6);
    DSP::DesignPeakingBiquad(s[0], kRate, 1000.0, 6.0, 0.7);
    DSP::DesignLowShelfBiquad(s[1], kRate, 120.0, -4.0, 0.8);
    DSP::DesignHighPassBiquad(s[2], kRate, 30.0, 0.7);
    DSP::DesignHighShelfBiquad(s[3], kRate, 8000.0, 3.0, 1.0);
    DSP::DesignPeakingBiquad(s[4], kRate, 3500.0, -9.0, 4.0);
    DSP::DesignLowPassBiquad(s[5], kRate, 16000.0, 0.9);
    std::vector<double> out;
    for (auto& b : s) {
        // Flattens each biquad to its six doubles, so six sections give 36 numbers. The same list
        // feeds the filter and, reshaped to rows of six, SciPy's sosfilt, which expects the
        // numerator first and a0 in the fourth place.
        out.insert(out.end(), b.data(), b.data() + 6);
    }
    return out;
}

// Takes one channel out of interleaved audio by stepping a whole frame at a time: with 3 channels
// and c = 1 it picks samples 1, 4, 7 and so on. The channel count must be positive, or the index
// would not advance.
std::vector<double> Channel(const std::vector<double>& interleaved, int channels, int c)
{
    std::vector<double> out;
    for (std::size_t i = static_cast<std::size_t>(c); i < interleaved.size();
         i += static_cast<std::size_t>(channels)) {
        out.push_back(interleaved[i]);
    }
    return out;
}

// Settled (fresh filter: coefficients jump) equals the direct-form cascade, for 1, 2 and 3 channels.
TEST(SVFIIRFilter, SettledCascadeEqualsLfilterOfTheSameBiquads)
{
    const std::vector<double> sections = SixSections();
    for (int channels : {1, 2, 3}) {
        SCOPED_TRACE(channels);
        const unsigned frames = 3000;
        std::vector<double> x =
            FilterTest::Noise(frames * static_cast<unsigned>(channels), 7u + static_cast<unsigned>(channels));
        SVFIIRFilter filter(kRate, channels, sections.data(), 6);
        std::vector<double> y(x.size());
        // Two calls: block boundaries keep the state.
        filter.Process(x.data(), y.data(), 1234);
        // Process counts frames while the pointers count samples, so the offset is the frame
        // number times the channel count: for stereo the second call starts at sample 2468 and
        // covers the remaining 1766 frames.
        filter.Process(x.data() + 1234 * channels, y.data() + 1234 * channels, frames - 1234);
        for (int c = 0; c < channels; ++c) {
            // The reference filters one channel by itself and knows nothing of interleaving, so
            // state leaking from one channel into another would show up as an error here.
            const std::vector<double> expected =
                FilterTest::Oracle("sos = L[0].reshape(-1, 6)\nout(sg.sosfilt(sos, L[1]))\n",
                                   {sections, Channel(x, channels, c)});
            const std::vector<double> got = Channel(y, channels, c);
            // A fatal check, because the loop below indexes both vectors by the length of one.
            ASSERT_EQ(expected.size(), got.size());
            double worst = 0.0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                worst = std::max(worst, std::abs(got[i] - expected[i]));
            }
            EXPECT_LT(worst, 1e-9);
        }
    }
}

TEST(SVFIIRFilter, FloatBuffersMatchDoubleUpToRounding)
{
    const std::vector<double> sections = SixSections();
    std::vector<double> xd = FilterTest::Noise(2 * 800, 3);
    std::vector<float> xf(xd.begin(), xd.end());
    // The double input is replaced by its float-rounded values so that both filters receive the
    // same numbers. Without this the comparison would also measure the rounding of the input.
    for (std::size_t i = 0; i < xd.size(); ++i) {
        xd[i] = xf[i];
    }
    SVFIIRFilter a(kRate, 2, sections.data(), 6);
    // Copied before either filter has run, so both start from the same coefficients and the same
    // resting state.
    SVFIIRFilter b(a);
    a.Process(xd.data(), xd.data(), 800);
    b.Process(xf.data(), xf.data(), 800);
    for (std::size_t i = 0; i < xd.size(); ++i) {
        ASSERT_NEAR(xf[i], xd[i], 1e-5) << i;
    }
}

TEST(SVFIIRFilter, WithoutCoefficientsAudioPassesUnchanged)
{
    SVFIIRFilter filter(kRate, 2, nullptr, 4);
    std::vector<double> x = FilterTest::Noise(2 * 256, 11);
    std::vector<double> y(x.size());
    filter.Process(x.data(), y.data(), 256);
    // Compared without a tolerance: sections without coefficients must hand the samples through
    // bit for bit, not merely with a response close to flat.
    EXPECT_EQ(x, y);
    SVFIIRFilter empty;
    EXPECT_EQ(empty.GetChannelCount(), 2);
    EXPECT_EQ(empty.GetSectionCount(), 0u);
    empty.Process(x.data(), y.data(), 256);
    EXPECT_EQ(x, y);
}

TEST(SVFIIRFilter, SmoothingCoefficientAndMixAccessors)
{
    SVFIIRFilter filter(kRate, 1, nullptr, 6);
    // The 50 ms time constant is 2400 samples at 48 kHz, which gives 1 - exp(-1/2400), about
    // 4.17e-4. The value passes through float before it is widened, so the expectation has to
    // round the same way to be equal.
    EXPECT_EQ(filter.GetSmoothingCoefficient(),
              static_cast<double>(static_cast<float>(1.0 - std::exp(-1.0 / 2400.0))));
    // With a sample rate of zero there is no time constant to derive; a coefficient of 1 makes a
    // smoother cover the whole distance in one step.
    EXPECT_EQ(SVFIIRFilter(0.0f, 1, nullptr, 1).GetSmoothingCoefficient(), 1.0);
    // Six sections have the indices 0 to 5, so 6 is the first one out of range; the accessors
    // answer 0 for it.
    EXPECT_EQ(filter.GetSectionMixTarget(6), 0.0);
    EXPECT_EQ(filter.GetSectionMixCurrent(6), 0.0);
}

TEST(SVFIIRFilter, ConversionReproducesThePeakingImpulseResponse)
{
    DSP::BiquadCoefficients b;
    DSP::DesignPeakingBiquad(b, kRate, 2500.0, 8.0, 2.0);
    const SVFIIRFilter::SvfCoefficients c = SVFIIRFilter::FromBiquad(b.data());
    // g is the prewarped frequency tan(pi f / rate), here about 0.1651. Recovering it from the
    // biquad alone shows that the conversion undoes the bilinear transform of the design.
    EXPECT_NEAR(c.g, std::tan(M_PI * 2500.0 / kRate), 1e-12);
    EXPECT_TRUE(SVFIIRFilter::IsIdentity(DSP::BiquadCoefficients().data()));
    EXPECT_FALSE(SVFIIRFilter::IsIdentity(b.data()));
    SVFIIRFilter filter(kRate, 1, b.data(), 1);
    std::vector<double> x(200, 0.0);
    // A single 1 followed by zeros makes the output the impulse response itself, which lfilter
    // reproduces from the first three values as numerator and the last three as denominator.
    x[0] = 1.0;
    std::vector<double> y(200);
    filter.Process(x.data(), y.data(), 200);
    const std::vector<double> expected = FilterTest::Oracle("out(sg.lfilter(L[0][:3], L[0][3:], L[1]))\n",
                                                            {std::vector<double>(b.data(), b.data() + 6), x});
    for (int i = 0; i < 200; ++i) {
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-12) << i;
    }
}

TEST(SVFIIRFilter, FewerSectionsGlideTheRestToFlat)
{
    const std::vector<double> sections = SixSections();
    SVFIIRFilter filter(kRate, 2, sections.data(), 6);
    std::vector<double> x(2 * 64, 0.1);
    // Running one block first is what makes the later coefficient changes glide; on a fresh filter
    // they would jump.
    filter.Process(x.data(), x.data(), 64);
    // The list holds 36 doubles, enough for six sections, so the limit has to apply before any
    // coefficients are read.
    filter.SetCoefficients(sections.data(), 9); // limited to 6
    EXPECT_EQ(filter.GetActiveSectionCount(), 6);
    filter.SetCoefficients(sections.data(), 2);
    EXPECT_EQ(filter.GetActiveSectionCount(), 2);
    for (unsigned i = 2; i < 6; ++i) {
        const auto& s = filter.GetSection(i);
        // Flat means m0 = 1, m1 = k, m2 = 1. Since the high-pass node is the input minus k times
        // the band-pass minus the low-pass, the mix hp + k bp + lp gives back the input for any g
        // and any state.
        EXPECT_EQ(s.m0.target, 1.0);
        EXPECT_EQ(s.m2.target, 1.0);
        EXPECT_EQ(s.m1.target, s.k.target);
        EXPECT_NE(s.m0.current, s.m0.target); // gliding, not jumping
    }
    // Long enough for every glide to end: the cascade is then the first two sections alone.
    std::vector<double> silence(2 * 48000, 0.0);
    // 40 seconds are 800 time constants of 50 ms. A smoother approaches its target by ever smaller
    // steps, so it needs this long for the remainder to vanish in double precision.
    for (int b = 0; b < 40; ++b) {
        filter.Process(silence.data(), silence.data(), 48000);
    }
    SVFIIRFilter two(kRate, 2, sections.data(), 2);
    std::vector<double> probe = FilterTest::Noise(2 * 500, 5);
    std::vector<double> p1(probe.size());
    std::vector<double> p2(probe.size());
    two.Process(probe.data(), p2.data(), 500);
    // The filter still has a past while the two-section one is new; resetting it makes both start
    // the probe from rest.
    filter.Reset();
    filter.Process(probe.data(), p1.data(), 500);
    for (std::size_t i = 0; i < probe.size(); ++i) {
        ASSERT_NEAR(p1[i], p2[i], 1e-9);
    }
}

TEST(SVFIIRFilter, SectionEnabledWhileRunningFadesInAndAfterResetJumps)
{
    DSP::BiquadCoefficients b;
    DSP::DesignPeakingBiquad(b, kRate, 1000.0, 12.0, 1.0);
    const SVFIIRFilter::SvfCoefficients target = SVFIIRFilter::FromBiquad(b.data());

    SVFIIRFilter running(kRate, 1, nullptr, 1);
    std::vector<double> x(64, 0.0);
    running.Process(x.data(), x.data(), 64);
    running.SetCoefficients(b.data(), 1);
    // Holds a reference to the live section, so the reads further down see the smoothers as later
    // Process calls move them. A copy would stay at the starting values.
    const auto& s = running.GetSection(0);
    EXPECT_EQ(s.g.current, target.g); // the frequency jumps
    EXPECT_EQ(s.m0.current, 1.0);     // the mixes start flat
    EXPECT_EQ(s.m1.current, target.k);
    // Flat at first: the first output sample (one mix step in) is nearly the input.
    double one = 0.37;
    // From rest the band-pass is about g times the high-pass, with g near 0.066, and one mix step
    // covers 4.17e-4 of the distance. The error relative to the input is thus around 2.7e-5 times
    // the mix distance, inside the 1e-4 allowed.
    running.Process(&one, &one, 1);
    EXPECT_NEAR(one, 0.37, 0.37 * 1e-4);
    // 50 ms time constant: after 2400 steps the remaining distance is (1 - c)^2400, about 1/e.
    const double c = running.GetSmoothingCoefficient();
    // A block of n frames makes n mix steps, so the single sample above and these 2399 add up to
    // 2400.
    std::vector<double> block(2399, 0.0);
    running.Process(block.data(), block.data(), 2399);
    // Scaled to 1 at the flat start, where m1 equals k, and to 0 at the target, which makes it
    // comparable with the bare decay (1 - c)^2400.
    const double remaining = (s.m1.current - target.m1) / (target.k - target.m1);
    EXPECT_NEAR(remaining, std::pow(1.0 - c, 2400), 1e-9);
    EXPECT_NEAR(remaining, std::exp(-1.0), 1e-3);

    SVFIIRFilter reset(kRate, 1, nullptr, 1);
    reset.Process(x.data(), x.data(), 64);
    reset.Reset();
    reset.SetCoefficients(b.data(), 1);
    EXPECT_EQ(reset.GetSectionMixCurrent(0), target.m0);
}

// A glide across block boundaries against an independent model of the smoothers: the mixes step
// before a block's first frame and after every frame but its last, g and k after every frame.
TEST(SVFIIRFilter, GlideMatchesAnIndependentModelOfTheSmoothers)
{
    DSP::BiquadCoefficients a;
    DSP::BiquadCoefficients b;
    DSP::DesignPeakingBiquad(a, kRate, 500.0, 9.0, 1.0);
    DSP::DesignPeakingBiquad(b, kRate, 2000.0, -6.0, 3.0);
    SVFIIRFilter filter(kRate, 1, a.data(), 1);
    const std::vector<double> x = FilterTest::Noise(3000, 17);
    std::vector<double> y(3000);
    filter.Process(x.data(), y.data(), 100);
    filter.SetCoefficients(b.data());
    // With the 100 frames already processed the blocks add up to 3000. The one-frame block is the
    // tightest case: its mixes step before the frame and have no further step after it.
    const std::vector<unsigned> blocks = {700, 1, 699, 1500};
    unsigned at = 100;
    for (unsigned n : blocks) {
        filter.Process(x.data() + at, y.data() + at, n);
        at += n;
    }
    // The model keeps its values in the order g, k, m0, m1, m2, so step(2..4) moves the mixes and
    // step(0), step(1) the other two. An identity biquad shows the conversion: P = Q = 1 gives g =
    // 1, k = 2 and mixes 1, 2, 1, which is flat as m1 equals k. A value snaps to its target once a
    // step no longer changes it, and the targets change at block 1, where the test calls
    // SetCoefficients.
    const std::vector<double> expected = FilterTest::Oracle(
        "a, b, x, blocks = L[0], L[1], L[2], [100, 700, 1, 699, 1500]\n"
        "def svf(c):\n"
        "    b0, b1, b2, a0, a1, a2 = c / c[3]\n"
        "    P, Q = 1 + a1 + a2, 1 - a1 + a2\n"
        "    r = np.sqrt(P * Q)\n"
        "    return [np.sqrt(P / Q), 2 * (1 - a2) / r, (b0 - b1 + b2) / Q, 2 * (b0 - b2) / r, (b0 + b1 + b2) "
        "/ P]\n"
        "coef = np.float32(1 - np.exp(-1 / np.float32(48000 * np.float32(0.05))))\n"
        "cur, tgt = svf(a), svf(a)\n"
        "def step(i):\n"
        "    if cur[i] == tgt[i]: return\n"
        "    n = cur[i] + (tgt[i] - cur[i]) * float(coef)\n"
        "    if abs(n) < 1e-18: n = 0.0\n"
        "    cur[i] = tgt[i] if n == cur[i] else n\n"
        "s1 = s2 = 0.0\n"
        "y, pos = [], 0\n"
        "for bi, n in enumerate(blocks):\n"
        "    if bi == 1: tgt = svf(b)\n"
        "    for i in (2, 3, 4): step(i)\n"
        "    for f in range(n):\n"
        "        g, k, m0, m1, m2 = cur\n"
        "        hp = (x[pos] - (g + k) * s1 - s2) / (1 + g * g + g * k)\n"
        "        bp = g * hp + s1; lp = g * bp + s2\n"
        "        y.append(m0 * hp + m1 * bp + m2 * lp)\n"
        "        s1 += 2 * g * hp; s2 += 2 * g * bp\n"
        "        if f + 1 < n:\n"
        "            for i in (2, 3, 4): step(i)\n"
        "        step(0); step(1)\n"
        "        pos += 1\n"
        "out(y)\n",
        {std::vector<double>(a.data(), a.data() + 6), std::vector<double>(b.data(), b.data() + 6), x});
    ASSERT_EQ(expected.size(), y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        ASSERT_NEAR(y[i], expected[i], 1e-10) << i;
    }
}

TEST(SVFIIRFilter, SaturationZeroEqualsTheLinearKernel)
{
    const std::vector<double> sections = SixSections();
    std::vector<double> x = FilterTest::Noise(2 * 1000, 21);
    SVFIIRFilter linear(kRate, 2, sections.data(), 6);
    SVFIIRFilter saturating(linear);
    SVFIIRFilter zero(linear);
    zero.SetSaturation(-3.0); // clamped to 0: the linear kernel
    // A vanishing amount runs the saturating kernel, whose solution is then the linear one.
    saturating.SetSaturation(1e-300);
    std::vector<double> a(x.size());
    std::vector<double> b(x.size());
    std::vector<double> c(x.size());
    linear.Process(x.data(), a.data(), 1000);
    saturating.Process(x.data(), b.data(), 1000);
    zero.Process(x.data(), c.data(), 1000);
    // The clamped filter runs the same kernel as the linear one and must agree exactly. The
    // saturating kernel reaches the same solution by other arithmetic, since 1 + 1e-300 v rounds
    // to 1, and so gets a small tolerance below.
    EXPECT_EQ(a, c);
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(a[i], b[i], 1e-12);
    }
}

TEST(SVFIIRFilter, SaturationSolvesTheImplicitNodeExactly)
{
    DSP::BiquadCoefficients b;
    DSP::DesignPeakingBiquad(b, kRate, 300.0, 9.0, 0.7);
    const SVFIIRFilter::SvfCoefficients k = SVFIIRFilter::FromBiquad(b.data());
    SVFIIRFilter filter(kRate, 1, b.data(), 1);
    const double p = 0.8;
    const double n = 0.3;
    filter.SetSaturation(p, n);
    // Re-run the recurrence with a bisection solve of y = h - (gk + g^2) sigma(y).
    double s1 = 0.0;
    double s2 = 0.0;
    std::vector<double> x = FilterTest::Noise(400, 2, 4.0);
    std::vector<double> y(400);
    filter.Process(x.data(), y.data(), 400);
    for (int i = 0; i < 400; ++i) {
        const double g = k.g;
        // h gathers what is known before the node is solved: the input less the contributions of
        // the two states.
        const double h = x[static_cast<std::size_t>(i)] - (g + k.k) * s1 - s2;
        // Positive and negative values are bent by separate amounts: 2 becomes 2 / 2.6, about
        // 0.77, and -2 becomes -2 / 1.6 = -1.25. The curve rises everywhere, so the node equation
        // has exactly one root for the bisection to find.
        const auto sigma = [&](double v) { return v >= 0 ? v / (1 + p * v) : v / (1 - n * v); };
        double lo = -1e6;
        double hi = 1e6;
        // 200 halvings of a bracket two million wide go far below the spacing of doubles, so the
        // search adds no error of its own that matters at 1e-9.
        for (int it = 0; it < 200; ++it) {
            const double mid = 0.5 * (lo + hi);
            (mid - h + (g * k.k + g * g) * sigma(mid) > 0 ? hi : lo) = mid;
        }
        const double node = 0.5 * (lo + hi);
        const double bp = g * sigma(node) + s1;
        const double lp = g * bp + s2;
        ASSERT_NEAR(y[static_cast<std::size_t>(i)], k.m0 * node + k.m1 * bp + k.m2 * lp, 1e-9) << i;
        // The integrators are driven by the bent node, whereas the output above mixes the unbent
        // one through m0. Using the same value in both places would no longer match the filter.
        s1 += 2 * g * sigma(node);
        s2 += 2 * g * bp;
    }
}

TEST(SVFIIRFilter, ProcessingAllocatesNothing)
{
    const std::vector<double> sections = SixSections();
    SVFIIRFilter filter(kRate, 2, sections.data(), 6);
    std::vector<float> x(2 * 512, 0.25f);
    std::vector<double> xd(2 * 512, 0.25);
    filter.Process(x.data(), x.data(), 512);
    // Created after construction and a first block, so that setup is not counted. What follows
    // covers a running glide, both sample types, the saturating kernel and Reset.
    XqTest::AllocationCounter counter;
    filter.SetCoefficients(sections.data(), 3);
    filter.Process(x.data(), x.data(), 512);
    filter.Process(xd.data(), xd.data(), 512);
    filter.SetSaturation(0.5);
    filter.Process(x.data(), x.data(), 512);
    filter.Reset();
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(SVFIIRFilter, FirstSectionStateRoundTrips)
{
    const std::vector<double> sections = SixSections();
    SVFIIRFilter filter(kRate, 2, sections.data(), 6);
    std::vector<double> x = FilterTest::Noise(2 * 100, 8);
    filter.Process(x.data(), x.data(), 100);
    SVFIIRFilter::ChannelState state = filter.GetFirstSectionState();
    // Makes sure there is a real state to carry over; otherwise two filters at rest would compare
    // equal without anything being transferred.
    EXPECT_NE(state.s1[0], 0.0);
    SVFIIRFilter other(kRate, 2, sections.data(), 6);
    other.SetFirstSectionState(state);
    EXPECT_EQ(other.GetFirstSectionState().s1, state.s1);
    EXPECT_EQ(other.GetFirstSectionState().s2, state.s2);
}

} // namespace

} // namespace SVFIIRFilterTests
