/*
 * Wraps a std::recursive_mutex with an owner id and a depth count, so that pause can unlock every
 * level and resume can lock that number again.
 */
#include "XqBase/Util/PausableRecursiveMutex.h"

namespace Util {

uint32_t PausableRecursiveMutex::CurrentThreadId()
{
    static std::atomic<uint32_t> next{1};
    thread_local const uint32_t id = [] {
        uint32_t v = next.fetch_add(1, std::memory_order_relaxed);
        // Zero means free in owner_, so a wrapped counter skips it.
        return v == 0 ? next.fetch_add(1, std::memory_order_relaxed) : v;
    }();
    return id;
}

void PausableRecursiveMutex::lock()
{
    mutex_.lock();
    owner_.exchange(CurrentThreadId(), std::memory_order_acq_rel);
    ++levels_;
}

bool PausableRecursiveMutex::try_lock() noexcept
{
    if (!mutex_.try_lock()) {
        return false;
    }
    owner_.exchange(CurrentThreadId(), std::memory_order_acq_rel);
    ++levels_;
    return true;
}

void PausableRecursiveMutex::unlock()
{
    if (--levels_ == 0) {
        // Cleared before the last mutex_.unlock(), or it would wipe the next holder's id.
        owner_.exchange(0, std::memory_order_acq_rel);
    }
    mutex_.unlock();
}

int32_t PausableRecursiveMutex::pause()
{
    if (owner_.load(std::memory_order_acquire) != CurrentThreadId()) {
        return 0;
    }
    // Copied first, because unlock lowers levels_ in the loop.
    const int32_t released = levels_;
    for (int32_t i = 0; i < released; ++i) {
        unlock();
    }
    return released;
}

void PausableRecursiveMutex::resume(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        lock();
    }
}

} // namespace Util
