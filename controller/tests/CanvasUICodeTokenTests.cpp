#include "controller/CanvasUICodeToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using UI::CanvasUICodeToken;
using UI::CanvasUICodeTokenSentry;
using UI::CanvasUILockHolder;

// Counts what the token does with its lock and hooks.
struct Record {
    std::recursive_mutex mutex;
    std::atomic<int> acquired{0};
    std::atomic<int> pausesEnded{0};
    std::vector<std::string> hooks;
};

class RecordingToken : public CanvasUICodeToken {
public:
    explicit RecordingToken(const std::shared_ptr<Record>& record)
        : CanvasUICodeToken(
              [record]() -> LockHolder {
                  ++record->acquired;
                  return std::unique_lock<std::recursive_mutex>(record->mutex);
              },
              [record]() -> LockHolder {
                  return std::shared_ptr<void>(nullptr, [record](void*) { ++record->pausesEnded; });
              }),
          m_record(record)
    {
    }
    void OnEntered() override { m_record->hooks.push_back("entered"); }
    void OnLeaving() override { m_record->hooks.push_back("leaving"); }
    bool IsEntryRefused() override { return refuse; }
    bool refuse = false;

private:
    std::shared_ptr<Record> m_record;
};

// Whether another thread could take the lock right now.
bool FreeForOthers(std::recursive_mutex& mutex)
{
    bool free = false;
    std::thread([&] {
        free = mutex.try_lock();
        if (free)
            mutex.unlock();
    }).join();
    return free;
}

struct CanvasUICodeTokenThreadedTest : ::testing::Test {
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::shared_ptr<RecordingToken> token = std::make_shared<RecordingToken>(record);
    const std::vector<std::string> enteredAndLeft{"entered", "leaving"};
};

TEST_F(CanvasUICodeTokenThreadedTest, NestedEntriesHoldTheLockOnceAndRunEachHookOnce)
{
    {
        std::optional<CanvasUICodeTokenSentry> outer = CanvasUICodeTokenSentry::TryEnter(token);
        ASSERT_TRUE(outer);
        token->Enter();
        token->Enter();
        EXPECT_EQ(token->GetDepth(), 3);
        EXPECT_FALSE(FreeForOthers(record->mutex));
        token->Leave();
        token->Leave();
        EXPECT_EQ(record->hooks, std::vector<std::string>{"entered"});
        EXPECT_FALSE(FreeForOthers(record->mutex));
    }
    EXPECT_EQ(token->GetDepth(), 0);
    EXPECT_EQ(record->hooks, enteredAndLeft);
    EXPECT_TRUE(FreeForOthers(record->mutex));
}

TEST_F(CanvasUICodeTokenThreadedTest, NullTokenSentryIsEnteredAndLocksNothing)
{
    std::optional<CanvasUICodeTokenSentry> sentry = CanvasUICodeTokenSentry::TryEnter(nullptr);
    EXPECT_TRUE(sentry);
    // Moving a sentry moves its single leave.
    std::optional<CanvasUICodeTokenSentry> real = CanvasUICodeTokenSentry::TryEnter(token);
    CanvasUICodeTokenSentry moved(std::move(*real));
    real.reset();
    EXPECT_EQ(token->GetDepth(), 1);
    *sentry = std::move(moved);
    EXPECT_EQ(token->GetDepth(), 1);
    sentry.reset();
    EXPECT_EQ(token->GetDepth(), 0);
    EXPECT_EQ(record->hooks, enteredAndLeft);
    EXPECT_FALSE(UI::PauseCanvasUserCode(nullptr).HoldsSomething());
}

TEST_F(CanvasUICodeTokenThreadedTest, RefusedEntryUndoesItself)
{
    token->refuse = true;
    EXPECT_FALSE(CanvasUICodeTokenSentry::TryEnter(token));
    EXPECT_EQ(token->GetDepth(), 0);
    EXPECT_EQ(record->hooks, enteredAndLeft);
    EXPECT_TRUE(FreeForOthers(record->mutex));

    // Refused inside a held token: the depth and the lock stay as they were.
    token->Enter();
    record->hooks.clear();
    EXPECT_FALSE(CanvasUICodeTokenSentry::TryEnter(token));
    EXPECT_EQ(token->GetDepth(), 1);
    EXPECT_TRUE(record->hooks.empty());
    EXPECT_FALSE(FreeForOthers(record->mutex));
    token->Leave();
}

TEST_F(CanvasUICodeTokenThreadedTest, SuspendGivesEveryLevelUpAndResumeTakesThemBack)
{
    for (int i = 0; i < 3; ++i)
        token->Enter();
    record->hooks.clear();
    CanvasUICodeToken::PauseState state = token->Suspend();
    EXPECT_EQ(state.depth, 3);
    EXPECT_EQ(token->GetDepth(), 0);
    EXPECT_TRUE(FreeForOthers(record->mutex));
    EXPECT_EQ(record->pausesEnded, 0);
    token->Resume(std::move(state));
    EXPECT_EQ(record->pausesEnded, 1);
    EXPECT_EQ(token->GetDepth(), 3);
    EXPECT_FALSE(FreeForOthers(record->mutex));
    EXPECT_EQ(record->hooks, (std::vector<std::string>{"leaving", "entered"}));
    for (int i = 0; i < 3; ++i)
        token->Leave();
    EXPECT_TRUE(FreeForOthers(record->mutex));

    // Unheld: nothing to give up and nothing taken back.
    record->hooks.clear();
    const int acquiredBefore = record->acquired;
    CanvasUICodeToken::PauseState idle = token->Suspend();
    EXPECT_EQ(idle.depth, 0);
    token->Resume(std::move(idle));
    EXPECT_EQ(record->acquired, acquiredBefore);
    EXPECT_EQ(token->GetDepth(), 0);
    EXPECT_TRUE(record->hooks.empty());
    EXPECT_EQ(record->pausesEnded, 2);
}

TEST_F(CanvasUICodeTokenThreadedTest, PauseHolderResumesOrOnlyEndsItsPause)
{
    token->Enter();
    token->Enter();
    {
        CanvasUILockHolder paused = PauseCanvasUserCode(token);
        CanvasUILockHolder moved = std::move(paused);
        EXPECT_EQ(token->GetDepth(), 0);
        EXPECT_TRUE(FreeForOthers(record->mutex));
    }
    EXPECT_EQ(token->GetDepth(), 2);
    EXPECT_EQ(record->pausesEnded, 1);

    CanvasUILockHolder outliving = PauseCanvasUserCode(token);
    std::weak_ptr<RecordingToken> gone = token;
    token.reset();
    EXPECT_TRUE(gone.expired());
    const int acquiredBefore = record->acquired;
    outliving.Reset();
    EXPECT_EQ(record->pausesEnded, 2);
    EXPECT_EQ(record->acquired, acquiredBefore);
    EXPECT_TRUE(FreeForOthers(record->mutex));
}

// A critical-section token with no hooks of its own, as a program builds it.
class SectionToken : public CanvasUICodeToken {
public:
    SectionToken() : CanvasUICodeToken(std::make_shared<Atomic::CriticalSection>(XqCore::Private::String("test"))) {}
};

TEST(CanvasUICodeTokenThreaded, OtherThreadWaitsUntilThePauseAndResumeWaitsForIt)
{
    auto token = std::make_shared<SectionToken>();
    std::atomic<int> step{0};
    std::atomic<bool> otherEntered{false};
    std::atomic<bool> otherLeft{false};
    std::atomic<bool> otherInsideWhileResumed{false};

    token->Enter();
    std::thread other([&] {
        step = 1;
        std::optional<CanvasUICodeTokenSentry> sentry = CanvasUICodeTokenSentry::TryEnter(token);
        otherEntered = true;
        while (step.load() < 2)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        otherLeft = true;
    });
    while (step.load() < 1)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(otherEntered);
    {
        CanvasUILockHolder paused = PauseCanvasUserCode(token);
        while (!otherEntered.load())
            std::this_thread::yield();
        step = 2;
    }
    // The resume above waited until the other thread left.
    otherInsideWhileResumed = !otherLeft.load();
    EXPECT_FALSE(otherInsideWhileResumed);
    EXPECT_EQ(token->GetDepth(), 1);
    token->Leave();
    other.join();
}

} // namespace
