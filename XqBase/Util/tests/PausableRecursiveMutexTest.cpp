/*
 * Drives a recursive mutex whose holder can give up all its levels at once with pause() and take
 * them back with resume(). The count returned by pause() is the only record of the depth, so the
 * caller has to hand it to resume(). Ownership is checked both through GetOwner(), which is 0 when
 * free, and by trying the lock from a second thread.
 */
#include "XqBase/Util/PausableRecursiveMutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Needs a thread of its own, because try_lock on the holding thread would just add a level. A lock
// it gets is released again, so the mutex is left as found.
bool OtherThreadCanLock(Util::PausableRecursiveMutex& m)
{
    bool locked = false;
    std::thread t([&] {
        locked = m.try_lock();
        if (locked) {
            m.unlock();
        }
    });
    t.join();
    return locked;
}

TEST(PausableRecursiveMutexThreaded, PauseReleasesEveryLevelAndResumeRestoresThem)
{
    Util::PausableRecursiveMutex m;
    m.lock();
    m.lock();
    EXPECT_TRUE(m.try_lock());
    EXPECT_EQ(m.GetOwner(), Util::PausableRecursiveMutex::CurrentThreadId());
    EXPECT_FALSE(OtherThreadCanLock(m));

    // Two lock() calls and one successful try_lock() make three levels.
    EXPECT_EQ(m.pause(), 3);
    EXPECT_EQ(m.GetOwner(), 0u);
    EXPECT_TRUE(OtherThreadCanLock(m));

    m.resume(3);
    EXPECT_FALSE(OtherThreadCanLock(m));
    m.unlock();
    m.unlock();
    EXPECT_FALSE(OtherThreadCanLock(m));
    m.unlock();
    EXPECT_EQ(m.GetOwner(), 0u);
    EXPECT_TRUE(OtherThreadCanLock(m));
}

TEST(PausableRecursiveMutexThreaded, PauseByNonHolderChangesNothing)
{
    Util::PausableRecursiveMutex m;
    EXPECT_EQ(m.pause(), 0);
    m.lock();
    m.lock();
    int32_t fromOther = -1;
    std::thread t([&] { fromOther = m.pause(); });
    t.join();
    EXPECT_EQ(fromOther, 0);
    EXPECT_EQ(m.GetOwner(), Util::PausableRecursiveMutex::CurrentThreadId());
    // Counts of zero or less take nothing, so the depth is still 2 at the next pause.
    m.resume(0);
    m.resume(-1);
    EXPECT_EQ(m.pause(), 2);
    EXPECT_TRUE(OtherThreadCanLock(m));
}

TEST(PausableRecursiveMutexThreaded, WorksWithStandardLocksAcrossThreads)
{
    Util::PausableRecursiveMutex m;
    int counter = 0;
    std::thread workers[4];
    for (auto& w : workers) {
        w = std::thread([&] {
            for (int i = 0; i < 1000; ++i) {
                std::unique_lock<Util::PausableRecursiveMutex> outer(m);
                std::lock_guard<Util::PausableRecursiveMutex> inner(m);
                // A plain int is enough, as it changes only while the mutex is held. The pause
                // comes after the increment and lets other workers in.
                ++counter;
                const int32_t n = m.pause();
                EXPECT_EQ(n, 2);
                // Both levels must be back before the two guards unlock at the end of the scope.
                m.resume(n);
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(m.GetOwner(), 0u);
}

} // namespace
