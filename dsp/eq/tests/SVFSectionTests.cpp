/*
 * Runs low-pass and high-pass state variable sections on noise, constant and sine input and checks
 * their levels, and that block splits, in-place use and channel count do not change the result.
 * Samples are interleaved and Process takes a count of frames, so buffer offsets are frames times
 * channels. Most tests pass the coefficients directly: g is the tangent of pi times cutoff over
 * rate, and k is 1 / Q.
 */
#include "dsp/eq/SVFSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

std::vector<float> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v) {
        x = d(rng);
    }
    return v;
}

// Uses a new section for each call, so the filter starts from rest. The input size should be a
// multiple of channels, since leftover samples are not processed and stay 0 in the output.
template <class Section>
std::vector<float> Filter(std::uint32_t channels, const std::vector<float>& in, double g, double k)
{
    Section s(48000.0f, channels);
    std::vector<float> out(in.size());
    s.Process(static_cast<std::uint32_t>(in.size() / channels), in.data(), out.data(), g, k);
    return out;
}

} // namespace

TEST(SVFSection, TanApproxStaysCloseToTan)
{
    EXPECT_NEAR(DSP::TanApprox(std::numbers::pi * 8000.0 / 44100.0), 0.640818, 1e-6);
    // Dividing by the true tangent makes this a relative error. The range starts above 0, where
    // the ratio would be 0 / 0, and ends before pi / 2, where the tangent diverges.
    for (double w = 0.001; w < 1.5; w += 0.01) {
        EXPECT_NEAR(DSP::TanApprox(w) / std::tan(w), 1.0, 2.5e-5) << w;
    }
}

TEST(SVFSection, SplitBlockEqualsOneBlockInPlace)
{
    const double g = std::tan(std::numbers::pi * 1000.0 / 48000.0), k = 0.7;
    for (std::uint32_t channels : {1u, 2u, 5u}) {
        const std::vector<float> x = Noise(999 * channels, channels);
        DSP::SVFLowPass one(48000.0f, channels), two(48000.0f, channels);
        std::vector<float> a(x.size()), b(x);
        one.Process(999, x.data(), a.data(), g, k);
        two.Process(400, b.data(), b.data(), g, k);
        // An empty block between the two parts must leave the filter state as it is. The parts add
        // up to 400 + 0 + 599 = 999 frames.
        two.Process(0, b.data() + 400 * channels, b.data() + 400 * channels, g, k);
        two.Process(599, b.data() + 400 * channels, b.data() + 400 * channels, g, k);
        EXPECT_EQ(a, b) << channels;
        // Equal states mean that later blocks would match too, not just the samples compared so
        // far.
        EXPECT_EQ(one.GetState().s1, two.GetState().s1) << channels;
        EXPECT_EQ(one.GetState().s2, two.GetState().s2) << channels;
    }
}

TEST(SVFSection, DCPassesLowPassAndIsRemovedByHighPass)
{
    // One second at a 100 Hz cutoff is long enough for the start-up transient to die out, so the
    // last sample shows the settled level.
    const std::vector<float> dc(48000, 0.25f);
    const double g = std::tan(std::numbers::pi * 100.0 / 48000.0), k = std::numbers::sqrt2;
    EXPECT_NEAR(Filter<DSP::SVFLowPass>(1, dc, g, k).back(), 0.25f, 1e-6f);
    EXPECT_NEAR(Filter<DSP::SVFHighPass>(1, dc, g, k).back(), 0.0f, 1e-6f);
}

TEST(SVFSection, MinusThreeDecibelsAtCutoff)
{
    const double fs = 48000.0, fc = 3000.0;
    // The tangent places the cutoff exactly at fc, and k = sqrt(2) gives the Butterworth response.
    // Both outputs then have a gain of 1 / sqrt(2) there, which is -3.0103 dB.
    const double g = std::tan(std::numbers::pi * fc / fs), k = std::numbers::sqrt2;
    std::vector<float> x(48000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * fc * static_cast<double>(i) / fs));
    }
    // Skips the first half to leave out the transient. The other 24000 samples hold 1500 whole
    // periods of 16 samples, so no partial period distorts the average.
    auto rms = [](const std::vector<float>& v) {
        double sum = 0.0;
        for (std::size_t i = v.size() / 2; i < v.size(); ++i) {
            sum += static_cast<double>(v[i]) * v[i];
        }
        return std::sqrt(sum / static_cast<double>(v.size() / 2));
    };
    const double in = rms(x);
    EXPECT_NEAR(20.0 * std::log10(rms(Filter<DSP::SVFLowPass>(1, x, g, k)) / in), -3.0103, 0.01);
    EXPECT_NEAR(20.0 * std::log10(rms(Filter<DSP::SVFHighPass>(1, x, g, k)) / in), -3.0103, 0.01);
}

TEST(SVFSection, ChannelCountsGiveTheSamePerChannelOutput)
{
    const double g = DSP::TanApprox(std::numbers::pi * 2500.0 / 48000.0), k = 0.39;
    const std::vector<float> mono = Noise(777, 3);
    const std::vector<float> ref = Filter<DSP::SVFHighPass>(1, mono, g, k);
    for (std::uint32_t channels : {2u, 3u, 5u}) {
        std::vector<float> x(mono.size() * channels);
        for (std::size_t i = 0; i < mono.size(); ++i) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                x[i * channels + c] = mono[i];
            }
        }
        const std::vector<float> y = Filter<DSP::SVFHighPass>(channels, x, g, k);
        for (std::size_t i = 0; i < mono.size(); ++i) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                // Each channel carries the same mono signal and must match the single-channel run.
                // The tolerance leaves room for rounding differences between channel counts.
                ASSERT_NEAR(y[i * channels + c], ref[i], 1e-6f) << channels << " " << i;
            }
        }
    }
}

TEST(SVFSection, CutoffFormUsesTheApproximateWarp)
{
    const std::vector<float> x = Noise(500, 9);
    DSP::SVFLowPass a(44100.0f, 1), b(44100.0f, 1);
    std::vector<float> ya(500), yb(500);
    // The float literal selects the overload that takes a cutoff in Hz and a Q. Written as a
    // double, 8000.0 would be taken as g and 0.9 as k, as in the call below.
    a.Process(500, x.data(), ya.data(), 8000.0f, 0.9);
    b.Process(500, x.data(), yb.data(), DSP::TanApprox(8000.0 * std::numbers::pi / 44100.0), 1.0 / 0.9);
    EXPECT_EQ(ya, yb);
    EXPECT_DOUBLE_EQ(a.GetPiOverRate(), std::numbers::pi / 44100.0);
}
