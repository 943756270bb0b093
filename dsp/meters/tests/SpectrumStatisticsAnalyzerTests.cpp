#include "dsp/meters/SpectrumStatisticsAnalyzer.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace DSP;

namespace {

std::vector<float> Sine(float frequency, std::size_t n, float amplitude = 0.5f)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0));
    }
    return v;
}

} // namespace

TEST(SpectrumStatisticsAnalyzer, WindowIsScipysKaiserBesselDerived)
{
    const auto analyzer = SpectrumStatisticsAnalyzer::Create();
    const XqTest::PythonResult r = XqTest::RunPython(R"(
import numpy as np
from scipy.signal.windows import kaiser_bessel_derived
print(' '.join(repr(float(v)) for v in kaiser_bessel_derived(4096, 3 * np.pi)))
)");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    const float* w = analyzer->GetWindow();
    double v = 0;
    std::size_t i = 0;
    for (; in >> v; ++i) {
        ASSERT_LT(i, 4096u);
        ASSERT_NEAR(w[i], v, 2e-6) << i;
    }
    EXPECT_EQ(i, 4096u);
}

TEST(SpectrumStatisticsAnalyzer, FrameCountSilenceAndSinePeak)
{
    const auto analyzer = SpectrumStatisticsAnalyzer::Create();
    const std::vector<float> silence(2048 * 12, 0.0f);
    analyzer->Feed(silence.data(), silence.size());
    EXPECT_EQ(analyzer->GetFramesAnalysed(), 0u);
    EXPECT_FALSE(analyzer->GetResultIfReady().has_value());

    const std::vector<float> sine = Sine(1000.0f, 2048 * 10);
    // Nine steps in odd-sized pieces: no result yet.
    {
        XqTest::AllocationCounter counter;
        std::size_t fed = 0;
        for (std::size_t piece : {1000u, 3u, 17431u}) {
            analyzer->Feed(sine.data() + fed, piece);
            fed += piece;
        }
        EXPECT_EQ(fed, 2048u * 9 + 2);
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_EQ(analyzer->GetFramesAnalysed(), 9u);
    EXPECT_FALSE(analyzer->GetResultIfReady().has_value());
    analyzer->Feed(sine.data() + 2048 * 9 + 2, 2048 - 2);
    EXPECT_EQ(analyzer->GetFramesAnalysed(), 10u);
    const auto result = analyzer->GetResultIfReady();
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->meanSpectrum.size(), 2049u);
    const auto peak = std::max_element(result->meanSpectrum.begin(), result->meanSpectrum.end());
    EXPECT_EQ(peak - result->meanSpectrum.begin(), 93);
    EXPECT_FLOAT_EQ(result->frequencies[93], 93 * 10.7666015625f);
    // Nearly all of the energy is in band 1 (250 to 2000 Hz).
    ASSERT_EQ(result->bands.size(), 4u);
    EXPECT_EQ(result->bands[1].lowFrequency, 250.0f);
    EXPECT_EQ(result->bands[3].highFrequency, 22500.0f);
    EXPECT_GT(result->bands[1].lowShare, 0.8f);
    for (int b : {0, 2, 3}) {
        EXPECT_LT(result->bands[b].highShare, 0.1f) << b;
    }
    EXPECT_LE(result->lowBound[93], result->highBound[93]);
    // A bin that stays below -100 dB reads the lowest bucket centre.
    EXPECT_NEAR(result->lowBound[2000], -100.0f + 50.0f / 2048.0f, 1e-3f);

    // Reset starts afresh; Restart pools.
    analyzer->Restart();
    EXPECT_EQ(analyzer->GetFramesAnalysed(), 10u);
    analyzer->Feed(sine.data(), 2048);
    EXPECT_EQ(analyzer->GetFramesAnalysed(), 11u);
    analyzer->Reset();
    EXPECT_EQ(analyzer->GetFramesAnalysed(), 0u);
    const SpectrumStatistics empty = analyzer->GetResult();
    EXPECT_NEAR(empty.lowBound[5], -400.0f, 1e-3f);
    EXPECT_NEAR(empty.meanSpectrum[5], -400.0f, 1e-3f);

    // A non-finite sample counts as 0 rather than ruining the smoothers.
    std::vector<float> bad = sine;
    bad[100] = NAN;
    bad[3000] = INFINITY;
    analyzer->Feed(bad.data(), bad.size());
    EXPECT_EQ(analyzer->GetFramesAnalysed(), 10u);
    const SpectrumStatistics after = analyzer->GetResult();
    EXPECT_TRUE(std::all_of(after.meanSpectrum.begin(), after.meanSpectrum.end(),
                            [](float x) { return std::isfinite(x); }));
}

TEST(BinHistograms, BucketsMeansAndQuantiles)
{
    BinHistograms levels(3, -100.0f, 0.0f, true);
    const float w = 100.0f / 2048.0f;
    // Far below the range, a NaN, and a value on a bucket edge (rounded, not truncated).
    const float values[3] = {-250.0f, NAN, -100.0f + 10.5f * w};
    levels.Add(values);
    EXPECT_EQ(levels.GetBucketCount(0, 0), 1u);
    EXPECT_EQ(levels.GetBucketCount(1, 0), 1u);
    EXPECT_EQ(levels.GetBucketCount(2, 11), 1u);
    const float top[3] = {5.0f, INFINITY, -0.01f};
    levels.Add(top);
    EXPECT_EQ(levels.GetBucketCount(0, 2047), 1u);
    EXPECT_EQ(levels.GetBucketCount(1, 2047), 1u);
    float q[3];
    levels.Quantile(0.05f, q);
    EXPECT_NEAR(q[0], -99.976f, 1e-3f);
    levels.Quantile(0.95f, q);
    EXPECT_NEAR(q[0], -w / 2, 1e-4f);
    float mean[3];
    levels.Mean(mean);
    EXPECT_NEAR(mean[0], (std::pow(10.0f, (-100.0f + w / 2) / 20.0f) + std::pow(10.0f, -w / 40.0f)) / 2,
                1e-6f);

    BinHistograms shares(1, 0.0f, 1.0f, false);
    for (float v : {0.1f, 0.2f, 0.3f, 0.4f}) {
        shares.Add(std::span<const float>(&v, 1));
    }
    float m = 0;
    shares.Mean(std::span<float>(&m, 1));
    EXPECT_NEAR(m, 0.25f, 1e-3f);
    shares.Quantile(0.5f, std::span<float>(&m, 1));
    EXPECT_NEAR(m, 0.2f, 1e-3f);
    shares.Reset();
    shares.Mean(std::span<float>(&m, 1));
    EXPECT_EQ(m, 0.0f);
}

// Each value lands in the bucket that std::round of its position names, also at the halves and
// the float just below them, at the range's ends and for values far outside it.
TEST(BinHistograms, BucketIndexRoundsHalfAwayFromZero)
{
    constexpr std::uint32_t kCount = 4096;
    BinHistograms levels(kCount, -100.0f, 0.0f, true);
    const float w = 100.0f / 2048.0f;
    std::vector<float> values(kCount);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> any(-110.0f, 10.0f);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        const float half = -100.0f + (static_cast<float>(i % 2048) + 0.5f) * w;
        switch (i % 4) {
        case 0: values[i] = any(rng); break;
        case 1: values[i] = half; break;
        case 2: values[i] = std::nextafter(half, -1000.0f); break;
        default: values[i] = i % 8 == 3 ? 1e30f : -1e30f; break;
        }
    }
    levels.Add(values);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        float x = (values[i] + 100.0f) / w;
        x = std::min(std::round(std::max(x, 0.0f)), 2047.0f);
        EXPECT_EQ(levels.GetBucketCount(i, static_cast<std::uint32_t>(x)), 1u) << i << " " << values[i];
    }
}

// Amplitudes land where their LevelToDB values do: around every bucket edge (the amplitude of the
// edge and its neighbours), at random levels, and at the floor, zero, negatives, NaN, infinities,
// denormals and the largest float. The ranges give fine buckets (several edges per table cell) and
// edges that no finite amplitude reaches.
TEST(BinHistograms, AmplitudesCountWhereTheirLevelsDo)
{
    const float kMax = std::numeric_limits<float>::max();
    const float kSpecials[] = {0.0f,
                               -0.0f,
                               -1.0f,
                               NAN,
                               INFINITY,
                               -INFINITY,
                               1e-40f,
                               1e-20f,
                               std::nextafter(1e-20f, 1.0f),
                               std::nextafter(1e-20f, 0.0f),
                               1.0f,
                               kMax};
    const std::pair<float, float> ranges[] = {{-100.0f, 0.0f}, {-1.0f, -0.9f}, {-300.0f, 2000.0f}};
    for (const auto& [lo, hi] : ranges) {
        SCOPED_TRACE(testing::Message() << lo << ".." << hi);
        std::vector<float> a(std::begin(kSpecials), std::end(kSpecials));
        const double width = (static_cast<double>(hi) - lo) / BinHistograms::kBuckets;
        for (std::uint32_t j = 0; j <= BinHistograms::kBuckets; ++j) {
            const double db = lo + (j - 0.5) * width;
            if (db > 700.0) {
                continue;
            }
            float x = static_cast<float>(std::pow(10.0, db / 20.0));
            for (int step = 0; step < 3; ++step) {
                x = std::nextafter(x, 0.0f);
            }
            for (int step = 0; step < 6; ++step, x = std::nextafter(x, kMax)) {
                a.push_back(x);
            }
        }
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> level(lo - 20.0, std::min(hi + 20.0, 700.0));
        for (int i = 0; i < 5000; ++i) {
            a.push_back(static_cast<float>(std::pow(10.0, level(rng) / 20.0)));
        }
        const auto n = static_cast<std::uint32_t>(a.size());
        std::vector<float> db(n);
        std::transform(a.begin(), a.end(), db.begin(), LevelToDB);
        std::vector<float> reversed(a.rbegin(), a.rend());
        std::vector<float> reversedDb(db.rbegin(), db.rend());

        // Three sets per histogram: set by set, together, and together by the baseline build of the
        // counting code (the others take the AVX2 build where the processor has it); histograms
        // without level edges count through the logarithm, by either build. One at a time beside
        // the expected counts: each takes 140 MB.
        BinHistograms expected(n, lo, hi, true);
        for (const auto* v : {&db, &reversedDb, &db}) {
            expected.Add(*v);
        }
        const float w = (hi - lo) / 2048.0f;
        const auto bucketOf = [&](float v) {
            return static_cast<std::uint32_t>(std::min(std::round(std::max((v - lo) / w, 0.0f)), 2047.0f));
        };
        const float* sets[] = {a.data(), reversed.data(), a.data()};
        const auto check = [&](const char* way, bool levels, BinHistograms::Kernels kernels, bool single) {
            SCOPED_TRACE(way);
            BinHistograms counted(n, lo, hi, levels, kernels);
            if (single) {
                for (const auto* v : {&a, &reversed, &a}) {
                    counted.AddLevels(*v);
                }
            } else {
                counted.AddLevelSets(sets);
            }
            ASSERT_EQ(counted.GetTotal(), 3u);
            ASSERT_TRUE(kernels == BinHistograms::Kernels::Best || !counted.UsesAvx2());
            std::uint32_t wrong = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                for (std::uint32_t j : {bucketOf(db[i]), bucketOf(reversedDb[i])}) {
                    const std::uint64_t want = expected.GetBucketCount(i, j);
                    ASSERT_GE(want, 1u) << i;
                    if (counted.GetBucketCount(i, j) != want && ++wrong < 10) {
                        ADD_FAILURE() << "amplitude " << a[i] << " (" << db[i] << " dB), bucket " << j;
                    }
                }
            }
            EXPECT_EQ(wrong, 0u);
        };
        check("set by set", true, BinHistograms::Kernels::Best, true);
        check("together", true, BinHistograms::Kernels::Best, false);
        check("together, baseline build", true, BinHistograms::Kernels::Baseline, false);
        check("through the logarithm", false, BinHistograms::Kernels::Best, false);
        check("through the logarithm, baseline build", false, BinHistograms::Kernels::Baseline, false);
    }
}

// Frames are counted in batches; audio fed at once, with silent frames that share a batch with
// counted ones, gives the statistics of the same audio fed a hop or less at a time, bit for bit.
TEST(SpectrumStatisticsAnalyzer, PiecesAndWholeGiveTheSameStatistics)
{
    std::mt19937 rng(9);
    std::normal_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> x(2048 * 75 + 1000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::size_t frame = i / 2048;
        x[i] = frame < 5 ? 0.0f : noise(rng) * (1.0f + static_cast<float>(frame % 7));
    }
    const auto whole = SpectrumStatisticsAnalyzer::Create();
    whole->Feed(x.data(), x.size());
    const auto pieces = SpectrumStatisticsAnalyzer::Create();
    for (std::size_t i = 0, piece = 1; i < x.size(); i += piece, piece = piece * 7 % 2048 + 1) {
        pieces->Feed(x.data() + i, std::min(piece, x.size() - i));
    }
    EXPECT_EQ(whole->GetFramesAnalysed(), 70u);
    EXPECT_EQ(pieces->GetFramesAnalysed(), 70u);
    const SpectrumStatistics a = whole->GetResult(), b = pieces->GetResult();
    EXPECT_EQ(a.meanSpectrum, b.meanSpectrum);
    EXPECT_EQ(a.smoothedMeanSpectrum, b.smoothedMeanSpectrum);
    EXPECT_EQ(a.lowBound, b.lowBound);
    EXPECT_EQ(a.highBound, b.highBound);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(a.bands[k].lowShare, b.bands[k].lowShare) << k;
        EXPECT_EQ(a.bands[k].highShare, b.bands[k].highShare) << k;
    }
}

TEST(SpectrumStatisticsAnalyzer, StatisticsMatchNumpyModel)
{
    // A tone over noise whose level changes, so that the percentiles differ from the mean.
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> x(2048 * 40);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float level = (i / 8192) % 2 == 0 ? 0.05f : 0.3f;
        x[i] = level * noise(rng) + 0.2f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 3000.0 *
                                                                       static_cast<double>(i) / 44100.0));
    }
    const auto analyzer = SpectrumStatisticsAnalyzer::Create();
    analyzer->Feed(x.data(), x.size());
    ASSERT_EQ(analyzer->GetFramesAnalysed(), 40u);
    const SpectrumStatistics r = analyzer->GetResult();

    std::ostringstream in;
    in.precision(9);
    for (float v : x) {
        in << v << ' ';
    }
    const XqTest::PythonResult py =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/spectrum_statistics_oracle.py", {}, in.str());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream out(py.out);
    const std::vector<float>* lists[] = {&r.meanSpectrum, &r.smoothedMeanSpectrum, &r.lowBound, &r.highBound};
    const char* names[] = {"mean", "smoothed mean", "low", "high"};
    for (int l = 0; l < 4; ++l) {
        int far = 0;
        for (std::size_t k = 0; k < 2049; ++k) {
            double v = 0;
            ASSERT_TRUE(out >> v);
            // One bucket (0.05 dB) apart where a level sits on a bucket edge; a few bins may differ so.
            far += std::abs((*lists[l])[k] - v) > 0.06;
            ASSERT_NEAR((*lists[l])[k], v, 0.6) << names[l] << " bin " << k;
        }
        EXPECT_LT(far, 5) << names[l];
    }
    for (int i = 0; i < 8; ++i) {
        double v = 0;
        ASSERT_TRUE(out >> v);
        const SpectrumBandStatistics& b = r.bands[i % 4];
        EXPECT_NEAR(i < 4 ? b.lowShare : b.highShare, v, 1.0 / 1024) << "band share " << i;
    }
}
