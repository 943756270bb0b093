/*
 * Checks a multiband crossover from its parts up to the whole: second-order sections, band and
 * kernel design, the two-band splitter, block buffering and finally CrossOverCore. Noise supplies
 * repeatable input, and Split feeds it through a core in blocks, collecting the bands and their
 * sum. Many checks rest on one property: the bands add up to the input, delayed by the reported
 * latency. Comparisons done in Python pass the values through standard input and read back one
 * worst error, which is parsed only after the exit code has been asserted.
 */
#include "dsp/fft/Fir.h"
#include "dsp/filters/BlockProcessor.h"
#include "dsp/filters/CrossOverBandDesign.h"
#include "dsp/filters/CrossOverCore.h"
#include "dsp/filters/Crossover2band.h"
#include "dsp/filters/SecondOrderButterworth.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace CrossOverCoreTests {

namespace {

using namespace DSP::CrossOver;

// Copies the raw float storage in native byte order. The explicit length keeps zero bytes, which
// are common in audio, from ending the string early.
std::string Bytes(const std::vector<float>& v)
{
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
}

// The same seed gives the same samples again, so two cores can be fed identical input. Different
// seeds per channel make swapped or mixed channels show up as errors.
std::vector<float> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (auto& x : v) {
        x = d(rng);
    }
    return v;
}

// Runs a stereo signal through the core in blocks and returns the per-band outputs of channel 0
// (band-major) and the sum of the bands for both channels.
struct SplitRun {
    // Indexed by band, then frame. There are kMaxBands entries, and those beyond the core's band
    // count stay zero.
    std::vector<std::vector<float>> bands;
    // Indexed by channel, then frame.
    std::vector<std::vector<float>> sum;
};

// All channels of input must be as long as the first, and the core must not have more channels
// than input, because sum is sized from input. The core is not reset here, so a second call on the
// same core continues the stream with the filters and delays as the first left them.
[[gnu::noinline]] SplitRun Split(CrossOverCore& core, const std::vector<std::vector<float>>& input,
                                 std::uint32_t block)
{
    const std::size_t n = input[0].size();
    SplitRun run;
    run.sum.assign(input.size(), std::vector<float>(n, 0.0f));
    run.bands.assign(kMaxBands, std::vector<float>(n, 0.0f));
    for (std::size_t pos = 0; pos < n; pos += block) {
        // The last block may be shorter: 20000 frames in blocks of 480 make 41 full blocks and one
        // of 320.
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, n - pos));
        // Entries without an input channel stay null, and input channels past the eighth are not
        // passed on.
        std::array<const float*, 8> table{};
        for (std::size_t c = 0; c < input.size() && c < table.size(); ++c) {
            table[c] = input[c].data() + pos;
        }
        // The returned bands are added and copied before the next Process call, so nothing here
        // depends on them staying valid beyond it.
        const CrossOverCore::BandBuffers out = core.Process(frames, table.data());
        for (std::uint32_t b = 0; b < out.bandCount; ++b) {
            for (std::uint32_t c = 0; c < out.channels; ++c) {
                for (std::uint32_t j = 0; j < frames; ++j) {
                    run.sum[c][pos + j] += out.bands[b][c][j];
                }
            }
            std::copy_n(out.bands[b][0], frames, run.bands[b].begin() + static_cast<std::ptrdiff_t>(pos));
        }
    }
    return run;
}

TEST(SecondOrderButterworth, SectionsEqualScipyButter)
{
    std::ostringstream cases;
    // 17 significant digits carry a double through text unchanged. The default of six would drown
    // the 1e-12 tolerance in rounding.
    cases.precision(17);
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        for (double fc : {40.0, 1000.0, 12000.0}) {
            for (int kind : {0, 2}) {
                DSP::ButterworthCoefficients c;
                // The cutoff is given as a fraction of the sample rate, so 12000 Hz at 48000 Hz is
                // 0.25. Kind 0 is compared with scipy's low-pass and kind 2 with its high-pass.
                DSP::DesignSection(c, kind, fc / fs, 0.0);
                ASSERT_EQ(c.poleCount, 2);
                ASSERT_EQ(c.zeroCount, 2);
                const double scale = std::sqrt(c.gainFactor);
                // The coefficients are stored in the reverse of scipy's order and the feedback
                // terms with the opposite sign: numerator[2] is written as b0, and -denominator[1]
                // as a1. The leading 1 of the denominator is not stored, so the script supplies
                // it. The numerator needs the square root of gainFactor, not gainFactor itself.
                cases << kind << ' ' << fc << ' ' << fs << ' ' << c.numerator[2] * scale << ' '
                      << c.numerator[1] * scale << ' ' << c.numerator[0] * scale << ' ' << -c.denominator[1]
                      << ' ' << -c.denominator[0] << '\n';
            }
        }
    }
    const auto r = XqTest::RunPython(R"(
import sys, numpy as np, scipy.signal as s
worst = 0.0
for line in sys.stdin:
    k, fc, fs, b0, b1, b2, a1, a2 = line.split()
    b, a = s.butter(2, float(fc), 'low' if k == '0' else 'high', fs=float(fs))
    got = np.array([float(b0), float(b1), float(b2), 1.0, float(a1), float(a2)])
    worst = max(worst, np.max(np.abs(got - np.concatenate([b, a]))))
print(worst)
)",
                                     {}, cases.str());
    // This must come before the parsing, since std::stod throws when a failed script leaves no
    // number in the output.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(std::stod(r.out), 1e-12);
}

TEST(SecondOrderButterworth, BandPassHasFourPolesAndZerosAtPlusMinusOne)
{
    DSP::ButterworthDesign d;
    d.Design(DSP::ButterworthDesign::BandPass, 0.1, 0.2);
    // The band-pass transform doubles the order, so the two prototype poles become four. The zeros
    // split evenly between z = 1 and z = -1, which blocks both zero frequency and Nyquist.
    ASSERT_EQ(d.GetDigitalPoleCount(), 4);
    ASSERT_EQ(d.GetDigitalZeroCount(), 4);
    EXPECT_NEAR(d.GetDigitalZero(0).real(), 1.0, 1e-12);
    EXPECT_NEAR(d.GetDigitalZero(1).real(), 1.0, 1e-12);
    EXPECT_NEAR(d.GetDigitalZero(2).real(), -1.0, 1e-12);
    // This passes for any centre gain other than zero; the value itself is not checked.
    EXPECT_NEAR(std::abs(d.GetCentreGain()) > 0.0 ? 1.0 : 0.0, 1.0, 0.0);
    d.Design(DSP::ButterworthDesign::LowPass, 0.25, 0.4);
    // With a cutoff of 0.25 the prewarping term tan(pi * 0.25) is 1, which leaves 1 / pi. The
    // angular cutoff is then 2, and a second-order Butterworth pole at that radius has the real
    // part -2 * 0.7071. The second cutoff, 0.4, has no part in either expected value.
    EXPECT_NEAR(d.GetPrewarpedCutoff1(), 1.0 / 3.14159265358979, 1e-12);
    EXPECT_NEAR(d.GetAnalogPole(0).real(), -2.0 * 0.70710678118654752, 1e-12);
}

TEST(CrossOverBandDesign, BandCounts)
{
    // The expected counts pin these rules: a cutoff above Nyquist adds no band (10000 Hz at a rate
    // of 16000 leaves three), equal neighbours are allowed and still count, and a descending list,
    // a zero cutoff or an empty list gives a single band.
    const struct {
        std::vector<float> cutoffs;
        float fs;
        std::uint32_t bands;
    } cases[] = {
        {{100, 1000, 10000}, 44100, 4},
        {{100, 1000, 10000}, 16000, 3},
        {{1000, 100}, 44100, 1},
        {{0, 1000}, 44100, 1},
        {{500, 500}, 44100, 3},
        {{}, 44100, 1},
        {{30000}, 48000, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetNumBands(c.cutoffs, c.fs), c.bands);
    }
}

TEST(CrossOverBandDesign, TwoBandLinkwitzRileySumIsAllPass)
{
    for (float fs : {44100.0f, 96000.0f}) {
        std::array<BandDesign, 2> bands;
        const std::vector<float> cutoffs{1500.0f};
        DesignAnalogBands(bands, cutoffs, fs);
        std::ostringstream text;
        text.precision(17);
        text << fs;
        // The text holds the rate, then for each band its gain and 12 coefficients, two sections
        // of six. The script therefore finds the gains at v[1] and v[14]. They are applied there
        // because the coefficients do not include them.
        for (const auto& band : bands) {
            ASSERT_EQ(band.coefficients.size(), 12u);
            text << ' ' << band.gain;
            for (double v : band.coefficients) {
                text << ' ' << v;
            }
        }
        // Linkwitz-Riley bands add up to an all-pass, flat in magnitude but not in phase, so only
        // the magnitude of the sum is compared with 1.
        const auto r = XqTest::RunPython(R"(
import sys, numpy as np, scipy.signal as s
v = [float(x) for x in sys.stdin.read().split()]
fs = v[0]
lo = np.array(v[2:14]).reshape(2, 6); hi = np.array(v[15:27]).reshape(2, 6)
w, hl = s.sosfreqz(lo, worN=4096, fs=fs); w, hh = s.sosfreqz(hi, worN=4096, fs=fs)
print(np.max(np.abs(np.abs(hl * v[1] + hh * v[14]) - 1.0)))
)",
                                         {}, text.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_LT(std::stod(r.out), 1e-4) << fs;
    }
}

TEST(CrossOverBandDesign, AnalogGainsAndOneBand)
{
    std::array<BandDesign, 3> bands;
    // Two equal cutoffs still leave a middle band between them. It takes 24 coefficients, four
    // sections of six, twice as many as each band of a two-band split.
    const std::vector<float> equal{500.0f, 500.0f};
    DesignAnalogBands(bands, equal, 48000.0f);
    EXPECT_EQ(bands[1].coefficients.size(), 24u);
    EXPECT_FLOAT_EQ(bands[1].narrowBandGain, 7.0f * bands[1].gain);

    // One band draws at 0 dB in every type.
    const std::vector<float> freqs{100.0f, 1000.0f, 10000.0f};
    std::array<std::vector<float>, kMaxBands> curves;
    std::vector<float> mask(kMaskLength);
    auto fir = std::make_shared<Fir>(nullptr, nullptr);
    fir->PrepareDesign(1024);
    fir->Prepare(4096);
    for (int type : {0, 1, 2}) {
        // The empty cutoff list is what makes this a single band, while freqs holds the points at
        // which the curve is drawn.
        GetBandResponses(freqs, std::vector<float>{}, type, 5.0f, 48000.0f, fir, 0, mask.data(), curves);
        for (float v : curves[0]) {
            EXPECT_NEAR(v, 0.0f, 1e-3f) << type;
        }
    }
}

TEST(CrossOverBandDesign, LatenciesAndSharpness)
{
    std::array<StageDesign, 3> scratch;
    const std::vector<float> cutoffs{120, 2000, 10000};
    // The Digital latency is the block size plus the kernel centre at 511, so 1535 corresponds to
    // a block of 1024.
    EXPECT_EQ(GetLatency(1, cutoffs, scratch, 48000, 3), 1535u);
    EXPECT_EQ(GetLatency(1, cutoffs, scratch, 48000, 6), GetMaxLatency());
    EXPECT_EQ(GetLatency(0, cutoffs, scratch, 48000, 6), 0u);
    // 384 frames are 8 ms at 48 kHz, the same lower bound the Hybrid core is held to further down.
    EXPECT_GE(GetLatency(2, cutoffs, scratch, 48000, 0), 384u);
    // Descending cutoffs are invalid and leave one band, which needs no delay.
    EXPECT_EQ(GetLatency(2, std::vector<float>{1000, 100}, scratch, 48000, 0), 0u);
    // Hybrid latency is not bounded by the Digital maximum.
    EXPECT_GT(GetLatency(2, std::vector<float>{20, 20, 20}, scratch, 192000, 0), 12000u);
}

TEST(CrossOverBandDesign, DigitalKernelsAreSymmetricAndSumToCentredDelta)
{
    auto fir = std::make_shared<Fir>(nullptr, nullptr);
    fir->PrepareDesign(1024);
    std::array<Kernel, kMaxBands> kernels;
    std::vector<float> mask(kMaskLength);
    for (float q : {1.0f, 10.0f, 40.0f}) {
        ASSERT_TRUE(
            DesignDigitalBands(kernels, std::vector<float>{150, 1800, 9000}, q, 0, 48000, mask.data(), fir));
        std::vector<double> sum(kKernelLength, 0.0);
        for (const auto& k : kernels) {
            ASSERT_EQ(k.size(), kKernelLength);
            // The kernel is symmetric about tap 511, pairing 510 with 512 and so on out to 0 with
            // 1022. Tap 1023 has no partner, so it must be zero.
            EXPECT_EQ(k[1023], 0.0f);
            for (std::uint32_t i = 0; i < 511; ++i) {
                EXPECT_EQ(k[511 - i - 1], k[511 + i + 1]);
            }
            for (std::uint32_t i = 0; i < kKernelLength; ++i) {
                sum[i] += k[i];
            }
        }
        for (std::uint32_t i = 0; i < kKernelLength; ++i) {
            // A sum of 1 at tap 511 and 0 elsewhere means the bands together reproduce the input
            // 511 frames late, whatever the cutoffs and sharpness.
            EXPECT_NEAR(sum[i], i == 511 ? 1.0 : 0.0, 2e-6) << i;
        }
    }
    // With kNoFirFlag the design is refused and reported through the return value.
    EXPECT_FALSE(
        DesignDigitalBands(kernels, std::vector<float>{1000}, 5, kNoFirFlag, 48000, mask.data(), fir));
}

TEST(Crossover2band, BandsSumToDelayedInput)
{
    const std::uint32_t n = 3000;
    const auto x = Noise(n, 3);
    std::array<StageDesign, 1> stage;
    DesignHybridStages(stage, std::vector<float>{700.0f}, 48000.0f);
    // The second case sets all three delays to zero, so low and high must add up to the input
    // without any shift.
    for (auto [d, r, s] : {std::tuple{stage[0].delay, 5, 7}, std::tuple{0, 0, 0}}) {
        DSP::Crossover2band x2(1, 48000.0f, 256);
        x2.LoadDesign(stage[0].coefficients.data(), d, r, s);
        std::vector<float> low(n), high(n), chain(n);
        for (std::uint32_t pos = 0; pos < n; pos += 200) {
            const std::uint32_t f = std::min(200u, n - pos);
            const float* in[1] = {x.data() + pos};
            float* lo[1] = {low.data() + pos};
            float* hi[1] = {high.data() + pos};
            float* ch[1] = {chain.data() + pos};
            x2.Process(in, f, lo, hi, ch);
        }
        const auto latency = static_cast<std::uint32_t>(x2.GetLatency());
        // The reported latency is the sum of the three delays, and the bands must add up to the
        // input shifted by exactly that, with silence before it.
        ASSERT_EQ(latency, static_cast<std::uint32_t>(d + r + s));
        for (std::uint32_t i = 0; i < n; ++i) {
            const float expected = i >= latency ? x[i - latency] : 0.0f;
            ASSERT_NEAR(low[i] + high[i], expected, 1e-6f) << i;
        }
    }
}

// Without output latency the bands are written straight into the callers' buffers; with it they
// come from the tails. Output latency only delays the bands: the same samples, bit for bit, and
// the chain (the undelayed high band) is the same either way, also without a high band wanted.
TEST(Crossover2band, OutputLatencyOnlyDelaysTheBandsBitForBit)
{
    const std::uint32_t n = 3000, r = 5;
    const auto x = Noise(n, 4);
    std::array<StageDesign, 1> stage;
    DesignHybridStages(stage, std::vector<float>{300.0f}, 48000.0f);
    struct Run {
        std::vector<float> low, high, chain;
    };
    // Each call builds a new splitter, so no filter or delay state carries over between the runs
    // being compared. A null high pointer means that the high band is not wanted.
    const auto run = [&](std::int32_t outputLatency, bool wantHigh) {
        DSP::Crossover2band x2(1, 48000.0f, 256);
        x2.LoadDesign(stage[0].coefficients.data(), stage[0].delay, outputLatency, 3);
        Run out{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n)};
        for (std::uint32_t pos = 0; pos < n; pos += 256) {
            const std::uint32_t f = std::min(256u, n - pos);
            const float* in[1] = {x.data() + pos};
            float* lo[1] = {out.low.data() + pos};
            float* hi[1] = {out.high.data() + pos};
            float* ch[1] = {out.chain.data() + pos};
            x2.Process(in, f, lo, wantHigh ? hi : nullptr, ch);
        }
        return out;
    };
    const Run direct = run(0, true);
    const Run delayed = run(static_cast<std::int32_t>(r), true);
    const Run lowOnly = run(0, false);
    for (std::uint32_t i = 0; i < n; ++i) {
        // With r = 5, frame 5 of the delayed run must equal frame 0 of the direct one, and frames
        // 0 to 4 are silent.
        ASSERT_EQ(delayed.low[i], i >= r ? direct.low[i - r] : 0.0f) << i;
        ASSERT_EQ(delayed.high[i], i >= r ? direct.high[i - r] : 0.0f) << i;
        ASSERT_EQ(delayed.chain[i], direct.chain[i]) << i;
        ASSERT_EQ(lowOnly.low[i], direct.low[i]) << i;
        // Without output latency the chain equals the high band, so the direct run's high output
        // can stand in for the chain when no high band is written.
        ASSERT_EQ(lowOnly.chain[i], direct.high[i]) << i;
    }
}

TEST(BlockProcessor, FirstBlockArrivesAfterTheHop)
{
    DSP::BlockProcessor bp(1, 1024);
    // The -1 fill tells frames that were never written apart from the zeros expected before the
    // first block. The rising input makes any misplaced frame visible by its value.
    std::vector<float> in(1100), out(1100, -1.0f);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<float>(i + 1);
    }
    int calls = 0;
    const auto callback = [&](DSP::BlockProcessor::Block<const float> i,
                              DSP::BlockProcessor::Block<float> o) {
        ++calls;
        // A failed ASSERT returns from the callback only; the test itself goes on.
        ASSERT_EQ(i.frames, 1024u);
        for (std::uint32_t j = 0; j < i.frames; ++j) {
            o.channels[0][j] = i.channels[0][j] * 2.0f;
        }
    };
    const float* ip[1] = {in.data()};
    float* op[1] = {out.data()};
    bp.Process(1000, ip, op, callback);
    EXPECT_EQ(calls, 0);
    const float* ip2[1] = {in.data() + 1000};
    float* op2[1] = {out.data() + 1000};
    // The first 1000 frames do not fill a block. Of these 100, the first 24 complete it and
    // trigger the callback, and the remaining 76 already carry its output, starting with 2 at
    // out[1024].
    bp.Process(100, ip2, op2, callback);
    EXPECT_EQ(calls, 1);
    for (std::size_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(out[i], 0.0f) << i;
    }
    for (std::size_t i = 1024; i < 1100; ++i) {
        ASSERT_EQ(out[i], 2.0f * static_cast<float>(i - 1024 + 1)) << i;
    }
    EXPECT_EQ(bp.GetLatency(), 1024u);
}

TEST(BlockProcessor, MarksPreRollAndRefusedWindow)
{
    // The 4 asks for that many frames of pre-roll. The hop of 0 stands for the full block length,
    // as the callback confirms with m.hop == 8.
    DSP::BlockProcessor bp(1, 8, std::nullopt, DSP::BlockProcessor::BlockOptions{0, 4, 0, 0});
    std::vector<float> in(8, 1.0f);
    const float* ip[1] = {in.data()};
    std::vector<float> seen;
    bp.Analyse(8, ip, [&](DSP::BlockProcessor::Block<const float> b, DSP::BlockProcessor::BlockMetaData& m) {
        EXPECT_EQ(m.hop, 8u);
        // Four zero frames of pre-roll precede the block in the buffer.
        for (int k = -4; k < 8; ++k) {
            seen.push_back(b.channels[0][k]);
        }
    });
    ASSERT_EQ(seen.size(), 12u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(seen[static_cast<std::size_t>(k)], 0.0f);
    }
    EXPECT_EQ(seen[4], 1.0f);

    DSP::BlockProcessor marks(1, 4);
    std::vector<float> x(3, 0.0f);
    const float* xp[1] = {x.data()};
    float* yp[1] = {x.data()};
    marks.Process(
        3, xp, yp, [](auto, auto) {}, DSP::BlockProcessor::MarkedRange{1, 1});
    // Three frames do not complete the block of four, so the mark is still pending.
    EXPECT_EQ(marks.GetMarkedRange().first, 1u);
    EXPECT_EQ(marks.GetMarkedRange().last, 1u);
    marks.Process(
        3, xp, yp, [](auto, auto) {}, DSP::BlockProcessor::MarkedRange{5, 9});
    // The completed block (hop = buffer length) empties the mark; [5, 9] lies outside the rest.
    EXPECT_TRUE(marks.GetMarkedRange().Empty());
    // A refused size must leave the previous configuration untouched, which is why the hop is
    // still 4 afterwards.
    EXPECT_FALSE(marks.SetBlockSize(512, DSP::BlockProcessor::BlockOptions{256, 0, 0, 0}));
    EXPECT_EQ(marks.GetHop(), 4u);
}

struct CoreCase {
    float fs;
    std::vector<float> cutoffs;
};

TEST(CrossOverCore, HybridBandsSumToInputDelayedByLatency)
{
    const CoreCase cases[] = {
        {44100, {800}}, {48000, {200, 3000}}, {96000, {90, 1000, 9000}}, {44100, {150, 2500, 11000}},
        {48000, {800}}, {96000, {400, 5000}},
    };
    for (const auto& c : cases) {
        CrossOverCore core(c.fs, 2);
        core.SetType(2);
        core.SetQ(5.0f);
        core.SetCutoffs(c.cutoffs);
        const std::size_t n = 20000;
        const std::vector<std::vector<float>> input{Noise(n, 1), Noise(n, 2)};
        const SplitRun run = Split(core, input, 480);
        const std::uint32_t latency = core.GetLatency();
        // The Hybrid latency is at least 8 ms: 0.008 * 44100 = 352.8, so 353 frames at 44.1 kHz.
        EXPECT_GE(latency, static_cast<std::uint32_t>(std::lround(0.008 * c.fs)));
        // The script reshapes this into four rows: the two summed channels first, then the two
        // inputs, so output row c belongs to input row 2 + c.
        std::vector<float> both = run.sum[0];
        both.insert(both.end(), run.sum[1].begin(), run.sum[1].end());
        both.insert(both.end(), input[0].begin(), input[0].end());
        both.insert(both.end(), input[1].begin(), input[1].end());
        const auto r = XqTest::RunPython(R"(
import sys, numpy as np
n, d = int(sys.argv[1]), int(sys.argv[2])
v = np.frombuffer(sys.stdin.buffer.read(), dtype=np.float32).reshape(4, n).astype(np.float64)
worst = 0.0
for c in range(2):
    expected = np.concatenate([np.zeros(d), v[2 + c][:n - d]])
    worst = max(worst, np.max(np.abs(v[c] - expected)))
print(worst)
)",
                                         {std::to_string(n), std::to_string(latency)}, Bytes(both));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_LT(std::stod(r.out), 1e-5) << c.fs << " bands " << c.cutoffs.size() + 1;
    }
}

TEST(CrossOverCore, DigitalDelayIsBlockSizePlusKernelCentre)
{
    for (std::uint32_t index : {0u, 3u}) {
        CrossOverCore core(48000, 2);
        core.SetQ(5);
        core.SetBufferSize(index);
        core.SetType(1);
        core.SetCutoffs(std::vector<float>{200, 2000, 8000});
        const std::size_t n = 8192;
        std::vector<std::vector<float>> input(2, std::vector<float>(n, 0.0f));
        // An impulse at frame 100 makes the delay readable as the position of the peak. With index
        // 3 the block is 1024 frames, so the peak is due at 100 + 1535 = 1635.
        input[0][100] = 1.0f;
        input[1][100] = 1.0f;
        const SplitRun run = Split(core, input, 512);
        std::size_t peak = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::fabs(run.sum[0][i]) > std::fabs(run.sum[0][peak])) {
                peak = i;
            }
        }
        const std::uint32_t expected = GetBlockSize(index) + 511;
        EXPECT_EQ(peak - 100, expected);
        EXPECT_EQ(core.GetLatency(), expected);
        // A peak close to 1 shows that the bands also add back up to unity gain, not merely that
        // they line up in time.
        EXPECT_NEAR(run.sum[0][peak], 1.0f, 1e-4f);
    }
}

TEST(CrossOverCore, DigitalWithEveryCutoffAboveNyquistHasNoDelay)
{
    CrossOverCore core(48000, 1);
    core.SetType(1);
    core.SetCutoffs(std::vector<float>{30000});
    const std::vector<std::vector<float>> input{Noise(3000, 4)};
    const SplitRun run = Split(core, input, 256);
    EXPECT_EQ(core.GetLatency(), 0u);
    // The only cutoff lies above the Nyquist frequency of 24000 Hz, so a single band remains and
    // the input passes bit for bit.
    EXPECT_EQ(run.bands[0], input[0]);
}

TEST(CrossOverCore, WithoutFirDigitalRunsAnalog)
{
    CrossOverCore::Options options;
    options.flags = kNoFirFlag;
    CrossOverCore core(48000, 1, options);
    core.SetType(1);
    core.SetCutoffs(std::vector<float>{1000});
    // The requested type stays out of use without FIR support: the core reports type 0 as
    // effective, and with it the zero latency of the Analog type.
    EXPECT_EQ(core.GetEffectiveType(), 0);
    EXPECT_EQ(core.GetLatency(), 0u);
    const SplitRun run = Split(core, {Noise(2000, 5)}, 256);
    double energy = 0.0;
    for (float v : run.bands[1]) {
        energy += v * v;
    }
    // The noise holds about 2000 / 12 = 167 in total, most of it above 1000 Hz. An energy over 1
    // shows that the second band is really being filled.
    EXPECT_GT(energy, 1.0);
}

// A cutoff change ramps over exactly round(fs * 64 / 44100) samples: the output differs from
// the new filters alone for exactly that long.
TEST(CrossOverCore, CutoffChangeBlendsFadeLengthSamples)
{
    // Worked out, 48000 * 64 / 44100 = 69.66 rounds to 70, and 96000 gives 139.3, so 139.
    for (const auto& [fs, fade] :
         {std::pair{44100.0f, 64u}, std::pair{48000.0f, 70u}, std::pair{96000.0f, 139u}}) {
        for (int type : {0, 2}) {
            CrossOverCore blended(fs, 1);
            CrossOverCore direct(fs, 1);
            for (CrossOverCore* core : {&blended, &direct}) {
                core->SetQ(5);
                core->SetType(type);
                core->SetCutoffs(std::vector<float>{500, 4000});
            }
            const auto x = Noise(20000, 6);
            const std::vector<std::vector<float>> head{std::vector<float>(x.begin(), x.begin() + 10000)};
            const std::vector<std::vector<float>> tail{std::vector<float>(x.begin() + 10000, x.end())};
            // Both cores take the same head, so they are in the same state when the cutoffs change
            // and differ later only through the crossfade.
            Split(blended, head, 500);
            Split(direct, head, 500);
            blended.SetCutoffs(std::vector<float>{900, 4000});
            direct.SetCutoffs(std::vector<float>{900, 4000});
            direct.Reset(); // switches at once; the new set was freshly cleared in both
            EXPECT_EQ(blended.GetFadeLength(), fade);
            const SplitRun a = Split(blended, tail, 333);
            const SplitRun b = Split(direct, tail, 333);
            std::uint32_t first = 0, last = 0, count = 0;
            for (std::uint32_t i = 0; i < tail[0].size(); ++i) {
                // Exact comparison works because both new filter sets start cleared and see the
                // same input, so once the fade has ended the outputs are identical to the last
                // bit.
                if (a.bands[0][i] != b.bands[0][i]) {
                    if (count == 0) {
                        first = i;
                    }
                    last = i;
                    ++count;
                }
            }
            // In the Hybrid type the difference lasts for the latency as well as the fade. In the
            // Analog type at 48 kHz the last differing frame is 69.
            const std::uint32_t pending = type == 2 ? direct.GetLatency() : 0;
            EXPECT_EQ(first, 0u);
            EXPECT_EQ(last + 1, pending + fade) << fs << " type " << type;
        }
    }
}

TEST(CrossOverCore, ResetMatchesAFreshCoreAndEqualCutoffsChangeNothing)
{
    for (int type : {0, 1, 2}) {
        const std::vector<float> cutoffs{300, 3000};
        CrossOverCore used(48000, 2);
        CrossOverCore fresh(48000, 2);
        for (CrossOverCore* core : {&used, &fresh}) {
            core->SetQ(5);
            core->SetType(type);
            core->SetCutoffs(cutoffs);
        }
        const std::vector<std::vector<float>> input{Noise(5000, 11), Noise(5000, 12)};
        Split(used, input, 700);
        // Setting the cutoffs already in use must not start a crossfade, hence the zero remaining
        // length below.
        used.SetCutoffs(std::vector<float>{300, 3000});
        if (type != 1) { // the Digital type swaps kernels without a crossfade
            EXPECT_EQ(used.GetCrossfadeRemaining(), 0u) << type;
        }
        used.Reset();
        // The earlier run left signal in the filters and delays. Equality without a tolerance in
        // each of the three bands shows that Reset clears all of it that affects the output.
        const SplitRun a = Split(used, input, 700);
        const SplitRun b = Split(fresh, input, 700);
        for (std::uint32_t band = 0; band < 3; ++band) {
            EXPECT_EQ(a.bands[band], b.bands[band]) << type << " band " << band;
        }
    }
}

TEST(CrossOverCore, SteppedSweepMakesNoClick)
{
    for (int type : {0, 2}) {
        CrossOverCore core(48000, 1);
        core.SetQ(5);
        core.SetType(type);
        core.SetCutoffs(std::vector<float>{200});
        const std::uint32_t block = 512; // steps longer than the fade and the Hybrid latency
        float maxJump = 0.0f;
        float previous = 0.0f;
        std::uint64_t t = 0;
        for (int step = 0; step < 200; ++step) {
            if (step >= 20) {
                // The cutoff rises by one octave every 60 steps, from 200 Hz to about 1580 Hz at
                // the last step, and so sweeps across the 300 Hz tone.
                core.SetCutoffs(std::vector<float>{200.0f * std::pow(2.0f, (step - 20) / 60.0f)});
            }
            std::vector<float> x(block);
            for (auto& v : x) {
                // The counter t runs on across blocks, keeping the sine continuous, so a jump in
                // the output cannot come from the input.
                v = 0.5f * std::sin(2.0f * 3.14159265f * 300.0f * static_cast<float>(t++) / 48000.0f);
            }
            const float* in[1] = {x.data()};
            const auto out = core.Process(block, in);
            for (std::uint32_t j = 0; j < block; ++j) {
                const float y = out.bands[0][0][j];
                // Steps up to 30 are left out of the measurement to let the start settle. The
                // previous sample is still tracked there, so the first comparison has a valid
                // neighbour.
                if (step > 30) {
                    maxJump = std::max(maxJump, std::fabs(y - previous));
                }
                previous = y;
            }
        }
        // A 300 Hz sine of amplitude 0.5 moves at most 0.0196 per sample.
        EXPECT_LT(maxJump, 0.03f) << type;
    }
}

TEST(CrossOverCore, ProcessingDoesNotAllocate)
{
    for (int type : {0, 1, 2}) {
        CrossOverCore core(48000, 2);
        core.SetType(type);
        core.SetCutoffs(std::vector<float>{100, 1000});
        std::vector<float> a(4096, 0.1f), b(4096, -0.1f);
        const float* in[2] = {a.data(), b.data()};
        // This first call lies outside the counted range, so whatever it sets up is not held
        // against the later ones.
        core.Process(512, in);
        // Built before the counter starts, because constructing the vector allocates.
        const std::vector<float> next{150, 1200, 9000};
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 8; ++i) {
            core.Process(i % 2 ? 1000 : 77, in);
        }
        // Parameter changes are counted too: going from three to four bands, a new sharpness, a
        // reset and another buffer size must all manage with memory the core already holds.
        core.SetCutoffs(next);
        core.SetQ(12.0f);
        core.Process(4096, in);
        core.Reset();
        core.SetBufferSize(6);
        core.Process(4096, in);
        EXPECT_EQ(counter.Count(), 0u) << type;
    }
}

TEST(CrossOverCore, EmptyAndInvalidCutoffsPassTheInput)
{
    for (int type : {0, 1, 2}) {
        // Both lists leave one band: the first is empty, the second descends and is invalid.
        for (const auto& cutoffs : {std::vector<float>{}, std::vector<float>{1000, 100}}) {
            CrossOverCore core(48000, 1);
            core.SetType(type);
            core.SetCutoffs(cutoffs);
            const std::vector<std::vector<float>> input{Noise(2000, 8)};
            const SplitRun run = Split(core, input, 256);
            EXPECT_EQ(run.bands[0], input[0]) << type;
            // The bands that the rejected cutoffs would have created must be silent, or the sum
            // would no longer equal the input. For the empty list this loop does not run.
            for (std::size_t b = 1; b <= cutoffs.size(); ++b) {
                for (float v : run.bands[b]) {
                    ASSERT_EQ(v, 0.0f);
                }
            }
        }
    }
}

} // namespace

} // namespace CrossOverCoreTests
