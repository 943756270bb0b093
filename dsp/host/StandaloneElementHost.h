#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/FFTPool.h"
#include "XqBase/common/MemoryPool.h"
#include "dsp/element/ElementHost.h"
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/host/ProcessingActivity.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Util {
class TaskQueue;
}

namespace DSP {

// The standalone program's element host for its analysis elements: the plug-in's scratch pool
// record "PluginMemoryPool" (which grows at any time) and FFT pool "PluginFFTPool", the processing
// lock "ElementHostImpl", processing counted as active during a processing scope and for 2500 ms
// after it began, an editor that is always open, a transport record the program stores (nothing
// present unless it does), and a task queue that iterates in parallel on the thread pool.
// Gestures and command tracking do nothing.
//
// Threads:
// - BeginProcessing / TryBeginProcessing / EndProcessing: the program's processing thread; Begin
//   blocks on the lock, TryBegin does not.
// - ReserveProcessingMemory, PrepareFFT, SetTaskQueue: set-up, while nothing processes; allocate.
// - AllocateProcessingMemory / ReleaseProcessingMemory / GetFFT: the processing thread; no lock, no
//   allocation while requests fit.
// - IsProcessingActive, GetCurrentThreadID, IsInSetup, MarkStateChanged, LatencyChanged,
//   TakeDeferredUpdateRequest, GetTimelineInfo, GetSamplePosition: any thread; atomics only.
// - SetTransportInfo: one thread at a time (the UI thread); no lock, no allocation.
class StandaloneElementHost : public ProcessingMemoryPool, public ProcessingFFTPool, public ElementHost {
public:
    explicit StandaloneElementHost(ProcessingActivity::Clock clock = nullptr);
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

    bool IsProcessingActive() override { return m_activity.IsActive(); }
    Atomic::CriticalSection& GetProcessingLock() override { return m_processingLock; }
    // 0 on the thread inside the processing scope, 1 on every other.
    ElementThreadID GetCurrentThreadID() override;

    // The reconfiguring flag: true from construction until the program has built its elements.
    bool IsInSetup() override { return m_inSetup.load(std::memory_order_acquire); }
    void SetInSetup(bool inSetup) override { m_inSetup.store(inSetup, std::memory_order_release); }
    bool IsReconfiguring() { return IsInSetup(); }
    void SetReconfiguring(bool reconfiguring) { SetInSetup(reconfiguring); }

    // The deferred-update flag: raised here, taken by the program.
    bool MarkStateChanged() override { return m_stateChanged.exchange(true, std::memory_order_acq_rel); }
    void RequestDeferredUpdate() { MarkStateChanged(); }
    bool TakeDeferredUpdateRequest() { return m_stateChanged.exchange(false, std::memory_order_acq_rel); }
    bool TakeStateChanged() { return TakeDeferredUpdateRequest(); }
    // Counts every notification; one from the processing side asks for a deferred update.
    void LatencyChanged(std::uint32_t thread) override;
    std::uint32_t GetLatencyNotificationCount() const { return m_latencyNotifications.load(); }

    bool IsEditorOpen() override { return true; }
    Util::TaskQueue* GetTaskQueue() override { return m_taskQueue.get(); }
    // Replaces the task queue; a null queue leaves it as it is.
    void SetTaskQueue(std::shared_ptr<Util::TaskQueue> queue);

    // The record GetTransportInfo copies out whole; its sample position is GetSamplePosition.
    void SetTransportInfo(const TransportInfo& info);
    void GetTimelineInfo(TimelineInfo& info) override;
    Optional<std::int64_t> GetSamplePosition() override;

    // The program's processing scope: holds the lock; processing counts as active on this thread
    // until the matching end, and for 2500 ms after the scope began.
    void BeginProcessing();
    // The same without waiting: false, changing nothing, while another thread holds the lock.
    bool TryBeginProcessing();
    void EndProcessing();
    // Processing reads as inactive until the next scope begins.
    void ClearProcessingMark() { m_activity.Clear(); }

    Util::MemoryPool& GetMemoryPool() { return m_memoryPool; }
    Util::FFTPool& GetFFTPool() { return m_fftPool; }

private:
    // Each field of the transport record with its presence, written under a sequence count so a
    // reader on another thread copies one whole record.
    struct TransportFields {
        std::atomic<std::uint32_t> sequence{0};
        std::atomic<std::int32_t> first{0};
        std::atomic<std::int64_t> position{0};
        std::atomic<std::int32_t> third{0};
        std::atomic<std::uint8_t> present{0};
    };

    Atomic::CriticalSection m_processingLock;
    Util::MemoryPool m_memoryPool;
    Util::FFTPool m_fftPool;
    TransportFields m_transport;
    std::shared_ptr<Util::TaskQueue> m_taskQueue;
    ProcessingActivity m_activity;
    std::atomic<bool> m_inSetup{true};
    std::atomic<bool> m_stateChanged{false};
    std::atomic<std::uint32_t> m_latencyNotifications{0};
};

} // namespace DSP

// The name the program knows its element host by.
namespace Neuron {
using ElementHostImpl = DSP::StandaloneElementHost;
}
