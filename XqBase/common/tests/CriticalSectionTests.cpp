/*
 * Checks that CriticalSection is a recursive, named lock that excludes other threads, both
 * directly and through LegacyMutex. Ownership is probed with try_lock from a second thread,
 * because the owner's own attempt would succeed.
 */
#include "XqBase/common/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using XqCore::Private::String;

TEST(CriticalSectionThreaded, RecursiveLockStaysHeldUntilTheLastUnlock)
{
    Atomic::CriticalSection section("TaskMaster CritSec");
    EXPECT_EQ(section.GetName().StdString(), "TaskMaster CritSec");
    section.lock();
    section.lock();
    section.unlock();
    // Starts as true so that the check below fails unless the other thread ran and was refused.
    bool otherGot = true;
    std::thread([&] { otherGot = section.try_lock(); }).join();
    EXPECT_FALSE(otherGot);
    section.unlock();
    std::thread([&] {
        otherGot = section.try_lock();
        // The thread that took the lock must release it before it ends.
        if (otherGot) {
            section.unlock();
        }
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(CriticalSectionThreaded, TryLockByTheOwnerSucceedsAndMustBeBalanced)
{
    Atomic::CriticalSection section("owner");
    std::unique_lock<Atomic::CriticalSection> hold(section);
    ASSERT_TRUE(section.try_lock());
    // Balances the try_lock alone; the level taken by hold remains, so the other thread is still
    // refused.
    section.unlock();
    bool otherGot = true;
    std::thread([&] { otherGot = section.try_lock(); }).join();
    EXPECT_FALSE(otherGot);
}

TEST(CriticalSectionThreaded, SerialisesWritersThroughTheAdaptor)
{
    Atomic::CriticalSection section("Commands Pipe CritSec");
    Atomic::LegacyMutex<Atomic::CriticalSection> mutex(&section);
    long counter = 0; // guarded by the lock only: TSan checks the exclusion
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            std::lock_guard<Atomic::LegacyMutex<Atomic::CriticalSection>> guard(mutex);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

TEST(CriticalSection, NameStopsAtTheFirstNul)
{
    // The explicit length of 7 keeps the zero byte and "def" in the string.
    const String withNul(std::string("abc\0def", 7));
    Atomic::CriticalSection section(withNul);
    EXPECT_EQ(section.GetName().StdString(), "abc");
}

} // namespace
