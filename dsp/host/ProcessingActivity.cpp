/*
 * Keeps the processing mark in separate atomics: a begin records the thread, the start tick and
 * two flags, and an end drops only the running flag and the thread, so the tick lets IsActive
 * bridge the gap between calls.
 */
#include "dsp/host/ProcessingActivity.h"

#include "XqBase/Util/Timing.h"

namespace DSP {

ProcessingActivity::ProcessingActivity(Clock clock) : m_clock(clock ? clock : &Util::GetTickCountMs) {}

void ProcessingActivity::BeginProcessing()
{
    m_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_startTick.store(m_clock(), std::memory_order_relaxed);
    // Stored after the tick with release, so a reader that sees the first start also sees its
    // tick.
    m_everStarted.store(true, std::memory_order_release);
    m_processing.store(true, std::memory_order_release);
}

void ProcessingActivity::EndProcessing()
{
    m_processing.store(false, std::memory_order_release);
    m_thread.store(std::thread::id(), std::memory_order_relaxed);
}

void ProcessingActivity::Clear()
{
    m_processing.store(false, std::memory_order_release);
    m_everStarted.store(false, std::memory_order_release);
    m_startTick.store(0, std::memory_order_relaxed);
}

bool ProcessingActivity::IsActive() const
{
    if (m_processing.load(std::memory_order_acquire))
        return true;
    // A separate flag instead of "start tick 0 means never": the monotonic clock may read 0.
    if (!m_everStarted.load(std::memory_order_acquire))
        return false;
    const std::uint64_t start = m_startTick.load(std::memory_order_relaxed);
    // With a start of 1000 and no call running, 3499 still reads as active and 3500 does not.
    return m_clock() < start + kActiveMs;
}

bool ProcessingActivity::IsProcessingThread() const
{
    const std::thread::id id = m_thread.load(std::memory_order_relaxed);
    return id != std::thread::id() && id == std::this_thread::get_id();
}

} // namespace DSP
