/*
 * Measures elapsed time on the platform's monotonic clock and reports it. A Stopwatch keeps its
 * own start, whereas StartTiming and ReportTiming share one process-wide TimingState, so a report
 * measures from the latest StartTiming. With a log path, the report also passes through
 * TimingStatistics, which accumulates over the life of the process.
 */
#include "XqBase/Util/Timing.h"

#include "platform/threads/ThreadSupport.h"

#include <cstdio>

namespace Util {

double GetTimeSeconds()
{
    return static_cast<double>(XqPlatform::Threads::MonotonicNanoseconds()) * 1e-9;
}

std::uint64_t GetTickCountMs()
{
    return static_cast<std::uint64_t>(XqPlatform::Threads::MonotonicMilliseconds());
}

double Stopwatch::Frequency()
{
    return 1e9; // the monotonic clock counts nanoseconds
}

void Stopwatch::Start()
{
    if (!m_running) {
        m_running = true;
        m_start = XqPlatform::Threads::MonotonicNanoseconds();
    }
}

double Stopwatch::Stop(double* cachedFrequency, double* cachedReciprocal)
{
    if (!m_running) {
        return 0.0;
    }
    m_running = false;
    const std::int64_t now = XqPlatform::Threads::MonotonicNanoseconds();
    const double frequency = Frequency();
    double reciprocal = 1.0 / frequency;
    // With only one pointer given, the cache is neither read nor written. A cached frequency of 0
    // does not match, so the first call fills both values and later ones reuse the reciprocal.
    if (cachedFrequency != nullptr && cachedReciprocal != nullptr) {
        if (*cachedFrequency == frequency) {
            reciprocal = *cachedReciprocal;
        } else {
            *cachedFrequency = frequency;
            *cachedReciprocal = reciprocal;
        }
    }
    // For example, 1,500,000 ticks times 1e-9 give 0.0015 seconds.
    return static_cast<double>(now - m_start) * reciprocal;
}

namespace {

struct TimingState {
    // Until StartTiming sets it, a report would measure from the clock's origin.
    std::int64_t start = 0;
    TimingStatistics statistics;
    bool logOpened = false;
};

TimingState& State()
{
    static TimingState state;
    return state;
}

} // namespace

XqCore::Private::String TimingStatistics::Record(float elapsedMs)
{
    // Summed in double, so that small times are not rounded away against a large total as they
    // would be in float; values are narrowed only for printing.
    m_sum += elapsedMs;
    ++m_count;
    if (elapsedMs > m_max) {
        m_max = elapsedMs;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%1.3f  mean = %1.4f  max = %1.4f  sum = %1.3f\n",
                  static_cast<double>(elapsedMs), static_cast<double>(static_cast<float>(m_sum / m_count)),
                  static_cast<double>(m_max), static_cast<double>(static_cast<float>(m_sum)));
    return XqCore::Private::String(line);
}

XqCore::Private::String TimingStatistics::Message(float elapsedMs)
{
    char text[64];
    std::snprintf(text, sizeof text, "Time elapsed: %1.1f ms", static_cast<double>(elapsedMs));
    return XqCore::Private::String(text);
}

void StartTiming(bool raisePriority)
{
    if (raisePriority) {
        // Done before the clock is read, so the cost of the switch is not measured.
        XqPlatform::Threads::ApplyCurrentThreadScheduling(XqPlatform::Threads::SchedulingLevel::ProAudio);
    }
    State().start = XqPlatform::Threads::MonotonicNanoseconds();
}

void ReportTiming(bool restorePriority, const char* logPath)
{
    // Read first, to keep the priority change, the formatting and the file access out of the
    // result.
    const std::int64_t now = XqPlatform::Threads::MonotonicNanoseconds();
    if (restorePriority) {
        XqPlatform::Threads::ApplyCurrentThreadScheduling(XqPlatform::Threads::SchedulingLevel::Normal);
    }
    TimingState& state = State();
    // Nanoseconds become seconds and then milliseconds: 12,500,000 / 1e9 * 1000 is 12.5.
    const float elapsedMs =
        static_cast<float>(static_cast<double>(now - state.start) / Stopwatch::Frequency() * 1000.0);
    if (logPath == nullptr) {
        std::fprintf(stderr, "Info: %s\n", TimingStatistics::Message(elapsedMs).c_str());
        return;
    }
    const XqCore::Private::String line = state.statistics.Record(elapsedMs);
    std::FILE* file = std::fopen(logPath, state.logOpened ? "a" : "w");
    if (file == nullptr) {
        return; // the statistics keep the report; the line is lost
    }
    // Set only after a successful open, so if the first one fails, the next report still truncates
    // the file.
    state.logOpened = true;
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

double GetCpuSpeedMHz()
{
    const std::uint32_t mhz = XqPlatform::Threads::NominalProcessorMHz();
    // A reading of 2400 gives 2.4e9, in hertz despite the function's name.
    return mhz == 0 ? 0.0 : static_cast<double>(mhz) * 1000000.0;
}

} // namespace Util
