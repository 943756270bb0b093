#include "XqBase/Util/WaitCondition.h"

#include <chrono>
#include <mutex>

namespace Tasks {

WaitCondition::WaitCondition(const XqCore::Private::String& name)
    : m_name(name), m_lock(XqCore::Private::String("%1 Critical Section").Arg(name))
{
}

WaitCondition::~WaitCondition() = default;

bool WaitCondition::Wait(Atomic::CriticalSection* held, std::optional<std::uint32_t> timeoutMs)
{
    if (held == nullptr) {
        return true;
    }
    Waiter self;
    std::unique_lock<Atomic::CriticalSection> own(m_lock);
    // Registered before the caller's lock is left, so a notifier that holds that lock sees us.
    self.previous = m_last;
    (m_last != nullptr ? m_last->next : m_first) = &self;
    m_last = &self;
    m_waiters.fetch_add(1, std::memory_order_acq_rel);
    held->unlock();

    auto woken = [&self] { return self.woken; };
    bool result = true;
    if (timeoutMs) {
        result = m_condition.wait_for(own, std::chrono::milliseconds(*timeoutMs), woken);
    } else {
        m_condition.wait(own, woken);
    }

    (self.previous != nullptr ? self.previous->next : m_first) = self.next;
    (self.next != nullptr ? self.next->previous : m_last) = self.previous;
    m_waiters.fetch_sub(1, std::memory_order_acq_rel);
    own.unlock();
    held->lock();
    return result;
}

void WaitCondition::NotifyOne()
{
    // A waiter registers before it leaves the caller's lock, so whoever changed the caller's state
    // under that lock sees it here.
    if (m_waiters.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::lock_guard<Atomic::CriticalSection> own(m_lock);
    for (Waiter* waiter = m_first; waiter != nullptr; waiter = waiter->next) {
        if (!waiter->woken) {
            waiter->woken = true;
            // Every waiter checks its own record, so all are told and the marked one leaves.
            m_condition.notify_all();
            return;
        }
    }
}

void WaitCondition::NotifyAll()
{
    if (m_waiters.load(std::memory_order_acquire) == 0) {
        return;
    }
    std::lock_guard<Atomic::CriticalSection> own(m_lock);
    if (m_first == nullptr) {
        return;
    }
    for (Waiter* waiter = m_first; waiter != nullptr; waiter = waiter->next) {
        waiter->woken = true;
    }
    m_condition.notify_all();
}

std::uint32_t WaitCondition::GetWaiterCount()
{
    return m_waiters.load(std::memory_order_acquire);
}

} // namespace Tasks
