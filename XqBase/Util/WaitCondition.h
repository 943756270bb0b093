#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/String.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <optional>

namespace Tasks {

// A named condition variable used together with an Atomic::CriticalSection that the waiter holds.
// Wait: any thread except the audio thread; blocks; no allocation.
// NotifyOne / NotifyAll: any thread; no lock while nobody waits, else the condition's own lock
// briefly (waiters hold it only to register and leave); no allocation.
// Only threads already inside Wait when a notification is made are woken by it.
class WaitCondition {
public:
    explicit WaitCondition(const XqCore::Private::String& name);
    ~WaitCondition();
    WaitCondition(const WaitCondition&) = delete;
    WaitCondition& operator=(const WaitCondition&) = delete;

    // Leaves `held` (which the caller holds exactly once), sleeps until notified or until the
    // time-out passes, then takes `held` again. True when woken, false on time-out. A null lock
    // returns true at once. Callers re-check their own predicate afterwards.
    bool Wait(Atomic::CriticalSection* held, std::optional<std::uint32_t> timeoutMs = std::nullopt);

    // Wakes the longest-waiting thread not yet woken (each call one more, up to the number waiting).
    void NotifyOne();
    // Wakes every thread waiting at the time of the call.
    void NotifyAll();

    const XqCore::Private::String& GetName() const { return m_name; }
    const Atomic::CriticalSection& GetLock() const { return m_lock; }
    // Threads currently inside Wait.
    std::uint32_t GetWaiterCount();

private:
    XqCore::Private::String m_name;
    Atomic::CriticalSection m_lock;
    std::condition_variable_any m_condition;
    // One record per thread inside Wait, on that thread's stack, oldest first; guarded by m_lock.
    struct Waiter {
        bool woken = false;
        Waiter* previous = nullptr;
        Waiter* next = nullptr;
    };
    Waiter* m_first = nullptr;
    Waiter* m_last = nullptr;
    std::atomic<std::uint32_t> m_waiters{0}; // changed under m_lock, read without it
};

} // namespace Tasks
