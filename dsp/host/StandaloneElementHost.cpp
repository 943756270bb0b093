#include "dsp/host/StandaloneElementHost.h"

namespace DSP {

using XqCore::Private::String;

StandaloneElementHost::StandaloneElementHost()
    : m_memoryPool(String("PluginMemoryPool")), m_fftPool(String("PluginFFTPool")),
      m_processingLock(String("StandaloneProcessingLock"))
{
}

StandaloneElementHost::~StandaloneElementHost() = default;

ElementThreadID StandaloneElementHost::GetCurrentThreadID()
{
    if (m_processingDepth.load(std::memory_order_acquire) == 0)
        return UIThread;
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id() ? DSPThread : UIThread;
}

void StandaloneElementHost::LatencyChanged(std::uint32_t thread)
{
    m_latencyNotifications.fetch_add(1, std::memory_order_relaxed);
    if (thread == DSPThread)
        MarkStateChanged();
}

void StandaloneElementHost::SetTransportInfo(const TransportInfo& info)
{
    std::lock_guard<std::mutex> guard(m_transportLock);
    m_transport = info;
}

void StandaloneElementHost::GetTimelineInfo(TimelineInfo& info)
{
    std::lock_guard<std::mutex> guard(m_transportLock);
    info = m_transport;
}

void StandaloneElementHost::BeginProcessing()
{
    m_processingLock.lock();
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_processingDepth.fetch_add(1, std::memory_order_acq_rel);
}

void StandaloneElementHost::EndProcessing()
{
    if (m_processingDepth.fetch_sub(1, std::memory_order_acq_rel) == 1)
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_processingLock.unlock();
}

} // namespace DSP
