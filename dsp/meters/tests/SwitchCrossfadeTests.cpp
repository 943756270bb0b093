/*
 * Checks the weights and state changes of SwitchCrossfade against the raised cosine formula. Mix
 * turns the crossfade weight into plain samples, so the ramp tests can read it directly. A
 * one-frame Mix comes first in them to clear the immediate mode of a new object; without it the
 * next SetTarget would jump instead of ramping. The last two tests use their own buffers for Snap
 * and for Capture with Apply.
 */
#include "dsp/meters/SwitchCrossfade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using DSP::SwitchCrossfade;

namespace {

// One channel: source 1, destination 0, so that the output is the ramp weight itself.
std::vector<float> Mix(SwitchCrossfade& x, std::uint32_t frames, bool smooth = true)
{
    std::vector<float> s(frames, 1.0f), d(frames, 0.0f);
    const float* src[1] = {s.data()};
    float* dst[1] = {d.data()};
    if (smooth) {
        x.ProcessSmooth(frames, src, dst);
    } else {
        x.Process(frames, src, dst);
    }
    return d;
}

} // namespace

TEST(SwitchCrossfade, StateTable)
{
    struct Step {
        bool target;
        std::uint32_t frames;
        SwitchCrossfade::State state;
    };
    SwitchCrossfade x(1, 100);
    Mix(x, 1); // clears immediate
    // The ramp lasts 100 frames: after 99 it is one short, and the next single frame settles it. A
    // row of 0 frames reads the state straight after SetTarget.
    const Step steps[] = {
        {true, 0, SwitchCrossfade::kEngaging},      {true, 99, SwitchCrossfade::kEngaging},
        {true, 1, SwitchCrossfade::kEngaged},       {false, 0, SwitchCrossfade::kDisengaging},
        {false, 100, SwitchCrossfade::kDisengaged}, {false, 10, SwitchCrossfade::kDisengaged},
    };
    for (const Step& s : steps) {
        x.SetTarget(s.target);
        Mix(x, s.frames);
        EXPECT_EQ(x.GetState(), s.state) << s.target << " " << s.frames;
    }
}

TEST(SwitchCrossfade, RampIsRaisedCosineAndReversesFromMirror)
{
    SwitchCrossfade x(1, 1000);
    Mix(x, 1);
    x.SetTarget(true);
    const std::vector<float> first = Mix(x, 100);
    for (std::uint32_t i = 0; i < 100; ++i) {
        const float w = 0.5f - 0.5f * std::cos(static_cast<float>(i) * std::numbers::pi_v<float> / 1000.0f);
        EXPECT_NEAR(first[i], w, 1e-6f) << i;
    }
    x.SetTarget(false);
    EXPECT_EQ(x.GetState(), SwitchCrossfade::kDisengaging);
    // The position is mirrored within the ramp: 1000 - 1 - 100 = 899. That leaves 101 frames, so
    // the next Mix ends exactly in kDisengaged.
    EXPECT_EQ(x.GetRampPosition(), 899u);
    // Continuity: the output picks up where the ramp in left it.
    const std::vector<float> back = Mix(x, 101);
    EXPECT_NEAR(back[0], first[99], 2e-3f);
    for (std::uint32_t i = 1; i < 101; ++i) {
        EXPECT_LE(back[i], back[i - 1]);
    }
    EXPECT_EQ(x.GetState(), SwitchCrossfade::kDisengaged);
}

TEST(SwitchCrossfade, RampOfOneKeepsDestinationForOneFrame)
{
    SwitchCrossfade x(1, 0);
    // A length of 0 is raised to 1. The first ramp frame has weight 0.5 - 0.5 * cos(0) = 0, hence
    // one frame of destination.
    EXPECT_EQ(x.GetRampLength(), 1u);
    Mix(x, 1);
    x.SetTarget(true);
    const std::vector<float> out = Mix(x, 3);
    EXPECT_EQ(out, (std::vector<float>{0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(x.GetState(), SwitchCrossfade::kEngaged);
}

TEST(SwitchCrossfade, SnapCopiesAndKeepsNextSwitchImmediate)
{
    SwitchCrossfade x(2, 500);
    x.SetTarget(true);
    x.Snap();
    std::vector<float> s0(64, 0.25f), s1(64, -0.5f), d0(64, 3.0f), d1(64, 4.0f);
    const float* src[2] = {s0.data(), s1.data()};
    float* dst[2] = {d0.data(), d1.data()};
    x.Process(64, src, dst);
    EXPECT_EQ(d0, s0);
    EXPECT_EQ(d1, s1);
    // Process, unlike the ProcessSmooth in Mix, leaves the immediate mode on, so this switch skips
    // the 500-frame ramp.
    x.SetTarget(false);
    EXPECT_EQ(x.GetState(), SwitchCrossfade::kDisengaged);

    // Settled and disengaged: the destination stays bit-identical.
    std::vector<float> keep(64, 0.123f), dest = keep;
    float* d[2] = {dest.data(), dest.data()};
    x.ProcessSmooth(64, src, d);
    EXPECT_EQ(dest, keep);
}

TEST(SwitchCrossfade, CaptureAndApplyFadeTowardsSavedInput)
{
    SwitchCrossfade x(1, 4);
    x.EnsureCapacity(8);
    std::vector<float> buffer(8, 1.0f); // the dry input
    float* channels[1] = {buffer.data()};
    x.Capture(8, channels); // clears immediate: the switch below ramps
    x.SetTarget(true);
    std::fill(buffer.begin(), buffer.end(), 0.0f); // processed output
    x.Apply();
    // With 1 saved and 0 in the buffer, the output is the weight of the saved input: 0, then about
    // 0.146, and 1 once the 4 frames are over.
    const float w1 = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> / 4.0f);
    EXPECT_FLOAT_EQ(buffer[0], 0.0f);
    EXPECT_FLOAT_EQ(buffer[1], w1);
    EXPECT_FLOAT_EQ(buffer[7], 1.0f);
}
