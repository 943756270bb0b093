#include "XqBase/common/FFTPool.h"
#include "XqBase/common/MemoryPool.h"
#include "platform/vector/Fft.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace PoolTests {

namespace {

namespace V = XqPlatform::Vector;

TEST(FFTPool, NewPoolHoldsNothing)
{
    Util::FFTPool pool("PluginFFTPool");
    EXPECT_EQ(pool.GetLock().GetName().StdString(), "PluginFFTPool Critical Section");
    EXPECT_EQ(pool.GetWorkBuffer(), nullptr);
    for (unsigned order = 0; order < 40; ++order) {
        EXPECT_FALSE(pool.IsPrepared(order));
    }
    EXPECT_EQ(pool.Get(32), nullptr);
    pool.Prepare(32);
    EXPECT_FALSE(pool.IsPrepared(32));
}

TEST(FFTPool, PrepareMakesOneStatePerOrderAndGetLeavesItUnmarked)
{
    Util::FFTPool pool("p");
    pool.Prepare(10);
    ASSERT_TRUE(pool.IsPrepared(10));
    IPP::FFTState_Float* first = pool.Get(10);
    ASSERT_NE(first, nullptr);
    pool.Prepare(10);
    EXPECT_EQ(pool.Get(10), first);

    IPP::FFTState_Float* eleven = pool.Get(11);
    ASSERT_NE(eleven, nullptr);
    EXPECT_FALSE(pool.IsPrepared(11));
    pool.Prepare(11); // already made through Get: stays unmarked
    EXPECT_FALSE(pool.IsPrepared(11));
    EXPECT_EQ(pool.Get(11), eleven);
}

TEST(FFTPool, WorkBufferGrowsToTheLargestNeedAndNeverShrinks)
{
    Util::FFTPool pool("p");
    pool.Prepare(10);
    ASSERT_NE(pool.GetWorkBuffer(), nullptr);
    EXPECT_EQ(pool.GetWorkBufferSize(), pool.Get(10)->workBufferSize);
    pool.Prepare(12);
    const std::size_t large = pool.GetWorkBufferSize();
    EXPECT_EQ(large, std::max(pool.Get(10)->workBufferSize, pool.Get(12)->workBufferSize));
    EXPECT_GT(pool.Get(12)->workBufferSize, pool.Get(10)->workBufferSize);
    pool.Prepare(10);
    pool.Prepare(3);
    EXPECT_EQ(pool.GetWorkBufferSize(), large);
}

TEST(FFTPool, OrdersTheVectorLibraryCannotTransformAreRefused)
{
    Util::FFTPool pool("p");
    for (unsigned order = V::kMaxFftOrder + 1; order < 32; ++order) {
        pool.Prepare(order);
        EXPECT_FALSE(pool.IsPrepared(order)) << order;
        EXPECT_EQ(pool.Get(order), nullptr) << order;
    }
    EXPECT_EQ(pool.GetWorkBuffer(), nullptr);
}

TEST(FFTPool, OrderOfIsTheFloorOfTheBinaryLogarithm)
{
    EXPECT_EQ(Util::FFTPool::OrderOf(0), 0u);
    EXPECT_EQ(Util::FFTPool::OrderOf(1), 0u);
    EXPECT_EQ(Util::FFTPool::OrderOf(2), 1u);
    EXPECT_EQ(Util::FFTPool::OrderOf(1024), 10u);
    EXPECT_EQ(Util::FFTPool::OrderOf(1500), 10u);
    EXPECT_EQ(Util::FFTPool::OrderOf(0xFFFFFFFFu), 31u);
}

// The processing path: fetch prepared states and transform with the shared work buffer.
TEST(FFTPool, PreparedStatesTransformWithoutAllocating)
{
    Util::FFTPool pool("PluginFFTPool");
    pool.Prepare(9);
    pool.Prepare(11);
    std::vector<float> x(2048), spectrum(2050), y(2048);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(std::sin(0.01 * i * i));
    }
    {
        XqTest::AllocationCounter counter;
        for (unsigned order : {9u, 11u}) {
            ASSERT_TRUE(pool.IsPrepared(order));
            IPP::FFTState_Float* state = pool.Get(order);
            ASSERT_NE(state, nullptr);
            ASSERT_EQ(V::FftForwardRToCCS(state->fftSpec, x.data(), spectrum.data(), pool.GetWorkBuffer()),
                      V::Status::Ok);
            ASSERT_EQ(V::FftInverseCCSToR(state->fftSpec, spectrum.data(), y.data(), pool.GetWorkBuffer()),
                      V::Status::Ok);
            for (std::size_t i = 0; i < (std::size_t{1} << order); ++i) {
                ASSERT_NEAR(y[i], x[i], 1e-5f);
            }
        }
        EXPECT_EQ(counter.Count(), 0u);
    }
}

TEST(FFTPoolThreaded, ConcurrentPreparationMakesOneStatePerOrder)
{
    Util::FFTPool pool("Smooth Spectrum FFTPool");
    constexpr int kThreads = 8;
    std::vector<std::vector<IPP::FFTState_Float*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &seen, t] {
            for (unsigned order = 1; order <= 14; ++order) {
                const unsigned o = (order + t) % 14 + 1; // different orders first on each thread
                if (t % 2 == 0) {
                    pool.Prepare(o);
                }
                seen[t].push_back(pool.Get(o));
                (void)pool.IsPrepared(o);
                (void)pool.GetWorkBuffer();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<IPP::FFTState_Float*> all;
    for (const auto& list : seen) {
        for (auto* state : list) {
            ASSERT_NE(state, nullptr);
            all.insert(state);
        }
    }
    EXPECT_EQ(all.size(), 14u);
    for (unsigned order = 1; order <= 14; ++order) {
        EXPECT_EQ(all.count(pool.Get(order)), 1u);
    }
}

TEST(MemoryPool, StackAllocationWithHeapFallback)
{
    Util::MemoryPool pool("PluginMemoryPool");
    pool.Reserve(1000);
    auto* base = static_cast<std::uint8_t*>(pool.Allocate(0));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % 64, 0u);
    auto* a = static_cast<std::uint8_t*>(pool.Allocate(600));
    auto* b = static_cast<std::uint8_t*>(pool.Allocate(300));
    EXPECT_EQ(a, base);
    EXPECT_EQ(b, base + 600);
    void* heap = pool.Allocate(200);
    EXPECT_TRUE(heap < base || heap >= base + 1000);
    EXPECT_EQ(pool.GetUsed(), 900u);
    pool.Release(heap, 200); // freed on the heap (ASan checks it)
    EXPECT_EQ(pool.GetUsed(), 900u);
    pool.Release(b, 300);
    pool.Release(a, 600);
    EXPECT_EQ(pool.GetUsed(), 0u);
}

TEST(MemoryPool, OverReleaseAndSetUsedBeyondTheBlockAreIgnored)
{
    Util::MemoryPool pool("ProcessingMemoryPool");
    pool.Reserve(100);
    void* a = pool.Allocate(40);
    pool.Release(a, 50);
    EXPECT_EQ(pool.GetUsed(), 40u);
    EXPECT_EQ(pool.SetUsed(101), 101u);
    EXPECT_EQ(pool.GetUsed(), 40u);
    EXPECT_EQ(pool.SetUsed(100), 100u);
    EXPECT_EQ(pool.GetUsed(), 100u);
    // A full block hands out its end for an empty request; giving it back frees nothing.
    void* end = pool.Allocate(0);
    pool.Release(end, 0);
    EXPECT_EQ(pool.GetUsed(), 100u);
}

TEST(MemoryPool, ReserveGrowsTheCapacityByHalfAgainAtLeast)
{
    Util::MemoryPool pool("p");
    pool.Reserve(100);
    pool.Reserve(120);
    EXPECT_EQ(pool.GetSize(), 120u);
    EXPECT_EQ(pool.GetCapacity(), 150u);
    void* block = pool.Allocate(0);
    pool.Reserve(150);
    EXPECT_EQ(pool.Allocate(0), block) << "within the capacity the block stays where it is";
    pool.Reserve(1000);
    EXPECT_EQ(pool.GetCapacity(), 1000u);
}

TEST(MemoryPool, ReserveKeepsContentsAndNeverShrinks)
{
    Util::MemoryPool pool("p");
    pool.Reserve(16);
    auto* bytes = static_cast<std::uint8_t*>(pool.Allocate(16));
    bytes[15] = 42;
    pool.Release(bytes, 16);
    pool.Reserve(4096);
    EXPECT_EQ(pool.GetSize(), 4096u);
    auto* again = static_cast<std::uint8_t*>(pool.Allocate(4096));
    EXPECT_EQ(again[15], 42);
    EXPECT_EQ(again[4095], 0);
    pool.Release(again, 4096);
    pool.Reserve(10);
    EXPECT_EQ(pool.GetSize(), 4096u);
}

TEST(MemoryPool, AllocateReleasePairsInTheBlockMakeNoHeapAllocation)
{
    Util::MemoryPool pool("PluginMemoryPool");
    pool.Reserve(1 << 16);
    XqTest::AllocationCounter counter;
    for (int block = 0; block < 100; ++block) {
        void* a = pool.Allocate(4096);
        void* b = pool.Allocate(8192);
        void* c = pool.Allocate(100);
        pool.Release(c, 100);
        pool.Release(b, 8192);
        pool.Release(a, 4096);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(pool.GetUsed(), 0u);
}

} // namespace

} // namespace PoolTests
