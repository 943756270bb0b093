#include "XqBase/Util/WaitCondition.h"
#include "platform/threads/ThreadSupport.h"
#include "tasks/CommandPipe.h"
#include "tasks/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace CommandPipeTests {

namespace {

using Pipe = Atomic::CommandPipeImpl<Atomic::LegacyMutex<Atomic::CriticalSection>>;
using TaskTest::FakeClock;

struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
    void Add(std::string entry)
    {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(entries, {});
    }
};

// Answers each execution from its script (true: travel on), logging what happens to it.
class ScriptedCommand : public Atomic::Command {
public:
    ScriptedCommand(Journal& journal, std::string name, bool highResult, bool lowResult)
        : m_journal(journal), m_name(std::move(name)), m_highResult(highResult), m_lowResult(lowResult)
    {
    }
    ~ScriptedCommand() override { m_journal.Add(m_name + " deleted"); }
    bool ExecuteHigh() override
    {
        m_journal.Add(m_name + " high");
        return m_highResult;
    }
    bool ExecuteLow() override
    {
        m_journal.Add(m_name + " low");
        return m_lowResult;
    }
    void OnSendFromHigh() override { m_journal.Add(m_name + " sent from high"); }
    void OnSendFromLow() override { m_journal.Add(m_name + " sent from low"); }

private:
    Journal& m_journal;
    std::string m_name;
    bool m_highResult;
    bool m_lowResult;
};

class CommandPipeThreaded : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    Atomic::CriticalSection lock{"Test Pipe CritSec"};
    Journal journal;
    int owner = 0;

    std::unique_ptr<Pipe> MakePipe(std::optional<std::uint32_t> timeout = 1024)
    {
        return std::make_unique<Pipe>("Test Pipe", &owner, timeout, &lock, clock);
    }
    ScriptedCommand* Command(const char* name, bool high, bool low)
    {
        return new ScriptedCommand(journal, name, high, low);
    }
};

TEST_F(CommandPipeThreaded, CommandFromHighEndsAfterTheLowSideSaysNo)
{
    auto pipe = MakePipe();
    auto* command = Command("c", true, false);
    pipe->High().Send(command);
    EXPECT_EQ(command->owner, &owner);
    pipe->Low().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c sent from high", "c low", "c deleted"}));
}

TEST_F(CommandPipeThreaded, CommandFromLowEndsOnTheLowSideAfterTheHighSideSaysNo)
{
    auto pipe = MakePipe();
    pipe->Low().Send(Command("c", false, true));
    pipe->Low().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c sent from low", "c high"}));
    pipe->Low().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c deleted"}));
}

TEST_F(CommandPipeThreaded, EndlessCommandVisitsEachSideOncePerPass)
{
    auto pipe = MakePipe();
    pipe->High().Send(Command("c", true, true));
    journal.Take();
    for (int pass = 0; pass < 3; ++pass) {
        pipe->Low().ProcessCommands();
        EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c low", "c high"}));
    }
    pipe.reset();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c deleted"}));
}

TEST_F(CommandPipeThreaded, LowSideTakesOverTheHighInboxAfterTheIdleTimeout)
{
    auto pipe = MakePipe(1024);
    clock->Set(50000);
    pipe->High().ProcessCommands(); // active since T = 50000
    pipe->Low().Send(Command("c", false, false));
    journal.Take();
    clock->Set(50000 + 1023);
    pipe->Low().ProcessCommands();
    EXPECT_TRUE(journal.Take().empty());
    clock->Set(50000 + 1024);
    pipe->Low().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c high"}));
    pipe->Low().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c deleted"}));
}

TEST_F(CommandPipeThreaded, WithoutTimeoutOnlyTheHighSideDrainsUntilItStops)
{
    auto pipe = MakePipe(std::nullopt);
    pipe->Low().Send(Command("c", true, false));
    journal.Take();
    clock->Advance(1000000);
    pipe->Low().ProcessCommands();
    EXPECT_TRUE(journal.Take().empty());
    pipe->High().StopProcessing();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c high"}));
    pipe->Low().Send(Command("d", false, false));
    journal.Take();
    pipe->Low().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c low", "c deleted", "d high"}));
}

TEST_F(CommandPipeThreaded, HighSideDrainsItsOwnInboxWhenActive)
{
    auto pipe = MakePipe(1024);
    pipe->Low().Send(Command("c", true, false));
    journal.Take();
    pipe->High().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c high"}));
    pipe->Low().ProcessCommands();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"c low", "c deleted"}));
}

TEST_F(CommandPipeThreaded, DestroyingThePipeDeletesQueuedCommandsUnexecuted)
{
    auto pipe = MakePipe(std::nullopt);
    pipe->High().Send(Command("to low 1", true, true));
    pipe->Low().Send(Command("to high", true, true));
    pipe->High().Send(Command("to low 2", true, true));
    journal.Take();
    pipe.reset();
    EXPECT_EQ(journal.Take(),
              (std::vector<std::string>{"to low 1 deleted", "to low 2 deleted", "to high deleted"}));
}

TEST_F(CommandPipeThreaded, ThreadMarksHoldTheDrainingThreadOnlyDuringTheDrain)
{
    auto pipe = MakePipe();
    std::optional<std::uint32_t> lowMark;
    std::optional<std::uint32_t> highMark = 77u;
    pipe->SetThreadMarks(&lowMark, &highMark);

    struct MarkReader : Atomic::Command {
        std::optional<std::uint32_t>* mark;
        std::optional<std::uint32_t>* seen;
        bool ExecuteLow() override
        {
            *seen = *mark;
            return false;
        }
        bool ExecuteHigh() override
        {
            *seen = *mark;
            return false;
        }
    };
    std::optional<std::uint32_t> seenLow;
    std::optional<std::uint32_t> seenHigh;
    auto* low = new MarkReader;
    low->mark = &lowMark;
    low->seen = &seenLow;
    auto* high = new MarkReader;
    high->mark = &highMark;
    high->seen = &seenHigh;
    pipe->High().Send(low);
    pipe->Low().Send(high);
    pipe->Low().ProcessCommands();
    const std::uint32_t self = XqPlatform::Threads::CurrentThreadId();
    EXPECT_EQ(seenLow, self);
    EXPECT_EQ(seenHigh, self);
    EXPECT_EQ(lowMark, std::nullopt);
    EXPECT_EQ(highMark, 77u);
}

TEST_F(CommandPipeThreaded, SendingNotifiesTheReceivingSidesWaitCondition)
{
    auto pipe = MakePipe();
    Tasks::WaitCondition lowCondition("Low");
    pipe->Low().SetWaitCondition(&lowCondition);
    Atomic::CriticalSection held("Held");
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        std::lock_guard guard(held);
        woken = lowCondition.Wait(&held, 10000);
    });
    while (lowCondition.GetWaiterCount() == 0) {
        std::this_thread::yield();
    }
    pipe->High().Send(Command("c", false, false));
    waiter.join();
    EXPECT_TRUE(woken.load());
}

// Counts executions of commands that go high once, then low once.
struct Counts {
    std::atomic<int> high{0};
    std::atomic<int> low{0};
    std::atomic<int> deleted{0};
};

class RoundTrip : public Atomic::Command {
public:
    explicit RoundTrip(Counts& counts) : m_counts(counts) {}
    ~RoundTrip() override { ++m_counts.deleted; }
    bool ExecuteHigh() override
    {
        ++m_counts.high;
        // Long enough for the two sides' drains to meet if nothing kept them apart.
        std::this_thread::yield();
        return true;
    }
    bool ExecuteLow() override
    {
        ++m_counts.low;
        return false;
    }

private:
    Counts& m_counts;
};

TEST(ThreadedCommandPipe, HighSideComingBackAfterATakeOverNeverDrainsAlongsideTheLowSide)
{
    auto clock = std::make_shared<FakeClock>();
    Atomic::CriticalSection lock("Race Pipe CritSec");
    Counts counts;
    constexpr int kBatch = 8;
    constexpr int kCommands = 8 * 2000;
    {
        Pipe pipe("Race Pipe", nullptr, 1, &lock, clock);
        std::atomic<bool> lowDone{false};
        std::thread high([&] {
            while (!lowDone.load()) {
                pipe.High().ProcessCommands();
                std::this_thread::yield();
            }
        });
        for (int i = 0; i < kCommands; i += kBatch) {
            for (int j = 0; j < kBatch; ++j) {
                pipe.Low().Send(new RoundTrip(counts));
            }
            // Time passes quickly: the high side keeps timing out and coming back.
            clock->Advance(1);
            pipe.Low().ProcessCommands();
        }
        lowDone = true;
        high.join();
        pipe.High().StopProcessing();
        // Once the high side has stopped, two low passes finish every command.
        pipe.Low().ProcessCommands();
        pipe.Low().ProcessCommands();
        EXPECT_EQ(counts.high.load(), kCommands);
        EXPECT_EQ(counts.low.load(), kCommands);
    }
    EXPECT_EQ(counts.deleted.load(), kCommands);
}

} // namespace

} // namespace CommandPipeTests
