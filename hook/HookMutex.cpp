/*
 * Keeps the owner's thread id and the depth in step with a std::recursive_mutex. Both lock paths
 * end in NoteLocked, unlock undoes one level, and ReleaseAll and Reacquire repeat these steps to
 * drop and restore a whole depth.
 */
#include "hook/HookMutex.h"

#include "platform/threads/ThreadSupport.h"

#include <limits>
#include <system_error>

namespace Hook {

void HookMutex::NoteLocked()
{
    const std::int32_t count = m_count.load(std::memory_order_relaxed);
    if (count == std::numeric_limits<std::int32_t>::max()) {
        // The level just taken is given back before the throw, so a failed lock leaves mutex and
        // count as they were.
        m_mutex.unlock();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "hook mutex recursion limit");
    }
    m_owner.store(XqPlatform::Threads::CurrentThreadId(), std::memory_order_relaxed);
    m_count.store(count + 1, std::memory_order_relaxed);
}

void HookMutex::lock()
{
    m_mutex.lock();
    NoteLocked();
}

bool HookMutex::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    NoteLocked();
    return true;
}

void HookMutex::unlock()
{
    const std::int32_t count = m_count.load(std::memory_order_relaxed) - 1;
    m_count.store(count, std::memory_order_relaxed);
    // The owner is cleared before the mutex is freed; afterwards the store could erase the next
    // owner's id.
    if (count == 0)
        m_owner.store(0, std::memory_order_relaxed);
    m_mutex.unlock();
}

bool HookMutex::IsHeldByCallingThread() const
{
    // Relaxed order is enough, since a thread can find its own id here only if it stored it
    // itself.
    return m_owner.load(std::memory_order_relaxed) == XqPlatform::Threads::CurrentThreadId();
}

std::int32_t HookMutex::HeldDepth() const
{
    // Only the owner writes the count, so the owner reads its own value.
    return IsHeldByCallingThread() ? m_count.load(std::memory_order_relaxed) : 0;
}

std::int32_t HookMutex::ReleaseAll()
{
    // Read once, because unlock lowers the count while the loop runs.
    const std::int32_t depth = HeldDepth();
    for (std::int32_t i = 0; i < depth; ++i)
        unlock();
    return depth;
}

void HookMutex::Reacquire(std::int32_t depth)
{
    for (std::int32_t i = 0; i < depth; ++i)
        lock();
}

} // namespace Hook
