/*
 * Runs periodic callbacks on top of one process-wide tick source. A SimpleTimer starts a ticker
 * that holds its State only weakly; each tick locks the State, enters the code token and then
 * calls back unless the timer is busy or being destroyed. Destruction stops the ticker directly on
 * the owner thread and through Post from any other. ManualTimerTickSource supplies the same ticks
 * from a clock moved by hand.
 */
#include "canvas/core/SimpleTimer.h"

#include "controller/CanvasUICodeToken.h"

#include <algorithm>
#include <atomic>

namespace UI {

namespace {
std::atomic<TimerTickSource*> g_tickSource{nullptr};
}

TimerTickSource* GetTimerTickSource()
{
    // Pairs with the release store in SetTimerTickSource: a thread that sees the pointer also sees
    // the source as it was set up before.
    return g_tickSource.load(std::memory_order_acquire);
}

void SetTimerTickSource(TimerTickSource* source)
{
    g_tickSource.store(source, std::memory_order_release);
}

TimerTickSource::Ticker ManualTimerTickSource::StartTicks(unsigned interval, int, std::function<void()> tick)
{
    // Incremented first, so the first ticker is 1 and 0 remains free to mean "not started".
    const Ticker ticker = ++m_lastTicker;
    m_tickers[ticker] =
        Entry{interval, m_now + interval, std::make_shared<std::function<void()>>(std::move(tick))};
    return ticker;
}

void ManualTimerTickSource::StopTicks(Ticker ticker)
{
    m_tickers.erase(ticker);
}

bool ManualTimerTickSource::Post(std::thread::id, std::function<void()> task)
{
    std::lock_guard guard(m_postLock);
    m_posted.push_back(std::move(task));
    return true;
}

void ManualTimerTickSource::Advance(std::uint64_t milliseconds)
{
    const std::uint64_t target = m_now + milliseconds;
    // The earliest due ticker is searched afresh each round, because a tick may start or stop
    // tickers; on a tie the lower number goes first. From 0, Advance(25) with an interval of 10
    // ticks at 10 and 20, then leaves the clock at 25 and the next tick due at 30.
    for (;;) {
        auto next = m_tickers.end();
        for (auto it = m_tickers.begin(); it != m_tickers.end(); ++it)
            if (it->second.due <= target && (next == m_tickers.end() || it->second.due < next->second.due))
                next = it;
        if (next == m_tickers.end())
            break;
        m_now = std::max(m_now, next->second.due);
        // Ticks missed while a tick ran count once.
        next->second.due = m_now + std::max(next->second.interval, 1u);
        // This copy keeps the function alive while it runs, even if it stops its own ticker and so
        // erases the entry.
        const std::shared_ptr<std::function<void()>> tick = next->second.tick;
        (*tick)();
    }
    m_now = std::max(m_now, target);
}

void ManualTimerTickSource::RunPosted()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard guard(m_postLock);
        // Swapped out so that the tasks run without the lock. A task may then call Post itself;
        // what it adds waits for the next RunPosted.
        tasks.swap(m_posted);
    }
    for (auto& task : tasks)
        task();
}

struct SimpleTimer::State {
    std::function<void()> callback;
    std::shared_ptr<CanvasUICodeToken> token;
    int heartbeatTimeout = 750;
    std::thread::id owner = std::this_thread::get_id();
    TimerTickSource* source = nullptr;
    TimerTickSource::Ticker ticker = 0;
    bool busy = false;
    std::atomic<bool> destroying{false};

    static void Tick(const std::weak_ptr<State>& weak)
    {
        // Held for the whole tick: a callback that destroys its own timer returns into live state.
        const std::shared_ptr<State> state = weak.lock();
        if (!state || state->destroying.load(std::memory_order_acquire) || state->busy)
            return;
        // A refused entry skips this tick only.
        const std::optional<CanvasUICodeTokenSentry> sentry = CanvasUICodeTokenSentry::TryEnter(state->token);
        if (!sentry || state->busy)
            return;
        // Clears the flag even when the callback throws. Being declared after the sentry, it is
        // destroyed first, so the flag changes while the token is still held.
        struct Busy {
            bool& flag;
            ~Busy() { flag = false; }
        } busy{state->busy};
        state->busy = true;
        if (state->callback && !state->destroying.load(std::memory_order_acquire))
            state->callback();
    }
};

SimpleTimer::SimpleTimer(std::function<void()> callback, unsigned interval,
                         std::shared_ptr<CanvasUICodeToken> token, int priority,
                         std::optional<int> heartbeatTimeout)
    : m_state(std::make_shared<State>())
{
    m_state->callback = std::move(callback);
    m_state->token = std::move(token);
    m_state->heartbeatTimeout = heartbeatTimeout.value_or(750);
    m_state->source = GetTimerTickSource();
    if (m_state->source) {
        // A strong reference here would let the tick source keep the State alive; with a weak one,
        // ticks after the timer's end find nothing to lock.
        const std::weak_ptr<State> weak = m_state;
        m_state->ticker = m_state->source->StartTicks(interval, priority, [weak] { State::Tick(weak); });
    }
}

SimpleTimer::~SimpleTimer()
{
    const std::shared_ptr<State> state = std::move(m_state);
    // Without a ticker there is nothing to stop, and the source may be null.
    if (!state->ticker)
        return;
    if (std::this_thread::get_id() == state->owner) {
        state->source->StopTicks(state->ticker);
        return;
    }
    // Waits until the owner thread is out of UI code; no later tick calls the callback.
    if (state->token)
        state->token->Enter();
    state->destroying.store(true, std::memory_order_release);
    if (state->token)
        state->token->Leave();
    // The task owns a reference to the State, so the source and ticker can still be read after the
    // timer is gone.
    state->source->Post(state->owner, [state] { state->source->StopTicks(state->ticker); });
}

bool SimpleTimer::IsStarted() const
{
    return m_state->ticker != 0;
}

void SimpleTimer::SetCodeToken(std::shared_ptr<CanvasUICodeToken> token)
{
    m_state->token = std::move(token);
}

int SimpleTimer::GetHeartbeatTimeout() const
{
    return m_state->heartbeatTimeout;
}

} // namespace UI
