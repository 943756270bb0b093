/*
 * Exercises the spectral building blocks from the bottom up: the FFT wrapper against a direct DFT,
 * the STFT front end through a full analysis and synthesis, then a gate and a noise-floor detector
 * that work on one column of bins per call. The gate and the detector hold a history of past
 * frames, so their tests feed many frames and judge the output after a delay or warm-up.
 * Allocation checks build the object first and count only while frames are processed. The final
 * test replays the detector's algorithm in a NumPy script and also checks copying and Reset
 * against the same run.
 */
#include "dsp/filters/FFTPlan.h"
#include "dsp/filters/NoiseDetector.h"
#include "dsp/filters/STFTFrontEnd.h"
#include "dsp/filters/SpectrogramGate.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace {

TEST(FFTPlan, OrdersAndTransforms)
{
    struct Row {
        std::uint32_t size;
        std::uint32_t order;
    };
    // Sizes are rounded up to a power of two, so 17 gets order 5, the same as 32. Size 1 is the
    // exception, with order 1 rather than 0.
    for (const Row& r : {Row{1, 1}, Row{2, 1}, Row{17, 5}, Row{32, 5}}) {
        FFTPlan plan;
        plan.Setup(true, r.size);
        EXPECT_EQ(plan.GetOrder(), r.order) << r.size;
    }
    FFTPlan one;
    one.Setup(true, 1);
    IPP::Complex_Float v{3.0f, -2.0f};
    // Although the order is 1, a single value is passed in, so a plan of size 1 must leave it as
    // it is and touch nothing behind it.
    one.ForwardInPlace(&v);
    EXPECT_EQ(v.re, 3.0f);
    EXPECT_EQ(v.im, -2.0f);

    // Complex 32 against a direct DFT, then back.
    FFTPlan c;
    c.Setup(true, 32);
    std::vector<IPP::Complex_Float> x(32);
    for (int i = 0; i < 32; ++i) {
        x[i] = {std::sin(0.3f * i), std::cos(0.7f * i * i)};
    }
    std::vector<IPP::Complex_Float> y = x;
    c.ForwardInPlace(y.data());
    for (int k = 0; k < 32; ++k) {
        std::complex<double> s = 0;
        for (int i = 0; i < 32; ++i) {
            // The plain definition of the forward transform, with a negative exponent and no
            // scaling. The inverse below returns the original values, so the division by 32
            // belongs to that direction.
            s += std::complex<double>(x[i].re, x[i].im) *
                 std::polar(1.0, -2.0 * std::numbers::pi * k * i / 32);
        }
        EXPECT_NEAR(y[k].re, s.real(), 1e-4);
        EXPECT_NEAR(y[k].im, s.imag(), 1e-4);
    }
    c.InverseInPlace(y.data());
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(y[i].re, x[i].re, 1e-5);
        EXPECT_NEAR(y[i].im, x[i].im, 1e-5);
    }

    // Real 16: packed bins, inverse divided by the length.
    FFTPlan r;
    r.Setup(false, 16);
    // Sixteen real samples have 16 / 2 + 1 = 9 distinct complex bins, stored as 18 floats with the
    // real and imaginary parts alternating.
    std::vector<float> t(16), spectrum(18), back(16);
    for (int i = 0; i < 16; ++i) {
        t[i] = static_cast<float>(i % 5) - 1.5f;
    }
    r.Forward(t.data(), spectrum.data());
    double dc = 0;
    for (float s : t) {
        dc += s;
    }
    // Bin 0 is the unscaled sum of the samples: the remainders add up to 30, less 16 times 1.5,
    // which gives 6.
    EXPECT_NEAR(spectrum[0], dc, 1e-4);
    r.Inverse(spectrum.data(), back.data());
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(back[i], t[i], 1e-5);
    }
}

TEST(STFTFrontEnd, SizesFromDurationOrExplicitSize)
{
    STFTOptions options;
    options.duration = 0.05f;
    options.overlapFactor = 4;
    STFTFrontEnd front;
    front.Create(1, 48000.0f, options);
    // 0.05 s at 48 kHz is 2400 samples, and the size becomes 2048, the power of two below it and
    // not the one above. The hop is a quarter of that, and the bins are half of it plus one.
    EXPECT_EQ(front.GetProcessor()->GetFFTSize(), 2048);
    EXPECT_EQ(front.GetHop(), 512u);
    EXPECT_EQ(front.GetBins(), 1025u);
    // 2000 / 512 is 3.9 and counts as 3, as an unfinished hop yields no spectrum yet.
    EXPECT_EQ(front.GetHopCount(2000), 3u);
    // The argument is a number of frames that happens to equal the bin count. 1025 frames are just
    // over two hops, yet room for three spectra is expected: the storage size rounds up where the
    // hop count above rounds down.
    EXPECT_EQ(front.GetSpectrumFloats(1025), 3u * 1025u * 2u);
    EXPECT_EQ(front.GetBinEdges().size(), 1025u);
    EXPECT_EQ(STFTLatency(48000.0f, options), 2048u - 512u);
    options.extraHop = 1;
    // The extra hop costs more than one hop of delay: latency rises from 1536 to 3584 samples,
    // which is four hops of 512.
    EXPECT_EQ(STFTLatency(48000.0f, options), 2048u + 3u * 512u);

    options.useExplicitSize = true;
    // An explicit size is taken as given, without rounding to a power of two, and the duration
    // still set in the options no longer counts. The hop follows as 1000 / 4.
    options.explicitSize = 1000;
    options.extraHop = 0;
    STFTFrontEnd exact;
    exact.Create(2, 44100.0f, options);
    EXPECT_EQ(exact.GetProcessor()->GetFFTSize(), 1000);
    EXPECT_EQ(exact.GetHop(), 250u);
}

TEST(STFTFrontEnd, AnalysisThenSynthesisGivesTheDelayedInput)
{
    STFTOptions options;
    options.windowKind = 1;
    STFTFrontEnd front;
    front.Create(1, 48000.0f, options);
    const std::uint32_t hop = front.GetHop();
    const std::uint32_t n = hop * 16;
    std::vector<float> x(n), y(n), spectra(front.GetSpectrumFloats(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        x[i] = std::sin(0.01f * static_cast<float>(i));
    }
    std::vector<float*> frames(n / hop);
    for (std::uint32_t f = 0; f < n / hop; ++f) {
        frames[f] = spectra.data() + f * front.GetBins() * 2;
    }
    const float* in = x.data();
    float* out = y.data();
    float* spectrum = spectra.data();
    front.Analyse(DSP::MultichannelBufferView<const float>(1, n, &in), &spectrum);
    front.Synthesise(&spectrum, DSP::MultichannelBufferView<float>(1, n, &out));
    const std::uint32_t latency = STFTLatency(48000.0f, options);
    // The latency computed from the options alone has to agree with what the processor reports,
    // because the comparison below shifts the input by it.
    ASSERT_EQ(static_cast<int>(latency), front.GetProcessor()->GetLatency());
    for (std::uint32_t i = latency + hop; i < n; i += 37) {
        EXPECT_NEAR(y[i], x[i - latency], 1e-3) << i;
    }
}

DSP::SpectrogramGate MakeGate(std::uint32_t bins, float threshold)
{
    DSP::SpectrogramGate gate;
    gate.Resize(bins);
    gate.Setup();
    gate.SetThreshold(threshold);
    return gate;
}

TEST(SpectrogramGate, ConstantSpectrogramPassesUnchangedAfterTheDelay)
{
    // Neither count is a multiple of 32: 40 leaves 8 bins over and 97 leaves a single one, so the
    // bins at the edge are covered too.
    for (std::uint32_t bins : {40u, 97u}) {
        DSP::SpectrogramGate gate = MakeGate(bins, 0.07f);
        EXPECT_FLOAT_EQ(gate.GetTableScale(), 32.0f / (512.0f * 0.126f * 0.126f));
        std::vector<float> x(bins, 0.6f), side(bins, 1.0f), y(bins);
        for (int frame = 0; frame < 80; ++frame) {
            gate.Process(x.data(), side.data(), y.data());
            // The first 40 frames are skipped because the history then still holds the silence
            // from before the start.
            if (frame >= 40) {
                for (std::uint32_t i = 0; i < bins; ++i) {
                    ASSERT_NEAR(y[i], 0.6f, 1e-5) << bins << " bin " << i << " frame " << frame;
                }
            }
        }
    }
}

TEST(SpectrogramGate, DelayedPassGivesTheInputFifteenFramesLate)
{
    DSP::SpectrogramGate gate = MakeGate(48, 0.07f);
    gate.delayedPass = true;
    std::vector<float> column(48), side(48, 1.0f);
    for (int frame = 1; frame < 32; ++frame) {
        // Every frame carries its own number, so the output tells directly which frame it came
        // from: frame 16 must give 1, and up to frame 15 there is only the initial zero. The
        // column is refilled each time because the output was written over it.
        std::fill(column.begin(), column.end(), static_cast<float>(frame));
        gate.Process(column.data(), side.data(), column.data()); // output over the main column
        EXPECT_EQ(column[7], frame > 15 ? static_cast<float>(frame - 15) : 0.0f) << frame;
    }
}

TEST(SpectrogramGate, PeakedSideChainGatesLessThanAFlatOne)
{
    // Noise-like mask detail: a flat side-chain (strictest) removes more of it than a peaked one.
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<std::vector<float>> frames(120, std::vector<float>(64));
    for (auto& f : frames) {
        for (float& v : f) {
            v = 0.5f + noise(rng);
        }
    }
    // One spike in every 32 bins puts one in every patch.
    std::vector<float> flat(64, 1.0f), peaked(64, 0.0f);
    peaked[5] = 100.0f;
    peaked[37] = 100.0f;
    // Sends the same frames through a fresh gate, so the side-chain is the only difference between
    // two calls, and sums the squared deviation from the mean of 0.5 after the first 40 frames.
    const auto residual = [&](const std::vector<float>& side) {
        DSP::SpectrogramGate gate = MakeGate(64, 0.07f);
        std::vector<float> y(64);
        double energy = 0.0;
        for (std::size_t t = 0; t < frames.size(); ++t) {
            gate.Process(frames[t].data(), side.data(), y.data());
            if (t >= 40) {
                for (float v : y) {
                    energy += (v - 0.5) * (v - 0.5);
                }
            }
        }
        return energy;
    };
    const double strict = residual(flat);
    const double lenient = residual(peaked);
    EXPECT_LT(strict, 0.5 * lenient);
    EXPECT_GT(lenient, 0.0);
}

TEST(SpectrogramGate, ProcessDoesNotAllocate)
{
    DSP::SpectrogramGate gate = MakeGate(300, 0.07f);
    std::vector<float> x(300, 0.3f), side(300, 2.0f);
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 16; ++i) {
        gate.Process(x.data(), side.data(), x.data());
    }
    EXPECT_EQ(counter.Count(), 0u);
}

DSP::NoiseDetector MakeDetector(std::uint32_t bins)
{
    DSP::NoiseDetector d;
    // At 44100 / 512 = 86.1 frames per second, two seconds round to 172 frames. The half length
    // would come to 1 and is raised to its lower limit of 2, giving an averaging window of 2 x 2 +
    // 1 = 5 frames.
    d.Setup(bins, 44100.0f, 512, 1e-5f); // M = 2, W = 172 frames
    d.Reset();
    return d;
}

TEST(NoiseDetector, SilenceHoldsAndWarmUpHalvesTheInput)
{
    DSP::NoiseDetector d = MakeDetector(8);
    EXPECT_EQ(d.GetHalfLength(), 2u);
    EXPECT_EQ(d.GetMinimumWindow(), 172u);
    std::vector<float> silent(8, 1e-7f), loud(8, 0.5f), y(8);
    d.Process(silent.data(), y.data());
    EXPECT_EQ(y, silent);
    // Leading silence is handed through and not counted, so the warm-up begins with the first
    // audible frame.
    EXPECT_EQ(d.GetFrameCount(), 0u);
    // Five frames fill the averaging window; until then the output is half the input. The sixth is
    // the first to return the floor estimate.
    for (int i = 0; i < 5; ++i) {
        d.Process(loud.data(), y.data());
        EXPECT_EQ(y[3], 0.25f) << i;
    }
    d.Process(loud.data(), y.data());
    EXPECT_NE(y[3], 0.25f);
    EXPECT_EQ(d.GetFrameCount(), 6u);
}

TEST(NoiseDetector, FloorRisesSlowlyOnlyAfterTheMinimumAndFallsFast)
{
    const float rate = 44100.0f / 512.0f;
    DSP::NoiseDetector d = MakeDetector(1);
    float x = 0.01f;
    float y = 0.0f;
    for (int i = 0; i < 400; ++i) {
        d.Process(&x, &y);
    }
    EXPECT_NEAR(y, 0.01f, 1e-4f);
    // A rise shorter than the two-second minimum leaves the floor where it was.
    x = 1.0f;
    // 100 frames are fewer than the 172 of the minimum window, so old quiet values are still in it
    // and hold the minimum down.
    for (int i = 0; i < 100; ++i) {
        d.Process(&x, &y);
    }
    EXPECT_NEAR(y, 0.01f, 1e-4f);
    // Once the minimum has risen, the floor follows with the 10 s constant.
    for (int i = 0; i < 172; ++i) {
        d.Process(&x, &y);
    }
    const float before = y;
    const int second = static_cast<int>(rate);
    for (int i = 0; i < second; ++i) {
        d.Process(&x, &y);
    }
    // After one second of a 10 s constant, exp(-0.1) or about 90 % of the distance to the new
    // level of 1 is still left.
    const float expected = 1.0f - (1.0f - before) * std::exp(-1.0f / 10.0f);
    EXPECT_NEAR(y, expected, 0.01f);
    // A drop is followed within a few tenths of a second once the minimum falls (immediately, as the
    // new value is the minimum at once after the Hann average settles).
    x = 0.02f;
    // Half a second is 43 frames and five of the 0.1 s time constants used for falling, which
    // leaves less than 1 % of the distance.
    for (int i = 0; i < static_cast<int>(0.5f * rate); ++i) {
        d.Process(&x, &y);
    }
    EXPECT_LT(y, 0.05f);
}

TEST(NoiseDetector, SilentBinsKeepFeedingTheirLastLevel)
{
    DSP::NoiseDetector d = MakeDetector(2);
    std::vector<float> x = {0.3f, 0.3f}, y(2);
    for (int i = 0; i < 300; ++i) {
        d.Process(x.data(), y.data());
    }
    const float level = y[1];
    x[1] = 0.0f; // at or below the threshold: ignored
    // 300 frames are more than the minimum window holds, so every level from before the drop has
    // left it. The floor can stay only because the bin's last averaged level is fed in again.
    for (int i = 0; i < 300; ++i) {
        d.Process(x.data(), y.data());
    }
    EXPECT_NEAR(y[1], level, 1e-5f);
    XqTest::AllocationCounter counter;
    d.Process(x.data(), y.data());
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(NoiseDetector, FollowsAnIndependentModelThroughSilenceWarmUpAndLevelSteps)
{
    constexpr std::uint32_t kBins = 3;
    constexpr int kFrames = 420;
    // Silence first, then noise with a step up and back down; bin 2 drops to silence at times
    // (zero, and exactly the threshold), which must not drag its floor down.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(0.5f, 1.5f);
    std::vector<float> frames;
    for (int f = 0; f < kFrames; ++f) {
        for (std::uint32_t b = 0; b < kBins; ++b) {
            // The factors belong to the second branch alone, so the first three frames are exactly
            // 1e-7 and draw no random number. Later frames scale with the bin, which gives each
            // bin a floor of its own.
            float v = f < 3 ? 1e-7f : (f >= 200 && f < 330 ? 0.1f : 0.01f) * spread(random) * (1.0f + b);
            // Every seventh frame silences bin 2, by turns with zero and with the threshold
            // itself: frame 7 gets 1e-5, frame 14 gets 0. A level equal to the threshold must
            // count as silent.
            if (b == 2 && f % 7 == 0)
                v = f % 14 == 0 ? 0.0f : 1e-5f;
            frames.push_back(v);
        }
    }
    // The model skips silent frames only while its count is 0; once sound has arrived, a quiet bin
    // reuses its last average. Minima are stored negated, so the largest entry is the smallest
    // level. During the first n frames the floor follows the minimum directly and the output is
    // half the input; after that the rise and fall constants apply.
    const std::string script = std::string(XqTest::kNumpyPrelude) + R"(
x, (rate, hop) = L[0].reshape(-1, 3), L[1]
half = lambda v: int(np.floor(v + 0.5))
H = max(2, half(rate * 0.01 / hop)); n = 2 * H + 1
w = 1 - np.cos(2 * np.pi * (np.arange(n) + 0.5) / n)
Lm = half(2 * rate / hop); Lm = 1 if Lm < 2 else Lm
r = rate / hop; rise = 1 - np.exp(-1 / (10 * r)); fall = 1 - np.exp(-1 / (0.1 * r))
thr = 1e-5
hist = np.ones((3, n)); cur = np.ones(3); mins = [[-1e6] * Lm for _ in range(3)]; floor = np.ones(3)
count = 0; res = []
for frame in x:
    if count == 0 and frame.sum() < 3 * thr and frame.max() < 16 * thr:
        res.append(frame.copy()); continue
    o = np.zeros(3)
    for i in range(3):
        v = frame[i] if frame[i] > thr else cur[i]
        hist[i] = np.append(hist[i][1:], v)
        a = np.dot(w, hist[i]) / n; cur[i] = a; a = 0 if a < 1e-30 else a
        mins[i] = mins[i][1:] + [-a]; m = -max(mins[i])
        h = floor[i]; st = h + (m - h) * (rise if m > h else fall); st = 0 if st < 1e-30 else st
        if count < n: st = m; o[i] = 0.5 * frame[i]
        else: o[i] = st
        floor[i] = st
    count += 1; res.append(o)
out(np.array(res))
)";
    struct Case {
        float rate;
        std::uint32_t hop;
    };
    // A 2 s minimum of 86 frames, one of 2 frames, and one that rounds to none and takes one frame.
    for (const Case c : {Case{44100.0f, 1024}, Case{1000.0f, 1024}, Case{200.0f, 1024}}) {
        const std::vector<double> expected = XqTest::RunNumberOracle(
            script, XqTest::NumberLines({std::vector<double>(frames.begin(), frames.end()), {c.rate, double(c.hop)}}));
        ASSERT_EQ(expected.size(), frames.size());
        DSP::NoiseDetector d;
        // No threshold is passed, so the default has to equal the 1e-5 written into the model.
        // Reset is not called either: Setup alone must leave the detector ready.
        d.Setup(kBins, c.rate, c.hop);
        std::vector<float> outputs(frames.size());
        std::optional<DSP::NoiseDetector> copy;
        for (int f = 0; f < kFrames; ++f) {
            d.Process(frames.data() + f * kBins, outputs.data() + f * kBins);
            if (f == 250)
                copy = d;
        }
        for (std::size_t i = 0; i < frames.size(); ++i)
            ASSERT_NEAR(outputs[i], expected[i], 1e-4 * std::abs(expected[i]) + 1e-9) << c.rate << " at " << i;
        // The three silent frames at the start are not counted, which leaves 417.
        EXPECT_EQ(d.GetFrameCount(), static_cast<std::uint64_t>(kFrames - 3));

        // A copy continues where its source stood; Reset starts afresh.
        std::vector<float> y(kBins);
        // The copy was taken after frame 250, in the middle of the loud step, and so resumes at
        // 251. It must then match the source exactly, which requires the averages, the minimum
        // window and the floors to be copied as well.
        for (int f = 251; f < kFrames; ++f) {
            copy->Process(frames.data() + f * kBins, y.data());
            for (std::uint32_t b = 0; b < kBins; ++b)
                ASSERT_EQ(y[b], outputs[static_cast<std::size_t>(f) * kBins + b]) << f;
        }
        // Replaying everything from the silent start must give identical output, so Reset has to
        // restore the frame count and the whole history to their state after Setup.
        d.Reset();
        for (int f = 0; f < kFrames; ++f) {
            d.Process(frames.data() + f * kBins, y.data());
            for (std::uint32_t b = 0; b < kBins; ++b)
                ASSERT_EQ(y[b], outputs[static_cast<std::size_t>(f) * kBins + b]) << "after Reset, " << f;
        }
    }
}

} // namespace
