/*
 * Checks the order and limits of the controller event queue. One test fills, drains and reuses it
 * on a single thread; the other has four threads push while the test thread pops. A full or empty
 * queue makes Push or Pop return false, so waiting is left to the callers.
 */
#include "hook/detail/VST3ControllerEvents.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Queue = Hook::VST3Plugin::ControllerEvents;

TEST(VST3ControllerEvents, KeepsOrderAndRefusesWhenFull)
{
    auto queue = std::make_unique<Queue>();
    Queue::ControllerEvent event;
    EXPECT_FALSE(queue->Pop(event));
    for (std::uint32_t i = 0; i < Queue::kCapacity; ++i)
        ASSERT_TRUE(queue->Push({i, 0}));
    // The refused 99 must not displace anything, which the drain below confirms by finding 0
    // upwards.
    EXPECT_FALSE(queue->Push({99, 0}));
    for (std::uint32_t i = 0; i < Queue::kCapacity; ++i) {
        ASSERT_TRUE(queue->Pop(event));
        ASSERT_EQ(event.word, i);
    }
    EXPECT_FALSE(queue->Pop(event));
    EXPECT_TRUE(queue->Push({7, 0})); // room again after a full round
}

TEST(VST3ControllerEventsThreaded, SeveralProducersOneConsumer)
{
    auto queue = std::make_unique<Queue>();
    constexpr std::uint32_t kProducers = 4;
    constexpr std::uint32_t kEach = 20000;
    std::vector<std::thread> producers;
    for (std::uint32_t p = 0; p < kProducers; ++p)
        producers.emplace_back([&queue, p] {
            // The top byte carries the producer and the low 24 bits its count, which 20000 fits. A
            // refused push leaves i alone, so the same word is tried again.
            for (std::uint32_t i = 0; i < kEach;)
                if (queue->Push({p << 24 | i, 0}))
                    ++i;
                else
                    std::this_thread::yield();
        });
    std::vector<std::uint32_t> next(kProducers, 0);
    std::uint32_t received = 0;
    Queue::ControllerEvent event;
    while (received < kProducers * kEach) {
        if (!queue->Pop(event)) {
            std::this_thread::yield();
            continue;
        }
        const std::uint32_t producer = event.word >> 24;
        ASSERT_LT(producer, kProducers);
        ASSERT_EQ(event.word & 0xFFFFFFu, next[producer]); // each producer's order is kept
        ++next[producer];
        ++received;
    }
    for (std::thread& t : producers)
        t.join();
    // All 80000 words are already counted, so anything left would be a duplicate.
    EXPECT_FALSE(queue->Pop(event));
}

} // namespace
