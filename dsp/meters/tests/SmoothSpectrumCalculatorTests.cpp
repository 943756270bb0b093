/*
 * Feeds seeded noise to a SmoothSpectrumCalculator and compares its spectrum with one computed by
 * a Python script, or with that of a second calculator set up differently. Noise makes the input,
 * Feed passes it on as a one-channel block, Oracle runs the script and ExpectSpectrum compares the
 * two. The calculator analyses its newest N samples once per Process call, so a test must give
 * Oracle the same N-sample windows, in the same order, that the calls produce. Other tests cover
 * channel mixing, peak hold, copied settings, allocation and the name tables.
 */
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace DSP;
using namespace DSP::SmoothSpectrumCalculatorConstants;

namespace {

// The same arguments give the same samples, so calculators fed separately can be compared. The
// level is a standard deviation, not a limit: at 1.0 many samples lie outside -1 to 1.
std::vector<float> Noise(std::size_t n, unsigned seed, float level = 0.5f)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, level);
    std::vector<float> v(n);
    for (float& x : v) {
        x = d(rng);
    }
    return v;
}

void Feed(SmoothSpectrumCalculator& c, const float* mono, std::uint32_t frames)
{
    // The pointer array lives only for this call, and so does the view built on it.
    const float* ch[1] = {mono};
    c.Process(MultichannelBufferView<const float>(1, frames, ch));
}

// The oracle's spectrum after the given frames (each N samples).
std::vector<double> Oracle(const std::string& window, unsigned n, float fs, const std::string& mode,
                           float rate, const std::string& type, const std::vector<std::vector<float>>& frames,
                           bool dither = false)
{
    std::ostringstream in;
    // Nine significant digits are enough for a float to survive the trip through text unchanged,
    // so the script works on the same samples as the calculator.
    in.precision(9);
    // Writes one line per frame; the settings go as arguments.
    for (const auto& f : frames) {
        for (float v : f) {
            in << v << ' ';
        }
        in << '\n';
    }
    const XqTest::PythonResult r = XqTest::RunPythonFile(
        std::string(XqTest::TestDir()) + "/spectrum_oracle.py",
        {window, std::to_string(n), std::to_string(fs), mode, std::to_string(rate), type, dither ? "dither" : ""},
        in.str());
    // A function that returns a value cannot use ASSERT. If the script fails, the list comes back
    // empty or short and the callers' size checks stop the comparison.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<double> s;
    double v = 0;
    // Ends at the end of the output or at the first text that is not a number.
    while (out >> v) {
        s.push_back(v);
    }
    return s;
}

// The tolerance is a share of the largest expected value, the same for every bin, plus 1e-8. With
// a peak of 0.5 and relative 2e-5 each bin may differ by about 1e-5, so weak bins are checked only
// loosely. Tests at the dither's level compare bin by bin instead, because 1e-8 is far above their
// input level. A failed ASSERT here leaves this function only; the calling test goes on.
void ExpectSpectrum(const std::vector<float>& mine, const std::vector<double>& expected, double relative,
                    const std::string& what)
{
    ASSERT_EQ(mine.size(), expected.size()) << what;
    const double peak = *std::max_element(expected.begin(), expected.end());
    for (std::size_t k = 0; k < mine.size(); ++k) {
        ASSERT_NEAR(mine[k], expected[k], relative * peak + 1e-8) << what << " value " << k;
    }
}

} // namespace

TEST(SmoothSpectrumCalculator, WindowsAndSizesMatchNumpy)
{
    struct Case {
        FFTWindow window;
        const char* name;
        FFTSize size;
        unsigned n;
    };
    const Case cases[] = {
        {FFTWindow::HAMMING, "hamming", FFTSize::SIZE_2048, 2048},
        {FFTWindow::BLACKMAN, "blackman", FFTSize::SIZE_1024, 1024},
        {FFTWindow::BARTLETT, "bartlett", FFTSize::SIZE_512, 512},
        {FFTWindow::KAISER, "kaiser", FFTSize::SIZE_4096, 4096},
        {FFTWindow::HANN, "hann", FFTSize::SIZE_8192, 8192},
    };
    for (const Case& c : cases) {
        SmoothSpectrumCalculator calc(48000.0f, 1);
        // The infinite setting is a plain mean of all frames, so after a single frame it is that
        // frame's own spectrum and averaging plays no part in the comparison.
        calc.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
        calc.SetFFTSize(c.size);
        calc.SetFFTWindow(c.window);
        // A real transform of N samples has N / 2 + 1 bins, for example 1025 for 2048. The new
        // size shows at once, before any data is fed.
        ASSERT_EQ(calc.GetSpectrumSize(), c.n / 2 + 1);
        std::vector<float> x = Noise(c.n, c.n);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Adds a steady tone to the noise, so that the spectrum has a clear peak whose spread
            // depends on the window. At N = 2048 it lies near bin 0.05 * 2048 / 6.283 = 16.3,
            // between two bins.
            x[i] += 0.8f * std::sin(0.05f * static_cast<float>(i));
        }
        Feed(calc, x.data(), c.n);
        ExpectSpectrum(calc.GetSpectrum(), Oracle(c.name, c.n, 48000.0f, "infinite", 60.0f, "linear", {x}),
                       2e-5, c.name);
    }
}

TEST(SmoothSpectrumCalculator, FrameTimingAndNewestSamples)
{
    SmoothSpectrumCalculator calc(44100.0f, 1);
    calc.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
    const std::vector<float> x = Noise(2048 + 512 + 3000, 5);
    for (int call = 0; call < 3; ++call) {
        Feed(calc, x.data() + 512 * call, 512);
        const auto& s = calc.GetSpectrum();
        // After three calls there are 1536 samples, fewer than the 2048 of a frame, so nothing has
        // been analysed and the spectrum is still exactly zero.
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return v == 0.0f; })) << "call " << call;
    }
    // Brings the total to 2048, the first full frame. From here each call gives one frame, and
    // with 512 new samples it overlaps the one before by 1536.
    Feed(calc, x.data() + 1536, 512);
    ExpectSpectrum(calc.GetSpectrum(),
                   Oracle("hann", 2048, 44100.0f, "infinite", 60.0f, "linear",
                          {std::vector<float>(x.begin(), x.begin() + 2048)}),
                   2e-5, "fourth call");
    // The fifth call's frame is samples 512..2559: the mean of two frames.
    Feed(calc, x.data() + 2048, 512);
    ExpectSpectrum(calc.GetSpectrum(),
                   Oracle("hann", 2048, 44100.0f, "infinite", 60.0f, "linear",
                          {std::vector<float>(x.begin(), x.begin() + 2048),
                           std::vector<float>(x.begin() + 512, x.begin() + 2560)}),
                   2e-5, "fifth call");

    // A block longer than N analyses only its newest N frames.
    SmoothSpectrumCalculator big(44100.0f, 1);
    big.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
    // 3000 - 2048 = 952 samples are passed over. They give no frame of their own, so the mean
    // holds one frame only.
    Feed(big, x.data(), 3000);
    ExpectSpectrum(big.GetSpectrum(),
                   Oracle("hann", 2048, 44100.0f, "infinite", 60.0f, "linear",
                          {std::vector<float>(x.begin() + 952, x.begin() + 3000)}),
                   2e-5, "long block");

    // A zero-frame call analyses the same samples again: a slow average still moves.
    SmoothSpectrumCalculator slow(44100.0f, 1);
    slow.SetAverageWindowSize(AverageWindowSize::SIZE_1);
    Feed(slow, x.data(), 2048);
    const std::vector<float> before = slow.GetSpectrum();
    Feed(slow, x.data(), 0);
    // One frame brings the slow average only part of the way to its target, so analysing the same
    // samples a second time must raise the bin.
    EXPECT_GT(slow.GetSpectrum()[100], before[100]);
}

TEST(SmoothSpectrumCalculator, AveragingModesMatchNumpyRecurrences)
{
    struct Case {
        AverageWindowSize size;
        const char* mode;
    };
    const Case cases[] = {{AverageWindowSize::SIZE_REALTIME, "realtime"},
                          {AverageWindowSize::SIZE_1, "1"},
                          {AverageWindowSize::SIZE_3, "3"},
                          {AverageWindowSize::SIZE_10, "10"},
                          {AverageWindowSize::SIZE_INFINITE, "infinite"}};
    std::vector<std::vector<float>> frames;
    // Frames 0, 4 and 8 are ten times louder than the others, which gives three rises and long
    // falls in between.
    for (unsigned f = 0; f < 12; ++f) {
        // Levels that rise and fall, so that attack and release both run.
        frames.push_back(Noise(1024, 100 + f, f % 4 == 0 ? 1.0f : 0.1f));
    }
    for (const Case& c : cases) {
        SmoothSpectrumCalculator calc(48000.0f, 1);
        // The oracle gets the same 30, so both sides work from the same time between frames.
        calc.SetUpdateRate(30.0f);
        calc.SetFFTSize(FFTSize::SIZE_1024);
        calc.SetAverageWindowSize(c.size);
        for (const auto& f : frames) {
            // The block is as long as the transform, so each call analyses exactly one entry of
            // frames with no overlap.
            Feed(calc, f.data(), 1024);
        }
        ExpectSpectrum(calc.GetSpectrum(), Oracle("hann", 1024, 48000.0f, c.mode, 30.0f, "linear", frames),
                       1e-4, c.mode);
    }
}

// Levels as low as the dither, so that the sign each real and imaginary part takes shows in every
// bin, over frames whose counters start at different points of the sign pattern.
TEST(SmoothSpectrumCalculator, LinearBinsCarryTheDitherOfTheirCounter)
{
    // Both sizes run seven frames in a row on one calculator, so the dither's counter carries on
    // from frame to frame.
    for (const auto& [size, n] : {std::pair{FFTSize::SIZE_512, 512u}, std::pair{FFTSize::SIZE_2048, 2048u}}) {
        std::vector<std::vector<float>> frames;
        for (unsigned f = 0; f < 7; ++f) {
            frames.push_back(Noise(n, 300 + f, 1e-12f));
        }
        SmoothSpectrumCalculator calc(48000.0f, 1);
        calc.SetFFTSize(size);
        calc.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
        for (const auto& f : frames) {
            Feed(calc, f.data(), n);
        }
        // The last argument turns on dither in the oracle. The other comparisons at normal level
        // leave it off, since it would be lost in their tolerance.
        const std::vector<double> expected = Oracle("hann", n, 48000.0f, "infinite", 60.0f, "linear", frames, true);
        const std::vector<float>& mine = calc.GetSpectrum();
        ASSERT_EQ(mine.size(), expected.size());
        for (std::size_t k = 0; k < mine.size(); ++k) {
            // The tolerance is a thousandth of the bin's own value, so a wrong sign in a weak bin
            // is not hidden by a stronger one.
            ASSERT_NEAR(mine[k], expected[k], 1e-3 * expected[k]) << n << " bin " << k;
        }
    }
}

// Silence after sound, in blocks of half a frame: the frame that still holds sound, the frames of
// zeros (whose transform is zero and is not computed) and, after them, a frame at the dither's
// level whose signs show that the dither's counter went on through the silence.
TEST(SmoothSpectrumCalculator, SilentFramesMatchNumpy)
{
    struct Case {
        AverageWindowSize size;
        const char* mode;
        SpectrumType type;
        const char* typeName;
    };
    const Case cases[] = {{AverageWindowSize::SIZE_REALTIME, "realtime", SpectrumType::LINEAR, "linear"},
                          {AverageWindowSize::SIZE_3, "3", SpectrumType::LINEAR, "linear"},
                          {AverageWindowSize::SIZE_INFINITE, "infinite", SpectrumType::LINEAR, "linear"},
                          {AverageWindowSize::SIZE_REALTIME, "realtime", SpectrumType::THIRD_OCTAVE, "third"},
                          {AverageWindowSize::SIZE_INFINITE, "infinite", SpectrumType::CRITICAL, "critical"}};
    for (const Case& c : cases) {
        // Band spectra use 8192 samples whatever FFT size is set, so the blocks must be sized for
        // that or the oracle's frames would not line up with the calculator's.
        const unsigned n = c.type == SpectrumType::LINEAR ? 1024u : 8192u;
        const unsigned half = n / 2;
        const std::vector<float> sound = Noise(n, 7);
        const std::vector<float> quiet(n, 0.0f);
        SmoothSpectrumCalculator calc(48000.0f, 1);
        calc.SetUpdateRate(30.0f);
        calc.SetFFTSize(FFTSize::SIZE_1024);
        calc.SetAverageWindowSize(c.size);
        calc.SetSpectrumType(c.type);
        const std::string what = std::string(c.mode) + " " + c.typeName;
        std::vector<std::vector<float>> frames{sound};
        Feed(calc, sound.data(), n);
        // Half sound, half zeros; then zeros only.
        std::vector<float> window(sound.begin() + half, sound.end());
        window.resize(n, 0.0f);
        frames.push_back(window);
        Feed(calc, quiet.data(), half);
        // The first of these calls pushes out the last of the sound, so all four windows are
        // zeros. With the two before them the oracle gets six frames.
        for (int k = 0; k < 4; ++k) {
            frames.push_back(quiet);
            Feed(calc, quiet.data(), half);
        }
        const bool linear = c.type == SpectrumType::LINEAR;
        // Dither is asked of the oracle for linear bins only.
        ExpectSpectrum(calc.GetSpectrum(), Oracle("hann", n, 48000.0f, c.mode, 30.0f, c.typeName, frames, linear),
                       1e-4, what + " in silence");
        // The second part needs a plain mean of linear bins, where every frame has the same
        // weight, so one of the five cases runs it.
        if (!linear || c.size != AverageWindowSize::SIZE_INFINITE)
            continue;
        SmoothSpectrumCalculator fresh(48000.0f, 1);
        fresh.SetFFTSize(FFTSize::SIZE_1024);
        fresh.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
        const std::vector<float> faint = Noise(n, 8, 1e-12f);
        std::vector<std::vector<float>> quietFrames;
        // The three silent frames count in the mean as well: the final spectrum is that of five
        // frames, two of them faint. If silence did not advance the dither's counter, the faint
        // frames would take other signs than the oracle's.
        for (int k = 0; k < 3; ++k) {
            quietFrames.push_back(quiet);
            Feed(fresh, quiet.data(), n);
        }
        for (int k = 0; k < 2; ++k) {
            quietFrames.push_back(faint);
            Feed(fresh, faint.data(), n);
        }
        const std::vector<double> expected = Oracle("hann", n, 48000.0f, "infinite", 60.0f, "linear", quietFrames, true);
        const std::vector<float>& mine = fresh.GetSpectrum();
        ASSERT_EQ(mine.size(), expected.size());
        for (std::size_t k = 0; k < mine.size(); ++k)
            ASSERT_NEAR(mine[k], expected[k], 1e-3 * expected[k]) << "faint after silence, bin " << k;
    }
}

// A long silence after sound in realtime linear bins: once a silent frame leaves the spectrum as it
// was, the next ones only step the dither's counter. A calculator with a timed hold (which never
// takes that step) computes every frame; both give the same spectrum bit for bit at every block,
// through the silence and in faint noise after it, where the dither's signs show.
TEST(SmoothSpectrumCalculator, SilenceAtTheDithersFloorKeepsTheSpectrumAsComputingIt)
{
    // Three ways to meet a 1024-sample frame: with 256 it takes four silent blocks before the
    // window is all zeros, with 1024 it takes one, and with 1500 each block is longer than the
    // window and only its newest samples count.
    for (const unsigned block : {256u, 1024u, 1500u}) {
        SCOPED_TRACE(block);
        SmoothSpectrumCalculator fast(48000.0f, 1);
        SmoothSpectrumCalculator full(48000.0f, 1);
        for (SmoothSpectrumCalculator* c : {&fast, &full}) {
            c->SetUpdateRate(30.0f);
            c->SetFFTSize(FFTSize::SIZE_1024);
        }
        // The hold affects only the peak values, not the spectrum, so the two calculators stay
        // comparable while this one never takes the shortcut.
        full.SetPeakHold(std::chrono::duration<float>(1.0f));
        const std::vector<float> sound = Noise(4 * 1024, 7);
        const std::vector<float> quiet(block, 0.0f);
        const std::vector<float> faint = Noise(4 * 1024, 8, 1e-12f);
        int kept = 0;
        // The capture is by reference, so each call feeds the same samples to both calculators and
        // compares them at once. That way a difference is reported at the block where it first
        // appears.
        const auto feed = [&](const float* x, const char* what, int k) {
            Feed(fast, x, block);
            Feed(full, x, block);
            ASSERT_EQ(fast.GetSpectrum(), full.GetSpectrum()) << what << " " << k;
        };
        // Only whole blocks are fed: 16 of 256, 4 of 1024, or 2 of 1500 with the last 1096 samples
        // unused.
        for (std::size_t at = 0; at + block <= sound.size(); at += block)
            feed(sound.data() + at, "sound", static_cast<int>(at));
        for (int k = 0; k < 400; ++k) {
            feed(quiet.data(), "silence", k);
            kept += fast.KeptSpectrum() ? 1 : 0;
        }
        // Without this the equality above could hold simply because the shortcut was never taken.
        // The first silent blocks are still computed while the average falls, so the count stays
        // below 400.
        EXPECT_GT(kept, 200);
        EXPECT_TRUE(fast.KeptSpectrum());
        // An infinite hold started at the floor takes the floor, as computing every frame does.
        SmoothSpectrumCalculator held(48000.0f, 1);
        held.SetUpdateRate(30.0f);
        held.SetFFTSize(FFTSize::SIZE_1024);
        for (std::size_t at = 0; at + block <= sound.size(); at += block)
            Feed(held, sound.data() + at, block);
        for (int k = 0; k < 400; ++k)
            Feed(held, quiet.data(), block);
        // The hold set next must begin while the shortcut is in use; otherwise the case meant here
        // would not be reached.
        ASSERT_TRUE(held.KeptSpectrum());
        held.SetPeakHold(SmoothSpectrumCalculator::PeakHoldSetting{SmoothSpectrumCalculator::InfinitePeakHold{}});
        // The hold starts from zero, so it reaches the floor only if these silent frames are
        // really passed to it. If the shortcut skipped that, the peaks would stay zero.
        for (int k = 0; k < 4; ++k)
            Feed(held, quiet.data(), block);
        const auto [peaks, count] = held.GetPeakHoldSpectrum();
        ASSERT_NE(peaks, nullptr);
        const std::vector<float> floor = held.GetSpectrum();
        ASSERT_EQ(count, floor.size());
        EXPECT_EQ(std::vector<float>(peaks, peaks + count), floor);
        for (std::size_t at = 0; at + block <= faint.size(); at += block) {
            feed(faint.data() + at, "faint", static_cast<int>(at));
            // A single block with any non-zero sample in the window has to end the shortcut, even
            // at a level of 1e-12.
            EXPECT_FALSE(fast.KeptSpectrum());
        }
    }
}

TEST(SmoothSpectrumCalculator, BandSpectraMatchNumpyAtThreeRates)
{
    struct Type {
        SpectrumType type;
        const char* name;
        unsigned count;
    };
    const Type types[] = {{SpectrumType::FULL_OCTAVE, "full", 11},
                          {SpectrumType::THIRD_OCTAVE, "third", 32},
                          {SpectrumType::CRITICAL, "critical", 26}};
    std::vector<std::vector<float>> frames = {Noise(8192, 1), Noise(8192, 2, 0.2f)};
    // The bins are 5.4, 5.9 and 11.7 Hz wide at these rates for 8192 samples, so each band takes
    // in different bins at each rate.
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        for (const Type& t : types) {
            SmoothSpectrumCalculator calc(fs, 1);
            calc.SetFFTSize(FFTSize::SIZE_512); // kept but unused for bands
            calc.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
            calc.SetSpectrumType(t.type);
            // The number of bands is the same at every rate, so high bands may lie beyond what a
            // low rate can reach.
            ASSERT_EQ(calc.GetSpectrumSize(), t.count);
            ASSERT_EQ(calc.GetEffectiveFFTLength(), 8192u);
            for (const auto& f : frames) {
                Feed(calc, f.data(), 8192);
            }
            const std::string what = std::string(t.name) + " at " + std::to_string(fs);
            ExpectSpectrum(calc.GetSpectrum(), Oracle("hann", 8192, fs, "infinite", 60.0f, t.name, frames),
                           1e-4, what);
            if (fs == 48000.0f && t.type == SpectrumType::THIRD_OCTAVE) {
                EXPECT_EQ(calc.GetSpectrum()[30], 0.0f); // above the last bin's reach: never completed
                EXPECT_EQ(calc.GetSpectrum()[31], 0.0f);
            }
        }
    }
    // Back to linear applies the stored size.
    SmoothSpectrumCalculator calc(48000.0f, 1);
    calc.SetSpectrumType(SpectrumType::CRITICAL);
    calc.SetFFTSize(FFTSize::SIZE_512);
    // The size set during band mode is stored but leaves the 26 bands as they are; the switch to
    // linear then gives 512 / 2 + 1 = 257.
    EXPECT_EQ(calc.GetSpectrumSize(), 26u);
    calc.SetSpectrumType(SpectrumType::LINEAR);
    EXPECT_EQ(calc.GetSpectrumSize(), 257u);
    // Bins run from 0 to 256, so 257 is one past the last and still gives half the sample rate, no
    // more.
    EXPECT_FLOAT_EQ(calc.GetBinFrequency(257), 24000.0f);
}

TEST(SmoothSpectrumCalculator, ChannelMixingAndUntrustedViews)
{
    const std::vector<float> a = Noise(512, 11), b = Noise(512, 12);
    std::vector<float> c6[6];
    for (int i = 0; i < 6; ++i) {
        c6[i] = Noise(512, 20 + i);
    }
    struct Case {
        unsigned calcChannels;
        unsigned viewChannels;
        ProcessingMethod method;
        std::vector<float> expected;
    };
    std::vector<float> mid(512), side(512), side6(512), mean6(512);
    for (int i = 0; i < 512; ++i) {
        mid[i] = (a[i] + b[i]) * 0.5f;
        side[i] = (a[i] - b[i]) * 0.5f;
        // With six channels, side is the difference of the first two divided by the channel count,
        // 6, not by 2 as in stereo.
        side6[i] = (c6[0][i] - c6[1][i]) / 6.0f;
        float s = 0;
        for (int k = 0; k < 6; ++k) {
            s += c6[k][i];
        }
        mean6[i] = s / 6.0f;
    }
    const Case cases[] = {
        {2, 2, ProcessingMethod::MidOrSum, mid}, {2, 2, ProcessingMethod::Side, side},
        {2, 2, ProcessingMethod::Left, a},       {2, 2, ProcessingMethod::Right, b},
        {1, 2, ProcessingMethod::Right, a}, // one channel: channel 0 whatever the method
        {2, 1, ProcessingMethod::Side, a},  // a view with fewer channels than expected
        {6, 6, ProcessingMethod::Side, side6},   {6, 6, ProcessingMethod::MidOrSum, mean6},
        {2, 6, ProcessingMethod::MidOrSum, mid}, // extra view channels ignored
    };
    for (const Case& c : cases) {
        SmoothSpectrumCalculator calc(48000.0f, c.calcChannels);
        // Receives the expected mix as its only channel. Equal spectra then show that the mixing
        // is right, with no need for the oracle.
        SmoothSpectrumCalculator mono(48000.0f, 1);
        for (SmoothSpectrumCalculator* x : {&calc, &mono}) {
            x->SetFFTSize(FFTSize::SIZE_512);
            x->SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
        }
        calc.SetProcessingMethod(c.method);
        const float* ch[6];
        // Only the six-channel calculator gets the six separate signals. The others get a and b
        // first, and a two-channel calculator given six channels must still produce the mix of a
        // and b alone.
        if (c.viewChannels == 6 && c.calcChannels != 2) {
            for (int i = 0; i < 6; ++i) {
                ch[i] = c6[i].data();
            }
        } else {
            // All six pointers are set even when the view shows one or two; the view's own channel
            // count decides how many may be read.
            ch[0] = a.data();
            ch[1] = b.data();
            for (int i = 2; i < 6; ++i) {
                ch[i] = c6[i].data();
            }
        }
        calc.Process(MultichannelBufferView<const float>(c.viewChannels, 512, ch));
        Feed(mono, c.expected.data(), 512);
        for (unsigned k = 0; k < 257; ++k) {
            ASSERT_NEAR(calc.GetSpectrum()[k], mono.GetSpectrum()[k], 1e-6f)
                << c.calcChannels << "/" << c.viewChannels << " method " << static_cast<int>(c.method);
        }
    }
    // A view without channels is no data.
    SmoothSpectrumCalculator calc(48000.0f, 2);
    calc.SetFFTSize(FFTSize::SIZE_512);
    calc.Process(MultichannelBufferView<const float>());
    Feed(calc, a.data(), 512);
    EXPECT_GT(calc.GetSpectrum()[10], 0.0f);
}

TEST(SmoothSpectrumCalculator, PeakHoldStates)
{
    using Setting = SmoothSpectrumCalculator::PeakHoldSetting;
    using Seconds = std::chrono::duration<float>;
    // No averaging is set here, so the tests below rely on the default letting the spectrum fall
    // well below the loud frame at once.
    SmoothSpectrumCalculator calc(48000.0f, 1);
    calc.SetFFTSize(FFTSize::SIZE_512);
    const std::vector<float> loud = Noise(512, 1, 1.0f), quiet = Noise(512, 2, 0.01f);
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first, nullptr);
    EXPECT_EQ(calc.GetPeakHoldSpectrum().second, 0u);

    // Timed: 3 frames at 60 per second is 0.05 s.
    calc.SetPeakHold(Setting{Seconds(0.05f)});
    Feed(calc, loud.data(), 512);
    // The value is copied, not the pointer, since later frames change what the pointer leads to.
    const float peak = calc.GetPeakHoldSpectrum().first[20];
    EXPECT_EQ(peak, calc.GetSpectrum()[20]);
    Feed(calc, quiet.data(), 512);
    Feed(calc, quiet.data(), 512);
    // The window covers the loud frame and these two quiet ones. The next quiet frame pushes the
    // loud one out and the peak falls.
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first[20], peak);
    Feed(calc, quiet.data(), 512);
    EXPECT_LT(calc.GetPeakHoldSpectrum().first[20], peak);

    // Setting the same time again changes nothing; a new rate restarts the hold from 0.
    Feed(calc, loud.data(), 512);
    calc.SetPeakHold(Setting{Seconds(0.05f)});
    Feed(calc, quiet.data(), 512);
    // Had the repeated call restarted the hold, the loud peak would be gone after this quiet
    // frame.
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first[20], peak);
    calc.SetUpdateRate(20.0f); // 1 frame
    Feed(calc, quiet.data(), 512);
    // 0.05 s at 20 per second is a window of one frame, so the hold is simply the current
    // spectrum.
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first[20], calc.GetSpectrum()[20]);

    // Infinite keeps the largest value; re-applied by a rate change it keeps them; off hides them.
    calc.SetPeakHold(Setting{SmoothSpectrumCalculator::InfinitePeakHold{}});
    // Changing the kind of hold starts again from zero; the earlier timed peaks are not carried
    // over.
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first[20], 0.0f);
    Feed(calc, loud.data(), 512);
    const float held = calc.GetPeakHoldSpectrum().first[20];
    Feed(calc, quiet.data(), 512);
    calc.SetUpdateRate(60.0f);
    // Unlike the timed hold above, the infinite one survives a new rate, because its result does
    // not depend on how long a frame lasts.
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first[20], held);
    calc.SetPeakHold(Setting{});
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first, nullptr);
    calc.SetPeakHold(Setting{SmoothSpectrumCalculator::InfinitePeakHold{}});
    // Switching off and on again starts from zero, so the old peak is really dropped and not just
    // hidden.
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first[20], 0.0f);

    // Unsafe times are ignored; long ones are held for 60 s at most.
    calc.SetPeakHold(Setting{Seconds(-1.0f)});
    calc.SetPeakHold(Setting{Seconds(std::nanf(""))});
    calc.SetPeakHold(Setting{Seconds(INFINITY)});
    // 0 is the infinite hold set just before. All three times were refused without replacing it.
    EXPECT_EQ(calc.GetPeakHold()->which(), 0);
    calc.SetUpdateRate(1.0f);
    calc.SetPeakHold(Setting{Seconds(1e9f)});
    Feed(calc, loud.data(), 512);
    const float first = calc.GetPeakHoldSpectrum().first[20];
    // At one frame per second the limit of 60 s is 60 frames: the loud one and these 59. The quiet
    // frame after the loop is the first outside the window.
    for (int i = 0; i < 59; ++i) {
        Feed(calc, quiet.data(), 512);
    }
    EXPECT_EQ(calc.GetPeakHoldSpectrum().first[20], first);
    Feed(calc, quiet.data(), 512);
    EXPECT_LT(calc.GetPeakHoldSpectrum().first[20], first);
    // A rate of 0 counts as 60.
    calc.SetUpdateRate(0.0f);
    calc.SetPeakHold(Setting{Seconds(0.05f)});
    Feed(calc, loud.data(), 512);
    Feed(calc, quiet.data(), 512);
    Feed(calc, quiet.data(), 512);
    // At 60 per second the window is three frames again, so the loud frame is still held after two
    // quiet ones and stands above the spectrum.
    EXPECT_GT(calc.GetPeakHoldSpectrum().first[20], calc.GetSpectrum()[20]);
}

TEST(SmoothSpectrumCalculator, TimedHoldWindowIsTheNearestFrameCount)
{
    using Seconds = std::chrono::duration<float>;
    struct Case {
        float seconds;
        int frames;
    };
    const std::vector<float> loud = Noise(512, 1, 1.0f), quiet = Noise(512, 2, 0.001f);
    // The window is seconds times 60, rounded, and at least one frame: 0.025 gives 1.5 and so 2,
    // 0.009 gives 0.54 and so 1, while 0.008 gives 0.48, which rounds to 0 and is raised to 1.
    for (const Case& c : {Case{1.5f, 90}, Case{0.025f, 2}, Case{0.009f, 1}, Case{0.008f, 1}, Case{0.0f, 1}}) {
        // Frames for which a loud frame stays held (the spectrum is a falling mean): the window length.
        SmoothSpectrumCalculator hold(48000.0f, 1);
        hold.SetFFTSize(FFTSize::SIZE_512);
        hold.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
        hold.SetPeakHold(SmoothSpectrumCalculator::PeakHoldSetting{Seconds(c.seconds)});
        Feed(hold, loud.data(), 512);
        const float peak = hold.GetPeakHoldSpectrum().first[30];
        // Starts at 1 for the loud frame itself and grows by one for each quiet frame that still
        // shows the peak. For a window of two, the first quiet frame keeps it, held becomes 2, and
        // the second drops it and ends the loop. The limit of 200 stops a hold that never falls
        // and then fails the check.
        int held = 1;
        for (; held < 200; ++held) {
            Feed(hold, quiet.data(), 512);
            if (hold.GetPeakHoldSpectrum().first[30] < peak) {
                break;
            }
        }
        EXPECT_EQ(held, c.frames) << c.seconds;
    }
}

TEST(SmoothSpectrumCalculator, CopyTakesSettingsAndProcessingDoesNotAllocate)
{
    using Seconds = std::chrono::duration<float>;
    SmoothSpectrumCalculator calc(48000.0f, 2);
    calc.SetUpdateRate(30.0f);
    calc.SetFFTSize(FFTSize::SIZE_4096);
    calc.SetFFTWindow(FFTWindow::KAISER);
    calc.SetAverageWindowSize(AverageWindowSize::SIZE_3);
    calc.SetProcessingMethod(ProcessingMethod::Side);
    calc.SetPeakHold(SmoothSpectrumCalculator::PeakHoldSetting{Seconds(1.0f)});
    // The sample rate and channel count come from the arguments; everything else is taken from
    // calc.
    SmoothSpectrumCalculator copy(calc, 96000.0f, 1);
    EXPECT_EQ(copy.GetUpdateRate(), 30.0f);
    EXPECT_EQ(copy.GetFFTSize(), FFTSize::SIZE_4096);
    EXPECT_EQ(copy.GetFFTWindow(), FFTWindow::KAISER);
    EXPECT_EQ(copy.GetAverageWindowSize(), AverageWindowSize::SIZE_3);
    EXPECT_EQ(copy.GetProcessingMethod(), ProcessingMethod::Side);
    ASSERT_TRUE(copy.GetPeakHold().has_value());
    EXPECT_EQ(boost::get<Seconds>(*copy.GetPeakHold()).count(), 1.0f);
    // 4096 / 2 + 1, so the copy has already applied the size and does not merely report it.
    EXPECT_EQ(copy.GetSpectrumSize(), 2049u);

    const std::vector<float> x = Noise(8192, 3);
    const float* ch[2] = {x.data(), x.data()};
    // Fills one whole frame before counting starts, so the scope below measures a calculator that
    // is already running.
    calc.Process(MultichannelBufferView<const float>(2, 4096, ch));
    {
        XqTest::AllocationCounter timed;
        // 700 new samples complete a window with 3396 older ones, so this call analyses a frame
        // too.
        calc.Process(MultichannelBufferView<const float>(2, 700, ch));
        EXPECT_EQ(timed.Count(), 0u);
    }
    // A timed hold resizes its running maxima when the output count changes; the infinite one not.
    calc.SetPeakHold(SmoothSpectrumCalculator::PeakHoldSetting{SmoothSpectrumCalculator::InfinitePeakHold{}});
    // From here to the end of the test the setters are counted as well as Process, so changing
    // size, window, type or averaging must manage with memory already held.
    XqTest::AllocationCounter counter;
    // Goes from small to large and back to a middle size, so both growing and shrinking are
    // covered.
    for (FFTSize size : {FFTSize::SIZE_512, FFTSize::SIZE_8192, FFTSize::SIZE_2048}) {
        calc.SetFFTSize(size);
        for (FFTWindow w : {FFTWindow::HAMMING, FFTWindow::HANN}) {
            calc.SetFFTWindow(w);
            // No new samples, a part of a frame, and at least a whole frame for each of the three
            // sizes.
            for (std::uint32_t frames : {0u, 300u, 8192u}) {
                calc.Process(MultichannelBufferView<const float>(2, frames, ch));
            }
        }
    }
    calc.SetSpectrumType(SpectrumType::THIRD_OCTAVE);
    calc.SetAverageWindowSize(AverageWindowSize::SIZE_INFINITE);
    calc.Process(MultichannelBufferView<const float>(2, 8192, ch));
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(SmoothSpectrumCalculator, NameTables)
{
    EXPECT_STREQ(GetName(FFTSize::SIZE_8192), "SIZE_8192");
    EXPECT_STREQ(GetName(FFTWindow::KAISER), "KAISER");
    EXPECT_STREQ(GetName(AverageWindowSize::SIZE_INFINITE), "SIZE_INFINITE");
    EXPECT_STREQ(GetName(SpectrumType::FULL_OCTAVE), "FULL_OCTAVE");
    EXPECT_STREQ(GetName(ProcessingMethod::Right), "Right");
    // No window has the value 5. The lookup returns null for it, so callers with an unchecked
    // value must test the result before printing it.
    EXPECT_EQ(GetName(static_cast<FFTWindow>(5)), nullptr);
    // Lower case finds the upper-case name, so reading a name back does not depend on case.
    EXPECT_EQ(XqCore::EnumFromName<FFTWindow>("hann"), FFTWindow::HANN);
}
