#pragma once

#include "controller/Trackable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace UI {

class Window;

// The canvas's window timers: ids from 1 upward, the lowest free one reused, kept in id order.
// One pass fires each due timer at most once; OnTimer may set and kill timers (its own too) during
// the pass. A window's timers go when it is destroyed. UI thread only; nothing locks.
class WindowTimerList : public Trackable {
public:
    using Clock = std::function<std::uint64_t()>;

    // Milliseconds on a monotonic clock.
    explicit WindowTimerList(Clock clock) : m_clock(std::move(clock)) {}
    WindowTimerList(const WindowTimerList&) = delete;
    WindowTimerList& operator=(const WindowTimerList&) = delete;

    // 0 for a null window.
    unsigned SetTimer(Window* window, unsigned interval, bool oneShot);
    // An unknown id changes nothing.
    void KillTimer(unsigned id);
    void ProcessTimers();

    std::uint64_t Now() const { return m_clock(); }
    std::vector<unsigned> GetIds() const;
    bool IsEmpty() const { return m_records.empty(); }

private:
    struct Record {
        unsigned id = 0;
        unsigned interval = 0;
        std::uint64_t lastFire = 0;
        Window* window = nullptr;
        bool eligible = true;
        bool oneShot = false;
    };
    void RemoveWindow(Window* window);

    Clock m_clock;
    std::vector<Record> m_records;
    std::optional<std::size_t> m_current;
    std::optional<std::size_t> m_next;
};

} // namespace UI
