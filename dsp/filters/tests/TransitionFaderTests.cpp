/*
 * Tests the fader sample by sample on one channel of constant input 1, so without a source
 * function an output sample equals the weight applied to it. Fixture takes the fade-out, hold and
 * fade-in lengths and counts calls of the switch function, Run processes a new block in place, and
 * Down gives the expected fade-out curve. A trigger fades only once a block has been processed,
 * which is why the fade tests start with a short Run.
 */
#include "dsp/filters/TransitionFader.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Fixture {
    explicit Fixture(std::uint32_t out = 4, std::int32_t hold = 3, std::uint32_t in = 4)
        : fader(1, out, hold, in)
    {
        // The lambda holds this, so a Fixture must stay where it was built and not be copied or
        // moved.
        fader.SetSwitchFunction([this](TransitionFader&) { ++switches; });
    }
    std::vector<float> Run(std::uint32_t n, float value = 1.0f)
    {
        std::vector<float> x(n, value);
        float* table[1] = {x.data()};
        fader.Process(n, table);
        return x;
    }
    TransitionFader fader;
    int switches = 0;
};

// Raised cosine from 1 towards 0: length 4 gives 1, 0.854, 0.5 and 0.146, and 0 would come only at
// i = 4. One minus it is the fade-in.
float Down(std::uint32_t i, std::uint32_t length)
{
    return 0.5f * std::cos(static_cast<float>(i) * (3.1415927f / static_cast<float>(length))) + 0.5f;
}

TEST(TransitionFader, TriggerBeforeProcessingOrAfterStopSwitchesAtOnce)
{
    Fixture f;
    f.fader.Trigger();
    EXPECT_EQ(f.switches, 1);
    EXPECT_EQ(f.fader.GetPhase(), TransitionFader::kIdle);
    f.Run(8);
    f.fader.Stop();
    f.fader.Trigger();
    EXPECT_EQ(f.switches, 2);
    EXPECT_EQ(f.Run(8), std::vector<float>(8, 1.0f));
}

TEST(TransitionFader, FadesOutHoldsSilenceUntilReleasedThenFadesIn)
{
    Fixture f;
    f.Run(2); // active
    f.fader.Trigger();
    std::vector<float> y = f.Run(6);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(y[i], Down(i, 4));
    }
    EXPECT_EQ(f.switches, 1);
    EXPECT_EQ(y[4], 0.0f);
    EXPECT_EQ(y[5], 0.0f);
    // Untimed: the hold lasts until released.
    EXPECT_EQ(f.Run(100), std::vector<float>(100, 0.0f));
    // The hold of 3 is counted from the release, not from the end of the fade-out: y[0] to y[2]
    // are silent and the fade-in starts at y[3] with weight 0.
    f.fader.Release();
    y = f.Run(10);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[2], 0.0f);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(y[3 + i], 1.0f - Down(i, 4)) << i;
    }
    EXPECT_EQ(y[7], 1.0f);
    EXPECT_EQ(f.fader.GetPhase(), TransitionFader::kIdle);
}

TEST(TransitionFader, ZeroFadeOutSwitchesAtTheFirstBlock)
{
    Fixture f(0, 2, 2);
    f.Run(1);
    f.fader.Trigger();
    f.fader.Release();
    const std::vector<float> y = f.Run(5);
    EXPECT_EQ(f.switches, 1);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_FLOAT_EQ(y[2], 0.0f); // fade-in starts at weight 0
    EXPECT_FLOAT_EQ(y[3], 0.5f);
    EXPECT_EQ(y[4], 1.0f);
}

TEST(TransitionFader, TriggerDuringFadeInIsRememberedWithItsRelease)
{
    Fixture f(2, 2, 4);
    f.Run(1);
    f.fader.Trigger();
    f.fader.Release();
    f.Run(5); // fade-out 2, hold 2, one sample of fade-in
    ASSERT_EQ(f.fader.GetPhase(), TransitionFader::kFadingIn);
    f.fader.Trigger();
    EXPECT_TRUE(f.fader.IsRetriggerPending());
    f.fader.Release();
    // y[0] to y[2] finish the fade-in, y[3] and y[4] fade out with weights 1 and 0.5, y[5] and
    // y[6] hold, and y[7] to y[10] fade in.
    const std::vector<float> y = f.Run(20);
    // Fade-in ends (3 samples), then a new fade-out, a timed hold and a fade-in.
    EXPECT_EQ(f.switches, 2);
    EXPECT_EQ(f.fader.GetPhase(), TransitionFader::kIdle);
    EXPECT_EQ(y[3], 1.0f);
    EXPECT_EQ(y[5], 0.0f);
    EXPECT_EQ(y[19], 1.0f);
}

TEST(TransitionFader, SourceFunctionReplacesTheHoldAndBlendsTheRamps)
{
    Fixture f(4, 3, 4);
    std::vector<float> other(64, -2.0f);
    const float* table[1] = {other.data()};
    std::vector<std::uint32_t> offsets;
    f.fader.SetSourceFunction([&](TransitionFader&, std::uint32_t offset, std::uint32_t) {
        offsets.push_back(offset);
        return table;
    });
    f.Run(1);
    f.fader.Trigger();
    f.fader.Release();
    const std::vector<float> y = f.Run(12);
    // Input and source mix as w * 1 + (1 - w) * -2, which is 3w - 2; with w = 0.854 that is about
    // 0.56.
    EXPECT_FLOAT_EQ(y[1], (1.0f + 2.0f) * Down(1, 4) - 2.0f);
    EXPECT_EQ(y[5], -2.0f);
    EXPECT_FLOAT_EQ(y[8], (1.0f + 2.0f) * (1.0f - Down(1, 4)) - 2.0f);
    // One call per phase within the block: fade-out at 0, hold at 4 after four samples, fade-in at
    // 7 after three more.
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 4, 7}));
}

TEST(TransitionFader, RetriggerWhileHoldingSwitchesAgainAndProcessingAllocatesNothing)
{
    Fixture f;
    f.Run(1);
    f.fader.Trigger();
    f.Run(6);
    ASSERT_EQ(f.fader.GetPhase(), TransitionFader::kHolding);
    f.fader.Trigger();
    EXPECT_EQ(f.switches, 2);
    // The buffer exists before the counter starts, so it is not counted. 256 samples cover the
    // hold of 3, the fade-in of 4 and plain pass-through in one call.
    std::vector<float> x(256, 1.0f);
    float* t[1] = {x.data()};
    XqTest::AllocationCounter counter;
    f.fader.Release();
    f.fader.Process(256, t);
    EXPECT_EQ(counter.Count(), 0u);
    f.fader.StartFadeOut();
    EXPECT_EQ(f.fader.GetPhase(), TransitionFader::kFadingOut);
    f.fader.Stop();
    EXPECT_EQ(f.switches, 3); // stopping mid-fade still switches
    EXPECT_TRUE(f.fader.IsInactive());
}

} // namespace
