#pragma once

#include "XqBase/common/CriticalSection.h"
#include "XqBase/common/FFTState.h"
#include "XqBase/common/String.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Util {

// One prepared single-precision real FFT state per order (2^order points), made on first demand and
// kept for the pool's life, with one work buffer large enough for all of them.
// Prepare / Get of a missing order: any set-up thread; take the pool's lock, allocate and plan.
// IsPrepared, GetWorkBuffer and Get of an existing order: any thread, the audio thread included;
// no lock, no allocation. Making a state may move the work buffer: prepare every order before
// processing starts. The one work buffer must not serve transforms on two threads at once.
class FFTPool {
public:
    static constexpr unsigned kOrders = 32;

    explicit FFTPool(const XqCore::Private::String& name);
    ~FFTPool();
    FFTPool(const FFTPool&) = delete;
    FFTPool& operator=(const FFTPool&) = delete;

    // Makes the state when missing and marks the order ready; orders of 32 or more, and orders the
    // vector library cannot transform, are ignored.
    void Prepare(unsigned order);
    bool IsPrepared(unsigned order) const;
    // The state, made first when missing (without marking the order ready); null for orders of 32 or
    // more and for unsupported orders.
    IPP::FFTState_Float* Get(unsigned order);
    // Null while no state exists.
    std::uint8_t* GetWorkBuffer() const { return m_workBufferPointer.load(std::memory_order_acquire); }
    std::size_t GetWorkBufferSize() const { return m_workBufferSize.load(std::memory_order_acquire); }

    // floor(log2(length)); 0 for 0 and 1.
    static unsigned OrderOf(unsigned length);

    const XqCore::Private::String& GetName() const { return m_name; }
    const Atomic::CriticalSection& GetLock() const { return m_lock; }

private:
    // Under m_lock.
    IPP::FFTState_Float* CreateLocked(unsigned order);

    XqCore::Private::String m_name;
    Atomic::CriticalSection m_lock;
    // Published complete, with release order, under the lock; read with acquire order without it.
    std::array<std::atomic<IPP::FFTState_Float*>, kOrders> m_entries{};
    std::vector<std::uint8_t> m_workBuffer; // guarded by m_lock
    std::atomic<std::uint8_t*> m_workBufferPointer{nullptr};
    std::atomic<std::size_t> m_workBufferSize{0};
    std::atomic<std::uint32_t> m_readyMask{0};
};

} // namespace Util
