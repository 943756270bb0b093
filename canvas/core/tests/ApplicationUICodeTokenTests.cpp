/*
 * Checks that a token bracketing UI code switches the thread's floating-point mode on the way in,
 * puts the old mode back on the way out and keeps a second thread outside meanwhile. The tests
 * write a known mode, step the token through entries and exits, and read the mode back after the
 * steps. Two tests stay on one thread and hold a ModeRestorer, so the runner's own mode survives
 * them; the last one sets two threads against each other over one token.
 */
#include "canvas/core/ApplicationUICodeToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using UI::ApplicationUICodeToken;

namespace {

constexpr std::uint32_t kPowerOn = 0x1F80;
constexpr std::uint32_t kRoundTowardZero = 0x6000;

// Puts the thread's mode back however a test ends.
class ModeRestorer {
public:
    ModeRestorer() : m_saved(FloatingPointMode::Read()) {}
    ~ModeRestorer() { FloatingPointMode::Write(m_saved); }

private:
    std::uint32_t m_saved;
};

} // namespace

TEST(ApplicationUICodeToken, FirstEntrySetsTheModeAndLastExitRestoresIt)
{
    ModeRestorer restorer;
    // Entering adds bits and keeps the rest: 0x1F80 becomes 0x9FC0, which is 0x1F80 | 0x8040. The
    // second case starts with the rounding bits set, 0x7F80, and must show 0xFFC0 inside, so a
    // token that wrote a fixed value would fail.
    struct Case {
        std::uint32_t before;
        std::uint32_t inside;
    } cases[] = {{kPowerOn, 0x9FC0}, {kPowerOn | kRoundTowardZero, 0x9FC0 | kRoundTowardZero}};
    for (const Case& c : cases) {
        ApplicationUICodeToken token;
        FloatingPointMode::Write(c.before);
        {
            token.Enter();
            EXPECT_EQ(FloatingPointMode::Read(), c.inside);
            // A nested entry and exit leave the mode alone, whatever canvas code did to it.
            FloatingPointMode::Write(c.inside & ~FloatingPointMode::kDenormalsAreZero);
            token.Enter();
            EXPECT_EQ(FloatingPointMode::Read(), c.inside & ~FloatingPointMode::kDenormalsAreZero);
            token.Leave();
            EXPECT_EQ(FloatingPointMode::Read(), c.inside & ~FloatingPointMode::kDenormalsAreZero);
            token.Leave();
        }
        EXPECT_EQ(FloatingPointMode::Read(), c.before);
    }
}

TEST(ApplicationUICodeToken, ReenteringOrDyingWhileEnteredRestoresTheFirstMode)
{
    ModeRestorer restorer;
    FloatingPointMode::Write(kPowerOn);
    {
        ApplicationUICodeToken token;
        token.OnEntered();
        // The mode is already 0x9FC0 here. If this second call saved it again, OnLeaving would put
        // back 0x9FC0 instead of kPowerOn.
        token.OnEntered();
        EXPECT_EQ(FloatingPointMode::Read(), 0x9FC0u);
        token.OnLeaving();
        EXPECT_EQ(FloatingPointMode::Read(), kPowerOn);
        // Left entered on purpose: the token's destructor at the end of the block has to restore
        // the mode.
        token.OnEntered();
    }
    EXPECT_EQ(FloatingPointMode::Read(), kPowerOn);
}

TEST(ApplicationUICodeTokenThreaded, ExcludesOtherThreadsAndSetsTheirOwnMode)
{
    ApplicationUICodeToken token;
    std::atomic<bool> held{true};
    std::atomic<bool> enteredWhileHeld{false};
    std::atomic<std::uint32_t> otherInside{0};
    std::atomic<std::uint32_t> otherAfter{0};
    std::thread other;
    {
        token.Enter();
        other = std::thread([&] {
            // The mode belongs to the thread, so the new thread needs its own known start before
            // it enters.
            FloatingPointMode::Write(kPowerOn);
            token.Enter();
            enteredWhileHeld = held.load();
            otherInside = FloatingPointMode::Read();
            token.Leave();
            otherAfter = FloatingPointMode::Read();
        });
        // Gives the other thread time to reach Enter while the token is held. If it starts later
        // than this, the test still passes but proves less.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Cleared before Leave, so a thread let in by that Leave reads false. Reading true would
        // mean that both threads were inside together.
        held = false;
        token.Leave();
    }
    other.join();
    EXPECT_FALSE(enteredWhileHeld);
    EXPECT_EQ(otherInside, 0x9FC0u);
    EXPECT_EQ(otherAfter, kPowerOn);
}
