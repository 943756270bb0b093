/*
 * Runs chains of steps and checks on which channel, in which round and in what order they run, and
 * that their callables are destroyed. MakeChain and Then add steps, Join appends another chain,
 * and Repeat makes a loop steered by LoopResult. Once started, a chain advances as a test drains
 * the map's queues with ConsumeWork, or inline when a step stays on its channel or the map is
 * gone. Token captures report to the fixture's Census, so a count of zero means that no node
 * carrying one is left.
 */
#include "tasks/LockFreeQueueExecutor.h"
#include "tasks/OperationChain.h"
#include "tasks/tests/DiagnosticCapture.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace OperationChainTests {

namespace {

using namespace OperationChain;

constexpr int P = static_cast<int>(ExecutionChannel::Processing);
constexpr int U = static_cast<int>(ExecutionChannel::UI);

// Counts live captures so a test sees every node (and the work it carried) destroyed.
struct Census {
    int alive = 0;
    int made = 0;
};
// Every constructor, copy and move included, adds one and the destructor takes one off. A
// moved-from token therefore still counts until it is destroyed, and a double destruction would
// push the count below zero. The census is not owned and must outlive its tokens.
struct Token {
    Census* census;
    explicit Token(Census* c) : census(c)
    {
        ++census->alive;
        ++census->made;
    }
    Token(const Token& o) : census(o.census)
    {
        ++census->alive;
        ++census->made;
    }
    Token(Token&& o) noexcept : census(o.census)
    {
        ++census->alive;
        ++census->made;
    }
    ~Token() { --census->alive; }
};

// The fixture owns the map, while the chains get only the weak pointer. Resetting map is thus
// enough to make its executors vanish under a waiting or an unstarted chain.
class OperationChainTest : public ::testing::Test {
protected:
    std::shared_ptr<ExecutorMap> map = std::make_shared<ExecutorMap>(std::vector<std::int32_t>{P, U});
    std::weak_ptr<ExecutorMap> weak = map;
    Census census;
    std::vector<std::string> log;

    void Start(int channel, Chain<void, void> chain)
    {
        // The channel tells the chain where it is started from: a first step that uses ContinueOn
        // with that same channel runs before this returns, one on another channel is queued. The
        // object returned by Execute is dropped here, and the chain goes on without it.
        Execute(ExecutionContext(weak, channel), std::move(chain));
    }
};

TEST_F(OperationChainTest, SingleStepRunsOnItsExecutorAndFreesEverything)
{
    Start(U, MakeChain(ContinueOn(weak, P), [this, t = Token(&census)] { log.push_back("step"); }));
    EXPECT_TRUE(log.empty());
    // The single live token sits in the chain's node, waiting in the queue; the temporaries it
    // passed through are gone.
    EXPECT_EQ(census.alive, 1);
    map->ConsumeWork(P);
    EXPECT_EQ(log, std::vector<std::string>{"step"});
    EXPECT_EQ(census.alive, 0);
}

TEST_F(OperationChainTest, ValuesFlowFromStepToStepAcrossChannels)
{
    auto chain = MakeChain(ContinueOn(weak, P), [] {
                     return 20;
                 }).Then(ContinueOn(weak, U), [](int x) {
                       return std::to_string(x + 1);
                   }).Then(ContinueOn(weak, U), [this](std::string s) { log.push_back(s); });
    Start(U, std::move(chain));
    // The first step is queued on P, so draining U now does nothing. Draining P yields 20 and
    // queues the second step on U, which makes "21"; the third step stays on U and runs within
    // that same drain.
    map->ConsumeWork(U);
    EXPECT_TRUE(log.empty());
    map->ConsumeWork(P);
    EXPECT_TRUE(log.empty());
    map->ConsumeWork(U);
    EXPECT_EQ(log, std::vector<std::string>{"21"});

    // A chain whose first step takes a value joins after one that produces it.
    auto tail =
        MakeChain(ContinueOn(weak, P), [this](int x) { log.push_back("joined " + std::to_string(x)); });
    // Started from U, so the step giving 7 runs inline and the joined step is already queued when
    // P is drained.
    Start(U, MakeChain(ContinueOn(weak, U), [] { return 7; }).Join(std::move(tail)));
    map->ConsumeWork(P);
    EXPECT_EQ(log.back(), "joined 7");
}

TEST_F(OperationChainTest, ContinueOnSameChannelRunsInlineAndDeferredWaitsForTheNextRound)
{
    auto chain = MakeChain(ContinueOn(weak, P), [this] {
                     log.push_back("first");
                 }).Then(ContinueOn(weak, P), [this] {
                       log.push_back("inline");
                   }).Then(ContinueOnDeferred(weak, P), [this] { log.push_back("deferred"); });
    Start(U, std::move(chain));
    // Posted for the chain's launch channel and its target, so it lands behind the first step and
    // marks where that step's work item ends.
    map->FindPtr({U, P})->Execute([this] { log.push_back("posted after"); });
    map->ConsumeWork(P);
    // "inline" ran inside the first step's work item, before the next queued item.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "inline", "posted after"}));
    // The deferred step was queued while P was being drained, so it waits for a second drain even
    // though it stays on the same channel.
    map->ConsumeWork(P);
    EXPECT_EQ(log.back(), "deferred");
}

TEST_F(OperationChainTest, DeferredFirstStepFromUiRunsInTheNextProcessingRound)
{
    Start(U, MakeChain(ContinueOnDeferred(weak, P), [this] { log.push_back("p"); }));
    map->ConsumeWork(U);
    EXPECT_TRUE(log.empty());
    map->ConsumeWork(P);
    EXPECT_EQ(log, std::vector<std::string>{"p"});
}

TEST_F(OperationChainTest, WithoutAMapEveryStepRunsAtOnceInOrder)
{
    auto chain = MakeChain(ContinueOn(weak, P), [this] {
                     log.push_back("a");
                 }).Then(ContinueOnDeferred(weak, U), [this] {
                       log.push_back("b");
                   }).Then(ContinueOn(weak, P), [this, t = Token(&census)] { log.push_back("c"); });
    // Dropped after the chain was built but before it starts: steps look their executor up when
    // they are dispatched, so the channels named above no longer matter and even the deferred step
    // runs inside Start.
    map.reset();
    Start(U, std::move(chain));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(census.alive, 0);
}

TEST_F(OperationChainTest, UnstartedChainDestroysEveryNodeIncludingLoops)
{
    {
        auto body =
            MakeChain(ContinueOnDeferred(weak, P), [t = Token(&census)] { return LoopResult(Loop<>{}); });
        // Three tokens: the head step, the loop body and the step after the loop. The loop leads
        // back to its body, yet the body must be destroyed exactly once.
        auto chain = MakeChain(ContinueOn(weak, U), [t = Token(&census)] {})
                         .Join(std::move(body).Repeat())
                         .Then(ContinueOn(weak, U), [t = Token(&census)] {});
        EXPECT_EQ(census.alive, 3);
    }
    EXPECT_EQ(census.alive, 0);
}

TEST_F(OperationChainTest, LoopRunsUntilBreakThenDestroysItsNodesBeforeTheExit)
{
    int rounds = 0;
    auto chain =
        MakeChain(ContinueOnDeferred(weak, P),
                  [&rounds, t = Token(&census)] {
                      ++rounds;
                      // Rounds 1 to 3 ask for another round and round 4 breaks. Being deferred,
                      // each round takes a drain of its own, so ten drains leave slack.
                      return rounds < 4 ? LoopResult(Loop<>{}) : LoopResult(Break<>{});
                  })
            .Repeat()
            .Then(ContinueOn(weak, P), [this] { log.push_back("alive " + std::to_string(census.alive)); });
    Start(P, std::move(chain));
    for (int i = 0; i < 10; ++i) {
        map->ConsumeWork(P);
    }
    EXPECT_EQ(rounds, 4);
    // The body's capture is gone before the step after the loop runs.
    EXPECT_EQ(log, std::vector<std::string>{"alive 0"});
}

TEST_F(OperationChainTest, LoopWithoutExitEndsTheChainOnBreak)
{
    int rounds = 0;
    Start(P, MakeChain(ContinueOnDeferred(weak, P), [&rounds, t = Token(&census)] {
                 return ++rounds < 3 ? LoopResult(Loop<>{}) : LoopResult(Break<>{});
             }).Repeat());
    for (int i = 0; i < 5; ++i) {
        map->ConsumeWork(P);
    }
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(census.alive, 0);
}

TEST_F(OperationChainTest, NestedLoopRunsAgainInEveryOuterRound)
{
    int inner = 0;
    int outer = 0;
    int innerExits = 0;
    auto innerLoop = MakeChain(ContinueOnDeferred(weak, P), [&inner, t = Token(&census)] {
                         ++inner;
                         // The counter is not reset between outer rounds: it breaks at 3 and again
                         // at 6, so two outer rounds make six inner ones. This shows that the
                         // inner loop can be entered again after a break.
                         return inner % 3 != 0 ? LoopResult(Loop<>{}) : LoopResult(Break<>{});
                     }).Repeat();
    auto outerBody = std::move(innerLoop)
                         .Then(ContinueOn(weak, U), [&innerExits, t = Token(&census)] { ++innerExits; })
                         .Then(ContinueOn(weak, U), [&outer, t = Token(&census)] {
                             return ++outer < 2 ? LoopResult(Loop<>{}) : LoopResult(Break<>{});
                         });
    // The four steps ahead of the last one carry a token each. None may be left when the last step
    // logs: the step before the loop and both nested bodies are destroyed by then.
    auto chain =
        MakeChain(ContinueOn(weak, P), [t = Token(&census)] {})
            .Join(std::move(outerBody).Repeat())
            .Then(ContinueOn(weak, P), [this] { log.push_back("after " + std::to_string(census.alive)); });
    Start(U, std::move(chain));
    for (int i = 0; i < 20; ++i) {
        map->ConsumeWork(P);
        map->ConsumeWork(U);
    }
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 6);
    EXPECT_EQ(innerExits, 2);
    EXPECT_EQ(log, std::vector<std::string>{"after 0"});
    EXPECT_EQ(census.alive, 0);
}

// The inner loop starts the outer loop's body, so both switches own the same head.
TEST_F(OperationChainTest, LoopsSharingTheirHeadRunAndFreeCleanly)
{
    int inner = 0;
    int outer = 0;
    auto chain = MakeChain(ContinueOnDeferred(weak, P),
                           [&inner, t = Token(&census)] {
                               // Odd counts loop and even ones break, so each outer round takes
                               // two inner ones and three outer rounds give 6.
                               return ++inner % 2 != 0 ? LoopResult(Loop<>{}) : LoopResult(Break<>{});
                           })
                     .Repeat()
                     .Then(ContinueOn(weak, U),
                           [&outer, t = Token(&census)] {
                               return ++outer < 3 ? LoopResult(Loop<>{}) : LoopResult(Break<>{});
                           })
                     .Repeat();
    Start(P, std::move(chain));
    for (int i = 0; i < 20; ++i) {
        map->ConsumeWork(P);
        map->ConsumeWork(U);
    }
    EXPECT_EQ(inner, 6);
    EXPECT_EQ(outer, 3);
    EXPECT_EQ(census.alive, 0);
}

TEST_F(OperationChainTest, DeadExecutorGivesTheWholeChainUp)
{
    int rounds = 0;
    auto chain = MakeChain(ContinueOnDeferred(weak, P),
                           [&rounds, t = Token(&census)] {
                               ++rounds;
                               return LoopResult(Loop<>{});
                           })
                     .Repeat()
                     .Then(ContinueOn(weak, U), [t = Token(&census)] {});
    Start(P, std::move(chain));
    // Each drain runs one round, as the next one is posted deferred. The two tokens left
    // afterwards belong to the body and to the step after the loop, which this chain never
    // reaches.
    map->ConsumeWork(P);
    map->ConsumeWork(P);
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(census.alive, 2);
    // The next round waits in the map's deferred queue: destroying the map gives the chain up.
    map.reset();
    EXPECT_EQ(census.alive, 0);
}

TEST_F(OperationChainTest, ExpiredExecutorAtDispatchRunsNothingAndFreesTheNodes)
{
    DiagnosticCapture diagnostics;
    // The only shared_ptr is a temporary that ends with this statement, so the pointer has expired
    // before the chain is built.
    std::weak_ptr<Executor> dead = std::make_shared<LockFreeQueueExecutor>(4);
    // Unlike a missing map, which lets steps run inline, an expired executor gives up the rest of
    // the chain. The first step still runs, since it stays on U; the failed hop to the body frees
    // all nodes before Start returns.
    auto toDead = [dead](const std::weak_ptr<Executor>&) { return dead; };
    bool ran = false;
    auto body = MakeChain(toDead, [&ran, t = Token(&census)] {
        ran = true;
        return LoopResult(Loop<>{});
    });
    Start(U, MakeChain(ContinueOn(weak, U), [t = Token(&census)] {}).Join(std::move(body).Repeat()));
    EXPECT_FALSE(ran);
    EXPECT_EQ(census.alive, 0);
    EXPECT_TRUE(diagnostics.Messages().empty());
}

TEST_F(OperationChainTest, ArenaOverflowThrowsAndDestroysTheEarlierSteps)
{
    auto chain = MakeChain(ContinueOn(weak, U), [t = Token(&census)] {});
    int steps = 1;
    try {
        for (;;) {
            // The arena has a fixed size, so adding steps ends in bad_alloc at some point. The
            // chain has been moved from by then and the assignment does not happen, which leaves
            // it empty. The limit of 1024 stops the loop if nothing is ever thrown.
            chain = std::move(chain).Then(ContinueOn(weak, U), [t = Token(&census)] {});
            ++steps;
            ASSERT_LT(steps, 1024);
        }
    } catch (const std::bad_alloc&) {
    }
    EXPECT_GT(steps, 3);
    EXPECT_FALSE(chain);
    EXPECT_EQ(census.alive, 0);
}

TEST_F(OperationChainTest, ThrowingStepEndsItsChainAndFreesIt)
{
    DiagnosticCapture diagnostics;
    bool after = false;
    auto chain = MakeChain(ContinueOnDeferred(weak, P),
                           [t = Token(&census)] {
                               throw std::runtime_error("step failed");
                               // Not reached, but it gives the lambda the LoopResult return type
                               // that a loop body needs.
                               return LoopResult(Loop<>{});
                           })
                     .Repeat()
                     .Then(ContinueOn(weak, P), [&after] { after = true; });
    Start(P, std::move(chain));
    map->ConsumeWork(P);
    map->ConsumeWork(P);
    EXPECT_FALSE(after);
    EXPECT_EQ(census.alive, 0);
    EXPECT_EQ(diagnostics.Count("Work item threw: step failed"), 1u);
}

// Once the map is gone every hop runs inline; a loop that keeps returning Loop must not nest
// rounds without bound.
TEST_F(OperationChainTest, LoopWithoutQueuedHopsEndsInsteadOfRecursing)
{
    DiagnosticCapture diagnostics;
    int rounds = 0;
    bool after = false;
    // The second step passes the result on and would be queued if the map were alive, so only the
    // missing map leaves this loop without queued hops. The body runs twice before the loop is
    // ended, and the step after it is skipped because no Break was returned.
    auto chain = MakeChain(ContinueOn(weak, U),
                           [&rounds, t = Token(&census)] {
                               ++rounds;
                               return LoopResult(Loop<>{});
                           })
                     .Then(ContinueOnDeferred(weak, P), [](LoopResult r) { return r; })
                     .Repeat()
                     .Then(ContinueOn(weak, U), [&after] { after = true; });
    map.reset();
    Start(U, std::move(chain));
    EXPECT_EQ(rounds, 2);
    EXPECT_FALSE(after);
    EXPECT_EQ(census.alive, 0);
    EXPECT_EQ(diagnostics.Count("Operation chain loop ended: a round ran without a queued step"), 1u);
}

TEST_F(OperationChainTest, RunningAStartedChainDoesNotAllocate)
{
    int rounds = 0;
    // Rounds 1 to 49 loop and round 50 breaks; the last step adds 1000, hence 1050. Each pass
    // below drains P, then U, and completes one round; the deferred exit needs one more drain of
    // U, which 60 passes cover.
    auto chain = MakeChain(ContinueOn(weak, P), [&rounds] { ++rounds; })
                     .Then(ContinueOn(weak, U),
                           [&rounds] { return rounds < 50 ? LoopResult(Loop<>{}) : LoopResult(Break<>{}); })
                     .Repeat()
                     .Then(ContinueOnDeferred(weak, U), [&rounds] { rounds += 1000; });
    ExecutionContext context(weak, U);
    {
        auto future = Execute(std::move(context), std::move(chain));
        // Created only after Execute has returned, so setting the chain up may allocate; letting
        // go of the future and running the steps may not.
        XqTest::AllocationCounter counter;
        {
            auto started = std::move(future);
        }
        for (int i = 0; i < 60; ++i) {
            map->ConsumeWork(P);
            map->ConsumeWork(U);
        }
        // Only the chain's arena block is freed at the end; nothing is allocated.
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_EQ(rounds, 1050);
}

} // namespace

namespace {

// A loop that hops between a processing thread and the UI (test) thread, as the plug-in's
// musical-context loop does; every step must run on its channel's thread.
TEST(OperationChainThreaded, LoopHopsBetweenTwoThreads)
{
    auto map = std::make_shared<ExecutorMap>(std::vector<std::int32_t>{P, U});
    std::weak_ptr<ExecutorMap> weak = map;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::thread processing([&] {
        while (!stop.load()) {
            map->ConsumeWork(P);
            std::this_thread::yield();
        }
    });
    const auto processingId = processing.get_id();
    const auto uiId = std::this_thread::get_id();
    int rounds = 0; // touched by whichever thread runs the chain, handed over by the queues
    // Written by steps on both threads but checked only after the join; the or keeps an early
    // mismatch from being overwritten.
    bool wrongThread = false;
    auto chain = MakeChain(ContinueOn(weak, P),
                           [&] {
                               wrongThread |= std::this_thread::get_id() != processingId;
                               ++rounds;
                               return rounds;
                           })
                     .Then(ContinueOn(weak, U),
                           [&](int r) {
                               wrongThread |= std::this_thread::get_id() != uiId;
                               return r < 500 ? LoopResult(Loop<>{}) : LoopResult(Break<>{});
                           })
                     .Repeat()
                     .Then(ContinueOnDeferred(weak, U), [&] { finished = true; });
    Execute(ExecutionContext(weak, U), std::move(chain));
    while (!finished.load()) {
        map->ConsumeWork(U);
        std::this_thread::yield();
    }
    // The final step has run on this thread, so the processing thread has no chain work left;
    // joining it comes before the results are checked.
    stop = true;
    processing.join();
    EXPECT_EQ(rounds, 500);
    EXPECT_FALSE(wrongThread);
}

} // namespace

} // namespace OperationChainTests
