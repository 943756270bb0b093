/*
 * Drives a PulseOverlayTimer through a WindowAnimator with a hand-set clock and records what its
 * clients are told. The pulse loops through four phases of 500 ticks: 1 holds at 255, 2 fades out,
 * 3 holds at 0 and 4 fades in. Clients receive a phase number and a rounded level on registration
 * and again at animator steps, so a test sets the time, steps, and reads the last recorded pair.
 */
#include "canvas/draw/PulseOverlayTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace PulseOverlayTimerTests {

namespace {

using UI::PulseOverlayTimer;
using Pulse = std::pair<std::uint32_t, int>;

struct Client : UI::PulseOverlayTimerClient {
    std::vector<Pulse> pulses;
    void OnPulse(std::uint32_t state, std::uint8_t level) override { pulses.push_back({state, level}); }
    // The pair 99, -1 means no pulse yet; OnPulse receives the level as a uint8_t, so a real one
    // cannot be negative.
    Pulse Last() const { return pulses.empty() ? Pulse{99, -1} : pulses.back(); }
};

// The clock lambda captures this, so a Fixture must stay where it was built. The animator is
// declared before the timer that refers to it and so outlives it.
struct Fixture {
    std::uint32_t now = 1000;
    UI::WindowAnimator animator{[this] { return now; }};
    PulseOverlayTimer timer{animator, "MainPluginWindow Pulse Overlay Timer"};
    void StepAt(std::uint32_t tick)
    {
        now = tick;
        animator.Step();
    }
};

TEST(PulseOverlayTimer, CyclesThroughFourPhases)
{
    Fixture f;
    Client a;
    f.timer.AddClient(&a, false);
    f.timer.AddClient(&a, false); // one record
    EXPECT_EQ(a.Last(), (Pulse{1, 255}));
    const std::size_t perStep = a.pulses.size();
    f.StepAt(1250);
    // A client recorded twice would receive two pulses in this step.
    EXPECT_EQ(a.pulses.size(), perStep + 1);
    // With the start at 1000, 1750 is halfway through the fade-out and 127.5 rounds to 128. At
    // 1900 a fifth of the fade is left: 255 * 0.2 = 51.
    struct Case {
        std::uint32_t at;
        Pulse expected;
    } cases[] = {
        {1500, {2, 255}}, {1750, {2, 128}}, {1900, {2, 51}}, {2000, {3, 0}}, {2250, {3, 0}},
        {2500, {4, 0}},   {2750, {4, 128}}, {3000, {1, 255}}, {3500, {2, 255}},
    };
    for (const auto& c : cases) {
        f.StepAt(c.at);
        EXPECT_EQ(a.Last(), c.expected) << c.at;
        EXPECT_EQ(f.timer.GetClientState(&a), c.expected.first) << c.at;
        EXPECT_EQ(f.timer.GetClientLevel(&a), c.expected.second) << c.at;
    }
    EXPECT_EQ(f.animator.CountTagged(PulseOverlayTimer::kAnimationKey), 1u);
}

TEST(PulseOverlayTimer, LateClientsShowLitUntilTheNextFadeOut)
{
    Fixture f;
    Client a, b;
    f.timer.AddClient(&a, true); // starts dark
    EXPECT_EQ(a.Last(), (Pulse{3, 0}));
    f.timer.AddClient(&b, false);
    f.StepAt(1250);
    EXPECT_EQ(a.Last(), (Pulse{3, 0}));
    EXPECT_EQ(b.Last(), (Pulse{1, 255}));
    EXPECT_EQ(f.timer.GetClientState(&b), 1u);
    f.StepAt(1500); // a phase ends at the step that reaches its end
    f.StepAt(1750); // fading in
    EXPECT_EQ(a.Last(), (Pulse{4, 128}));
    EXPECT_EQ(b.Last(), (Pulse{1, 255}));
    f.StepAt(2000);
    f.StepAt(2500); // the fade-out starts: b joins the common level
    f.StepAt(2750);
    EXPECT_EQ(a.Last(), (Pulse{2, 128}));
    EXPECT_EQ(b.Last(), (Pulse{2, 128}));

    // Removing the last client mid-fade stops the pulse without telling it.
    f.timer.RemoveClient(&a);
    const std::size_t told = b.pulses.size();
    f.timer.RemoveClient(&b);
    EXPECT_EQ(b.pulses.size(), told);
    EXPECT_FALSE(f.animator.IsTagged(PulseOverlayTimer::kAnimationKey));
    EXPECT_EQ(f.timer.GetPhase(), 0u);
    EXPECT_EQ(f.timer.GetClientLevel(&b), 0);
    f.StepAt(5000);
    EXPECT_EQ(b.pulses.size(), told);

    // Registering again restarts the cycle from the chosen phase.
    f.timer.AddClient(&b, true);
    EXPECT_EQ(b.Last(), (Pulse{3, 0}));
    f.StepAt(5500);
    // The dark phase ends at 5000 + 500, and the fade-in begins at level 0.
    EXPECT_EQ(b.Last(), (Pulse{4, 0}));
}

TEST(PulseOverlayTimer, LevelRoundsTheAnimatedValue)
{
    Fixture f;
    Client a;
    f.timer.AddClient(&a, false);
    struct Case {
        float value;
        int level;
    } cases[] = {{127.5f, 128}, {254.4f, 254}, {0.49f, 0}, {255.0f, 255}};
    for (const auto& c : cases) {
        // Sets the value and calls the step hook directly, so the rounding is checked without the
        // clock.
        f.timer.SetAnimatedValue(c.value);
        f.timer.OnAnimationStep();
        EXPECT_EQ(a.Last().second, c.level) << c.value;
    }
}

TEST(PulseOverlayTimer, DestroyingTheTimerEndsItsAnimations)
{
    std::uint32_t now = 0;
    UI::WindowAnimator animator([&] { return now; });
    Client a;
    {
        PulseOverlayTimer timer(animator, "pulse");
        timer.AddClient(&a, false);
        EXPECT_EQ(animator.GetAnimations().size(), 1u);
    }
    EXPECT_TRUE(animator.GetAnimations().empty());
    // Well past a 500-tick phase: an animation left behind would be stepped against the destroyed
    // timer.
    now = 600;
    animator.Step();
}

} // namespace

} // namespace PulseOverlayTimerTests
