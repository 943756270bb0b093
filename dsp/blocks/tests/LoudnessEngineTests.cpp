/*
 * Tests a loudness meter in two ways: against libebur128 on generated signals, and alone on its
 * schedule, reset, extremes and memory use. In the comparison, a Python script writes a signal to
 * a temporary file, the same samples go through the engine and the library, and both return a
 * Readings to compare within a tolerance. The remaining tests drive the engine directly, mostly
 * with sines computed in place. Audio reaches it as views over channel pointers, and gated values
 * are refreshed by Process on a schedule or at once by UpdateGatedValues.
 */
#include "dsp/blocks/LoudnessEngine.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using DSP::LoudnessEngine;

// Planar float32 channels written by numpy.
std::vector<std::vector<float>> Synthesise(const std::string& expression, int channels, double seconds)
{
    // The folder must stay in scope until the samples have been read back, because the script
    // leaves its result there.
    XqTest::TempFolder folder;
    const std::string path = folder.Join("signal.f32");
    // The script runs the caller's expression with n, t, x and the helpers in scope; the
    // expression fills the rows of x, and rows it leaves alone stay silent. The fixed seed makes
    // noise repeatable between runs. In pink, k[0] = 1 avoids dividing by zero at DC, dividing by
    // the root of k makes power fall as 1/f, and the last step scales to an RMS of 1, so db(-20) *
    // pink(n) has an RMS of -20 dB.
    const std::string script = "import sys, numpy as np\n"
                               "fs = 48000\n"
                               "n = int(float(sys.argv[3]) * fs)\n"
                               "t = np.arange(n) / fs\n"
                               "rng = np.random.default_rng(7)\n"
                               "def pink(n):\n"
                               "    w = rng.standard_normal(n)\n"
                               "    f = np.fft.rfft(w)\n"
                               "    k = np.arange(len(f)); k[0] = 1\n"
                               "    p = np.fft.irfft(f / np.sqrt(k), n)\n"
                               "    return p / np.sqrt(np.mean(p * p))\n"
                               "def db(x):\n"
                               "    return 10.0 ** (x / 20.0)\n"
                               "def sine(f, level):\n"
                               "    return db(level) * np.sin(2 * np.pi * f * t)\n"
                               "C = int(sys.argv[2])\n"
                               "x = np.zeros((C, n))\n"
                               "exec(sys.argv[4])\n"
                               "x.astype('<f4').tofile(sys.argv[1])\n";
    const XqTest::PythonResult r =
        XqTest::RunPython(script, {path, std::to_string(channels), std::to_string(seconds), expression});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(path, std::ios::binary);
    // Must give the same count as n in the script, which also truncates seconds times 48000;
    // otherwise the channel borders in the file would be misplaced.
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    std::vector<std::vector<float>> x(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (auto& c : x) {
        // numpy writes the array row by row, so each channel is one contiguous run and can be read
        // straight into its vector.
        in.read(reinterpret_cast<char*>(c.data()), static_cast<std::streamsize>(frames * sizeof(float)));
    }
    // A file shorter than expected sets the fail state in one of the reads above. Reading exactly
    // to the end does not, so a complete file passes.
    EXPECT_TRUE(in.good());
    return x;
}

// One set of results from either meter: the first three are loudness levels, and range is the
// distance between the upper and lower range limits.
struct Readings {
    double momentary = 0, shortTerm = 0, integrated = 0, range = 0;
};

// Feeds the signal in blocks of random length from 1 to 20000 frames, so agreement with the
// reference can't depend on a convenient block size. The seed makes the block pattern repeatable.
// The signal needs at least one channel, as its length is taken from x[0].
Readings Engine(DSP::ChannelConfig layout, const std::vector<std::vector<float>>& x, unsigned seed)
{
    LoudnessEngine engine = LoudnessEngine::Create(layout, 48000.0f, {});
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> sizes(1, 20000);
    const std::uint32_t frames = static_cast<std::uint32_t>(x[0].size());
    std::vector<const float*> p(x.size());
    for (std::uint32_t done = 0; done < frames;) {
        // The last block is cut to what remains, so the pointers never run past the end of the
        // channels.
        const std::uint32_t n = std::min(sizes(rng), frames - done);
        for (std::size_t c = 0; c < x.size(); ++c) {
            p[c] = x[c].data() + done;
        }
        engine.Process(
            DSP::MultichannelBufferView<const float>(static_cast<std::uint32_t>(p.size()), n, p.data()));
        done += n;
    }
    // Brings the integrated and range values up to the last sample; without it they could still
    // date from an earlier scheduled refresh.
    engine.UpdateGatedValues();
    return {engine.GetMomentaryLoudness(), engine.GetShortTermLoudness(), engine.GetIntegratedLoudness(),
            engine.GetRangeHigh() - engine.GetRangeLow()};
}

// Runs the same samples through libebur128. The library computes just what its mode flags ask for,
// so each of the four queries below needs its flag here. Channels beyond the map keep the
// library's default assignment.
Readings Reference(const std::vector<int>& map, const std::vector<std::vector<float>>& x)
{
    const auto channels = static_cast<unsigned>(x.size());
    ebur128_state* st =
        ebur128_init(channels, 48000, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA);
    for (unsigned c = 0; c < channels && c < map.size(); ++c) {
        ebur128_set_channel(st, c, map[c]);
    }
    const std::size_t frames = x[0].size();
    std::vector<float> interleaved(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            // The library takes interleaved frames, so channel c of frame i goes to i * channels +
            // c; in stereo, frame 3 occupies elements 6 and 7.
            interleaved[i * channels + c] = x[c][i];
        }
    }
    ebur128_add_frames_float(st, interleaved.data(), frames);
    Readings r;
    ebur128_loudness_momentary(st, &r.momentary);
    ebur128_loudness_shortterm(st, &r.shortTerm);
    ebur128_loudness_global(st, &r.integrated);
    ebur128_loudness_range(st, &r.range);
    // The state belongs to this function and must be released after the last query.
    ebur128_destroy(&st);
    return r;
}

const std::vector<int> kStereo = {EBUR128_LEFT, EBUR128_RIGHT};
// The fourth channel is marked unused, so the library leaves it out of the sum. The surround case
// puts a loud 60 Hz sine there, which would shift the result if either meter counted it.
const std::vector<int> k51 = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                              EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};

// One comparison: how to build the signal, which layout to measure it with, and which readings are
// meaningful for it beyond the integrated loudness.
struct Case {
    const char* name;
    DSP::ChannelConfig layout;
    int channels;
    double seconds;
    // Python statements run by the script in Synthesise; they assign to the rows of x.
    const char* signal;
    bool steadyWindows; // momentary and short-term comparable at the end
    bool range;
};

// Printed by name: gtest would print the case's bytes (pointers, padding) into the test names.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class LoudnessAgainstReference : public ::testing::TestWithParam<Case> {};

// Integrated loudness is compared for each case. The sliding windows are compared where the signal
// is steady at its end, since random blocks may leave the two meters' windows ending at slightly
// different points. The range gets a wider tolerance of 1 LU.
TEST_P(LoudnessAgainstReference, MatchesWithinTolerance)
{
    const Case& c = GetParam();
    const auto x = Synthesise(c.signal, c.channels, c.seconds);
    const Readings ours = Engine(c.layout, x, 11);
    const Readings ref = Reference(c.channels == 6 ? k51 : kStereo, x);
    EXPECT_NEAR(ours.integrated, ref.integrated, 0.1) << c.name;
    if (c.steadyWindows) {
        EXPECT_NEAR(ours.momentary, ref.momentary, 0.1) << c.name;
        EXPECT_NEAR(ours.shortTerm, ref.shortTerm, 0.1) << c.name;
    }
    if (c.range) {
        EXPECT_NEAR(ours.range, ref.range, 1.0) << c.name;
    }
}

// Level steps come from np.repeat, which holds each gain for an equal part of the signal: 60 s in
// six parts gives 10 s each. Stereo noise calls pink once per channel, so the channels carry
// different noise. Integer division by 6 or 3 must leave no remainder, or env would be shorter
// than the noise it multiplies.
INSTANTIATE_TEST_SUITE_P(
    Signals, LoudnessAgainstReference,
    ::testing::Values(
        Case{"sine1k-23", DSP::kConfigStereo, 2, 20, "x[0] = sine(1000, -23); x[1] = x[0]", true, false},
        Case{"sine100-40", DSP::kConfigStereo, 2, 10, "x[0] = sine(100, -40); x[1] = sine(100, -40)", true,
             false},
        Case{"sine5k-10", DSP::kConfigStereo, 2, 10, "x[0] = sine(5000, -10); x[1] = sine(3000, -18)", true,
             false},
        Case{"pink-20", DSP::kConfigStereo, 2, 30, "x[0] = db(-20) * pink(n); x[1] = db(-20) * pink(n)", true,
             true},
        Case{"steps", DSP::kConfigStereo, 2, 60,
             "env = np.repeat(db(np.array([-20.0, -30.0, -20.0, -15.0, -25.0, -20.0])), n // 6)\n"
             "x[0] = env * pink(n); x[1] = env * pink(n)",
             false, true},
        // A quiet passage about 17 LU below the mean: the range's relative gate (20 LU) keeps it.
        Case{"quiet-passage", DSP::kConfigStereo, 2, 60,
             "env = np.repeat(db(np.array([-20.0, -20.0, -39.0])), n // 3)\n"
             "x[0] = env * pink(n); x[1] = env * pink(n)",
             false, true},
        // Silence after the music adds nothing to the histograms: the gated values stay.
        Case{"pink-then-silence", DSP::kConfigStereo, 2, 30,
             "env = np.repeat(np.array([db(-20.0), db(-26.0), 0.0]), n // 3)\n"
             "x[0] = env * pink(n); x[1] = env * pink(n)",
             false, true},
        Case{"surround51", DSP::kConfig51, 6, 20,
             "x[0] = sine(1000, -28); x[1] = sine(1000, -26); x[2] = sine(1000, -24); x[3] = sine(60, -10)\n"
             "x[4] = sine(2000, -30); x[5] = db(-25) * pink(n)",
             false, false}),
    [](const ::testing::TestParamInfo<Case>& param) {
        // Test names may not contain characters such as the hyphen, so "sine1k-23" becomes
        // "sine1k_23". The results must stay distinct, as the suite needs unique names.
        std::string s = param.param.name;
        for (char& ch : s) {
            // The cast matters because isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return s;
    });

// A full-scale sine has a mean square of 0.5, or -3.01 dB, and near 1 kHz the weighting gain and
// the loudness offset nearly cancel. Playing the same sine on both channels doubles the energy and
// adds 3.01 dB, for a reading close to 0.
TEST(LoudnessEngine, FullScaleSineOnOneChannel)
{
    const auto x = Synthesise("x[0] = np.sin(2 * np.pi * 997 * t)", 2, 5);
    const Readings ours = Engine(DSP::kConfigStereo, x, 3);
    EXPECT_NEAR(ours.momentary, -3.02, 0.05);
    EXPECT_NEAR(ours.shortTerm, -3.02, 0.05);
    EXPECT_NEAR(ours.integrated, -3.02, 0.05);
    const auto both = Synthesise("x[0] = np.sin(2 * np.pi * 997 * t); x[1] = x[0]", 2, 5);
    EXPECT_NEAR(Engine(DSP::kConfigStereo, both, 3).momentary, -3.02 + 10 * std::log10(2.0), 0.05);
}

// A level of -400 stands for "nothing measured". It must be read from a new engine, after pure
// silence and after a reset, whatever was played before.
TEST(LoudnessEngine, NewResetAndSilentEnginesReadNoLevel)
{
    LoudnessEngine engine = LoudnessEngine::Create(DSP::kConfigStereo, 48000.0f, {});
    // Captures the engine by reference, so each call inspects its state at that moment.
    auto expectNothing = [&engine] {
        EXPECT_EQ(engine.GetMomentaryLoudness(), -400.0f);
        EXPECT_EQ(engine.GetShortTermLoudness(), -400.0f);
        EXPECT_EQ(engine.GetIntegratedLoudness(), -400.0f);
        EXPECT_EQ(engine.GetRangeLow(), -400.0f);
        EXPECT_EQ(engine.GetRangeHigh(), -400.0f);
    };
    expectNothing();
    std::vector<float> silence(48000 * 4, 0.0f), tone(48000 * 4);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 0.5f * std::sin(0.13f * static_cast<float>(i));
    }
    const float* s[2] = {silence.data(), silence.data()};
    engine.Process(
        DSP::MultichannelBufferView<const float>(2, static_cast<std::uint32_t>(silence.size()), s));
    expectNothing();
    for (std::uint32_t b = 0; b < engine.GetHistogramBins(); ++b) {
        // Four seconds of silence are long enough to fill the windows, yet they must not be
        // counted in any bin, not even the lowest.
        ASSERT_EQ(engine.GetMomentaryHistogram()[b], 0u);
        ASSERT_EQ(engine.GetShortTermHistogram()[b], 0u);
    }
    const float* t[2] = {tone.data(), tone.data()};
    engine.Process(DSP::MultichannelBufferView<const float>(2, static_cast<std::uint32_t>(tone.size()), t));
    // No UpdateGatedValues call comes first: the four seconds passed to Process have to refresh
    // the integrated value themselves.
    EXPECT_GT(engine.GetIntegratedLoudness(), -20.0f);
    engine.Reset();
    expectNothing();
    EXPECT_EQ(engine.GetHopCount(), 0u);
}

// After a reset the gated values come from the new histograms alone, also when they hold as many
// values as the old ones did at their last reading (runs that end where the first momentary, and
// the first short-term, value is read): a reset engine reads exactly what a new one reads.
TEST(LoudnessEngine, AResetEngineReadsWhatANewOneReads)
{
    const auto tone = [](float level, std::size_t frames) {
        std::vector<float> x(frames);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const auto t = static_cast<float>(i);
            // The slow second sine moves the level between 0.5 and 1.5 times its nominal value, so
            // successive windows differ in loudness instead of repeating one value.
            x[i] = level * std::sin(0.05f * t) * (1.0f + 0.5f * std::sin(2e-4f * t));
        }
        return x;
    };
    // At 144 hops the scheduled integrated value first appears, and 1024 hops lie past the first
    // short-term count at hop 1014; the schedule test below pins both numbers.
    for (const std::size_t hops : {144, 1024}) {
        const std::vector<float> loud = tone(0.5f, hops * 128), quiet = tone(0.02f, hops * 128);
        // Hands over exactly one 128-frame hop per call, then refreshes the gated values so the
        // final reading covers the whole run.
        const auto feed = [](LoudnessEngine& engine, const std::vector<float>& x) {
            for (std::size_t at = 0; at < x.size(); at += 128) {
                const float* p[1] = {x.data() + at};
                engine.Process(DSP::MultichannelBufferView<const float>(1, 128, p));
            }
            engine.UpdateGatedValues();
        };
        LoudnessEngine reset = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, {});
        LoudnessEngine fresh = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, {});
        feed(reset, loud);
        const float loudIntegrated = reset.GetIntegratedLoudness();
        reset.Reset();
        feed(reset, quiet);
        feed(fresh, quiet);
        // Amplitudes 0.5 and 0.02 are about 28 dB apart. The gap proves that the first run left a
        // clearly different value behind, without which the equalities below would show little.
        EXPECT_LT(fresh.GetIntegratedLoudness(), loudIntegrated - 20.0f) << hops;
        EXPECT_EQ(reset.GetIntegratedLoudness(), fresh.GetIntegratedLoudness()) << hops;
        EXPECT_EQ(reset.GetRangeLow(), fresh.GetRangeLow()) << hops;
        EXPECT_EQ(reset.GetRangeHigh(), fresh.GetRangeHigh()) << hops;
    }
    // The second run reached the short-term values.
    LoudnessEngine probe = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, {});
    // Guards the range comparisons above: had 1024 hops been too few for short-term values, both
    // engines would have read -400 and matched trivially.
    const std::vector<float> x = tone(0.02f, 1024 * 128);
    const float* p[1] = {x.data()};
    probe.Process(DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(x.size()), p));
    probe.UpdateGatedValues();
    EXPECT_GT(probe.GetRangeLow(), -400.0f);
}

// Pins down when each value first appears. With 128-sample hops at 48 kHz, hop 139 ends at about
// 371 ms, hop 144 at 384 ms and hop 1014 at about 2.7 s, so a change to the hop size, the windows
// or the refresh schedule shows up here.
TEST(LoudnessEngine, HopsWarmUpAndGatingSchedule)
{
    LoudnessEngine engine = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, {});
    std::vector<float> x(128 * 1100);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    }
    const float* p[1] = {x.data()};
    engine.Process(DSP::MultichannelBufferView<const float>(1, 300, p));
    // The remainder of 44 samples counts as a hop of its own instead of waiting for the next call.
    EXPECT_EQ(engine.GetHopCount(), 3u); // 128, 128, 44
    EXPECT_EQ(engine.GetTotalSamples(), 300u);
    // Clears the 300 samples above, whose short hop would otherwise shift the counts that follow.
    engine.Reset();

    std::uint64_t firstMomentary = 0, firstShortTerm = 0, firstIntegrated = 0;
    for (std::uint32_t hop = 1; hop <= 1100; ++hop) {
        const float* q[1] = {x.data() + (hop - 1) * 128};
        engine.Process(DSP::MultichannelBufferView<const float>(1, 128, q));
        const auto totals = engine.GetGatingTotals();
        // Zero means "not seen yet", which works because hops are numbered from 1; each variable
        // therefore keeps the first hop only.
        if (!firstMomentary && totals.momentaryCount) {
            firstMomentary = hop;
        }
        if (!firstShortTerm && totals.shortTermCount) {
            firstShortTerm = hop;
        }
        if (!firstIntegrated && engine.GetIntegratedLoudness() > -400.0f) {
            firstIntegrated = hop;
        }
    }
    EXPECT_EQ(firstMomentary, 139u);
    EXPECT_EQ(firstShortTerm, 1014u);
    // Five hops later than the first counted momentary value: the integrated reading follows at
    // the next scheduled refresh, as nothing here requests one.
    EXPECT_EQ(firstIntegrated, 144u);
}

// One call with 144000 frames must equal calls of at most 8192 frames, bit for bit. The piece size
// is 64 hops of 128, and the last piece of 4736 frames is 37 hops, so both engines see the same
// hop borders. A size such as 300 would add short hops and could change the results.
TEST(LoudnessEngine, LargeBlocksAreChunkedWithIdenticalResults)
{
    std::vector<float> x(48000 * 3);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (float& v : x) {
        v = noise(rng);
    }
    LoudnessEngine whole = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, {});
    LoudnessEngine pieces = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, {});
    const float* p[1] = {x.data()};
    whole.Process(DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(x.size()), p));
    for (std::size_t at = 0; at < x.size(); at += 8192) {
        const float* q[1] = {x.data() + at};
        pieces.Process(DSP::MultichannelBufferView<const float>(
            1, static_cast<std::uint32_t>(std::min<std::size_t>(8192, x.size() - at)), q));
    }
    EXPECT_EQ(whole.GetMomentaryValue(), pieces.GetMomentaryValue());
    EXPECT_EQ(whole.GetShortTermValue(), pieces.GetShortTermValue());
    EXPECT_EQ(whole.GetIntegratedValue(), pieces.GetIntegratedValue());
}

// With gating off, the integrated value exists from the first hop and silence counts toward the
// mean, unlike in the gated mode, where it adds nothing.
TEST(LoudnessEngine, UngatedIntegratedIsThePlainMean)
{
    LoudnessEngine::Config config;
    config.gated = 0;
    LoudnessEngine engine = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, config);
    std::vector<float> x(48000, 0.0f);
    for (std::size_t i = 0; i < 24000; ++i) {
        x[i] = 0.5f * std::sin(2.0f * 3.14159265f * 997.0f * static_cast<float>(i) / 48000.0f);
    }
    const float* p[1] = {x.data()};
    engine.Process(DSP::MultichannelBufferView<const float>(1, 128, p));
    const float afterOneHop = engine.GetIntegratedValue();
    EXPECT_GT(afterOneHop, 0.0f);
    const float* q[1] = {x.data() + 128};
    // The remaining 47872 frames complete one second. The getter returns energy rather than
    // decibels, hence the logarithm in the check.
    engine.Process(DSP::MultichannelBufferView<const float>(1, 47872, q));
    // Half the second is a -6 dBFS sine, half silence: mean square about 0.125 * 1.17 * 0.853 / 2.
    EXPECT_NEAR(10 * std::log10(engine.GetIntegratedValue()), 10 * std::log10(0.125 * 0.5) + 0.69 - 0.691,
                0.1);
}

// The signal is louder than the histogram can represent. Its windows must land in the last bin
// instead of being dropped or written past the end, and the integrated loudness then reads that
// bin's 32.375, not the true level of about 43.
TEST(LoudnessEngine, LoudnessAboveTheTopBinCountsInTheLastBin)
{
    LoudnessEngine engine = LoudnessEngine::Create(DSP::kConfigMono, 48000.0f, {});
    std::vector<float> x(48000 * 3);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 200.0f * std::sin(0.07f * static_cast<float>(i)); // about +43 LUFS
    }
    const float* p[1] = {x.data()};
    engine.Process(DSP::MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(x.size()), p));
    const std::uint32_t last = engine.GetHistogramBins() - 1;
    EXPECT_GT(engine.GetMomentaryHistogram()[last], 0u);
    EXPECT_EQ(engine.GetMomentaryHistogram()[last], engine.GetGatingTotals().momentaryCount);
    EXPECT_NEAR(engine.GetIntegratedLoudness(), 32.375f, 0.01f);
}

// The surround channels weigh 1.41 and the front three weigh 1, while the fourth value, 100, must
// not appear at all: (24 * 1.41 + 7) * 0.8529037 is about 34.83. The last factor is the -0.691 dB
// loudness offset as an energy ratio. A layout without channels sums to 0.
TEST(LoudnessEngine, SurroundWeightsAndLowFrequencyEffects)
{
    float values[6] = {1, 2, 4, 100, 8, 16};
    EXPECT_FLOAT_EQ(DSP::SumChannelEnergies(DSP::kConfig51, values), ((8 + 16) * 1.41f + 7) * 0.8529037f);
    double dv[6] = {1, 2, 4, 100, 8, 16};
    EXPECT_NEAR(DSP::SumChannelEnergies(DSP::kConfig51, dv), ((8 + 16) * 1.41 + 7) * 0.8529037, 1e-5);
    EXPECT_EQ(DSP::SumChannelEnergies(DSP::kConfigNone, values), 0.0f);
}

TEST(LoudnessEngine, ProcessingDoesNotAllocate)
{
    LoudnessEngine engine = LoudnessEngine::Create(DSP::kConfig51, 48000.0f, {});
    std::vector<float> x(20000, 0.25f);
    const float* p[6] = {x.data(), x.data(), x.data(), x.data(), x.data(), x.data()};
    // Constructed after the engine and its input, so that their own allocations are not counted.
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        // Ten blocks make 200000 frames, over 4 s, which takes the engine past the hop where
        // short-term values begin. Each block also ends with a short hop, as 20000 is 156 * 128 +
        // 32.
        engine.Process(DSP::MultichannelBufferView<const float>(6, 20000, p));
    }
    engine.UpdateGatedValues();
    engine.Reset();
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
