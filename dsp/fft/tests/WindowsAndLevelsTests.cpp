/*
 * Checks window functions, level conversions and the IPP wrappers against SciPy, NumPy or values
 * worked out by hand. The window tests send one Python script to the oracle and get one line back
 * per out call, so the order of those calls fixes the indexes used later. The remaining tests
 * concentrate on edges: empty input, ties, zero divisors, infinities and lengths around a chunk
 * boundary.
 */
#include "dsp/fft/IPP.h"
#include "dsp/fft/IPPTransforms.h"
#include "dsp/fft/LevelConversions.h"
#include "dsp/fft/Windows.h"
#include "dsp/fft/tests/OracleSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// I0 against scipy.special.i0; Kaiser weights against numpy.kaiser; KBD against scipy's
// kaiser_bessel_derived (alpha * pi is its beta).
TEST(Windows, MatchOracles)
{
    const std::vector<double> xs = {0.0, 0.5, 1.0, 3.0, 7.5, 10.0, 14.0};
    const std::string script = std::string(FftTest::kPrelude) +
                               "from scipy.special import i0\n"
                               "from scipy.signal.windows import kaiser_bessel_derived\n"
                               "out(i0(L[0]))\n"
                               "out(np.kaiser(33, 8.0)); out(np.kaiser(32, 5.0))\n"
                               "out(kaiser_bessel_derived(64, 4.0 * np.pi))\n";
    const auto want = FftTest::OracleLines(script, FftTest::Lines({xs}));
    ASSERT_EQ(want.size(), 4u);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // Dividing by the reference makes this a relative error, needed because I0 grows roughly
        // exponentially. The tolerance is looser above 10.
        EXPECT_NEAR(DSP::BesselI0(xs[i]) / want[0][i], 1.0, xs[i] <= 10.0 ? 1e-12 : 1e-6) << xs[i];
        EXPECT_NEAR(DSP::BesselI0Series(xs[i]) / want[0][i], 1.0, 1e-8) << xs[i];
    }
    EXPECT_EQ(DSP::BesselI0(0.0), 1.0);
    EXPECT_EQ(DSP::BesselI0Series(0.0), 1.0);
    for (auto [count, beta, line] : {std::tuple{33, 8.0, 1}, std::tuple{32, 5.0, 2}}) {
        std::vector<float> w(count, 1.0f);
        // The window is multiplied into the data, so ones yield the bare weights. Mode 2 keeps
        // NumPy's scale, and mode 1 below scales the weights to mean 1.
        DSP::ApplyKaiserWindow(w.data(), count, beta, 2);
        for (int i = 0; i < count; ++i) {
            EXPECT_NEAR(w[i], want[line][i], 1e-6) << count << " " << i;
        }
        std::vector<float> mean(count, 1.0f);
        DSP::ApplyKaiserWindow(mean.data(), count, beta, 1);
        double sum = 0.0;
        for (float v : mean) {
            sum += v;
        }
        EXPECT_NEAR(sum / count, 1.0, 1e-6);
    }
    std::vector<double> kbd(64);
    DSP::MakeKBDWindow(kbd.data(), 64, 4.0);
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(kbd[i], want[3][i], 1e-9) << i;
    }
    std::vector<float> k8(8);
    DSP::MakeKBDWindow(k8.data(), 8, 2.0);
    for (int j = 0; j < 4; ++j) {
        // The squares of two weights half a window apart add up to 1, the condition for perfect
        // reconstruction when the window is applied twice at 50 % overlap.
        EXPECT_NEAR(k8[j] * k8[j] + k8[j + 4] * k8[j + 4], 1.0f, 1e-6);
    }
    std::vector<float> hann(64);
    EXPECT_NEAR(DSP::MakeHannPowerWindow(hann.data(), 64, 2, 1.0f), 2.0f, 1e-6);
    DSP::MakeHannPowerWindow(hann.data(), 64, 0, 2.0f);
    double squares = 0.0;
    for (float v : hann) {
        squares += v * v;
    }
    // With these arguments the mean of the squared weights is 1, so the window keeps the average
    // power of a steady noise.
    EXPECT_NEAR(squares / 64, 1.0, 1e-5);
    std::vector<float> blackman(16);
    DSP::MakeBlackmanWindow(blackman.data(), 16);
    // Equal end points show that the window is symmetric, not periodic.
    EXPECT_NEAR(blackman[0], blackman[15], 1e-6);
}

// The double Kaiser window against numpy.kaiser normalised to mean 1, and bit for bit against the
// series I0 taken one weight at a time, over lengths around its four-wide steps and chunks.
TEST(Windows, KaiserDoubleMatchesOracleAndSeries)
{
    const std::vector<int> counts = {1, 2, 7, 64, 65, 258, 19841};
    const std::vector<double> betas = {18.39, 4.22};
    std::string script = std::string(FftTest::kPrelude);
    for (int count : counts) {
        for (double beta : betas) {
            // std::to_string writes six decimals, which is enough for these betas to reach Python
            // unchanged; a beta with more digits would be rounded.
            script += "w = np.kaiser(" + std::to_string(count) + ", " + std::to_string(beta) +
                      "); out(w * len(w) / w.sum())\n";
        }
    }
    const auto want = FftTest::OracleLines(script, "");
    ASSERT_EQ(want.size(), counts.size() * betas.size());
    // Advances once per count and beta, so these loops must nest in the same order as those that
    // built the script.
    std::size_t line = 0;
    for (int count : counts) {
        for (double beta : betas) {
            std::vector<double> w(count, 1.0);
            DSP::ApplyKaiserWindowDouble(w.data(), count, beta);
            std::vector<double> scalar(count, 1.0);
            const double c = (count - 1) / 2.0;
            double sum = 0.0;
            // Visits one half and mirrors each weight. For count 7, i runs from 0 to 3 and the
            // middle weight, i = 3, is applied and summed once.
            for (int i = 0; i < (count + 1) / 2; ++i) {
                // A single sample has its centre at 0, where the division would be 0 / 0.
                const double r = c == 0.0 ? 0.0 : (i - c) / c;
                // The clamp keeps a rounding error at the ends from making the root's argument
                // negative.
                const double g = DSP::BesselI0Series(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) /
                                 DSP::BesselI0Series(beta);
                scalar[i] *= g;
                // The order of these additions affects the last bits of the sum, and the
                // comparison below is exact.
                sum += g;
                if (i < count / 2) {
                    scalar[count - 1 - i] *= g;
                    sum += g;
                }
            }
            for (double& v : scalar) {
                v *= count / sum;
            }
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(w[i], scalar[i]) << count << " " << beta << " " << i;
                EXPECT_NEAR(w[i], want[line][i], 1e-9 * std::max(1.0, want[line][i])) << count << " " << i;
            }
            ++line;
        }
    }
}

TEST(LevelConversions, EdgeValues)
{
    // Zero and negative amplitudes have no logarithm and give the floor of -400 dB.
    EXPECT_EQ(DSP::AmplitudeToDecibels(0.0f), -400.0f);
    EXPECT_EQ(DSP::AmplitudeToDecibels(-1.0f), -400.0f);
    EXPECT_EQ(DSP::AmplitudeToDecibels(1.0f), 0.0f);
    EXPECT_NEAR(DSP::DecibelsToAmplitude(-6.0206f), 0.5f, 1e-6);
    // 0.1 s is 4800 samples, and 1 / 4800 is about 0.000208. A time of zero or less gives 1,
    // meaning no smoothing.
    EXPECT_NEAR(DSP::SmoothingCoefficient(0.1f, 48000.0f), 0.000208, 1e-6);
    EXPECT_EQ(DSP::SmoothingCoefficient(0.0f, 48000.0f), 1.0f);
    EXPECT_EQ(DSP::SmoothingCoefficient(-0.5f, 48000.0f), 1.0f);
    const float values[4] = {1, 3, 3, 2};
    // The maximum 3 stands at indexes 1 and 2, and the first one wins.
    EXPECT_EQ(DSP::IndexOfMaximum(values, 0, 3), 1);
    EXPECT_EQ(DSP::IndexOfMaximum(values, 2, 2), 2);
}

TEST(IPPFacade, InterleaveFillsAndConversions)
{
    for (std::uint32_t channels : {1u, 2u, 3u, 4u, 5u, 6u, 8u}) {
        for (std::uint32_t frames = 0; frames <= 5; ++frames) {
            std::vector<std::vector<float>> planar(channels, std::vector<float>(frames));
            std::vector<const float*> in(channels);
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (std::uint32_t f = 0; f < frames; ++f) {
                    // Every channel and frame pair gets its own value, so a swapped or shifted
                    // sample shows up.
                    planar[c][f] = static_cast<float>(100 * c + f);
                }
                in[c] = planar[c].data();
            }
            // The extra element is a guard that must still be -1 after the call; it also keeps the
            // buffer non-empty for zero frames.
            std::vector<float> interleaved(channels * frames + 1, -1.0f);
            IPP::Interleave(channels, frames, in.data(), interleaved.data());
            for (std::uint32_t f = 0; f < frames; ++f) {
                for (std::uint32_t c = 0; c < channels; ++c) {
                    ASSERT_EQ(interleaved[f * channels + c], planar[c][f]);
                }
            }
            EXPECT_EQ(interleaved[channels * frames], -1.0f);
            std::vector<std::vector<float>> back(channels, std::vector<float>(frames, -2.0f));
            std::vector<float*> out(channels);
            for (std::uint32_t c = 0; c < channels; ++c) {
                out[c] = back[c].data();
            }
            IPP::Deinterleave(channels, frames, interleaved.data(), out.data());
            EXPECT_EQ(back, planar);
        }
    }
    std::vector<double> fill(2048, 0.0);
    // Lengths just below, at and above 1024, then twice that. Each pass writes a new value, so the
    // last element can't pass on leftovers.
    for (std::uint32_t n : {1023u, 1024u, 1025u, 2048u}) {
        IPP::ApplyInChunks(n, fill.data(), static_cast<double>(n));
        EXPECT_EQ(fill[n - 1], static_cast<double>(n));
        EXPECT_EQ(fill[0], static_cast<double>(n));
    }
    const std::int16_t pcm[2] = {-32768, 32767};
    float converted[2];
    EXPECT_EQ(IPP::CheckedCall(2, pcm, converted), 0);
    EXPECT_EQ(converted[0], -1.0f);
    // Samples are divided by 32768, so only the negative end reaches full scale.
    EXPECT_EQ(converted[1], 32767.0f / 32768.0f);
    IPP::Complex_Float c[5] = {{3, 4}, {1, 0}, {0, 2}, {-5, 12}, {std::numeric_limits<float>::infinity(), 1}};
    float mag[5], phase[5];
    // Leaves out the fifth element, whose infinite real part is tested in CartToPolar, where the
    // magnitude becomes 0.
    IPP::Magnitude(4, c, mag);
    EXPECT_EQ(mag[0], 5.0f);
    EXPECT_EQ(mag[3], 13.0f);
    IPP::CartToPolar(5, c, mag, phase);
    EXPECT_EQ(mag[4], 0.0f);
    float sine[8];
    // Amplitude 2 and a period of 4 samples give 0, 2, 0, -2.
    IPP::Sine(8, sine, 2.0f, 4);
    EXPECT_EQ(sine[0], 0.0f);
    EXPECT_EQ(sine[1], 2.0f);
    EXPECT_EQ(sine[3], -2.0f);
    float ramp[5];
    // Both ends are included: the step is (3 - 1) / 4 = 0.5, and the five values sum to 10.
    IPP::Ramp(5, ramp, 1.0f, 3.0f);
    EXPECT_EQ(ramp[1], 1.5f);
    EXPECT_EQ(ramp[4], 3.0f);
    EXPECT_EQ(IPP::Sum(0, ramp), 0.0f);
    EXPECT_EQ(IPP::Sum(5, ramp), 10.0f);
    float div[2] = {1.0f, 2.0f};
    // Division by zero returns a negative status and leaves the data as it was.
    EXPECT_LT(IPP::DivC(2, div, 0.0f), 0);
    EXPECT_EQ(div[1], 2.0f);
    IPP::UniformNoise noise(-1.0f, 1.0f, 7);
    std::vector<float> r(1000);
    noise.Fill(1000, r.data());
    for (float v : r) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
    }
}

} // namespace
