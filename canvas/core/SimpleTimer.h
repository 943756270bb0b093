#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace UI {

class CanvasUICodeToken;

// Where periodic ticks come from: the platform's event loop (the X11 loop's timers, the host's run
// loop) or a test's clock. Ticks of one ticker run on the thread that started it, one at a time;
// missed ticks coalesce into one. Start, Stop and ticks: the owner thread. Post: any thread.
class TimerTickSource {
public:
    using Ticker = std::uint64_t;
    virtual ~TimerTickSource() = default;
    // 0 when ticks cannot be started. Priority 1 keeps the rate while the loop is busy; others
    // tick only when the loop is otherwise idle.
    virtual Ticker StartTicks(unsigned interval, int priority, std::function<void()> tick) = 0;
    // Also from inside the ticker's own tick.
    virtual void StopTicks(Ticker ticker) = 0;
    // Runs `task` later on `thread`'s loop; false when that thread has none.
    virtual bool Post(std::thread::id thread, std::function<void()> task) = 0;
};

// The installed tick source; set at start-up by the platform layer (and by tests).
TimerTickSource* GetTimerTickSource();
void SetTimerTickSource(TimerTickSource* source);

// A tick source on a clock the caller moves: Advance runs every tick that falls due on the calling
// thread, earliest first; RunPosted runs the posted tasks. The headless platform's clock.
// Start, Stop, Advance, RunPosted: one thread; Post: any thread.
class ManualTimerTickSource : public TimerTickSource {
public:
    Ticker StartTicks(unsigned interval, int priority, std::function<void()> tick) override;
    void StopTicks(Ticker ticker) override;
    bool Post(std::thread::id thread, std::function<void()> task) override;

    void Advance(std::uint64_t milliseconds);
    void RunPosted();
    std::uint64_t Now() const { return m_now; }
    std::size_t CountTickers() const { return m_tickers.size(); }

private:
    struct Entry {
        unsigned interval = 0;
        std::uint64_t due = 0;
        std::shared_ptr<std::function<void()>> tick;
    };
    std::uint64_t m_now = 0;
    Ticker m_lastTicker = 0;
    std::map<Ticker, Entry> m_tickers;
    std::mutex m_postLock;
    std::vector<std::function<void()>> m_posted;
};

// Calls a function periodically on the thread that made it, inside the UI code token; never twice
// at once (a tick that arrives while the callback runs, in a nested loop, is dropped). A timer that
// could not start never calls. Construction and ticks: the owner thread. Destruction: any thread;
// from another thread it waits for the token, then hands the stop to the owner thread's loop.
class SimpleTimer {
public:
    SimpleTimer(std::function<void()> callback, unsigned interval, std::shared_ptr<CanvasUICodeToken> token,
                int priority, std::optional<int> heartbeatTimeout = std::nullopt);
    virtual ~SimpleTimer();
    SimpleTimer(const SimpleTimer&) = delete;
    SimpleTimer& operator=(const SimpleTimer&) = delete;

    bool IsStarted() const;
    // Later ticks enter this token.
    void SetCodeToken(std::shared_ptr<CanvasUICodeToken> token);
    int GetHeartbeatTimeout() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace UI
