/*
 * Checks the mel feature extraction from the frequency scale up to whole frames. The scale and the
 * filterbank are held against known edges and bins, then filterbank, band powers and decibels
 * against an independent numpy calculation. An extractor remembers earlier samples, so hops of
 * 1024 samples go in one after another, and Reset has to bring back the initial state.
 */
#include "ml/MelFeatureExtractor.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NeuralNet::MelFeatureExtractor;

constexpr NeuralNet::BandLimits kLimits{20.0f, 16000.0f};

TEST(MelScale, EdgesOfTheClassifierBands)
{
    // Below 1000 Hz the scale is linear, with 200 / 3 Hz to the mel: 20 * 3 / 200 = 0.3.
    EXPECT_FLOAT_EQ(NeuralNet::HzToMel(20.0f), 0.3f);
    EXPECT_FLOAT_EQ(NeuralNet::HzToMel(16000.0f), 55.32752f);
    // 80 overlapping bands need 82 edges, as band j runs from edge j to edge j + 2.
    const auto edges = NeuralNet::MelFrequencies(82, kLimits);
    ASSERT_EQ(edges.size(), 82u);
    EXPECT_FLOAT_EQ(edges[0], 20.0f);
    EXPECT_FLOAT_EQ(edges[1], 65.290146f);
    EXPECT_NEAR(edges[81], 16000.0f, 0.01f);
    // Edges 21 and 22 lie on either side of 1000 Hz, where the scale turns from linear to
    // logarithmic.
    EXPECT_LT(edges[21], 1000.0f);
    EXPECT_GE(edges[22], 1000.0f);
    EXPECT_EQ(NeuralNet::MelFrequencies(1, kLimits), std::vector<float>{20.0f});
}

TEST(MelScale, BandsCoverTheirBins)
{
    const auto bank = NeuralNet::BuildMelFilterbank(32000.0f, kLimits);
    ASSERT_EQ(bank.rows(), 80);
    ASSERT_EQ(bank.cols(), 1025);
    struct Case {
        int band, first, last;
    };
    // Bins are 32000 / 2048 = 15.625 Hz apart. Band 0 runs from 20 Hz to about 110.6 Hz and so
    // holds bins 2 (31.25 Hz) to 7 (109.375 Hz).
    for (const Case c : {Case{0, 2, 7}, Case{1, 5, 9}, Case{79, 933, 1023}}) {
        for (int k = 0; k < 1025; ++k) {
            EXPECT_EQ(bank(c.band, k) > 0.0f, k >= c.first && k <= c.last)
                << "band " << c.band << " bin " << k;
        }
    }
    // Bins 0 and 1 lie below 20 Hz, and bin 1024 falls on the 16000 Hz edge, where the weight has
    // dropped to zero.
    for (int k : {0, 1, 1024}) {
        EXPECT_EQ(bank.col(k).sum(), 0.0f) << k;
    }
}

// Noise at three levels and a sine, against numpy's transform and an independent filterbank.
TEST(MelFeatureExtractor, MatchesNumpy)
{
    constexpr int hops = 6;
    std::vector<double> signal(hops * 1024);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double gain = i < 2048 ? 0.01 : i < 4096 ? 1.0 : 0.0;
        signal[i] = gain * noise(rng) + 0.3 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 32000.0);
    }
    std::ifstream script(std::string(XqTest::TestDir()) + "/python/mel_oracle.py");
    const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    const auto lines = XqTest::RunNumberOracleLines(text, XqTest::NumberLines({signal}));
    ASSERT_EQ(lines.size(), 80u + 2 * hops);

    const auto bank = NeuralNet::BuildMelFilterbank(32000.0f, kLimits);
    for (int j = 0; j < 80; ++j) {
        ASSERT_EQ(lines[j].size(), 1025u);
        for (int k = 0; k < 1025; ++k) {
            EXPECT_NEAR(bank(j, k), lines[j][k], 1e-7 + 1e-4 * std::abs(lines[j][k])) << j << " " << k;
        }
    }

    // Each output form has its own extractor, because passing a hop twice through one would put it
    // into the history twice.
    MelFeatureExtractor linear(32000.0f, kLimits);
    MelFeatureExtractor decibels(32000.0f, kLimits);
    decibels.SetOutputInDecibels();
    std::vector<float> input(signal.begin(), signal.end());
    for (int h = 0; h < hops; ++h) {
        float power[80], db[80];
        linear.ComputeFrame(input.data() + h * 1024, power);
        decibels.ComputeFrame(input.data() + h * 1024, db);
        const auto& wantPower = lines[80 + 2 * h];
        const auto& wantDb = lines[81 + 2 * h];
        const double loudest = *std::max_element(wantDb.begin(), wantDb.end());
        for (int j = 0; j < 80; ++j) {
            EXPECT_NEAR(power[j], wantPower[j], 1e-4 * wantPower[j] + 1e-9) << h << " " << j;
            // Single precision resolves about 90 dB below a frame's loudest band.
            if (wantDb[j] > loudest - 90.0) {
                EXPECT_NEAR(db[j], wantDb[j], 1e-3) << h << " " << j;
            }
        }
    }
}

TEST(MelFeatureExtractor, SilenceIsTheFloorAndResetClearsTheHistory)
{
    MelFeatureExtractor mel(32000.0f, kLimits);
    mel.SetOutputInDecibels();
    std::vector<float> silence(1024, 0.0f), tone(1024);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
    }
    float frame[80], first[80], again[80];
    mel.ComputeFrame(silence.data(), frame);
    for (float v : frame) {
        EXPECT_EQ(v, -100.0f);
    }
    // The history holds only silence here, which is the same state that Reset must restore.
    mel.ComputeFrame(tone.data(), first);
    mel.ComputeFrame(tone.data(), frame); // the history now holds the tone
    mel.Reset();
    mel.ComputeFrame(tone.data(), again);
    for (int j = 0; j < 80; ++j) {
        EXPECT_EQ(again[j], first[j]) << j;
    }
    // Shows that the history matters: the same tone gave another frame when it followed itself.
    // Otherwise the equality above would prove nothing about Reset.
    EXPECT_NE(frame[40], first[40]);
}

} // namespace
