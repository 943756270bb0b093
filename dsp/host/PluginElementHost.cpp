/*
 * Ties the pools, the processing lock, the transport and latency tracking together for the
 * elements of one plug-in. A processing call begins by taking the lock and loading the transport,
 * and ends by settling the processing side's latency before letting go. Latency has one dirty flag
 * per side, which lets either thread leave work for the other.
 */
#include "dsp/host/PluginElementHost.h"

#include <algorithm>

namespace DSP {

using XqCore::Private::String;

PluginElementHost::PluginElementHost(ProcessingActivity::Clock clock)
    : m_memoryPool(String("PluginMemoryPool")), m_fftPool(String("PluginFFTPool")),
      m_processingLock(String("PluginProcessingLock")), m_activity(clock)
{
}

PluginElementHost::~PluginElementHost() = default;

// Outside set-up the request is dropped without a report, and the earlier reservation stays in
// force.
void PluginElementHost::ReserveProcessingMemory(std::uint32_t bytes)
{
    // Growing moves the block, so never while blocks may be handed out.
    if (IsInSetup())
        m_memoryPool.Reserve(bytes);
}

void* PluginElementHost::AllocateProcessingMemory(std::uint32_t bytes)
{
    return m_memoryPool.Allocate(bytes);
}

void PluginElementHost::ReleaseProcessingMemory(void* block, std::uint32_t bytes)
{
    m_memoryPool.Release(block, bytes);
}

std::uint32_t PluginElementHost::GetUsedProcessingMemory()
{
    return m_memoryPool.GetUsed();
}

void PluginElementHost::PrepareFFT(std::uint32_t order)
{
    // The range test comes first so that IsPrepared is asked only about orders below kOrders;
    // other orders go on to Prepare.
    if (order < Util::FFTPool::kOrders && m_fftPool.IsPrepared(order))
        return;
    m_fftPool.Prepare(order);
}

IPP::FFTState_Float* PluginElementHost::GetFFT(std::uint32_t order)
{
    return m_fftPool.Get(order);
}

void* PluginElementHost::GetFFTWorkBuffer()
{
    return m_fftPool.GetWorkBuffer();
}

ElementThreadID PluginElementHost::GetCurrentThreadID()
{
    return m_activity.IsProcessingThread() ? DSPThread : UIThread;
}

void PluginElementHost::OnCommandPosted(Element* element, DSPCommand* command)
{
    if (!element || !command)
        return;
    std::lock_guard<std::mutex> guard(m_commandsLock);
    m_commandsInFlight.emplace_back(element, command);
}

// Removes one matching entry, so a pair posted twice needs two finishes. An unknown pair changes
// nothing.
void PluginElementHost::OnCommandFinished(Element* element, DSPCommand* command)
{
    std::lock_guard<std::mutex> guard(m_commandsLock);
    const auto it =
        std::find(m_commandsInFlight.begin(), m_commandsInFlight.end(), std::make_pair(element, command));
    if (it != m_commandsInFlight.end())
        m_commandsInFlight.erase(it);
}

std::vector<std::pair<Element*, DSPCommand*>> PluginElementHost::GetCommandsInFlight() const
{
    std::lock_guard<std::mutex> guard(m_commandsLock);
    return m_commandsInFlight;
}

void PluginElementHost::GetTimelineInfo(TimelineInfo& info)
{
    // The first member is the playing flag; the spare third member is never written.
    info.tempoOrBar = m_transport.GetPlaying();
    info.samplePosition = m_transport.GetSamplePosition();
}

PlaybackState PluginElementHost::GetPlaybackState()
{
    return static_cast<PlaybackState>(m_transport.GetPlaybackState());
}

// The flag is cleared before the work, not after, so a change marked by the other thread meanwhile
// stays pending.
void PluginElementHost::Recompute(std::uint32_t side)
{
    m_latencyDirty[side].store(false);
    if (!RecomputeChainLatency(side))
        m_latencyDirty[side].store(true);
}

// From the processing thread during an active call, side 0 is recomputed now and side 1 stays
// dirty, which raises the state-changed flag. From the UI thread it is side 0 that waits, for
// EndProcessCall.
void PluginElementHost::LatencyChanged(std::uint32_t thread)
{
    const std::uint32_t side = thread == DSPThread ? 0 : 1;
    const std::uint32_t other = 1 - side;
    m_latencyDirty[other].store(true);
    Recompute(side);
    if (IsInSetup() || !IsProcessingActive())
        Recompute(other);
    if (m_latencyDirty[1].load())
        MarkStateChanged();
}

void PluginElementHost::ServiceLatency()
{
    ServiceLatency(1);
}

void PluginElementHost::ServiceLatency(std::uint32_t side)
{
    side &= 1;
    bool dirty = true;
    // The exchange lets only one caller take a pending flag, and a failed recomputation puts it
    // back for a later attempt.
    if (m_latencyDirty[side].compare_exchange_strong(dirty, false)) {
        if (!RecomputeChainLatency(side))
            m_latencyDirty[side].store(true);
    }
}

void PluginElementHost::BeginProcessCall(const HookMusicalContext* context, bool firstFlag, bool secondFlag)
{
    // Taken before anything else, since the transport and the two flags are plain members guarded
    // by this lock during a call.
    m_processingLock.lock();
    m_activity.BeginProcessing();
    m_transport.SetContext(context);
    m_transport.SetBlockOffset(0);
    m_firstFlag = firstFlag;
    m_secondFlag = secondFlag;
}

void PluginElementHost::EndProcessCall()
{
    // Done while the lock is still held and before the activity ends.
    if (m_latencyDirty[0].load())
        Recompute(0);
    m_firstFlag = false;
    m_secondFlag = false;
    m_transport.EndHostBlock();
    // Activity ends before the unlock, so the next call cannot begin its own while this one is
    // still finishing.
    m_activity.EndProcessing();
    m_processingLock.unlock();
}

} // namespace DSP
