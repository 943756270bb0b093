/*
 * Ties together the processing scope, the transport record and the update flags of the standalone
 * host. A scope takes the processing lock and then marks the running thread, and that mark alone
 * decides which thread counts as the DSP thread. The transport record goes from its one writer to
 * the readers through a sequence count instead of the lock, so readers retry during a write and
 * the writer does not wait for them.
 */
#include "dsp/host/StandaloneElementHost.h"

#include "tasks/TaskQueue.h"

namespace DSP {

using XqCore::Private::String;

namespace {

constexpr std::uint8_t kFirstPresent = 1;
constexpr std::uint8_t kPositionPresent = 2;
constexpr std::uint8_t kThirdPresent = 4;

} // namespace

StandaloneElementHost::StandaloneElementHost(ProcessingActivity::Clock clock)
    : m_processingLock(String("ElementHostImpl")), m_memoryPool(String("PluginMemoryPool")),
      m_fftPool(String("PluginFFTPool")), m_taskQueue(std::make_shared<Util::TaskQueue>(false)), m_activity(clock)
{
}

StandaloneElementHost::~StandaloneElementHost() = default;

// The role follows the open scope, not a fixed thread: a UI thread that opens one reads as
// DSPThread until it ends.
ElementThreadID StandaloneElementHost::GetCurrentThreadID()
{
    return m_activity.IsProcessingThread() ? DSPThread : UIThread;
}

void StandaloneElementHost::LatencyChanged(std::uint32_t thread)
{
    m_latencyNotifications.fetch_add(1, std::memory_order_relaxed);
    if (thread == DSPThread)
        MarkStateChanged();
}

void StandaloneElementHost::SetTaskQueue(std::shared_ptr<Util::TaskQueue> queue)
{
    if (queue)
        m_taskQueue = std::move(queue);
}

// A sequence count, odd while a write is under way. Each field is stored with release after the odd
// count and loaded with acquire before the count is read again, so a reader that saw any new field
// sees the count moved and copies again.
void StandaloneElementHost::SetTransportInfo(const TransportInfo& info)
{
    // One writer at a time makes a plain load and store enough. From 4 the count goes to 5 during
    // the write and to 6 after it; a reader that began at 4 and rereads 5 or 6 starts over.
    const std::uint32_t sequence = m_transport.sequence.load(std::memory_order_relaxed);
    m_transport.sequence.store(sequence + 1, std::memory_order_relaxed);
    m_transport.first.store(info.tempoOrBar.value, std::memory_order_release);
    m_transport.position.store(info.samplePosition.value, std::memory_order_release);
    m_transport.third.store(info.third.value, std::memory_order_release);
    const std::uint8_t present = (info.tempoOrBar.valid ? kFirstPresent : 0)
                                 | (info.samplePosition.valid ? kPositionPresent : 0)
                                 | (info.third.valid ? kThirdPresent : 0);
    m_transport.present.store(present, std::memory_order_release);
    m_transport.sequence.store(sequence + 2, std::memory_order_release);
}

void StandaloneElementHost::GetTimelineInfo(TimelineInfo& info)
{
    for (;;) {
        const std::uint32_t before = m_transport.sequence.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;
        const std::int32_t first = m_transport.first.load(std::memory_order_acquire);
        const std::int64_t position = m_transport.position.load(std::memory_order_acquire);
        const std::int32_t third = m_transport.third.load(std::memory_order_acquire);
        const std::uint8_t present = m_transport.present.load(std::memory_order_acquire);
        if (m_transport.sequence.load(std::memory_order_relaxed) != before)
            continue;
        // Filled only once the copy is known to be whole; a field whose bit is clear keeps the
        // default of TimelineInfo.
        info = TimelineInfo{};
        if (present & kFirstPresent)
            info.tempoOrBar = first;
        if (present & kPositionPresent)
            info.samplePosition = position;
        if (present & kThirdPresent)
            info.third = third;
        return;
    }
}

ElementHost::Optional<std::int64_t> StandaloneElementHost::GetSamplePosition()
{
    TimelineInfo info;
    GetTimelineInfo(info);
    return info.samplePosition;
}

void StandaloneElementHost::BeginProcessing()
{
    m_processingLock.lock();
    m_activity.BeginProcessing();
}

bool StandaloneElementHost::TryBeginProcessing()
{
    if (!m_processingLock.try_lock())
        return false;
    m_activity.BeginProcessing();
    return true;
}

void StandaloneElementHost::EndProcessing()
{
    // The mark goes before the lock is released. The other way round, the next holder could mark
    // its thread and then have that mark wiped by this call.
    m_activity.EndProcessing();
    m_processingLock.unlock();
}

} // namespace DSP
