#include "dsp/blocks/BandWeightSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

PolygonSlice Slice(std::vector<std::pair<double, double>> intervals)
{
    PolygonSlice s;
    for (auto [a, b] : intervals)
        s.intervals.emplace_back(a, b);
    return s;
}

// Bin edges come from N / rate in single precision, so "half a bin" is 0.5 within float rounding.
void ExpectNear(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << "bin " << i;
}

std::vector<float> Weights(const PolygonSlice& s, float rate, std::uint32_t n)
{
    std::vector<float> w(n / 2 + 1, -1.0f);
    s.ToBinWeights(rate, n, w.data());
    return w;
}

TEST(BandWeights, BinWeightsOfIntervals)
{
    ExpectNear(Weights(Slice({{1000, 3000}}), 8000, 8), {0, 0.5f, 1, 0.5f, 0});
    // From 0 Hz and up to (or past) the Nyquist frequency the edge bins are whole.
    EXPECT_EQ(Weights(Slice({{0, 5000}}), 8000, 8), (std::vector<float>{1, 1, 1, 1, 1}));
    // Inside one bin: the bin keeps the upper edge's weight.
    const std::vector<float> inside = Weights(Slice({{1900, 2100}}), 8000, 8);
    EXPECT_FLOAT_EQ(inside[2], 2.1f + 0.5f - 2.0f);
    EXPECT_EQ(inside[1], 0.0f);
    EXPECT_EQ(inside[3], 0.0f);
}

TEST(BandWeights, SmootherCoefficients)
{
    const BandWeightSmoother off(48000, 64, 0);
    for (float c : off.GetCoefficients())
        EXPECT_EQ(c, 1.0f);
    const BandWeightSmoother eight(48000, 64, 8);
    ASSERT_EQ(eight.GetCoefficients().size(), 33u);
    EXPECT_EQ(eight.GetCoefficients()[0], 1.0f);
    for (std::size_t k = 1; k < 33; ++k)
        EXPECT_NEAR(eight.GetCoefficients()[k], 1.0 - std::exp(-1.0 / static_cast<double>(k)), 1e-6) << k;
}

TEST(BandWeights, SmoothWeightsSpreadsAPeak)
{
    float one[1] = {0.5f};
    const float c1[1] = {0.5f};
    SmoothWeights(one, 1, c1);
    EXPECT_EQ(one[0], 0.5f);
    float w[5] = {0, 0, 1, 0, 0};
    const float c[5] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    SmoothWeights(w, 5, c);
    EXPECT_LT(w[2], 1.0f);
    EXPECT_GT(w[1], 0.0f);
    EXPECT_GT(w[3], 0.0f);
}

TEST(BandWeights, ApplyToSpectraMultipliesBothParts)
{
    BandWeightSmoother smoother(8000, 8, 0);
    std::vector<float> spectrum(10, 2.0f);
    float* spectra[1] = {spectrum.data()};
    smoother.ApplyToSpectra(Slice({{1000, 3000}}), spectra, 1);
    ExpectNear(spectrum, {0, 0, 1, 1, 2, 2, 1, 1, 0, 0});
}

TEST(BandWeights, HardMask)
{
    std::vector<float> spectrum(10, 1.0f);
    float* spectra[1] = {spectrum.data()};
    Slice({}).MaskSpectra(8000, 8, 1, spectra);
    EXPECT_EQ(spectrum, std::vector<float>(10, 0.0f));
    std::fill(spectrum.begin(), spectrum.end(), 1.0f);
    Slice({{1000, 3000}}).MaskSpectra(8000, 8, 1, spectra);
    // The Nyquist bin lies wholly above the interval and is zeroed as well.
    ExpectNear(spectrum, {0, 0, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0, 0});
    // An interval reaching into the Nyquist bin keeps its share of it.
    std::fill(spectrum.begin(), spectrum.end(), 1.0f);
    Slice({{1000, 3800}}).MaskSpectra(8000, 8, 1, spectra);
    EXPECT_NEAR(spectrum[8], 0.3f, 1e-5);
    // Intervals beyond the spectrum touch no memory outside it.
    std::vector<float> guarded(14, 1.0f);
    float* inner[1] = {guarded.data() + 2};
    Slice({{-9000, -8000}, {20000, 30000}}).MaskSpectra(8000, 8, 1, inner);
    EXPECT_EQ(guarded[0], 1.0f);
    EXPECT_EQ(guarded[13], 1.0f);
}

TEST(BandWeights, SoftMaskKeepsThePassBandAndSilencesFarBins)
{
    const std::uint32_t n = 1024;
    std::vector<float> spectrum(2 * (n / 2 + 1), 1.0f);
    float* spectra[1] = {spectrum.data()};
    Slice({{4000, 8000}}).MaskSpectraSoft(48000, n, 1, spectra, 50.0f);
    const auto bin = [&](double hz) { return spectrum[2 * static_cast<std::size_t>(hz * n / 48000)]; };
    EXPECT_EQ(bin(6000), 1.0f);
    EXPECT_EQ(bin(1000), 0.0f);
    EXPECT_EQ(bin(20000), 0.0f);
    // Between: a transition strictly between 0 and 1, falling away from the band.
    EXPECT_GT(bin(3900), bin(3600));
    EXPECT_LT(bin(3900), 1.0f);
    EXPECT_GT(bin(8100), bin(8400));
    for (float v : spectrum) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(BandWeights, MelFunctions)
{
    EXPECT_FLOAT_EQ(HzToMel(-700), -1.1250001e38f);
    EXPECT_NEAR(MelToHz(HzToMel(1000)), 1000.0f, 1e-3);
    EXPECT_NEAR(MelShiftDown(100, MelShiftUp(100, 2000)), 2000.0f, 1e-2);
    EXPECT_LT(MelShiftDown(1000, 100), 0.0f);
    EXPECT_FLOAT_EQ(OnePoleCoefficient(0, 48000), 1.0f);
    EXPECT_FLOAT_EQ(OnePoleCoefficient(0.01f, 100), static_cast<float>(1 - std::exp(-1.0)));
    EXPECT_FLOAT_EQ(OctaveFractionWidth(1000, 4), 1000.0f);
    EXPECT_FLOAT_EQ(BandOverlapFactor(100, 200, 0), 1.0f);
    EXPECT_FLOAT_EQ(BandOverlapFactor(100, 200, 4), 0.0f);
}

} // namespace
