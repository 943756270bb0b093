#pragma once

#include "XqBase/common/String.h"

#include <cstdint>

namespace Util {

// Seconds on the monotonic clock (arbitrary origin). Any thread.
double GetTimeSeconds();
// Milliseconds on the monotonic clock, 64-bit so that it never wraps. Any thread.
std::uint64_t GetTickCountMs();

// Start/stop timer on the monotonic clock; one thread at a time.
class Stopwatch {
public:
    // Starts when stopped; a second Start while running keeps the first start.
    void Start();
    // Seconds since Start, 0.0 when not running. With both cache pointers, the cached reciprocal is
    // used while the cached frequency equals the clock's, and both are refreshed otherwise.
    double Stop(double* cachedFrequency = nullptr, double* cachedReciprocal = nullptr);
    bool IsRunning() const { return m_running; }

    // Ticks per second of the clock behind the stopwatch.
    static double Frequency();

private:
    bool m_running = false;
    std::int64_t m_start = 0;
};

// Development timing aid: measures one stretch of code, optionally at real-time priority for the
// calling thread. One thread only (the statistics are process-wide and unsynchronised).
void StartTiming(bool raisePriority);
// Without a log path the elapsed time goes to standard error as the "Info" message
// "Time elapsed: %1.1f ms"; with one, a line of running statistics is written to that file
// (the first report of the process truncates it, later ones append).
void ReportTiming(bool restorePriority, const char* logPath);

// The running statistics behind ReportTiming's log lines.
class TimingStatistics {
public:
    // Adds one report and returns its line, e.g. "20.000  mean = 15.0000  max = 20.0000  sum = 30.000\n".
    XqCore::Private::String Record(float elapsedMs);
    // The text of the message shown without a log path.
    static XqCore::Private::String Message(float elapsedMs);

private:
    double m_sum = 0.0;
    std::uint32_t m_count = 0;
    float m_max = 0.0f;
};

// The processor's nominal clock rate in hertz (its megahertz value times 1,000,000); 0.0 when the
// system does not tell it. Any thread.
double GetCpuSpeedMHz();

} // namespace Util
