/*
 * Stands in for the host that elements call back into, so a test can steer what they see and check
 * what they did. The test writes the public fields, which the query methods hand back unchanged;
 * the notification methods run the other way and leave counts, lists or the last value for the
 * test to read. Scratch memory comes from one fixed buffer with a single fill mark, so pool blocks
 * have to be released in the reverse order of their allocation.
 */
#pragma once

#include "dsp/element/ElementHost.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace XqTest {

// An element host for tests: a stack-ordered scratch pool (the heap once it is used up), a
// processing flag and a transport that the test sets, and records of what the elements told it.
// Header-only, for the test programs that link the element framework.
class TestElementHost : public DSP::ElementHost {
public:
    explicit TestElementHost(std::size_t poolBytes = 1 << 20) : m_pool(poolBytes) {}

    // Keeps the largest request, not the sum: 64 and then 32 leaves 64. The pool's size stays as
    // constructed.
    void ReserveProcessingMemory(std::uint32_t bytes) override { reserved = std::max(reserved, bytes); }
    void* AllocateProcessingMemory(std::uint32_t bytes) override
    {
        // With a pool of 100, a request for 60 gets offset 0 and one for 50 goes to the heap,
        // since 110 exceeds 100; m_used stays 60, so a later 40 still fits.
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
        // The address tells which source the block came from. For a pool block, bytes must equal
        // the size allocated, or the fill mark no longer matches the blocks in use.
        auto* p = static_cast<char*>(block);
        if (p >= m_pool.data() && p < m_pool.data() + m_pool.size())
            m_used -= bytes;
        else
            ::operator delete(block);
    }
    bool IsProcessingActive() override { return processingActive.load(); }
    Atomic::CriticalSection& GetProcessingLock() override { return lock; }
    std::uint32_t GetMaxBlockSize() override { return maxBlockSize; }
    void SetProcessingOffset(std::uint32_t frames) override { offset = frames; }
    void OnCommandPosted(DSP::Element*, DSP::DSPCommand*) override { ++posted; }
    void OnCommandFinished(DSP::Element*, DSP::DSPCommand*) override { ++finished; }
    void ParamChanged(DSP::Element*, const XqCore::Private::String& id) override
    {
        changed.push_back(id.StdString());
    }
    void BeginParamGesture(DSP::Element*, const XqCore::Private::String& id) override
    {
        // Begins and ends share one list, so a test can check their order and pairing.
        gestures.push_back("begin " + id.StdString());
    }
    void EndParamGesture(DSP::Element*, const XqCore::Private::String& id) override
    {
        gestures.push_back("end " + id.StdString());
    }

    DSP::PlaybackState GetPlaybackState() override
    {
        return static_cast<DSP::PlaybackState>(playbackState.load());
    }
    Optional<std::int64_t> GetSamplePosition() override
    {
        Optional<std::int64_t> v;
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
    Atomic::CriticalSection lock{"TestProcessingLock"};
    std::uint32_t maxBlockSize = 8192;
    std::uint32_t offset = 0;
    std::uint32_t reserved = 0;
    int heapFallbacks = 0;
    std::atomic<int> posted{0};
    std::atomic<int> finished{0};
    std::vector<std::string> changed;
    std::vector<std::string> gestures;

    // The transport; the defaults are those of a host that has none.
    std::atomic<std::int32_t> playbackState{0};
    // Kept apart from the value because 0 is itself a valid position.
    bool hasSamplePosition = false;
    std::int64_t samplePosition = 0;
    std::int64_t processingPosition = 0;
    std::uint32_t blockOffset = 0;
    std::vector<std::uint32_t> latencyNotifications;

private:
    std::vector<char> m_pool;
    std::size_t m_used = 0;
};

} // namespace XqTest
