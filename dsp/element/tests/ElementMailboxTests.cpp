#include "dsp/element/ElementImpl.h"
#include "tools/testsupport/TestElementHost.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ElementMailboxTests {

namespace {

using XqTest::TestElementHost;

const DSP::ChannelConfig kStereo = static_cast<DSP::ChannelConfig>(1);

class Probe : public DSP::ElementImpl {
public:
    Probe(DSP::ElementHost* host, const char* name = "Probe")
        : DSP::ElementImpl(host, name, 48000.0f, kStereo, DSP::ElementOptions{})
    {
    }
    std::vector<std::string> log;
    int delivered = 0;

protected:
    void OnCommandsDelivered() override { ++delivered; }
};

// Records its name on each side; optionally keeps circulating.
class Note final : public DSP::DSPCommand {
public:
    Note(std::vector<std::string>* log, std::string name, int processingRounds = 1)
        : m_log(log), m_name(std::move(name)), m_rounds(processingRounds)
    {
    }
    bool Execute() override
    {
        m_log->push_back(m_name);
        return --m_rounds > 0;
    }
    bool ExecuteUI() override
    {
        m_log->push_back("ui " + m_name);
        return m_rounds > 0;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_rounds;
};

TEST(ElementMailboxThreaded, StoppedHostRunsCommandsAtOnceOnThePostingThread)
{
    TestElementHost host;
    Probe e(&host);
    e.PostCommand(new Note(&e.log, "a"));
    e.PostCommand(new Note(&e.log, "b"));
    EXPECT_EQ(e.log, (std::vector<std::string>{"a", "b"}));
    // One-shot commands are finished (and deleted) before PostCommand returns.
    EXPECT_EQ(host.posted, 2);
    EXPECT_EQ(host.finished, 2);
}

TEST(ElementMailboxThreaded, QueuedCommandsRunAtTheNextBlockInPostingOrder)
{
    TestElementHost host;
    Probe e(&host);
    host.processingActive = true;
    for (const char* n : {"a", "b", "c"})
        e.PostCommand(new Note(&e.log, n));
    EXPECT_TRUE(e.log.empty());
    float left[4] = {}, right[4] = {};
    float* channels[] = {left, right};
    e.ProcessInPlace(4, channels);
    EXPECT_EQ(e.log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(host.finished, 0); // finished only on the UI thread
    e.ServiceCommandQueues();
    EXPECT_EQ(host.finished, 3);
}

TEST(ElementMailboxThreaded, BusyLockQueuesAndALaterImmediatePostKeepsOrder)
{
    TestElementHost host;
    Probe e(&host);
    {
        std::unique_lock<Atomic::CriticalSection> held(host.lock);
        std::thread other([&] { e.PostCommand(new Note(&e.log, "queued")); });
        other.join();
    }
    EXPECT_TRUE(e.log.empty());
    e.PostCommand(new Note(&e.log, "later"));
    EXPECT_EQ(e.log, (std::vector<std::string>{"queued", "later"}));
}

TEST(ElementMailboxThreaded, ShuttleCirculatesUntilCancelled)
{
    TestElementHost host;
    host.processingActive = true;
    Probe e(&host);
    auto* shuttle = new Note(&e.log, "s", 1000);
    e.PostCommand(shuttle);
    float l[1] = {}, r[1] = {};
    float* ch[] = {l, r};
    for (int i = 0; i < 3; ++i) {
        e.ProcessInPlace(1, ch);
        e.ServiceCommandQueues();
    }
    EXPECT_EQ(e.log, (std::vector<std::string>{"s", "ui s", "s", "ui s", "s", "ui s"}));
    shuttle->Cancel();
    e.ProcessInPlace(1, ch);
    e.ServiceCommandQueues();
    EXPECT_EQ(host.finished, 1);
    EXPECT_EQ(e.log.back(), "s");
}

TEST(ElementMailboxThreaded, FullReturnQueueKeepsCommandsForTheNextDelivery)
{
    TestElementHost host;
    host.processingActive = true;
    Probe e(&host);
    const int count = 1500; // more than the way back holds (1023)
    for (int i = 0; i < count; ++i)
        e.PostCommand(new Note(&e.log, std::to_string(i)));
    float l[1] = {}, r[1] = {};
    float* ch[] = {l, r};
    e.ProcessInPlace(1, ch);
    EXPECT_EQ(e.log.size(), 1023u);
    e.ServiceCommandQueues();
    e.ProcessInPlace(1, ch);
    e.ServiceCommandQueues();
    ASSERT_EQ(e.log.size(), std::size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(e.log[i], std::to_string(i));
    EXPECT_EQ(host.finished, count);
}

TEST(ElementMailboxThreaded, PauseHoldsLaterCommandsAndAStoppedHostDrainsThem)
{
    TestElementHost host;
    host.processingActive = true;
    Probe parent(&host, "Parent");
    Probe child(&host, "Child");
    parent.AddChild(&child);
    parent.PostCommand(new Note(&parent.log, "before"));
    parent.PauseDSPCommandQueueUI();
    parent.PostCommand(new Note(&parent.log, "after"));
    child.PostCommand(new Note(&child.log, "child"));
    float l[1] = {}, r[1] = {};
    float* ch[] = {l, r};
    parent.ProcessInPlace(1, ch); // children are delivered before the parent's own commands
    EXPECT_EQ(parent.log, (std::vector<std::string>{"before"}));
    EXPECT_EQ(child.log, (std::vector<std::string>{"child"}));
    child.PostCommand(new Note(&child.log, "child later"));
    parent.ProcessInPlace(1, ch);
    EXPECT_EQ(child.log.size(), 1u); // a paused parent also stops its children
    host.processingActive = false;
    parent.ServiceCommandQueues();
    EXPECT_EQ(parent.log, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(child.log, (std::vector<std::string>{"child", "child later"}));
}

TEST(ElementMailboxThreaded, ACommandThatThrowsOnTheProcessingSideIsFinishedAndDeliveryGoesOn)
{
    struct Throwing final : DSP::DSPCommand {
        bool Execute() override { throw std::runtime_error("module failure"); }
    };
    TestElementHost host;
    host.processingActive = true;
    Probe e(&host);
    e.PostCommand(new Throwing);
    e.PostCommand(new Note(&e.log, "next"));
    float l[1] = {}, r[1] = {};
    float* ch[] = {l, r};
    EXPECT_NO_THROW(e.ProcessInPlace(1, ch));
    EXPECT_EQ(e.log, (std::vector<std::string>{"next"}));
    e.ServiceCommandQueues();
    EXPECT_EQ(host.finished, 2);
}

TEST(ElementMailboxThreaded, DestructionFinishesCommandsWithoutRunningThem)
{
    TestElementHost host;
    host.processingActive = true;
    std::vector<std::string> log;
    {
        Probe e(&host);
        e.PostCommand(new Note(&log, "never"));
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(host.finished, 1);
}

} // namespace

} // namespace ElementMailboxTests
