#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Util {

// Recursive mutex whose holder can release every nesting level at once and take the same number back.
// Meets the standard Lockable requirements, so std::unique_lock and std::lock_guard work with it.
class PausableRecursiveMutex {
public:
    PausableRecursiveMutex() = default;
    PausableRecursiveMutex(const PausableRecursiveMutex&) = delete;
    PausableRecursiveMutex& operator=(const PausableRecursiveMutex&) = delete;

    // Any thread; blocks; no allocation. Throws std::system_error when the mutex refuses.
    void lock();
    // Any thread; never blocks or throws.
    bool try_lock() noexcept;
    // Holder only; never blocks.
    void unlock();
    // Any thread: the holder releases every level and gets their number; others get 0 and change nothing.
    int32_t pause();
    // Any thread; blocks; takes the lock `count` times (nothing for 0 or less).
    void resume(int32_t count);

    // Identifier of the holding thread, 0 when free. Any thread.
    uint32_t GetOwner() const { return owner_.load(std::memory_order_acquire); }
    // A process-unique, non-zero identifier of the calling thread.
    static uint32_t CurrentThreadId();

private:
    std::recursive_mutex mutex_;
    std::atomic<uint32_t> owner_{0};
    int32_t levels_ = 0; // touched only by the holder
};

} // namespace Util
