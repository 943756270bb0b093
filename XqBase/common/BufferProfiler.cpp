/*
 * Measures the processing time of one block at a time and notes blocks that use too large a share
 * of their real-time length. BeginBlock opens a block, the timer adds up its running intervals,
 * and MeasureBlock closes it, tests it against the limit and logs it; until then no other block
 * can open. Results cross threads through atomics: the values are stored first and a flag or count
 * is released after them, so a reader that acquires it sees them complete.
 */
#include "XqBase/common/BufferProfiler.h"

#include "XqBase/common/Profiler.h"
#include "platform/threads/ThreadSupport.h"

#include <cstring>

namespace DSP {
namespace {

using XqCore::Private::String;

constexpr double kCounterFrequency = 1e9; // the clock counts nanoseconds

std::atomic<BufferProfiler::ClockFunction> g_clock{nullptr};

// memcpy carries over the exact bits of the float, so Unpack restores the same value. The default
// result, -1 seconds and 0 samples, packs to 0x00000000BF800000.
std::uint64_t Pack(const BufferProfiler::Result& r)
{
    std::uint32_t bits;
    std::memcpy(&bits, &r.seconds, 4);
    return static_cast<std::uint64_t>(bits) | static_cast<std::uint64_t>(r.samples) << 32;
}

BufferProfiler::Result Unpack(std::uint64_t v)
{
    BufferProfiler::Result r;
    const auto bits = static_cast<std::uint32_t>(v);
    std::memcpy(&r.seconds, &bits, 4);
    r.samples = static_cast<std::uint32_t>(v >> 32);
    return r;
}

} // namespace

void BufferProfiler::SetClockForTesting(ClockFunction clock)
{
    g_clock.store(clock, std::memory_order_relaxed);
}

std::int64_t BufferProfiler::NowNanoseconds()
{
    const ClockFunction clock = g_clock.load(std::memory_order_relaxed);
    return clock ? clock() : XqPlatform::Threads::MonotonicNanoseconds();
}

std::int64_t BufferProfiler::NowMilliseconds()
{
    return NowNanoseconds() / 1000000;
}

BufferProfiler::BufferProfiler(String name, std::optional<std::uint32_t> group,
                               std::optional<float> sampleRate, std::optional<String> parent)
    : BufferProfiler(Util::Profiler::Instance(), std::move(name), group, sampleRate, std::move(parent))
{
}

// The log is allocated here or not at all: if logging is off now, m_logCapacity stays 0 and
// MeasureBlock records nothing, even when logging is enabled later.
BufferProfiler::BufferProfiler(Util::Profiler& registry, String name, std::optional<std::uint32_t> group,
                               std::optional<float> sampleRate, std::optional<String> parent)
    : m_registry(registry), m_name(std::move(name)), m_group(group), m_parent(std::move(parent))
{
    if (m_registry.LoggingEnabled()) {
        m_log = std::make_unique<std::atomic<std::uint64_t>[]>(kLogCapacity);
        m_logCapacity = kLogCapacity;
        for (std::uint32_t i = 0; i < kLogCapacity; ++i)
            m_log[i].store(Pack(Result{}), std::memory_order_relaxed);
    }
    if (sampleRate)
        SetSampleRate(*sampleRate);
    m_registry.AddSection(this);
    UpdateActive();
}

BufferProfiler::~BufferProfiler()
{
    m_registry.RemoveSection(this);
}

// Does nothing when inactive or when a block is already open, whose samples and time stay
// untouched. Activity is tested only on opening, so an open block runs to its end even if the
// profiler is switched off meanwhile.
void BufferProfiler::BeginBlock(std::uint32_t samples, bool startTimer)
{
    if (!m_active.load(std::memory_order_relaxed) || m_inBlock)
        return;
    m_skipped = false;
    m_logSkippedBlock = false;
    m_blockResult.seconds = 0.0f;
    m_blockResult.samples = 0;
    m_blockSamples = samples;
    m_inBlock = true;
    if (startTimer && !m_timerRunning) {
        m_timerRunning = true;
        m_timerStart = NowNanoseconds();
    }
}

void BufferProfiler::BeginBlock(std::uint32_t samples, float sampleRate, bool startTimer)
{
    if (!m_active.load(std::memory_order_relaxed))
        return;
    SetSampleRate(sampleRate);
    BeginBlock(samples, startTimer);
}

void BufferProfiler::BeginBlock(std::uint32_t samples, float sampleRate, float reciprocal, bool startTimer)
{
    if (!m_active.load(std::memory_order_relaxed))
        return;
    m_sampleRate.store(sampleRate, std::memory_order_relaxed);
    m_reciprocal.store(reciprocal, std::memory_order_relaxed);
    m_sampleRateValid.store(true, std::memory_order_release);
    BeginBlock(samples, startTimer);
}

void BufferProfiler::ResumeTimer()
{
    if (m_inBlock && !m_timerRunning) {
        m_timerRunning = true;
        m_timerStart = NowNanoseconds();
    }
}

void BufferProfiler::PauseTimer()
{
    if (m_inBlock && m_timerRunning)
        StopTimer();
}

// Adds the interval just ended to the block's seconds: 2 ms, a pause and 1 ms more total 0.003.
// The difference is taken in integers before conversion, so a large clock reading costs no
// precision.
void BufferProfiler::StopTimer()
{
    m_timerRunning = false;
    const std::int64_t now = NowNanoseconds();
    if (kCounterFrequency != m_counterFrequency) {
        m_counterFrequency = kCounterFrequency;
        m_counterReciprocal = 1.0 / kCounterFrequency;
    }
    const double elapsed = static_cast<double>(now - m_timerStart) * m_counterReciprocal;
    m_blockResult.seconds += static_cast<float>(elapsed);
}

// Only marks the block; MeasureBlock must still be called to close it.
void BufferProfiler::SkipBlock(bool logIt)
{
    if (m_inBlock) {
        m_skipped = true;
        m_logSkippedBlock = logIt;
    }
}

void BufferProfiler::MeasureBlock()
{
    if (!m_inBlock)
        return;
    if (m_timerRunning)
        StopTimer();
    m_blockResult.samples = m_blockSamples;
    // The clear is carried out here because m_logCount is written only in this method. It comes
    // before the append, so the current block, if logged, becomes the first entry of the emptied
    // log.
    if (m_logClearRequested.load(std::memory_order_acquire)) {
        m_logCount.store(0, std::memory_order_release);
        m_logClearRequested.store(false, std::memory_order_relaxed);
    }
    if (m_skipped) {
        m_blockResult.seconds = -1.0f;
    } else if (m_blockSamples != 0) {
        // With zero samples the limit would be 0 and even a block of no time would reach it, hence
        // the test above. A pending dropout is not overwritten: the first one keeps its values
        // until it is cleared.
        const auto limit = DropoutLimitSeconds(m_blockSamples);
        if (limit && static_cast<double>(m_blockResult.seconds) >= static_cast<double>(*limit) &&
            !m_dropoutPending.load(std::memory_order_acquire)) {
            m_dropoutSeconds.store(m_blockResult.seconds, std::memory_order_relaxed);
            m_dropoutSamples.store(m_blockSamples, std::memory_order_relaxed);
            m_dropoutPending.store(true, std::memory_order_release);
        }
    }
    if (!m_skipped || m_logSkippedBlock) {
        // A full log keeps its oldest entries and drops new ones. A capacity of 0 also keeps
        // m_log, null in that case, from being touched.
        const std::uint32_t count = m_logCount.load(std::memory_order_relaxed);
        if (count < m_logCapacity) {
            m_log[count].store(Pack(m_blockResult), std::memory_order_relaxed);
            m_logCount.store(count + 1, std::memory_order_release); // the entry is complete first
        }
    }
    m_blockSamples = 0;
    m_inBlock = false;
}

bool BufferProfiler::CopyLog(std::vector<Result>& out) const
{
    // Acquiring the count makes the entries below it visible, which lets the copy overlap an
    // append.
    const std::uint32_t count = m_logCount.load(std::memory_order_acquire);
    if (count > kLogCapacity)
        return false;
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = Unpack(m_log[i].load(std::memory_order_relaxed));
    return count != kLogCapacity;
}

// An unchanged rate returns early, which spares a per-block call the division and the stores.
void BufferProfiler::SetSampleRate(float sampleRate)
{
    if (m_sampleRateValid.load(std::memory_order_acquire) &&
        m_sampleRate.load(std::memory_order_relaxed) == sampleRate)
        return;
    m_sampleRate.store(sampleRate, std::memory_order_relaxed);
    m_reciprocal.store(1.0f / sampleRate, std::memory_order_relaxed);
    m_sampleRateValid.store(true, std::memory_order_release);
}

std::optional<float> BufferProfiler::GetSampleRate() const
{
    if (!m_sampleRateValid.load(std::memory_order_acquire))
        return std::nullopt;
    return m_sampleRate.load(std::memory_order_relaxed);
}

std::optional<float> BufferProfiler::GetPeriod() const
{
    if (!m_sampleRateValid.load(std::memory_order_acquire))
        return std::nullopt;
    return m_reciprocal.load(std::memory_order_relaxed);
}

void BufferProfiler::SetThreshold(float percent)
{
    m_threshold.store(percent, std::memory_order_relaxed);
}

// Discards a dropout recorded earlier, so switching alerts on does not bring up an old block.
void BufferProfiler::SetAlertsEnabled(bool enabled)
{
    m_dropoutPending.store(false, std::memory_order_release);
    m_alertsEnabled.store(enabled, std::memory_order_relaxed);
    UpdateActive();
}

void BufferProfiler::MarkAlertShown()
{
    m_lastAlertTime.store(NowMilliseconds(), std::memory_order_relaxed);
    m_lastAlertValid.store(true, std::memory_order_release);
}

// Takes effect in the next MeasureBlock that closes a block; until then the log stays as it is.
void BufferProfiler::RequestLogClear()
{
    m_logClearRequested.store(true, std::memory_order_release);
}

// Caches the registry's logging and pause state for the audio thread, so it has to run again
// whenever either changes. Pausing stops only the logging reason: with alerts enabled the profiler
// stays active.
void BufferProfiler::UpdateActive()
{
    const bool logging = m_registry.LoggingEnabled() && !m_registry.Paused();
    m_active.store(logging || m_alertsEnabled.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

std::optional<double> BufferProfiler::GetDropoutSeconds() const
{
    if (!m_dropoutPending.load(std::memory_order_acquire))
        return std::nullopt;
    return m_dropoutSeconds.load(std::memory_order_relaxed);
}

std::optional<std::uint32_t> BufferProfiler::GetDropoutSamples() const
{
    if (!m_dropoutPending.load(std::memory_order_acquire))
        return std::nullopt;
    return m_dropoutSamples.load(std::memory_order_relaxed);
}

std::optional<std::int64_t> BufferProfiler::GetLastAlertTime() const
{
    if (!m_lastAlertValid.load(std::memory_order_acquire))
        return std::nullopt;
    return m_lastAlertTime.load(std::memory_order_relaxed);
}

std::optional<float> BufferProfiler::DropoutLimitSeconds(std::uint32_t samples) const
{
    if (!m_sampleRateValid.load(std::memory_order_acquire))
        return std::nullopt;
    const float reciprocal = m_reciprocal.load(std::memory_order_relaxed);
    const float threshold = m_threshold.load(std::memory_order_relaxed);
    return static_cast<float>(samples) * reciprocal * threshold * 0.01f;
}

} // namespace DSP
