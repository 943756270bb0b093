/*
 * Runs a region job through an element by wrapping it in an adapter that RegionRunner drives. The
 * adapter lives on the stack for one run and holds only a reference, so the element must outlive
 * the call.
 */
#include "dsp/blocks/ElementRegionRun.h"

#include <mutex>

namespace DSP {

void ElementRegionRunElement::SetRegionTimeline(std::uint64_t samplePosition)
{
    TimelineInfo info;
    info.tempoOrBar = 1;
    info.samplePosition = static_cast<std::int64_t>(samplePosition);
    m_element.SetTimelineOverride(info);
}

std::string ElementRegionRunElement::GetRunName() const
{
    const auto& display = m_element.GetDisplayName();
    return display.valid ? std::string(display.value.c_str()) : std::string(m_element.GetName().c_str());
}

bool RunRegionProcessing(ElementImpl& element, RegionJob& job)
{
    ElementHost* host = element.GetHost();
    // Stays empty without a host, and the run then goes ahead unlocked.
    std::unique_lock<Atomic::CriticalSection> lock;
    if (host != nullptr)
        lock = std::unique_lock<Atomic::CriticalSection>(host->GetProcessingLock());
    element.DeliverPendingCommands();
    ElementRegionRunElement adapter(element);
    std::int32_t count = 0;
    bool flag = false;
    adapter.GetRegionRunSettings(count, flag);
    job.SetRunSettings(count, flag);
    element.ClearResetState();
    const bool result = RegionRunner(adapter).RunRegion(job);
    // Otherwise the last position set by SetRegionTimeline could stay in force after the run.
    element.ClearTimelineOverride();
    return result;
}

} // namespace DSP
