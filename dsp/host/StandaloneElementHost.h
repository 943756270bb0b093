#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/FFTPool.h"
#include "XqBase/common/MemoryPool.h"
#include "dsp/element/ElementHost.h"
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace DSP {

// The standalone program's element host for its analysis elements: the same pools as the plug-in
// (its memory pool grows at any time), processing counted as active while the program's processing
// scope holds the lock, an editor that is always open, and a transport record the program stores.
// Gestures and command tracking do nothing.
//
// Threads:
// - BeginProcessing / EndProcessing: the program's processing thread; Begin blocks on the lock.
// - ReserveProcessingMemory, PrepareFFT: set-up; allocate. Allocate/Free/GetFFT: the processing
//   thread; no lock, no allocation while requests fit.
// - IsProcessingActive, GetCurrentThreadID, IsInSetup, MarkStateChanged, LatencyChanged: any thread;
//   atomics only.
// - SetTransportInfo / GetTimelineInfo: a short lock, no allocation.
class StandaloneElementHost : public ProcessingMemoryPool, public ProcessingFFTPool, public ElementHost {
public:
    StandaloneElementHost();
    ~StandaloneElementHost() override;
    StandaloneElementHost(const StandaloneElementHost&) = delete;
    StandaloneElementHost& operator=(const StandaloneElementHost&) = delete;

    void ReserveProcessingMemory(std::uint32_t bytes) override { m_memoryPool.Reserve(bytes); }
    void* AllocateProcessingMemory(std::uint32_t bytes) override { return m_memoryPool.Allocate(bytes); }
    void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override
    {
        m_memoryPool.Release(block, bytes);
    }
    std::uint32_t GetUsedProcessingMemory() override { return m_memoryPool.GetUsed(); }

    void PrepareFFT(std::uint32_t order) override { m_fftPool.Prepare(order); }
    IPP::FFTState_Float* GetFFT(std::uint32_t order) override { return m_fftPool.Get(order); }
    void* GetFFTWorkBuffer() override { return m_fftPool.GetWorkBuffer(); }
    void Reserve(unsigned order) override { PrepareFFT(order); }
    IPP::FFTState_Float* Get(unsigned order) override { return GetFFT(order); }
    std::uint8_t* GetWorkBuffer() override { return m_fftPool.GetWorkBuffer(); }

    bool IsProcessingActive() override { return m_processingDepth.load(std::memory_order_acquire) > 0; }
    Atomic::CriticalSection& GetProcessingLock() override { return m_processingLock; }
    ElementThreadID GetCurrentThreadID() override;

    bool IsInSetup() override { return m_inSetup.load(std::memory_order_acquire); }
    void SetInSetup(bool inSetup) override { m_inSetup.store(inSetup, std::memory_order_release); }
    bool MarkStateChanged() override { return m_stateChanged.exchange(true, std::memory_order_acq_rel); }
    bool TakeStateChanged() { return m_stateChanged.exchange(false, std::memory_order_acq_rel); }
    // Counts every notification; a change on the processing side marks the state changed.
    void LatencyChanged(std::uint32_t thread) override;
    std::uint32_t GetLatencyNotificationCount() const { return m_latencyNotifications.load(); }

    bool IsEditorOpen() override { return true; }

    // The record GetTransportInfo copies out whole.
    void SetTransportInfo(const TransportInfo& info);
    void GetTimelineInfo(TimelineInfo& info) override;

    // The program's processing: takes the lock; processing counts as active until the matching end.
    void BeginProcessing();
    void EndProcessing();

    Util::MemoryPool& GetMemoryPool() { return m_memoryPool; }
    Util::FFTPool& GetFFTPool() { return m_fftPool; }

private:
    Util::MemoryPool m_memoryPool;
    Util::FFTPool m_fftPool;
    Atomic::CriticalSection m_processingLock;
    std::atomic<std::uint32_t> m_processingDepth{0};
    std::atomic<std::thread::id> m_owner{};
    std::atomic<bool> m_inSetup{true};
    std::atomic<bool> m_stateChanged{false};
    std::atomic<std::uint32_t> m_latencyNotifications{0};
    std::mutex m_transportLock;
    TransportInfo m_transport;
};

} // namespace DSP
