/*
 * Compares the cosine transform with SciPy and checks that the peak analysis finds the fractional
 * bin of a sine. Both objects are initialised with their length once and then reused for several
 * inputs.
 */
#include "dsp/fft/SpectrumFrame.h"
#include "dsp/fft/tests/OracleSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The DCT-I against scipy.fft.dct(type=1) halved (scipy doubles the inner terms).
TEST(CosineTransform, MatchesScipy)
{
    // Length 21 covers a case where n - 1 is not a power of two.
    for (unsigned n : {9u, 33u, 21u}) {
        DSP::CosineTransform dct;
        dct.Init(n);
        const auto x = FftTest::Noise(n, n);
        std::vector<float> y(n);
        dct.Transform(x.data(), y.data());
        const auto want = FftTest::Oracle(std::string(FftTest::kPrelude) +
                                              "from scipy.fft import dct\nout(dct(L[0], type=1) / 2)\n",
                                          FftTest::Lines({std::vector<double>(x.begin(), x.end())}));
        ASSERT_EQ(want.size(), n);
        for (unsigned k = 0; k < n; ++k) {
            EXPECT_NEAR(y[k], want[k], 1e-4) << n << " " << k;
        }
    }
    DSP::CosineTransform dct;
    dct.Init(9);
    // The end terms carry half weight: an impulse at the start gives 0.5 in every bin, and one at
    // the end gives 0.5 with alternating sign.
    float first[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0}, last[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1}, y[9];
    dct.Transform(first, y);
    for (float v : y) {
        EXPECT_NEAR(v, 0.5f, 1e-6);
    }
    dct.Transform(last, y);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(y[k], k % 2 ? -0.5f : 0.5f, 1e-6);
    }
}

TEST(SpectralPeakFrame, PeaksAndReassignment)
{
    const unsigned n = 1024;
    DSP::SpectralPeakFrame frame;
    frame.Init(n, false);
    std::vector<float> flat(n, 0.0f), out(n / 2 + 1);
    // Silence must give zeros rather than the result of a division by zero magnitude.
    frame.AnalyseMagnitude(flat.data(), out.data());
    for (float v : frame.GetPeakBins()) {
        EXPECT_EQ(v, 0.0f);
    }
    // The tones lie on a bin, halfway between two and a quarter of the way.
    for (double bin : {100.0, 100.5, 37.25}) {
        std::vector<float> tone(n);
        for (unsigned i = 0; i < n; ++i) {
            tone[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * bin * i / n));
        }
        frame.AnalyseMagnitude(tone.data(), out.data());
        const auto& bins = frame.GetPeakBins();
        const auto peak = static_cast<unsigned>(std::max_element(out.begin(), out.end()) - out.begin());
        // For 100.5 the maximum may fall in bin 100 or 101; either must report about 100.5.
        EXPECT_NEAR(bins[peak], bin, 0.05) << bin;
        EXPECT_GT(frame.GetPeakAmplitudes()[peak], out[peak]);
    }
    // The first and last bins report no peak position, even after a tone.
    EXPECT_EQ(frame.GetPeakBins()[0], 0.0f);
    EXPECT_EQ(frame.GetPeakBins()[n / 2], 0.0f);
}

} // namespace
