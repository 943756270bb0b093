/*
 * Checks the loudness, peak-to-short-term, stereo correlation and vocal balance results that one
 * pass over a cached signal accumulates. The helpers synthesise signals whose results can be
 * worked out by hand or measured with libebur128; Accumulate puts them in a cache, runs the pass
 * and counts how often it asked for its cancel status. That count shows how many blocks were read.
 * The vocal balance test also installs a process-wide separator factory, which it has to remove
 * again.
 */
#include "targets/VLTExtraMetersAccumulator.h"

#include "dsp/meters/VocalSeparator.h"

#include "TargetTestSupport.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Referencing::AccumulateExtraMeters;
using Referencing::VLTExtraMetersAccumulator;
using Tavi::CancelTaskStatus;
using Channels = std::vector<std::vector<float>>;

// The results of one pass, with the number of times it asked whether to cancel.
struct Accumulated {
    VLTExtraMetersAccumulator meters;
    int statusCalls;
};

// cancelAt: the status call (from 1) that answers Cancel; 0 never.
Accumulated Accumulate(const Channels& channels, float rate = 44100.0f, int cancelAt = 0)
{
    const Tavi::AudioCacheReader reader(TargetTest::MakeCache(rate, channels), 1);
    int calls = 0;
    auto meters = AccumulateExtraMeters(reader, [&] {
        // The count is raised before the comparison, so the first call is 1 and a cancelAt of 0
        // matches no call.
        return ++calls == cancelAt ? CancelTaskStatus::Cancel : CancelTaskStatus::Continue;
    });
    return {std::move(meters), calls};
}

// Noise under a slow swell, so that the relative gate drops the quiet stretches.
Channels SwellingNoise(std::size_t frames, float rate, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    Channels out(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The exponent runs from -3 to 0, so the gain swings between 0.001 and 1 (-60 to 0 dB)
        // every 7 seconds, with its first peak at 1.75 s.
        const auto envelope = static_cast<float>(std::pow(10.0, -1.5 + 1.5 * std::sin(2.0 * std::numbers::pi * t / 7.0)));
        out[0][i] = envelope * normal(engine);
        // Half of the left signal plus independent noise of the same level leaves the channels
        // partly correlated, at about 0.5 / sqrt(1.25) = 0.45.
        out[1][i] = 0.5f * out[0][i] + envelope * normal(engine);
    }
    return out;
}

// A 1 kHz tone, identical in both channels. At 44100 Hz its samples come so close to the crest
// that the sample peak is practically the amplitude.
Channels Sine(std::size_t frames, float rate, float amplitude)
{
    Channels out(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate));
        out[0][i] = out[1][i] = amplitude * v;
    }
    return out;
}

// libebur128 over `frames` frames of the channels, repeated from the start as needed.
double ReferenceLoudness(const Channels& channels, float rate, std::size_t frames, int mode, double* shortTerm = nullptr)
{
    ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(rate), mode);
    std::vector<float> interleaved(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The modulo replays a short signal from its start: 96000 frames measured over 384000 are
        // heard four times. Both channels wrap at the length of the first, which must not be
        // empty.
        interleaved[2 * i] = channels[0][i % channels[0].size()];
        interleaved[2 * i + 1] = channels[1][i % channels[0].size()];
    }
    ebur128_add_frames_float(state, interleaved.data(), frames);
    double integrated = -400.0;
    if (mode & EBUR128_MODE_I) {
        ebur128_loudness_global(state, &integrated);
    }
    if (shortTerm) {
        ebur128_loudness_shortterm(state, shortTerm);
    }
    ebur128_destroy(&state);
    return integrated;
}

TEST(ExtraMetersAccumulator, IntegratedLoudnessMatchesTheReferenceMeterOverAtLeastEightSeconds)
{
    struct Case {
        const char* name;
        float rate;
        double seconds;
    };
    for (const Case c : {Case{"20 s", 44100.0f, 20.0}, Case{"2 s read as 8 s", 48000.0f, 2.0}}) {
        const Channels audio = SwellingNoise(static_cast<std::size_t>(c.seconds * c.rate), c.rate, 3);
        // Input shorter than 8 seconds is expected to be measured as if looped to that length, so
        // the reference meter gets the same number of frames.
        const std::size_t measured = std::max(audio[0].size(), static_cast<std::size_t>(8.0f * c.rate));
        const double expected = ReferenceLoudness(audio, c.rate, measured, EBUR128_MODE_I);
        const Accumulated run = Accumulate(audio, c.rate);
        EXPECT_NEAR(run.meters.GetLoudnessTarget().loudness, expected, 0.1) << c.name;
        // One status call is expected for each block of 8192 frames, the last one possibly
        // partial: 882000 frames give 108 calls, and 2 s at 48 kHz read as 384000 frames give 47.
        EXPECT_EQ(run.statusCalls, static_cast<int>((measured + 8191) / 8192)) << c.name;
    }
}

TEST(ExtraMetersAccumulator, PeakToShortTermRangeOfASteadyTone)
{
    const float rate = 44100.0f;
    const Channels tone = Sine(static_cast<std::size_t>(60 * rate), rate, 0.5f);
    double shortTerm = 0.0;
    ReferenceLoudness(tone, rate, tone[0].size(), EBUR128_MODE_S, &shortTerm);
    const auto range = Accumulate(tone).meters.GetLoudnessTarget().psrRange;
    ASSERT_TRUE(range.has_value());
    // The peak is about -6 dB. Equal tones in both channels also measure about -6 in loudness, so
    // the expected ratio is close to 0 dB; a steady tone puts both ends of the range there.
    const double expected = 20.0 * std::log10(0.5) - shortTerm;
    EXPECT_NEAR(range->first, expected, 0.1);
    EXPECT_NEAR(range->second, expected, 0.1);

    // Nothing above -65 dB: no ratio at all.
    const auto quiet = Accumulate(Sine(static_cast<std::size_t>(10 * rate), rate, 2e-4f)).meters.GetLoudnessTarget();
    // An amplitude of 2e-4 is about -74 dB, under the -65 dB limit for ratios and also under the
    // -70 checked next.
    EXPECT_FALSE(quiet.psrRange.has_value());
    EXPECT_LT(quiet.loudness, -70.0f);
}

// A constant left channel and a right one that alternates about its own constant: the correlation
// holds still at `correlation` (+-0.0002), well inside one histogram bin.
Channels FixedCorrelation(std::size_t frames, float correlation)
{
    // With this value the right channel has the same mean power as the left over each pair of
    // samples, so the normalised product is the correlation itself. For 0.6 it is 0.8: the right
    // channel alternates between 0.7 and -0.1, its mean square is 0.25 and its mean product with
    // 0.5 is 0.15, giving 0.6.
    const float other = std::sqrt(1.0f - correlation * correlation);
    Channels out(2, std::vector<float>(frames, 0.5f));
    for (std::size_t i = 0; i < frames; ++i) {
        out[1][i] = 0.5f * (correlation + ((i & 1) != 0 ? -other : other));
    }
    return out;
}

TEST(ExtraMetersAccumulator, CorrelationProfileFromTheHistogramPercentiles)
{
    const std::size_t n = 10 * 44100;
    struct Case {
        const char* name;
        Channels audio;
        float low;
        float high;
    };
    // The expected values imply bins 0.001 wide with interpolation inside them: when all readings
    // share the bin from 0.500 to 0.501, the 10th percentile is 0.5001 and the 90th 0.5009.
    // Silence expects exact zeros, not the 0.0001 and 0.0009 of a filled bin 0.
    const Case cases[] = {
        {"one bin", FixedCorrelation(n, 0.5005f), 0.5001f, 0.5009f},
        {"negative enters bin 0", FixedCorrelation(n, -0.5f), 0.0001f, 0.0009f},
        {"stereo silence", Channels(2, std::vector<float>(n)), 0.0f, 0.0f},
        {"mono", Channels(1, std::vector<float>(n, 0.5f)), 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const auto [low, high] = Accumulate(c.audio).meters.GetCorrelationProfile();
        EXPECT_NEAR(low, c.low, 1e-6f) << c.name;
        EXPECT_NEAR(high, c.high, 1e-6f) << c.name;
    }
}

TEST(ExtraMetersAccumulator, CorrelationPercentilesInterpolateAcrossBins)
{
    // Half the readings at 0.2 and half at 0.8 once the smoothing has settled on each: the 10th
    // percentile lies in the lower cluster, the 90th in the upper one.
    const std::size_t half = 60 * 44100;
    Channels audio = FixedCorrelation(half, 0.2005f);
    const Channels upper = FixedCorrelation(half, 0.8005f);
    for (int c = 0; c < 2; ++c) {
        audio[c].insert(audio[c].end(), upper[c].begin(), upper[c].end());
    }
    const auto [low, high] = Accumulate(audio).meters.GetCorrelationProfile();
    EXPECT_NEAR(low, 0.2002f, 0.0002f);
    EXPECT_NEAR(high, 0.8008f, 0.0002f);
}

TEST(ExtraMetersAccumulator, CancelStopsBeforeTheBlockJustRead)
{
    const float rate = 44100.0f;
    const Accumulated first = Accumulate(SwellingNoise(static_cast<std::size_t>(20 * rate), rate, 5), rate, 1);
    // The first block has been read when the status is asked, yet it must leave no trace: the
    // results below are those of a pass that measured nothing.
    EXPECT_EQ(first.statusCalls, 1);
    EXPECT_EQ(first.meters.GetLoudnessTarget().loudness, -400.0f);
    EXPECT_FALSE(first.meters.GetLoudnessTarget().psrRange.has_value());
    EXPECT_EQ(first.meters.GetCorrelationProfile(), std::make_pair(0.0f, 0.0f));

    const Accumulated later = Accumulate(SwellingNoise(static_cast<std::size_t>(20 * rate), rate, 5), rate, 40);
    // The 40th answer cancels, so 39 blocks count: 319488 frames, about 7.2 s, which include the
    // loud peak of the swell.
    EXPECT_EQ(later.statusCalls, 40);
    EXPECT_GT(later.meters.GetLoudnessTarget().loudness, -60.0f);
}

// Hands the balance detector its input scaled by two fixed gains, as if it held that much voice.
class ScalingSeparator final : public DSP::VocalSeparator {
public:
    // Four buffers hold two outputs of two channels, found at index 2 * output + channel. Process
    // must not be given more than maxBlock frames.
    ScalingSeparator(float vocals, float rest, std::uint32_t maxBlock)
        : m_gains{vocals, rest}, m_buffers(4, std::vector<float>(maxBlock))
    {
    }
    void Process(const DSP::MultichannelBufferView<const float>& stereo, Sink& sink) override
    {
        float* out[2][2];
        for (int o = 0; o < 2; ++o) {
            for (int c = 0; c < 2; ++c) {
                out[o][c] = m_buffers[static_cast<std::size_t>(2 * o + c)].data();
                for (std::uint32_t i = 0; i < stereo.frames; ++i) {
                    out[o][c][i] = m_gains[o] * stereo.ChannelPointers()[c][i];
                }
            }
        }
        // The first output carries the vocals and the second the rest. Both views point into
        // m_buffers, which the next Process overwrites.
        sink.OnFirstOutput(DSP::MultichannelBufferView<const float>(2, stereo.frames, out[0]));
        sink.OnSecondOutput(DSP::MultichannelBufferView<const float>(2, stereo.frames, out[1]));
    }
    void Reset() override {}
    std::uint32_t GetMemoryRequirement() const override { return 0; }

private:
    float m_gains[2];
    std::vector<std::vector<float>> m_buffers;
};

TEST(ExtraMetersAccumulator, VocalBalanceRangeFromTheDetectorReadings)
{
    const float rate = 44100.0f;
    const Channels audio = SwellingNoise(static_cast<std::size_t>(10 * rate), rate, 7);
    EXPECT_FALSE(Accumulate(audio).meters.GetVocalBalanceRange().has_value()) << "no separator installed";

    DSP::SetVocalSeparatorFactory([](float, std::uint32_t maxBlock, DSP::ElementHost*) {
        return std::make_unique<ScalingSeparator>(0.5f, 0.25f, maxBlock);
    });
    // Both outputs are scaled copies of one signal, so their ratio stays 0.5 / 0.25 = 2, or 6.02
    // dB, however the level swells, and both ends of the range meet there.
    const auto range = Accumulate(audio).meters.GetVocalBalanceRange();
    // Removed before the assertion, because a failing ASSERT returns at once and would leave the
    // factory installed for later tests.
    DSP::SetVocalSeparatorFactory(nullptr);
    ASSERT_TRUE(range.has_value());
    EXPECT_NEAR(range->first, 20.0f * std::log10(2.0f), 0.01f);
    EXPECT_NEAR(range->second, 20.0f * std::log10(2.0f), 0.01f);
}

} // namespace
