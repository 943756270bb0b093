#include "canvas/x11/LoopTimerTickSource.h"

#include <algorithm>
#include <limits>

namespace UI::Native {

LoopTimerTickSource::LoopTimerTickSource(std::function<void()> wake, Clock clock)
    : m_wake(std::move(wake)), m_clock(std::move(clock)), m_thread(std::this_thread::get_id())
{
}

TimerTickSource::Ticker LoopTimerTickSource::StartTicks(unsigned interval, int priority, std::function<void()> tick)
{
    if (std::this_thread::get_id() != m_thread || !tick || !m_timer.IsValid())
        return 0;
    Entry entry;
    entry.interval = std::max(1u, interval);
    entry.priority = priority;
    // The first tick comes a whole interval after the start: a timer may be a delay (a pointer's
    // rest), which must not end early.
    entry.due = m_clock() + entry.interval;
    entry.tick = std::make_shared<std::function<void()>>(std::move(tick));
    const Ticker id = ++m_lastTicker;
    m_tickers.emplace(id, std::move(entry));
    Rearm();
    return id;
}

void LoopTimerTickSource::StopTicks(Ticker ticker)
{
    if (m_tickers.erase(ticker))
        Rearm();
}

bool LoopTimerTickSource::Post(std::thread::id thread, std::function<void()> task)
{
    if (thread != m_thread || !task)
        return false;
    {
        std::lock_guard lock(m_postLock);
        m_posted.push_back(std::move(task));
    }
    if (m_wake)
        m_wake();
    return true;
}

int LoopTimerTickSource::RunDue(bool loopIdle)
{
    int ran = 0;
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(m_postLock);
        posted.swap(m_posted);
    }
    for (auto& task : posted) {
        task();
        ++ran;
    }
    m_timer.Drain();
    // Each due ticker runs once per pass; missed ticks coalesce. A tick may start and stop
    // tickers, its own too, so the next one is looked up afresh every time.
    const std::uint64_t now = m_clock();
    std::vector<Ticker> done;
    for (;;) {
        auto next = m_tickers.end();
        for (auto it = m_tickers.begin(); it != m_tickers.end(); ++it) {
            if (it->second.due > now || (!loopIdle && it->second.priority != 1) ||
                std::find(done.begin(), done.end(), it->first) != done.end())
                continue;
            if (next == m_tickers.end() || it->second.due < next->second.due)
                next = it;
        }
        if (next == m_tickers.end())
            break;
        done.push_back(next->first);
        Entry& entry = next->second;
        entry.due = std::max(entry.due + entry.interval, now + 1);
        // Later low-priority ticks of one interval fall on the same instants (each instance's idle
        // timer), so that they wake the loop once between them rather than once each.
        if (entry.priority != 1) {
            entry.due -= entry.due % entry.interval;
            if (entry.due <= now)
                entry.due += entry.interval;
        }
        const std::shared_ptr<std::function<void()>> tick = next->second.tick;
        (*tick)();
        ++ran;
    }
    Rearm();
    return ran;
}

void LoopTimerTickSource::Rearm()
{
    if (m_tickers.empty()) {
        m_timer.Disarm();
        return;
    }
    std::uint64_t earliest = std::numeric_limits<std::uint64_t>::max();
    for (const auto& [id, entry] : m_tickers)
        earliest = std::min(earliest, entry.due);
    const std::uint64_t now = m_clock();
    m_timer.Arm(earliest > now ? earliest - now : 0);
}

} // namespace UI::Native
