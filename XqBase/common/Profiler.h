#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace DSP {
class BufferProfiler;
}

namespace Util {

// The registry of every buffer profiler with the global switches, which it keeps in the
// settings store below "SOFTWARE/Korvane" ("EnablePerfLogging", "DropoutThreshold",
// "DropoutAlerts").
//
// Threads: UI thread (and the threads that build and tear down profilers); every operation may
// lock the registry's list and write settings, so none is for the audio thread. The audio
// thread reads only the atomics that the profilers' active flags are computed from.
class Profiler {
public:
    // The process-wide registry, created on first use (thread-safe) from the user's settings.
    static Profiler& Instance();

    // A registry reading and writing its settings through `settings` (tests use their own hives).
    explicit Profiler(const XqCore::Private::ConfigFileImpl& settings);
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    bool LoggingEnabled() const { return m_loggingEnabled; }
    bool Paused() const { return m_paused.load(std::memory_order_relaxed); }
    float DropoutThreshold() const { return m_threshold.load(std::memory_order_relaxed); }
    bool DropoutAlertsEnabled() const { return m_alerts.load(std::memory_order_relaxed); }

    // Writes the setting only: it takes effect when the registry is next created.
    void SetLoggingEnabled(bool enabled);
    void SetPaused(bool paused);
    void ClearLogs();
    void SetDropoutThreshold(float percent);
    void SetDropoutAlertsEnabled(bool enabled);

    std::size_t GetProfilerCount() const;
    XqCore::Private::String GetProfilerName(std::size_t index) const;
    DSP::BufferProfiler* GetProfiler(std::size_t index) const;
    // The first profiler whose trimmed, lower-cased name equals the trimmed, lower-cased text.
    DSP::BufferProfiler* FindProfiler(const XqCore::Private::String& name) const;

    void AddSection(DSP::BufferProfiler* profiler);
    void RemoveSection(DSP::BufferProfiler* profiler);

private:
    XqCore::Private::ConfigFileImpl m_settings;
    const bool m_loggingEnabled;
    std::atomic<bool> m_paused{false};
    std::atomic<float> m_threshold;
    std::atomic<bool> m_alerts;
    mutable std::mutex m_mutex;
    std::vector<DSP::BufferProfiler*> m_profilers;
};

} // namespace Util
