#include "targets/SpectralCurveExtraction.h"

#include "TargetTestSupport.h"
#include "targets/LoadReferenceAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Plumbline::ExtractSpectralCurve;
using Tavi::CancelTaskStatus;

std::vector<float> Noise(std::size_t frames, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    std::vector<float> out(frames);
    for (float& x : out) {
        x = normal(engine);
    }
    return out;
}

std::optional<Plumbline::TargetCurve> Extract(float rate, const std::vector<std::vector<float>>& channels,
                                              CancelTaskStatus status = CancelTaskStatus::Continue)
{
    // The reader's own length is not what is analysed.
    const Tavi::AudioCacheReader reader(TargetTest::MakeCache(rate, channels), 1);
    return ExtractSpectralCurve(reader, [status] { return status; });
}

Plumbline::TargetCurve Direct(const std::vector<float>& mono)
{
    auto averager = DSP::TargetCurveAverager::Create();
    averager->Feed(mono.data(), mono.size());
    return Plumbline::ToTargetCurve(averager->GetResult());
}

TEST(SpectralCurveExtraction, AnalysesTheChannelMeanOverAtLeastTwoSeconds)
{
    // 3.5 s of stereo: the mean of the channels, once.
    const std::size_t longFrames = 44100 * 7 / 2;
    const auto left = Noise(longFrames, 1);
    const auto right = Noise(longFrames, 2);
    std::vector<float> mean(longFrames);
    for (std::size_t i = 0; i < longFrames; ++i) {
        mean[i] = (left[i] + right[i]) * 0.5f;
    }
    const auto stereo = Extract(44100.0f, {left, right});
    ASSERT_TRUE(stereo.has_value());
    EXPECT_EQ(*stereo, Direct(mean));
    EXPECT_EQ(stereo->energyBounds.size(), 4u);

    // One second of mono is analysed twice over.
    const auto second = Noise(44100, 3);
    std::vector<float> twice = second;
    twice.insert(twice.end(), second.begin(), second.end());
    const auto shortCurve = Extract(44100.0f, {second});
    ASSERT_TRUE(shortCurve.has_value());
    EXPECT_EQ(*shortCurve, Direct(twice));
}

TEST(SpectralCurveExtraction, OtherRatesAreResampledTo44100)
{
    // A 1 kHz tone at 48 kHz peaks at 1 kHz only when resampled (919 Hz if it were not).
    const std::size_t frames = 48000 * 3;
    std::vector<float> tone(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        tone[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0));
    }
    const auto curve = Extract(48000.0f, {tone, tone});
    ASSERT_TRUE(curve.has_value());
    const auto peak = std::max_element(curve->magnitudesRaw.begin(), curve->magnitudesRaw.end());
    const float peakFrequency = curve->frequencies[static_cast<std::size_t>(peak - curve->magnitudesRaw.begin())];
    EXPECT_NEAR(peakFrequency, 1000.0f, 11.0f);
}

// One white noise, made at 96 kHz and brought to the other rates by numpy's exact band-limited
// conversion, so that every file holds the same noise below 11025 Hz. Imported as references, their
// unsmoothed curves (each relative to its own 0.5-2 kHz level) agree within 0.2 dB up to 0.9 of the
// lower Nyquist frequency of each pair: a converter that dulls the top would darken some of them.
TEST(SpectralCurveExtraction, OneNoiseAtEveryRateGivesOneCurve)
{
    XqTest::TempFolder folder;
    const auto made = XqTest::RunPython(R"PY(
import os, sys
import numpy as np, scipy.signal, soundfile
noise = np.random.default_rng(7).normal(0.0, 0.1, 96000 * 12)
for rate in (22050, 44100, 48000, 96000):
    x = noise if rate == 96000 else scipy.signal.resample(noise, len(noise) * rate // 96000)
    soundfile.write(os.path.join(sys.argv[1], "%d.wav" % rate), x.astype(np.float32), rate, subtype="FLOAT")
)PY",
                                        {folder.Path()});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const int rates[] = {22050, 44100, 48000, 96000};
    std::ostringstream curves;
    curves << "{";
    for (const int rate : rates) {
        const std::string path = folder.Join(std::to_string(rate) + ".wav");
        const auto cache = Referencing::LoadReferenceAudio(FilePath(path.c_str()), {},
                                                           [] { return CancelTaskStatus::Continue; });
        ASSERT_TRUE(cache.has_value()) << rate;
        ASSERT_EQ(cache.value()->GetSamplingRate(), static_cast<float>(rate));
        const Tavi::AudioCacheReader reader(cache.value(), 1);
        const auto curve = ExtractSpectralCurve(reader, [] { return CancelTaskStatus::Continue; });
        ASSERT_TRUE(curve.has_value()) << rate;
        curves << (rate == rates[0] ? "" : ",") << "\"" << rate << "\":[";
        for (std::size_t k = 0; k < curve->magnitudesRaw.size(); ++k) {
            curves << (k == 0 ? "" : ",") << curve->magnitudesRaw[k];
        }
        curves << "]";
    }
    curves << "}";

    // Per pair, the largest difference from 20 Hz up to 0.9 of the lower Nyquist frequency; per rate,
    // the mean difference from the 44.1 kHz curve in the bands where a dull converter shows.
    const auto compared = XqTest::RunPython(R"PY(
import json, sys
import numpy as np
curves = {int(k): np.array(v) for k, v in json.load(sys.stdin).items()}
f = np.arange(2049) * 44100.0 / 4096
rel = {r: c - c[(f >= 500) & (f <= 2000)].mean() for r, c in curves.items()}
rates = sorted(rel)
worst = []
for i, a in enumerate(rates):
    for b in rates[i + 1:]:
        top = 0.9 * min(a, b, 44100) / 2
        band = (f >= 20) & (f <= top)
        worst.append(float(np.abs(rel[a][band] - rel[b][band]).max()))
print(json.dumps(worst))
for r in rates:
    parts = []
    for lo, hi in ((8000, 9000), (9000, 9922), (12000, 14000), (14000, 16000), (19000, 19845)):
        if hi <= 0.9 * min(r, 44100) / 2 + 1:
            band = (f >= lo) & (f <= hi)
            parts.append("%g-%g Hz %+.3f dB" % (lo, hi, (rel[r][band] - rel[44100][band]).mean()))
    print(r, "Hz against 44100 Hz:", ", ".join(parts), file=sys.stderr)
)PY",
                                            {}, curves.str());
    ASSERT_EQ(compared.exitCode, 0) << compared.err;
    std::printf("%s", compared.err.c_str());
    std::istringstream worst(compared.out.substr(1));
    const char* pairs[] = {"22050/44100", "22050/48000", "22050/96000",
                           "44100/48000", "44100/96000", "48000/96000"};
    for (const char* pair : pairs) {
        double value = 1e9;
        char comma = 0;
        worst >> value >> comma;
        EXPECT_LT(value, 0.2) << pair;
        std::printf("%s: largest difference %.3f dB\n", pair, value);
    }
}

TEST(SpectralCurveExtraction, TooFewCountedFramesGiveNoCurve)
{
    EXPECT_FALSE(Extract(44100.0f, {std::vector<float>(44100 * 5), std::vector<float>(44100 * 5)}).has_value());
    EXPECT_FALSE(Extract(44100.0f, {Noise(44100 * 5, 4)}, CancelTaskStatus::Cancel).has_value());
}

} // namespace
