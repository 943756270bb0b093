/*
 * Wraps a monotonic timerfd whose one pending expiry is replaced by arming, removed by disarming
 * and consumed by draining.
 */
#include "platform/events/TimerEvent.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace XqPlatform::Events {

TimerEvent::TimerEvent() : m_descriptor(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

TimerEvent::~TimerEvent()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

void TimerEvent::Arm(std::uint64_t milliseconds)
{
    if (m_descriptor < 0)
        return;
    // An all-zero value disarms, so "at once" is the shortest real delay.
    const std::uint64_t ns = milliseconds == 0 ? 1 : milliseconds * 1000000u;
    // The interval stays zero, so the timer fires once; 1500 ms becomes 1 s and 500000000 ns.
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000u);
    due.it_value.tv_nsec = static_cast<long>(ns % 1000000000u);
    timerfd_settime(m_descriptor, 0, &due, nullptr);
}

void TimerEvent::Disarm()
{
    if (m_descriptor < 0)
        return;
    const itimerspec due{};
    timerfd_settime(m_descriptor, 0, &due, nullptr);
}

bool TimerEvent::Drain()
{
    if (m_descriptor < 0)
        return false;
    std::uint64_t count = 0;
    // The descriptor does not block, so a read before the expiry fails and gives false.
    return read(m_descriptor, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

std::uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds are cut down to whole milliseconds: 2 s and 345678901 ns give 2345.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace XqPlatform::Events
