#include "tasks/ExecutionChannel.h"
#include "tasks/ExecutorMap.h"
#include "tasks/LockFreeQueueExecutor.h"
#include "tasks/ThreadWorkWaiter.h"
#include "tasks/tests/DiagnosticCapture.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ExecutorMapTests {

namespace {

using namespace OperationChain;

constexpr int P = static_cast<int>(ExecutionChannel::Processing);
constexpr int U = static_cast<int>(ExecutionChannel::UI);

std::shared_ptr<ExecutorMap> PluginMap()
{
    return std::make_shared<ExecutorMap>(std::vector<std::int32_t>{P, U});
}

TEST(ExecutorMap, SameChannelImmediateRunsInsideThePost)
{
    auto map = PluginMap();
    bool ran = false;
    map->Find({U, U}, IMMEDIATE)->Execute([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(map->FindWorkConsumer({U, U}, IMMEDIATE), nullptr);
}

TEST(ExecutorMap, SameChannelDeferredRunsInTheNextDrainAndItsSelfPostInTheOneAfter)
{
    auto map = PluginMap();
    std::vector<int> ran;
    map->Find({P, P}, DEFERRED)->Execute([&] {
        ran.push_back(1);
        map->FindPtr({P, P}, DEFERRED)->Execute([&] { ran.push_back(2); });
    });
    EXPECT_TRUE(ran.empty());
    map->ConsumeWork(P);
    EXPECT_EQ(ran, std::vector<int>{1});
    map->ConsumeWork(P);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(ExecutorMap, CrossChannelRouteHasOneQueueForBothStrategies)
{
    auto map = PluginMap();
    auto immediate = map->Find({P, U}, IMMEDIATE);
    EXPECT_EQ(immediate, map->Find({P, U}, DEFERRED));
    EXPECT_EQ(map->FindPtr({P, U}), immediate.get());
    ASSERT_NE(std::dynamic_pointer_cast<LockFreeQueueExecutor>(immediate), nullptr);
    bool ran = false;
    immediate->Execute([&] { ran = true; });
    map->ConsumeWork(P);
    EXPECT_FALSE(ran);
    map->ConsumeWork(U);
    EXPECT_TRUE(ran);
    EXPECT_EQ(map->FindRoute(immediate), (ChannelRoute{P, U}));
}

TEST(ExecutorMap, MissingRoutesGiveEmptyResultsAndTheDiagnostic)
{
    DiagnosticCapture diagnostics;
    auto map = PluginMap();
    struct Case {
        ChannelRoute route;
        TraversalStrategy strategy;
        std::string message;
    };
    const Case cases[] = {
        {{7, 7}, IMMEDIATE, "No executor found for channel from 7 to 7 with traversal strategy IMMEDIATE"},
        {{P, 7}, DEFERRED, "No executor found for channel from 0 to 7 with traversal strategy DEFERRED"},
        {{U, U},
         static_cast<TraversalStrategy>(2),
         "No executor found for channel from 1 to 1 with traversal strategy "},
        {{-3, U}, IMMEDIATE, "No executor found for channel from -3 to 1 with traversal strategy IMMEDIATE"},
    };
    for (const Case& c : cases) {
        diagnostics.Clear();
        EXPECT_EQ(map->Find(c.route, c.strategy), nullptr);
        EXPECT_EQ(map->FindPtr(c.route, c.strategy), nullptr);
        EXPECT_FALSE(map->HasExecutor(c.route, c.strategy));
        EXPECT_EQ(diagnostics.Messages(), (std::vector<std::string>{c.message, c.message}));
    }
    diagnostics.Clear();
    EXPECT_TRUE(map->HasExecutor({P, U}, DEFERRED));
    EXPECT_FALSE(map->HasExecutor({9, U}, DEFERRED));
    EXPECT_TRUE(diagnostics.Messages().empty());
}

TEST(ExecutorMap, ConsumeWorkVisitsRoutesByAscendingSource)
{
    auto map = PluginMap();
    std::vector<std::string> ran;
    // Into Processing: its own deferred queue, then the queue from UI.
    map->Find({U, P}, IMMEDIATE)->Execute([&] { ran.push_back("UI->P"); });
    map->Find({P, P}, DEFERRED)->Execute([&] { ran.push_back("P->P"); });
    // Into UI: the queue from Processing, then its own deferred queue.
    map->Find({U, U}, DEFERRED)->Execute([&] { ran.push_back("UI->UI"); });
    map->Find({P, U}, IMMEDIATE)->Execute([&] { ran.push_back("P->UI"); });
    map->ConsumeWork(P);
    map->ConsumeWork(U);
    EXPECT_EQ(ran, (std::vector<std::string>{"P->P", "UI->P", "P->UI", "UI->UI"}));
}

TEST(ExecutorMap, NotifyChannelWakesItsWaiter)
{
    ExecutorMapOptions options;
    options.threadKinds = {{2, kNotifyThread}};
    auto map = std::make_shared<ExecutorMap>(std::vector<std::int32_t>{0, 1, 2}, options);
    ThreadWorkWaiter* waiter = map->FindThreadWorkWaiter(2);
    ASSERT_NE(waiter, nullptr);
    EXPECT_EQ(map->FindThreadWorkWaiter(0), nullptr);
    EXPECT_EQ(map->FindExecutorFromOutside(0), nullptr);
    EXPECT_EQ(map->FindExecutorFromOutside(9), nullptr);

    int ran = 0;
    auto post = [&](const std::shared_ptr<Executor>& executor) {
        ASSERT_NE(executor, nullptr);
        EXPECT_FALSE(waiter->HasWork());
        executor->Execute([&] { ++ran; });
        EXPECT_TRUE(waiter->HasWork());
        EXPECT_TRUE(waiter->Wait());
        map->ConsumeWork(2);
        EXPECT_FALSE(waiter->HasWork());
    };
    post(map->Find({0, 2}, IMMEDIATE));
    post(map->Find({2, 2}, DEFERRED));
    auto outside = map->FindExecutorFromOutside(2);
    auto route = map->FindRoute(outside);
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(route->to, 2);
    EXPECT_NE(route->from, 2);
    post(outside);
    EXPECT_EQ(ran, 3);

    // A notify channel with no other channel has no outside route.
    ExecutorMapOptions alone;
    alone.threadKinds = {{5, kNotifyThread}};
    EXPECT_EQ(ExecutorMap({5}, alone).FindExecutorFromOutside(5), nullptr);
}

TEST(ExecutorMap, OwnershipQueriesIgnoreOtherMapsExecutors)
{
    auto map = PluginMap();
    auto other = PluginMap();
    auto foreign = other->Find({P, U}, IMMEDIATE);
    EXPECT_FALSE(map->Contains(foreign));
    EXPECT_FALSE(map->FindRoute(foreign).has_value());
    EXPECT_FALSE(map->Contains(std::weak_ptr<Executor>()));
    EXPECT_TRUE(map->Contains(map->Find({U, U}, DEFERRED)));
    EXPECT_EQ(map->FindRoute(map->Find({U, U}, DEFERRED)), (ChannelRoute{U, U}));
}

TEST(ExecutorMap, SingleChannelMapDrainsOnlyItsDeferredQueue)
{
    ExecutorMap map({3});
    EXPECT_FALSE(map.HasExecutor({3, 4}, IMMEDIATE));
    int ran = 0;
    map.Find({3, 3}, DEFERRED)->Execute([&] { ++ran; });
    map.ConsumeWork(3);
    EXPECT_EQ(ran, 1);
}

TEST(ExecutorMap, ExecutorOutlivesItsMap)
{
    auto map = PluginMap();
    auto executor = std::dynamic_pointer_cast<LockFreeQueueExecutor>(map->Find({U, P}, IMMEDIATE));
    map.reset();
    int ran = 0;
    executor->Execute([&] { ++ran; });
    EXPECT_TRUE(executor->HasWork());
    executor->ConsumeAll();
    EXPECT_EQ(ran, 1);
}

TEST(ExecutorMap, LookupsAndDrainsDoNotAllocate)
{
    auto map = PluginMap();
    int ran = 0;
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        map->FindPtr({P, U})->Execute([&] { ++ran; });
        map->FindPtr({P, P}, DEFERRED)->Execute([&] { ++ran; });
        map->ConsumeWork(P);
        map->ConsumeWork(U);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(ran, 200);
}

} // namespace

} // namespace ExecutorMapTests
