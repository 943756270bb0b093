#pragma once

#include "XqBase/common/String.h"

#include <mutex>

namespace Atomic {

// A named, recursive lock. The name is kept for diagnostics only.
// Any thread: lock blocks (re-entry by the owner returns at once), try_lock never blocks,
// unlock must come from the owner; none allocates.
class CriticalSection {
public:
    explicit CriticalSection(const XqCore::Private::String& name);
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { m_mutex.lock(); }
    // True when the calling thread now owns the lock (also when it already did).
    bool try_lock() { return m_mutex.try_lock(); }
    // One unlock per successful lock or try_lock.
    void unlock() { m_mutex.unlock(); }

    // Same operations under the names the rest of the system uses.
    void Lock() { lock(); }
    bool TryLock() { return try_lock(); }
    void Unlock() { unlock(); }

    const XqCore::Private::String& GetName() const { return m_name; }

private:
    XqCore::Private::String m_name;
    std::recursive_mutex m_mutex;
};

// A mutex interface over a critical section that somebody else owns; the critical section must
// outlive the adaptor. Threads as for the wrapped lock.
template <typename Lockable> class LegacyMutex {
public:
    explicit LegacyMutex(Lockable* target) : m_target(target) {}

    void lock() { m_target->lock(); }
    bool try_lock() { return m_target->try_lock(); }
    void unlock() { m_target->unlock(); }

private:
    Lockable* m_target;
};

} // namespace Atomic
