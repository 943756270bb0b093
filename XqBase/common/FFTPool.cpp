#include "XqBase/common/FFTPool.h"

#include <mutex>

namespace Util {

FFTPool::FFTPool(const XqCore::Private::String& name)
    : m_name(name), m_lock(XqCore::Private::String("%1 Critical Section").Arg(name))
{
}

FFTPool::~FFTPool()
{
    for (auto& entry : m_entries) {
        IPP::DestroyFFTState(entry.exchange(nullptr));
    }
}

IPP::FFTState_Float* FFTPool::CreateLocked(unsigned order)
{
    IPP::FFTState_Float* state = m_entries[order].load(std::memory_order_relaxed);
    if (state != nullptr) {
        return state;
    }
    IPP::FFTState_Float* made = nullptr;
    if (!IPP::NewFFTState_Float(made, order)) {
        return nullptr;
    }
    try {
        if (m_workBuffer.size() < made->workBufferSize) {
            m_workBuffer.resize(made->workBufferSize);
        }
    } catch (...) {
        IPP::DestroyFFTState(made);
        throw;
    }
    m_workBufferPointer.store(m_workBuffer.empty() ? nullptr : m_workBuffer.data(),
                              std::memory_order_release);
    m_workBufferSize.store(m_workBuffer.size(), std::memory_order_release);
    m_entries[order].store(made, std::memory_order_release);
    return made;
}

void FFTPool::Prepare(unsigned order)
{
    if (order >= kOrders || m_entries[order].load(std::memory_order_acquire) != nullptr) {
        return;
    }
    std::lock_guard<Atomic::CriticalSection> guard(m_lock);
    if (CreateLocked(order) != nullptr) {
        m_readyMask.fetch_or(1u << order, std::memory_order_acq_rel);
    }
}

bool FFTPool::IsPrepared(unsigned order) const
{
    return order < kOrders && (m_readyMask.load(std::memory_order_acquire) & (1u << order)) != 0;
}

IPP::FFTState_Float* FFTPool::Get(unsigned order)
{
    if (order >= kOrders) {
        return nullptr;
    }
    if (IPP::FFTState_Float* state = m_entries[order].load(std::memory_order_acquire)) {
        return state;
    }
    std::lock_guard<Atomic::CriticalSection> guard(m_lock);
    return CreateLocked(order);
}

unsigned FFTPool::OrderOf(unsigned length)
{
    unsigned order = 0;
    while (length > 1) {
        length >>= 1;
        ++order;
    }
    return order;
}

} // namespace Util
