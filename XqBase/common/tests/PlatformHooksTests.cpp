#include "XqBase/common/PlatformHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace PlatformHooksTests {

using namespace Util;

namespace {

// Counts reports per thread kind; restores the filter and clears the hooks afterwards.
class HookThreadedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = ExchangeHookThreadFilter(HookThreadNone{});
        auto hooks = std::make_shared<PlatformHooks>();
        hooks->afterAllocate = [this](void*, std::uint64_t size) { allocated += size; };
        hooks->beforeFree = [this](void*) { ++freed; };
        SetCurrentPlatformHooks(hooks);
    }
    void TearDown() override
    {
        ClearCurrentPlatformHooks();
        ExchangeHookThreadFilter(HookThreadNone{});
    }
    // Dispatches once here and once on another thread; returns (here, other) sizes seen.
    std::pair<std::uint64_t, std::uint64_t> Report()
    {
        allocated = 0;
        PlatformHooksDispatchAllocate(nullptr, 1);
        const std::uint64_t here = allocated.exchange(0);
        std::thread([] { PlatformHooksDispatchAllocate(nullptr, 1); }).join();
        return {here, allocated.exchange(0)};
    }

    std::uint32_t saved = 0;
    std::atomic<std::uint64_t> allocated{0};
    std::atomic<int> freed{0};
};

} // namespace

TEST_F(HookThreadedTest, FilterDecidesWhichThreadsReport)
{
    using P = std::pair<std::uint64_t, std::uint64_t>;
    EXPECT_EQ(Report(), (P{0, 0}));
    ExchangeHookThreadFilter(HookThreadEvery{});
    EXPECT_EQ(Report(), (P{1, 1}));
    ExchangeHookThreadFilter(HookThreadOne{CurrentHookThreadId()});
    EXPECT_EQ(Report(), (P{1, 0}));
    PlatformHooksDispatchFree(nullptr);
    EXPECT_EQ(freed, 1);

    ClearCurrentPlatformHooks();
    EXPECT_EQ(Report(), (P{0, 0}));
    // Hooks without the callback that a dispatcher needs.
    SetCurrentPlatformHooks(std::make_shared<PlatformHooks>());
    EXPECT_EQ(Report(), (P{0, 0}));
    PlatformHooksDispatchFree(nullptr);
    EXPECT_EQ(freed, 1);
}

TEST_F(HookThreadedTest, ExchangeReturnsThePreviousWord)
{
    const std::uint32_t me = CurrentHookThreadId();
    EXPECT_EQ(ExchangeHookThreadFilter(HookThreadEvery{}), 0u);
    EXPECT_EQ(GetHookThreadFilter().index(), 2u);
    EXPECT_EQ(ExchangeHookThreadFilter(HookThreadOne{me}), 0xFFFFFFFFu);
    const HookThreadFilter filter = GetHookThreadFilter();
    ASSERT_EQ(filter.index(), 1u);
    EXPECT_EQ(std::get<HookThreadOne>(filter).threadId, me);
    const std::uint32_t previous = ExchangeHookThreadFilter(HookThreadNone{});
    EXPECT_EQ(previous, me);
    EXPECT_EQ(GetHookThreadFilter().index(), 0u);
    EXPECT_FALSE(HookThreadFilterMatchesCurrentThread(HookThreadNone{}));
    EXPECT_TRUE(HookThreadFilterMatchesCurrentThread(HookThreadEvery{}));
    EXPECT_FALSE(HookThreadFilterMatchesCurrentThread(HookThreadOne{me + 1}));
}

TEST_F(HookThreadedTest, ClearingWhileADispatcherRunsKeepsItsHooksAlive)
{
    ExchangeHookThreadFilter(HookThreadEvery{});
    std::promise<void> entered, release;
    auto hooks = std::make_shared<PlatformHooks>();
    std::weak_ptr<PlatformHooks> watch = hooks;
    hooks->beforeFree = [&, releaseFuture = release.get_future().share()](void*) {
        entered.set_value();
        releaseFuture.wait();
        ++freed;
    };
    SetCurrentPlatformHooks(std::move(hooks));
    std::thread dispatcher([] { PlatformHooksDispatchFree(nullptr); });
    entered.get_future().wait();
    ClearCurrentPlatformHooks();
    EXPECT_FALSE(watch.expired()); // the running dispatcher still holds them
    release.set_value();
    dispatcher.join();
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(watch.expired());
}

TEST_F(HookThreadedTest, InstallingDropsTheHooksAndChangesNothing)
{
    auto current = GetCurrentPlatformHooks();
    auto probe = std::make_shared<int>(0);
    std::weak_ptr<int> watch = probe;
    PlatformHooks hooks;
    hooks.beforeFree = [probe](void*) {};
    probe.reset();
    auto token = InstallPlatformHooks(std::move(hooks));
    EXPECT_NE(token, nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(GetCurrentPlatformHooks(), current);

    std::shared_ptr<const PlatformHooks> other = std::make_shared<PlatformHooks>();
    const auto* otherRaw = other.get();
    SwapCurrentPlatformHooks(other);
    EXPECT_EQ(other, current);
    EXPECT_EQ(GetCurrentPlatformHooks().get(), otherRaw);
}

} // namespace PlatformHooksTests
