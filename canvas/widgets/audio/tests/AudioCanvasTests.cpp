/*
 * Checks that an audio canvas keeps its sample period at one over its rate and signals rate
 * changes, and that a colour ramp runs through ten evenly spaced, rounded steps. The canvas test
 * uses one canvas and one listener throughout, so its later counts include the earlier changes.
 */
#include "canvas/widgets/audio/AudioCanvas.h"
#include "canvas/widgets/audio/ColorRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace AudioCanvasTests {

namespace {

struct Listener : Trackable {
    std::vector<float> rates;
};

TEST(AudioCanvas, KeepsRateAndPeriodAndTellsOfChanges)
{
    UI::AudioCanvas canvas(48000.0f);
    EXPECT_EQ(canvas.GetName(), "AudioCanvas");
    EXPECT_FLOAT_EQ(canvas.samplePeriod, 1.0f / 48000.0f);
    Listener listener;
    canvas.SampleRateChanged.Connect(listener, [&](float rate) {
        // Listeners read the period already matching the new rate.
        const float expected = 1.0f / rate;
        // A rate of 0 gives infinity, which equals itself; NaN does not, so it needs the second
        // test.
        EXPECT_TRUE(canvas.samplePeriod == expected || (std::isnan(expected) && std::isnan(canvas.samplePeriod)));
        listener.rates.push_back(rate);
    });
    // Setting the rate it already has emits nothing, so these three calls leave a single entry.
    canvas.SetSampleRate(48000.0f);
    canvas.SetSampleRate(44100.0f);
    canvas.SetSampleRate(44100.0f);
    EXPECT_EQ(listener.rates, (std::vector<float>{44100.0f}));
    EXPECT_FLOAT_EQ(canvas.samplePeriod, 1.0f / 44100.0f);

    canvas.SetSampleRate(0.0f);
    EXPECT_TRUE(std::isinf(canvas.samplePeriod));
    // NaN differs even from itself, so both calls count as changes: 44100, 0, NaN, NaN make four
    // entries.
    canvas.SetSampleRate(NAN);
    canvas.SetSampleRate(NAN);
    ASSERT_EQ(listener.rates.size(), 4u);
    EXPECT_TRUE(std::isnan(listener.rates[3]));

    UI::AudioCanvasWindow window(&canvas);
    EXPECT_EQ(window.GetAudioCanvas(), &canvas);
}

TEST(ColorRamp, StepsAreOpaqueAndRoundedHalfAway)
{
    struct Case {
        std::uint32_t start, end;
        std::vector<std::uint32_t> ramp;
    };
    // Step i of a channel is start + (end - start) * i / 9, so red at i = 5 is 141.67, rounded to
    // 142 or 0x8E. In the third case green falls by 2 and blue by 1 per step, with nothing to
    // round. Equal ends, as in the last case, come back unchanged with their alpha of 0x80.
    const Case cases[] = {
        // Red 255 * i / 9: 28.33, 56.67, 85, 113.33, 141.67, 170, 198.33, 226.67.
        {0x00000000u, 0x00FF0000u,
         {0xFF000000u, 0xFF1C0000u, 0xFF390000u, 0xFF550000u, 0xFF710000u, 0xFF8E0000u, 0xFFAA0000u, 0xFFC60000u,
          0xFFE30000u, 0xFFFF0000u}},
        {0xFF00FF00u, 0xFF000000u,
         {0xFF00FF00u, 0xFF00E300u, 0xFF00C600u, 0xFF00AA00u, 0xFF008E00u, 0xFF007100u, 0xFF005500u, 0xFF003900u,
          0xFF001C00u, 0xFF000000u}},
        // Differing alphas are both dropped.
        {0x80001209u, 0x40000000u,
         {0xFF001209u, 0xFF001008u, 0xFF000E07u, 0xFF000C06u, 0xFF000A05u, 0xFF000804u, 0xFF000603u, 0xFF000402u,
          0xFF000201u, 0xFF000000u}},
        {0x80123456u, 0x80123456u, std::vector<std::uint32_t>(10, 0x80123456u)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::MakeColorRamp(c.start, c.end), c.ramp) << std::hex << c.start << " " << c.end;
}

} // namespace

} // namespace AudioCanvasTests
