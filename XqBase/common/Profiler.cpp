#include "XqBase/common/Profiler.h"

#include "XqBase/common/BufferProfiler.h"

#include <algorithm>
#include <cmath>

namespace Util {
namespace {

using XqCore::Private::String;

constexpr float kDefaultThreshold = 85.0f;

float ReadThreshold(const XqCore::Private::ConfigFileImpl& settings)
{
    // A stored infinity or NaN is not a threshold; it counts as absent.
    const float value = settings.GetFloat("DropoutThreshold", kDefaultThreshold);
    return std::isfinite(value) ? value : kDefaultThreshold;
}

String Folded(const String& text)
{
    return text.Trimmed().ToLower();
}

} // namespace

Profiler& Profiler::Instance()
{
    // Never destroyed: instances that a host ends from an exit handler still unregister from it.
    static auto* const registry = new Profiler(XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane"));
    return *registry;
}

Profiler::Profiler(const XqCore::Private::ConfigFileImpl& settings)
    : m_settings(settings), m_loggingEnabled(settings.GetBool("EnablePerfLogging", false)),
      m_threshold(ReadThreshold(settings)), m_alerts(settings.GetBool("DropoutAlerts", false))
{
}

void Profiler::SetLoggingEnabled(bool enabled)
{
    m_settings.SetBool("EnablePerfLogging", enabled);
}

void Profiler::SetPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    m_paused.store(paused, std::memory_order_relaxed);
    for (DSP::BufferProfiler* p : m_profilers)
        p->UpdateActive();
}

void Profiler::ClearLogs()
{
    std::lock_guard lock(m_mutex);
    for (DSP::BufferProfiler* p : m_profilers)
        p->RequestLogClear();
}

void Profiler::SetDropoutThreshold(float percent)
{
    const float current = m_threshold.load(std::memory_order_relaxed);
    if (percent == current) // a NaN on either side counts as a change
        return;
    {
        std::lock_guard lock(m_mutex);
        m_threshold.store(percent, std::memory_order_relaxed);
        for (DSP::BufferProfiler* p : m_profilers) {
            if (p->UsesGlobalSettings())
                p->SetThreshold(percent);
        }
    }
    m_settings.SetFloat("DropoutThreshold", percent);
}

void Profiler::SetDropoutAlertsEnabled(bool enabled)
{
    if (enabled == m_alerts.load(std::memory_order_relaxed))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_alerts.store(enabled, std::memory_order_relaxed);
        for (DSP::BufferProfiler* p : m_profilers) {
            if (p->UsesGlobalSettings())
                p->SetAlertsEnabled(enabled); // clears the pending dropout, recomputes active
        }
    }
    m_settings.SetBool("DropoutAlerts", enabled);
}

std::size_t Profiler::GetProfilerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_profilers.size();
}

String Profiler::GetProfilerName(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    return index < m_profilers.size() ? m_profilers[index]->GetName() : String();
}

DSP::BufferProfiler* Profiler::GetProfiler(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    return index < m_profilers.size() ? m_profilers[index] : nullptr;
}

DSP::BufferProfiler* Profiler::FindProfiler(const String& name) const
{
    const String wanted = Folded(name);
    std::lock_guard lock(m_mutex);
    for (DSP::BufferProfiler* p : m_profilers) {
        if (Folded(p->GetName()) == wanted)
            return p;
    }
    return nullptr;
}

void Profiler::AddSection(DSP::BufferProfiler* profiler)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_profilers.begin(), m_profilers.end(), profiler) != m_profilers.end())
        return;
    m_profilers.push_back(profiler);
    if (profiler->UsesGlobalSettings()) {
        profiler->SetThreshold(m_threshold.load(std::memory_order_relaxed));
        profiler->SetAlertsEnabled(m_alerts.load(std::memory_order_relaxed));
    }
}

void Profiler::RemoveSection(DSP::BufferProfiler* profiler)
{
    std::lock_guard lock(m_mutex);
    m_profilers.erase(std::remove(m_profilers.begin(), m_profilers.end(), profiler), m_profilers.end());
}

} // namespace Util
