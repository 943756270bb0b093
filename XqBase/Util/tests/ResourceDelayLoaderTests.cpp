/*
 * Tests a loader that fetches its resource on a worker thread while someone holds an interest from
 * Acquire(), and frees it some time after the last interest is dropped. The loading callback and
 * the resource's destructor report to a shared probe, whose counters show real loads and frees.
 * Since the work happens on another thread, the tests poll for a state before they check it.
 */
#include "XqBase/Util/NumpyArray.h"
#include "XqBase/Util/ResourceDelayLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace ResourceDelayLoaderTests {

namespace {

// The members written by the callback or by ~Item are atomic because the worker changes them while
// the test thread reads. caller is the thread that builds the probe, which lets the callback tell
// whether it runs there.
struct Probe {
    std::atomic<int> loads{0};
    std::atomic<int> frees{0};
    std::atomic<bool> fail{false};
    std::atomic<bool> loadedOnCaller{false};
    std::thread::id caller = std::this_thread::get_id();
};

struct Item {
    Probe* probe;
    ~Item() { ++probe->frees; }
};

using Loader = Util::ResourceDelayLoader<Item, Util::NumpyError>;

// The callback and the items keep a reference to the probe, so the probe must be declared before
// the loader and outlive it. The loader is made as a shared_ptr because Acquire() throws without a
// shared owner.
std::shared_ptr<Loader> MakeLoader(Probe& probe, float releaseDelay)
{
    return std::make_shared<Loader>(
        XqCore::Private::String("loader test"),
        [&probe]() -> XqCore::expected<Loader::Resource, Util::NumpyError> {
            ++probe.loads;
            if (std::this_thread::get_id() == probe.caller)
                probe.loadedOnCaller = true;
            if (probe.fail)
                return Util::NumpyError(2, "Error reading file data.");
            return Loader::Resource(new Item{&probe});
        },
        releaseDelay, 0.0f);
}

// Polls up to 5000 times with 1 ms sleeps, so it gives up after at least 5 seconds. The last call
// catches a condition that came true during the final sleep.
bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TEST(ResourceDelayLoaderThreaded, LoadsOnItsWorkerAndFreesAfterTheDelayUnlessWantedAgain)
{
    Probe probe;
    const auto loader = MakeLoader(probe, 0.3f);
    EXPECT_EQ(loader->GetState(), Loader::State::Unloaded);
    EXPECT_FALSE(loader->IsRunning()) << "nothing starts before the first interest";

    auto first = loader->Acquire();
    ASSERT_TRUE(WaitFor([&] { return loader->Get() != nullptr; }));
    Item* item = loader->Get();
    auto second = loader->Acquire();
    EXPECT_EQ(loader->Get(), item);
    EXPECT_EQ(probe.loads, 1);
    EXPECT_FALSE(probe.loadedOnCaller);

    // Dropping one of two interests starts nothing; the second reset begins the release. From then
    // on Get() gives null although the item still exists, as the zero frees below show.
    first.reset();
    second.reset();
    EXPECT_EQ(loader->GetState(), Loader::State::Releasing);
    EXPECT_EQ(loader->Get(), nullptr);
    // Has to happen within the 0.3 seconds of the release delay, or the item would be freed and
    // loaded anew.
    auto again = loader->Acquire();
    ASSERT_TRUE(WaitFor([&] { return loader->GetState() == Loader::State::Loaded; }));
    EXPECT_EQ(loader->Get(), item) << "wanted again before the delay ran out: kept, not reloaded";
    EXPECT_EQ(probe.loads, 1);
    EXPECT_EQ(probe.frees, 0);

    again.reset();
    // The state turns Unloaded just before the worker frees outside the lock, so wait for the free.
    ASSERT_TRUE(WaitFor([&] { return probe.frees == 1; }));
    EXPECT_EQ(loader->GetState(), Loader::State::Unloaded);
    auto later = loader->Acquire();
    ASSERT_TRUE(WaitFor([&] { return loader->Get() != nullptr; }));
    EXPECT_EQ(probe.loads, 2);
}

TEST(ResourceDelayLoaderThreaded, AFailureStaysUntilEveryInterestIsGone)
{
    Probe probe;
    probe.fail = true;
    const auto loader = MakeLoader(probe, 0.0f);
    auto first = loader->Acquire();
    ASSERT_TRUE(WaitFor([&] { return loader->IsFailed(); }));
    // A new interest joins the failed state instead of trying again, so the load count stays at 1.
    // Only after both are gone does the next Acquire() start a second load.
    auto second = loader->Acquire();
    EXPECT_TRUE(loader->IsFailed());
    EXPECT_EQ(loader->Get(), nullptr);
    first.reset();
    EXPECT_TRUE(loader->IsFailed());
    second.reset();
    EXPECT_EQ(loader->GetState(), Loader::State::Unloaded);
    EXPECT_EQ(probe.loads, 1);

    probe.fail = false;
    auto retry = loader->Acquire();
    ASSERT_TRUE(WaitFor([&] { return loader->Get() != nullptr; }));
    EXPECT_EQ(probe.loads, 2);
}

// A release delay of an hour: the test would hang if destruction waited for it.
TEST(ResourceDelayLoaderThreaded, DestructionFreesAtOnceInsteadOfWaitingOutTheDelay)
{
    Probe probe;
    auto loader = MakeLoader(probe, 3600.0f);
    auto sentry = loader->Acquire();
    ASSERT_TRUE(WaitFor([&] { return loader->Get() != nullptr; }));
    sentry.reset();
    EXPECT_EQ(loader->GetState(), Loader::State::Releasing);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the worker is in its release wait
    // The item must already be freed when this returns, since the count is read without waiting.
    loader.reset();
    EXPECT_EQ(probe.frees, 1);
}

TEST(ResourceDelayLoaderThreaded, AcquireNeedsASharedOwner)
{
    Probe probe;
    // Built on the stack, so there is no shared_ptr from which Acquire() could take a share.
    Loader unowned(XqCore::Private::String("unowned"), [] { return XqCore::expected<Loader::Resource, Util::NumpyError>(Loader::Resource()); }, 0.0f, 0.0f);
    EXPECT_THROW((void)unowned.Acquire(), std::bad_weak_ptr);
}

} // namespace

} // namespace ResourceDelayLoaderTests
