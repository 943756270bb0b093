/*
 * Stands in for the element host in meter tests. Scratch memory comes from a fixed pool used as a
 * stack, with the heap as fallback, while transport and processing state are plain fields the test
 * sets. Notifications are merely counted or recorded, so a test can check them afterwards.
 */
#pragma once

#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementHost.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

namespace MeterTest {

// A host with a stack-ordered scratch pool, a processing flag and a transport the test sets.
class MeterTestHost : public DSP::ElementHost {
public:
    explicit MeterTestHost(std::size_t poolBytes = 1 << 20) : m_pool(poolBytes) {}

    void ReserveProcessingMemory(std::uint32_t bytes) override
    {
        // Keeps the largest request seen; the pool itself is not resized.
        reserved = bytes > reserved ? bytes : reserved;
    }
    void* AllocateProcessingMemory(std::uint32_t bytes) override
    {
        // A request that fills the pool exactly still fits. With 80 of 100 bytes used, 20 more
        // succeed, while 30 go to the heap and are counted.
        if (m_used + bytes <= m_pool.size()) {
            void* p = m_pool.data() + m_used;
            m_used += bytes;
            return p;
        }
        ++heapFallbacks;
        return ::operator new(bytes);
    }
    void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override
    {
        auto* p = static_cast<char*>(block);
        // The address tells pool blocks from heap blocks. Releasing just lowers the top of the
        // stack, so pool blocks must come back in reverse order and with the size they were
        // requested with.
        if (p >= m_pool.data() && p < m_pool.data() + m_pool.size()) {
            m_used -= bytes;
        } else {
            ::operator delete(block);
        }
    }
    bool IsProcessingActive() override { return processingActive.load(); }
    Atomic::CriticalSection& GetProcessingLock() override { return lock; }
    std::uint32_t GetMaxBlockSize() override { return maxBlockSize; }
    // Counts the post and leaves the command alone; it is neither run nor deleted here.
    void OnCommandPosted(DSP::Element*, DSP::DSPCommand*) override { ++posted; }

    DSP::PlaybackState GetPlaybackState() override
    {
        return static_cast<DSP::PlaybackState>(playbackState.load());
    }
    XqCore::Private::checked_value<std::int64_t> GetSamplePosition() override
    {
        XqCore::Private::checked_value<std::int64_t> v;
        // Without the flag the result is returned with its valid mark not set here, whatever
        // samplePosition holds.
        if (hasSamplePosition) {
            v.value = samplePosition;
            v.valid = true;
        }
        return v;
    }
    std::int64_t GetProcessingPosition() override { return processingPosition; }
    std::uint32_t GetBlockOffset() override { return blockOffset; }
    void LatencyChanged(std::uint32_t thread) override { latencyNotifications.push_back(thread); }

    std::size_t PoolInUse() const { return m_used; }

    std::atomic<bool> processingActive{false};
    Atomic::CriticalSection lock{"MeterTestProcessingLock"};
    std::uint32_t maxBlockSize = 8192;
    std::uint32_t reserved = 0;
    int heapFallbacks = 0;
    std::atomic<int> posted{0};
    std::atomic<std::int32_t> playbackState{0};
    bool hasSamplePosition = false;
    std::int64_t samplePosition = 0;
    std::int64_t processingPosition = 0;
    std::uint32_t blockOffset = 0;
    std::vector<std::uint32_t> latencyNotifications;

private:
    std::vector<char> m_pool;
    std::size_t m_used = 0;
};

} // namespace MeterTest
