#pragma once

#include "XqBase/common/String.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Util {
class Profiler;
}

namespace DSP {

// Times one instrumented processing function per audio block, compares the time with the
// block's real-time duration and keeps a log of measured blocks for the developer tools.
//
// Threads: BeginBlock, PauseTimer, ResumeTimer, SkipBlock and MeasureBlock run on the audio
// thread: no allocation, no lock, no system call but the monotonic clock. Everything else runs
// on the UI thread (construction and destruction outside block processing); setters that the
// audio thread observes are atomics it reads at its next block. CopyLog may run while the
// audio thread appends.
class BufferProfiler {
public:
    struct Result {
        float seconds = -1.0f; // -1 for a skipped block
        std::uint32_t samples = 0;
    };
    static constexpr std::uint32_t kLogCapacity = 10000;

    // Registers with `registry` (the process-wide one unless a test passes its own).
    BufferProfiler(XqCore::Private::String name, std::optional<std::uint32_t> group = {},
                   std::optional<float> sampleRate = {}, std::optional<XqCore::Private::String> parent = {});
    BufferProfiler(Util::Profiler& registry, XqCore::Private::String name,
                   std::optional<std::uint32_t> group = {}, std::optional<float> sampleRate = {},
                   std::optional<XqCore::Private::String> parent = {});
    ~BufferProfiler();
    BufferProfiler(const BufferProfiler&) = delete;
    BufferProfiler& operator=(const BufferProfiler&) = delete;

    // Audio thread.
    void BeginBlock(std::uint32_t samples, bool startTimer = true);
    void BeginBlock(std::uint32_t samples, float sampleRate, bool startTimer = true);
    void BeginBlock(std::uint32_t samples, float sampleRate, float reciprocal, bool startTimer = true);
    void ResumeTimer();
    void PauseTimer();
    void SkipBlock(bool logIt);
    void MeasureBlock();

    // UI thread: the logged blocks in order. False when the log filled up (later blocks were
    // not recorded); the output is then still filled.
    bool CopyLog(std::vector<Result>& out) const;

    // UI thread (SetSampleRate also from the audio thread, through BeginBlock).
    void SetSampleRate(float sampleRate);
    void SetThreshold(float percent);
    void SetAlertsEnabled(bool enabled);
    void MarkAlertShown();
    void RequestLogClear();
    void UpdateActive();
    bool UsesGlobalSettings() const { return !m_group.has_value(); }

    // Read by the developer console (UI thread).
    const XqCore::Private::String& GetName() const { return m_name; }
    std::optional<std::uint32_t> GetGroup() const { return m_group; }
    const std::optional<XqCore::Private::String>& GetParent() const { return m_parent; }
    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    std::optional<float> GetSampleRate() const;
    // The reciprocal of the sample rate as the profiler keeps it; nothing without a rate.
    std::optional<float> GetPeriod() const;
    float GetThreshold() const { return m_threshold.load(std::memory_order_relaxed); }
    bool AlertsEnabled() const { return m_alertsEnabled.load(std::memory_order_relaxed); }
    bool IsDropoutPending() const { return m_dropoutPending.load(std::memory_order_acquire); }
    // The block that caused the pending dropout; nothing when none is pending.
    std::optional<double> GetDropoutSeconds() const;
    std::optional<std::uint32_t> GetDropoutSamples() const;
    void ClearDropoutPending() { m_dropoutPending.store(false, std::memory_order_release); }
    // Monotonic milliseconds of the last announcement (MarkAlertShown).
    std::optional<std::int64_t> GetLastAlertTime() const;
    // The dropout limit of a block of `samples` in seconds; nothing without a sample rate.
    std::optional<float> DropoutLimitSeconds(std::uint32_t samples) const;

    // The monotonic clock of every profiler, in nanoseconds and milliseconds. Tests replace the
    // nanosecond source (nullptr restores the system's); call it only while no block is measured.
    using ClockFunction = std::int64_t (*)();
    static void SetClockForTesting(ClockFunction clock);
    static std::int64_t NowNanoseconds();
    static std::int64_t NowMilliseconds();

private:
    void StopTimer();

    Util::Profiler& m_registry;
    const XqCore::Private::String m_name;
    const std::optional<std::uint32_t> m_group;
    const std::optional<XqCore::Private::String> m_parent;
    std::atomic<bool> m_active{false};

    std::atomic<bool> m_sampleRateValid{false};
    std::atomic<float> m_sampleRate{0.0f};
    std::atomic<float> m_reciprocal{0.0f};

    // Each entry packs the seconds' bits (low word) and the samples (high word), so that the
    // UI thread never reads half an entry.
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_log;
    std::uint32_t m_logCapacity = 0;
    std::atomic<std::uint32_t> m_logCount{0};
    std::atomic<bool> m_logClearRequested{false};

    // Audio-thread state.
    double m_counterFrequency = 0.0;
    double m_counterReciprocal = 0.0;
    bool m_timerRunning = false;
    std::int64_t m_timerStart = 0;
    std::uint32_t m_blockSamples = 0;
    bool m_inBlock = false;
    bool m_skipped = false;
    bool m_logSkippedBlock = false;
    Result m_blockResult;

    std::atomic<float> m_threshold{85.0f};
    std::atomic<bool> m_alertsEnabled{false};
    std::atomic<bool> m_dropoutPending{false};
    std::atomic<double> m_dropoutSeconds{0.0};
    std::atomic<std::uint32_t> m_dropoutSamples{0};
    std::atomic<std::int64_t> m_lastAlertTime{0};
    std::atomic<bool> m_lastAlertValid{false};
};

} // namespace DSP
