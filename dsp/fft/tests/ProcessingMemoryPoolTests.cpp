/*
 * Checks that the memory pool serves blocks from one reserved area in stack order, falls back to
 * the heap when a request doesn't fit, and gives every byte back. The later tests hand such pools
 * to a convolver and a filter designer and require that their processing calls make no heap
 * allocations. Reservation and preparation must come before the counted section, because those
 * steps may allocate.
 */
#include "dsp/fft/Fir.h"
#include "dsp/fft/PartConvNoLock.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/fft/ScratchArray.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(SimpleProcessingMemoryPool, StackRulesAndHeapFallback)
{
    DSP::SimpleProcessingMemoryPool empty;
    void* none = empty.AllocateProcessingMemory(0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(empty.GetUsedProcessingMemory(), 0u);
    // Nothing is reserved here, so even one byte has to come from the heap.
    void* heap = empty.AllocateProcessingMemory(1);
    EXPECT_NE(heap, nullptr);
    empty.ReleaseProcessingMemory(heap, 1);

    DSP::SimpleProcessingMemoryPool pool;
    pool.ReserveProcessingMemory(1000);
    // Reserving less than is already held keeps the larger size, so the pool stays at 1000.
    pool.ReserveProcessingMemory(500);
    EXPECT_EQ(pool.GetReservedSize(), 1000u);
    void* first = pool.AllocateProcessingMemory(600);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 600u);
    // 600 + 600 exceeds 1000, so this block comes from the heap and neither its allocation nor its
    // release changes the used count.
    void* second = pool.AllocateProcessingMemory(600);
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 600u);
    pool.ReleaseProcessingMemory(second, 600);
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 600u);
    pool.ReleaseProcessingMemory(first, 600);
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);

    {
        XqTest::AllocationCounter counter;
        void* a = pool.AllocateProcessingMemory(100);
        void* b = pool.AllocateProcessingMemory(50);
        // Blocks are packed with no padding between them; a user that needs alignment must ask for
        // spare bytes itself.
        EXPECT_EQ(static_cast<std::uint8_t*>(b) - static_cast<std::uint8_t*>(a), 100);
        pool.ReleaseProcessingMemory(b, 50);
        pool.ReleaseProcessingMemory(a, 100);
        EXPECT_EQ(counter.Count(), 0u);
    }
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);
    void* c = pool.AllocateProcessingMemory(50);
    pool.ReleaseProcessingMemory(c, 100); // more than is used: nothing changes
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 50u);
}

TEST(SimpleProcessingMemoryPool, ScratchArraysAndConvolverReservation)
{
    DSP::SimpleProcessingMemoryPool pool;
    pool.ReserveProcessingMemory(4096);
    {
        DSP::ScratchArray<float, 4> floats(&pool, 10);
        DSP::ScratchArray<double, 16> doubles(&pool, 3);
        // Each array requests its data plus its alignment: 10 * 4 + 4 = 44 and 3 * 8 + 16 = 40
        // bytes.
        EXPECT_EQ(pool.GetUsedProcessingMemory(), 44u + 40u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(doubles.data()) % 16, 0u);
        EXPECT_EQ(DSP::ScratchArray<float>(nullptr, 0).data(), nullptr);
    }
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);

    // A convolver reserves exactly the scratch that one processing call takes (its declared size),
    // and its calls never fall back to the heap.
    struct MeasuringPool : DSP::SimpleProcessingMemoryPool {
        void* AllocateProcessingMemory(std::uint32_t bytes) override
        {
            // Counts every requested byte, including those the base class would serve from the
            // heap and leave out of its used count.
            outstanding += bytes;
            peak = std::max(peak, outstanding);
            return SimpleProcessingMemoryPool::AllocateProcessingMemory(bytes);
        }
        void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override
        {
            outstanding -= bytes;
            SimpleProcessingMemoryPool::ReleaseProcessingMemory(block, bytes);
        }
        std::uint32_t outstanding = 0;
        std::uint32_t peak = 0;
    } shared;
    DSP::PartConvNoLock conv(4096, 1, 1, 10, 10, &shared, nullptr, false);
    EXPECT_EQ(shared.GetReservedSize(), conv.GetScratchSize());
    EXPECT_GE(conv.GetScratchSize(), 16u * 1024 + 16);
    std::vector<float> x(3000, 0.5f);
    XqTest::AllocationCounter counter;
    conv.Process(3000, x.data());
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(shared.peak, conv.GetScratchSize());
    EXPECT_EQ(shared.GetUsedProcessingMemory(), 0u);
}

// A design object bound to pools takes its transforms and scratch from them.
TEST(Fir, DesignsThroughHostPools)
{
    DSP::SimpleProcessingMemoryPool memory;
    DSP::UtilProcessingFFTPool transforms("TestPluginFFTPool");
    Fir fir(&memory, &transforms);
    fir.PrepareDesign(256);
    // 256 taps take 256 / 2 + 1 = 129 magnitudes. Filling the output with 5 exposes any checked
    // tap left unwritten.
    std::vector<float> ones(129, 1.0f), out(256, 5.0f);
    XqTest::AllocationCounter counter;
    fir.DesignLinearPhase(ones.data(), 256, 9.0f, out.data(), 0);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(memory.GetUsedProcessingMemory(), 0u);
    // A flat magnitude of 1 is a pure delay, so the response is a unit impulse, here at tap 127.
    EXPECT_NEAR(out[127], 1.0f, 1e-6);
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
}

} // namespace
