/*
 * Stands in for the host of a DSP element in tests: it hands out scratch memory and keeps what the
 * element reports. Allocation raises a fill mark in a fixed buffer, release lowers it again, and a
 * request that does not fit goes to the heap and is counted. A test sets the public flags and
 * sizes, runs the element, then reads the counters, the string logs and PoolInUse.
 */
#pragma once

#include "dsp/element/ElementHost.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace DSPTest {

// A host with a stack-ordered scratch pool, a processing flag the test sets, and records of what
// the elements told it.
class TestElementHost : public DSP::ElementHost {
public:
    explicit TestElementHost(std::size_t poolBytes = 1 << 20) : m_pool(poolBytes) {}

    // Keeps the largest request, not the sum: 100, 400, then 200 bytes leaves 400. The pool itself
    // keeps its size.
    void ReserveProcessingMemory(std::uint32_t bytes) override { reserved = std::max(reserved, bytes); }
    void* AllocateProcessingMemory(std::uint32_t bytes) override
    {
        // A request that exactly fills the pool is still served from it. One that does not fit
        // leaves the mark alone, so a later, smaller one may still fit.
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
        // The address tells where the block came from. A pool block just lowers the mark, so bytes
        // must equal the allocated size and blocks must come back in reverse order.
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
        gestures.push_back("begin " + id.StdString());
    }
    void EndParamGesture(DSP::Element*, const XqCore::Private::String& id) override
    {
        gestures.push_back("end " + id.StdString());
    }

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

private:
    std::vector<char> m_pool;
    std::size_t m_used = 0;
};

} // namespace DSPTest
