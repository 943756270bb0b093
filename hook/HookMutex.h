#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Hook {

// The hook's recursive mutex with its owner and depth kept beside it, so that a call into the core
// can give up every level the calling thread holds and take the same depth back afterwards.
// Any thread; lock() blocks while another thread holds it. Meets the Lockable requirements.
class HookMutex {
public:
    void lock();
    bool try_lock();
    void unlock();

    // Releases every level the calling thread holds; returns how many (0 when it holds none).
    std::int32_t ReleaseAll();
    // Takes `depth` levels again (after ReleaseAll).
    void Reacquire(std::int32_t depth);

    bool IsHeldByCallingThread() const;
    // The depth held by the calling thread (0 when another thread or nobody holds it).
    std::int32_t HeldDepth() const;

private:
    void NoteLocked();

    std::recursive_mutex m_mutex;
    std::atomic<std::uint32_t> m_owner{0};
    // Written only by the owner while it holds the mutex.
    std::atomic<std::int32_t> m_count{0};
};

} // namespace Hook
