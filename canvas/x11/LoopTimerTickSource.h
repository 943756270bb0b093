#pragma once

#include "canvas/core/SimpleTimer.h"
#include "platform/events/TimerEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace UI::Native {

// Ticks for the canvas's timers from a poll loop: one timer descriptor armed at the earliest due
// tick, which the loop waits on with its other descriptors (the standalone program's own loop, or
// the host's run loop for an editor). Start, Stop and RunDue: the loop thread, the one that made
// the source. Post: any thread; it queues the task and calls the wake function (no blocking).
class LoopTimerTickSource : public TimerTickSource {
public:
    using Clock = std::function<std::uint64_t()>;

    // `wake` makes the loop run RunDue soon; `clock` gives monotonic milliseconds.
    explicit LoopTimerTickSource(std::function<void()> wake, Clock clock = &XqPlatform::Events::MonotonicMilliseconds);

    Ticker StartTicks(unsigned interval, int priority, std::function<void()> tick) override;
    void StopTicks(Ticker ticker) override;
    bool Post(std::thread::id thread, std::function<void()> task) override;

    // Readable when a tick is due; -1 when the system gave no timer.
    int Descriptor() const { return m_timer.Descriptor(); }
    // Runs the posted tasks and every due tick, earliest first; ticks of priority other than 1
    // wait while the loop is busy, and after their first (a whole interval after the start) fall
    // due on multiples of their interval on the clock, so that those of one interval share their
    // wake-ups. Re-arms the descriptor. The count run.
    int RunDue(bool loopIdle);
    std::size_t CountTickers() const { return m_tickers.size(); }

private:
    struct Entry {
        unsigned interval = 0;
        int priority = 0;
        std::uint64_t due = 0;
        std::shared_ptr<std::function<void()>> tick;
    };
    void Rearm();

    std::function<void()> m_wake;
    Clock m_clock;
    std::thread::id m_thread;
    XqPlatform::Events::TimerEvent m_timer;
    Ticker m_lastTicker = 0;
    std::map<Ticker, Entry> m_tickers;
    std::mutex m_postLock;
    std::vector<std::function<void()>> m_posted;
};

} // namespace UI::Native
