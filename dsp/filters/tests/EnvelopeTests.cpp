/*
 * Tests two envelope detectors and a smoother over frequency bins. Enveloper is measured on sines
 * and on its two quadrature paths, and its channels combine as a root mean square. PeakEnvelope
 * holds the largest magnitude across channels and releases by a factor per sample; its frame,
 * block, side-by-side and held-value paths are compared with one another. These objects keep state
 * between calls, so compared instances get the same settings and the same input history.
 * ErbSmoother is checked against coefficients derived from auditory bandwidths.
 */
#include "dsp/filters/Enveloper.h"
#include "dsp/filters/ErbSmoother.h"
#include "dsp/filters/PeakEnvelope.h"
#include "dsp/filters/tests/FilterOracle.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace EnvelopeTests {

namespace {

// Each phase is computed afresh from the sample index in double precision, so long signals collect
// no rounding drift.
std::vector<float> Sine(double f, double fs, std::size_t n, double amplitude = 1.0)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / fs));
    }
    return x;
}

// The flatness claim, measured: unit sines from 20 Hz to 20 kHz at 44.1 kHz, after settling.
TEST(Enveloper, UnitSinesGiveAnEnvelopeWithinOnePercentAcrossTheBand)
{
    const std::size_t n = 44100;
    double worstLow = 1.0;
    double worstHigh = 1.0;
    // Steps of 10 percent give 73 frequencies, the last near 19.1 kHz. Each gets a new Enveloper,
    // so nothing rings over from the one before.
    for (double f = 20.0; f <= 20000.0; f *= 1.1) {
        DSP::Enveloper env(1);
        const std::vector<float> x = Sine(f, 44100.0, n);
        const float* channels[1] = {x.data()};
        std::vector<float> y(n);
        env.ProcessBlock(static_cast<unsigned>(n), channels, y.data());
        // Half a second is skipped for settling, which is ten periods of the lowest sine.
        for (std::size_t i = 22050; i < n; ++i) {
            worstLow = std::min(worstLow, static_cast<double>(y[i]));
            worstHigh = std::max(worstHigh, static_cast<double>(y[i]));
        }
    }
    std::printf("envelope of unit sines 20 Hz - 20 kHz: %.5f .. %.5f\n", worstLow, worstHigh);
    EXPECT_GE(worstLow, 0.99);
    EXPECT_LE(worstHigh, 1.01);
}

TEST(Enveloper, ChannelsCombineAsRootMeanSquareAndResetRestarts)
{
    const std::vector<float> x = Sine(440.0, 48000.0, 4000, 0.5);
    const std::vector<float> silence(4000, 0.0f);
    DSP::Enveloper one(1);
    DSP::Enveloper same(2);
    DSP::Enveloper half(2);
    std::vector<float> a(4000);
    std::vector<float> b(4000);
    std::vector<float> c(4000);
    const float* p1[1] = {x.data()};
    const float* p2[2] = {x.data(), x.data()};
    const float* p3[2] = {x.data(), silence.data()};
    one.ProcessBlock(4000, p1, a.data());
    same.ProcessBlock(4000, p2, b.data());
    half.ProcessBlock(4000, p3, c.data());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Two equal channels give sqrt((e*e + e*e) / 2) = e, the same as one channel. With one of
        // them silent it is sqrt(e*e / 2), hence the division by sqrt(2).
        ASSERT_NEAR(b[i], a[i], 1e-6f);
        ASSERT_NEAR(c[i], a[i] / std::sqrt(2.0f), 1e-6f);
    }
    // Copies and Reset start again from zero state.
    DSP::Enveloper copy(one);
    copy.Reset();
    std::vector<float> d(4000);
    copy.ProcessBlock(4000, p1, d.data());
    DSP::Enveloper fresh(1);
    std::vector<float> e(4000);
    fresh.ProcessBlock(4000, p1, e.data());
    EXPECT_EQ(d, e);
    // An impulse reaches path A one sample after path B.
    std::vector<float> impulse(8, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> pa(8);
    std::vector<float> pb(8);
    const float* in[1] = {impulse.data()};
    float* outA[1] = {pa.data()};
    float* outB[1] = {pb.data()};
    DSP::Enveloper q(1);
    q.ProcessQuadrature(8, in, outA, outB);
    EXPECT_EQ(pa[0], 0.0f);
    EXPECT_NE(pa[1], 0.0f);
    EXPECT_NE(pb[0], 0.0f);
    // This instance still holds memory of the sine, so its output for silence need not be zero; it
    // only must not be negative. The untouched three-channel instance below must give exactly
    // zero.
    EXPECT_EQ(fresh.ProcessFrame(silence.data()) >= 0.0f, true);
    DSP::Enveloper quiet(3);
    const float frame[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(quiet.ProcessFrame(frame), 0.0f);
}

TEST(PeakEnvelope, HoldsPeaksAndReleasesByTheFactor)
{
    DSP::PeakEnvelope env(1);
    std::vector<float> x = {0.2f, -0.5f, 0.1f, 0.3f};
    std::vector<float> y(4);
    const float* c1[1] = {x.data()};
    env.Process(4, c1, y.data());
    EXPECT_EQ(y, (std::vector<float>{0.2f, 0.5f, 0.1f, 0.3f})); // no release set: the peaks themselves

    // Clears the value held from the first signal, so that the impulse alone sets the starting
    // level.
    env.Reset();
    env.SetReleaseTime(0.1f, 48000.0f);
    std::vector<float> impulse(9600, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> out(9600);
    const float* ci[1] = {impulse.data()};
    env.Process(9600, ci, out.data());
    // The release time is the time to fall to 1 - 1/e = 0.632 of the peak, not to 1/e. At 48 kHz,
    // 0.1 s is 4800 samples, and after 100 samples the level is 0.632^(1/48), about 0.9905.
    EXPECT_NEAR(out[4800], 0.6321205588285577, 1e-4);
    EXPECT_NEAR(out[100], std::pow(0.6321205588285577, 100.0 / 4800.0), 1e-5);

    const float before = env.GetReleaseFactor();
    // A remaining level of 1.5 would make the envelope grow, so the call must leave the factor
    // unchanged.
    env.SetRelease(0.1f, 48000.0f, 1.5f);
    EXPECT_EQ(env.GetReleaseFactor(), before);
    // Falling to 0.03 in 0.05 s, or 2400 samples, needs a factor of 0.03^(1/2400), about 0.99854
    // per sample.
    env.SetRelease(0.05f, 48000.0f, 0.03f);
    EXPECT_FLOAT_EQ(env.GetReleaseFactor(), static_cast<float>(std::pow(0.03, 1.0 / 2400.0)));
}

TEST(PeakEnvelope, StereoAndWideLayoutsAgreeWithTheFramePath)
{
    // Zero channels is a valid layout too: the table and the frame are then empty, and both paths
    // still have to agree.
    for (int channels : {0, 2, 3}) {
        DSP::PeakEnvelope block(channels);
        DSP::PeakEnvelope frame(channels);
        block.SetReleaseTime(0.01f, 48000.0f);
        frame.SetReleaseTime(0.01f, 48000.0f);
        std::vector<std::vector<float>> data;
        std::vector<const float*> table;
        for (int c = 0; c < channels; ++c) {
            const std::vector<double> n = FilterTest::Noise(1000, static_cast<unsigned>(c) + 3u);
            data.emplace_back(n.begin(), n.end());
        }
        for (auto& d : data) {
            table.push_back(d.data());
        }
        std::vector<float> y(1000);
        XqTest::AllocationCounter counter;
        block.Process(1000, table.data(), y.data());
        // Read before the loop below, whose frame vector allocates on its own account.
        EXPECT_EQ(counter.Count(), 0u);
        for (int i = 0; i < 1000; ++i) {
            std::vector<float> f;
            for (int c = 0; c < channels; ++c) {
                f.push_back(data[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]);
            }
            ASSERT_EQ(frame.ProcessFrame(f.data()), y[static_cast<std::size_t>(i)]);
        }
    }
}

// Envelopes side by side give what each gives alone, bit for bit, held values included: more than
// four of them (a remainder goes one by one), of one to three channels, over a frame count that
// is not a multiple of four, with release factors of their own and a NaN in one input.
TEST(PeakEnvelope, SeveralTogetherEqualOneByOne)
{
    constexpr unsigned kCount = 7;
    constexpr unsigned kFrames = 1003;
    std::vector<DSP::PeakEnvelope> alone, together;
    std::vector<std::vector<std::vector<float>>> data(kCount);
    std::vector<std::vector<const float*>> tables(kCount);
    for (unsigned e = 0; e < kCount; ++e) {
        const int channels = 1 + static_cast<int>(e % 3);
        // Both lists get an envelope with the same channel count and release time, from 1 ms for
        // the first to 7 ms for the seventh. Any later difference therefore comes from the way
        // they are processed.
        for (auto* list : {&alone, &together}) {
            DSP::PeakEnvelope& env = list->emplace_back(channels);
            env.SetReleaseTime(0.001f * static_cast<float>(e + 1), 48000.0f);
        }
        for (int c = 0; c < channels; ++c) {
            const std::vector<double> n = FilterTest::Noise(kFrames, 10u * e + static_cast<unsigned>(c));
            auto& d = data[e].emplace_back(n.begin(), n.end());
            // Louder stretches, so that the envelopes both hold and release.
            for (unsigned i = 0; i < kFrames; i += 97) {
                d[i] *= 4.0f;
            }
        }
        for (auto& d : data[e]) {
            tables[e].push_back(d.data());
        }
    }
    // Frame 5 is within the ten warm-up frames as well, so the NaN goes through the single path on
    // both sides before the joint call meets it again.
    data[1][0][5] = std::nanf("");
    // Held values to start from.
    for (unsigned e = 0; e < kCount; ++e) {
        std::vector<float> warm(10);
        alone[e].Process(10, tables[e].data(), warm.data());
        together[e].Process(10, tables[e].data(), warm.data());
    }
    // The copy gives got the same shape as expected, so the output pointers taken below have their
    // storage in place before counting starts.
    std::vector<std::vector<float>> expected(kCount, std::vector<float>(kFrames)), got = expected;
    DSP::PeakEnvelope* envelopes[kCount];
    const float* const* inputs[kCount];
    float* outputs[kCount];
    for (unsigned e = 0; e < kCount; ++e) {
        alone[e].Process(kFrames, tables[e].data(), expected[e].data());
        envelopes[e] = &together[e];
        inputs[e] = tables[e].data();
        outputs[e] = got[e].data();
    }
    XqTest::AllocationCounter counter;
    DSP::PeakEnvelope::ProcessSeveral(envelopes, kCount, kFrames, inputs, outputs);
    EXPECT_EQ(counter.Count(), 0u);
    for (unsigned e = 0; e < kCount; ++e) {
        for (unsigned i = 0; i < kFrames; ++i) {
            const float a = expected[e][i], b = got[e][i];
            // NaN compares unequal to itself, so two NaNs are accepted explicitly; a NaN on one
            // side alone still fails.
            ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "envelope " << e << " frame " << i;
        }
        // The held value is where the next call continues, so it must agree too, not just the
        // samples written out.
        const float a = alone[e].GetHeld(), b = together[e].GetHeld();
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "envelope " << e;
    }
}

// The held value alone, eight frames a step, against the frame-by-frame envelope: within 2e-4 of
// it after every call, for one to three channels and release times of 10 ms to 0.6 s, calls of
// uneven lengths, peaks that arrive inside a step and long releases between them.
TEST(PeakEnvelope, HeldValueAloneStaysWithTheFramePath)
{
    for (const auto& [channels, release] : {std::pair{1, 0.6f}, std::pair{2, 0.01f}, std::pair{3, 0.1f}}) {
        DSP::PeakEnvelope frames(channels), held(channels);
        frames.SetReleaseTime(release, 48000.0f);
        held.SetReleaseTime(release, 48000.0f);
        std::vector<std::vector<float>> data;
        for (int c = 0; c < channels; ++c) {
            const std::vector<double> n = FilterTest::Noise(20000, 40u + static_cast<unsigned>(c));
            auto& d = data.emplace_back(n.begin(), n.end());
            for (std::size_t i = 0; i < d.size(); ++i) {
                // Stretches of 3000 samples alternate between full level and one hundredth of it,
                // so every quiet stretch leaves the envelopes to release from a much higher value.
                d[i] *= (i / 3000) % 2 ? 0.01f : 1.0f;
            }
        }
        std::vector<float> out(20000);
        unsigned at = 0;
        // The lengths add up to 20000. They include 7, less than one step of eight, 8, exactly one
        // step, and lengths such as 13 that leave a remainder.
        for (unsigned n : {512u, 13u, 1600u, 7u, 8u, 4000u, 333u, 9000u, 4527u}) {
            std::vector<const float*> table;
            for (auto& d : data) {
                table.push_back(d.data() + at);
            }
            frames.Process(n, table.data(), out.data());
            XqTest::AllocationCounter counter;
            held.ProcessHeld(n, table.data());
            EXPECT_EQ(counter.Count(), 0u);
            // The tolerance scales with the held value, so low levels late in a release are judged
            // as strictly as peaks.
            ASSERT_NEAR(held.GetHeld(), frames.GetHeld(), 2e-4 * frames.GetHeld())
                << channels << " channels after " << at + n;
            at += n;
        }
        EXPECT_EQ(at, 20000u);
    }
}

TEST(ErbSmoother, CoefficientsFollowTheBandwidthAndConstantsStay)
{
    const auto s = DSP::ErbSmoother::Create(44100.0f, 4096, 1.0f);
    ASSERT_EQ(s->GetBinCount(), 2049u);
    // At 0 Hz the auditory bandwidth is 24.7 Hz and a bin is 10.77 Hz wide, which makes 2.294 bins
    // and a coefficient of 1 - exp(-1/2.294) = 0.353.
    const double width0 = 24.7 / (44100.0 / 4096.0);
    EXPECT_NEAR(s->GetCoefficients()[0], 1.0 - std::exp(-1.0 / width0), 1e-6);
    EXPECT_NEAR(s->GetCoefficients()[0], 0.353, 1e-3);
    // Bin 2048 is 22050 Hz, where the bandwidth is about 2405 Hz or 223 bins, so 1 - exp(-1/223) =
    // 0.00447.
    EXPECT_NEAR(s->GetCoefficients()[2048], 0.00447, 2e-5);
    EXPECT_EQ(DSP::ErbSmoother::CoefficientAt(1000.0f, 10.0f, 0.0f), 1.0f);

    std::vector<float> constant(2049, 3.5f);
    s->Apply(constant);
    for (float v : constant) {
        // The ends matter most here: a smoother that started from zero would sag at the first
        // bins.
        ASSERT_NEAR(v, 3.5f, 1e-5f);
    }
    float one = 2.0f;
    // With a single bin there is no neighbour to mix in, so the value must come back unchanged.
    DSP::ErbSmoother::Apply(&one, 1, s->GetCoefficients().data());
    EXPECT_EQ(one, 2.0f);

    // A raised bin spreads to both sides, further at high bins.
    const auto spread = [&](std::size_t bin) {
        std::vector<float> v(2049, 0.0f);
        v[bin] = 1.0f;
        s->Apply(v);
        // A recursive pass in one direction would raise bins on one side only, so both neighbours
        // are checked.
        EXPECT_GT(v[bin - 1], 0.0f);
        EXPECT_GT(v[bin + 1], 0.0f);
        int wide = 0;
        for (float x : v) {
            // Counted against the smoothed value of the raised bin, because smoothing lowers that
            // peak by a different amount at each position.
            wide += x > 0.01f * v[bin] ? 1 : 0;
        }
        return wide;
    };
    // Bin 20 lies near 215 Hz and bin 1500 near 16 kHz, where the bandwidth covers many more bins.
    EXPECT_GT(spread(1500), 4 * spread(20));
}

} // namespace

} // namespace EnvelopeTests
