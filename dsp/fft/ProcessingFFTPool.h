#pragma once

#include "XqBase/common/FFTPool.h"
#include "XqBase/common/FFTState.h"

#include <cstdint>

namespace DSP {

// Real float FFT states by order, shared by all users of one host, with one work buffer.
// Reserve: set-up threads (may create a state under the pool's own lock). Get of a reserved order
// and GetWorkBuffer: any thread, no lock, no allocation. The one work buffer serves one transform
// at a time.
class ProcessingFFTPool {
public:
    virtual ~ProcessingFFTPool() = default;
    virtual void Reserve(unsigned order) = 0;
    // Made on first use; null when the pool cannot hold the order.
    virtual IPP::FFTState_Float* Get(unsigned order) = 0;
    virtual std::uint8_t* GetWorkBuffer() = 0;
};

// The provider over a Util::FFTPool (what a host's "PluginFFTPool" forwards to).
class UtilProcessingFFTPool : public ProcessingFFTPool {
public:
    explicit UtilProcessingFFTPool(const XqCore::Private::String& name) : m_pool(name) {}

    void Reserve(unsigned order) override
    {
        if (order < 32 && m_pool.IsPrepared(order)) {
            return;
        }
        m_pool.Prepare(order);
    }
    IPP::FFTState_Float* Get(unsigned order) override { return m_pool.Get(order); }
    std::uint8_t* GetWorkBuffer() override { return m_pool.GetWorkBuffer(); }

    Util::FFTPool& GetPool() { return m_pool; }

private:
    Util::FFTPool m_pool;
};

} // namespace DSP
