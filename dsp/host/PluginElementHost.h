#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/FFTPool.h"
#include "XqBase/common/MemoryPool.h"
#include "dsp/element/ElementHost.h"
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"
#include "XqBase/Util/HookMusicalContext.h"
#include "dsp/host/HostTransport.h"
#include "dsp/host/ProcessingActivity.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace DSP {

// The plug-in's element host: the scratch pool "PluginMemoryPool", the FFT pool "PluginFFTPool",
// the processing lock, processing activity and thread role, the set-up and state-changed flags,
// the commands in flight and the transport of the current processing call. The plug-in object
// derives from it and adds what needs the plug-in (latency, editor, gestures, task queue).
// It is also both processing pools, so convolvers and filters can be built on it.
//
// Threads:
// - BeginProcessCall / EndSubBlock / EndProcessCall and the transport getters: processing thread;
//   no allocation; Begin takes the processing lock (blocks while the UI thread holds it).
// - ReserveProcessingMemory, PrepareFFT: UI thread in set-up; allocate.
// - AllocateProcessingMemory / ReleaseProcessingMemory / GetFFT of a prepared order /
//   GetFFTWorkBuffer: processing thread, inside a processing call; no lock, no allocation while
//   requests fit the reservation.
// - IsProcessingActive, GetCurrentThreadID, MarkStateChanged, IsInSetup: any thread; atomics only.
// - OnCommandPosted / OnCommandFinished: the posting or retiring thread; a short lock; posting may
//   allocate.
class PluginElementHost : public ProcessingMemoryPool, public ProcessingFFTPool, public ElementHost {
public:
    explicit PluginElementHost(ProcessingActivity::Clock clock = nullptr);
    ~PluginElementHost() override;
    PluginElementHost(const PluginElementHost&) = delete;
    PluginElementHost& operator=(const PluginElementHost&) = delete;

    // Memory pool: grows only while in set-up; the rest follows the pool's stack rules.
    void ReserveProcessingMemory(std::uint32_t bytes) override;
    void* AllocateProcessingMemory(std::uint32_t bytes) override;
    void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override;
    std::uint32_t GetUsedProcessingMemory() override;

    // FFT pool (both names).
    void PrepareFFT(std::uint32_t order) override;
    IPP::FFTState_Float* GetFFT(std::uint32_t order) override;
    void* GetFFTWorkBuffer() override;
    void Reserve(unsigned order) override { PrepareFFT(order); }
    IPP::FFTState_Float* Get(unsigned order) override { return GetFFT(order); }
    std::uint8_t* GetWorkBuffer() override { return m_fftPool.GetWorkBuffer(); }

    bool IsProcessingActive() override { return m_activity.IsActive(); }
    // Any thread: processing reads as inactive until the next call starts.
    void ClearProcessingActivity() { m_activity.Clear(); }
    Atomic::CriticalSection& GetProcessingLock() override { return m_processingLock; }
    bool GetFirstProcessFlag() override { return m_firstFlag; }
    bool IsBlockStartBoundary() override { return m_secondFlag; }
    ElementThreadID GetCurrentThreadID() override;

    bool IsInSetup() override { return m_inSetup.load(std::memory_order_acquire); }
    // The plug-in manages the flag itself (construction, loading state).
    void SetInSetupState(bool inSetup) { m_inSetup.store(inSetup, std::memory_order_release); }
    bool MarkStateChanged() override { return m_stateChanged.exchange(true, std::memory_order_acq_rel); }
    // UI side: takes the pending flag (true when it was set).
    bool TakeStateChanged() { return m_stateChanged.exchange(false, std::memory_order_acq_rel); }

    void OnCommandPosted(Element* element, DSPCommand* command) override;
    void OnCommandFinished(Element* element, DSPCommand* command) override;
    std::vector<std::pair<Element*, DSPCommand*>> GetCommandsInFlight() const;

    // An element's latency changed on one side: that side's chain latency is recomputed at once, the
    // other side's when nothing processes (or in set-up); otherwise the other side is marked dirty:
    // the processing side is redone at the end of its next call, the UI side at the next UI update
    // (ServiceLatency), which the pending state-changed flag asks for. Either thread; no allocation.
    void LatencyChanged(std::uint32_t thread) override;
    // UI update: recomputes the UI side when it is dirty.
    void ServiceLatency();
    // The same for either side (0 processing, 1 UI), on a thread that may compute it.
    void ServiceLatency(std::uint32_t side);
    bool IsLatencyDirty(std::uint32_t side) const { return m_latencyDirty[side & 1].load(); }

    std::uint32_t GetMaxBlockSize() override { return m_maxBlockSize; }
    void SetMaxBlockSize(std::uint32_t frames) { m_maxBlockSize = frames; }
    void SetSampleRate(float rate) { m_transport.SetSampleRate(rate); }

    std::int64_t GetProcessingPosition() override { return m_transport.GetProcessingPosition(); }
    void SetProcessingOffset(std::uint32_t frames) override { m_transport.SetBlockOffset(frames); }
    std::uint32_t GetBlockOffset() override { return m_transport.GetBlockOffset(); }

    void GetTimelineInfo(TimelineInfo& info) override;
    Optional<std::int64_t> GetSamplePosition() override { return m_transport.GetSamplePosition(); }
    PlaybackState GetPlaybackState() override;
    Optional<double> GetTempo() override { return m_transport.GetTempo(); }
    void GetLoopInfo(Optional<bool>& active, Optional<float>& start, Optional<float>& end) override
    {
        m_transport.GetLoopInfo(active, start, end);
    }
    void GetTimeSignature(Optional<std::int32_t>& numerator, Optional<std::int32_t>& denominator) override
    {
        m_transport.GetTimeSignature(numerator, denominator);
    }
    Optional<std::int64_t> GetCurrentBeat() override { return m_transport.GetCurrentBeat(); }
    Optional<double> GetMusicalPosition() override { return m_transport.GetMusicalPosition(); }
    Optional<double> GetBarStartPosition() override { return m_transport.GetBarStartPosition(); }
    Optional<double> GetSamplesToNextBeat() override { return m_transport.GetSamplesToNextBeat(); }
    Optional<std::int64_t> GetMeasureDownBeat() override { return m_transport.GetMeasureDownBeat(); }

    // One processing call: takes the processing lock, marks processing active on this thread and
    // takes the call's musical context (copied; null: none) and flags.
    void BeginProcessCall(const HookMusicalContext* context, bool firstFlag, bool secondFlag);
    // After each sub-block of the call: the transport moves on and the block offset returns to 0.
    void EndSubBlock(std::uint32_t frames) { m_transport.AdvanceSubBlock(frames); }
    void EndProcessCall();

    Util::MemoryPool& GetMemoryPool() { return m_memoryPool; }
    Util::FFTPool& GetFFTPool() { return m_fftPool; }

protected:
    // The plug-in recomputes its chain latency of one side (0 processing, 1 UI) and reports a change
    // to its host; false when it cannot now (the UI side's lock was busy), so it stays dirty.
    virtual bool RecomputeChainLatency(std::uint32_t) { return true; }

private:
    void Recompute(std::uint32_t side);

    Util::MemoryPool m_memoryPool;
    Util::FFTPool m_fftPool;
    Atomic::CriticalSection m_processingLock;
    ProcessingActivity m_activity;
    HostTransport m_transport;
    std::atomic<bool> m_inSetup{true};
    std::atomic<bool> m_stateChanged{false};
    bool m_firstFlag = false;
    bool m_secondFlag = false;
    std::uint32_t m_maxBlockSize = 8192;
    std::atomic<bool> m_latencyDirty[2] = {false, false};
    mutable std::mutex m_commandsLock;
    std::vector<std::pair<Element*, DSPCommand*>> m_commandsInFlight;
};

// Holds one processing call of a PluginElementHost for its lifetime.
class ProcessCallScope {
public:
    ProcessCallScope(PluginElementHost& host, const HookMusicalContext* context, bool firstFlag = false,
                     bool secondFlag = false)
        : m_host(host)
    {
        m_host.BeginProcessCall(context, firstFlag, secondFlag);
    }
    ~ProcessCallScope() { m_host.EndProcessCall(); }
    ProcessCallScope(const ProcessCallScope&) = delete;
    ProcessCallScope& operator=(const ProcessCallScope&) = delete;

private:
    PluginElementHost& m_host;
};

} // namespace DSP
