#pragma once

#include "dsp/element/ElementHost.h"
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"

#include <cstdint>

namespace DSP {

// The processing memory and FFT pools of an element host, for code that holds only the host's
// element interface. Each call forwards to the host, on the thread the caller is on; the host's
// own contract applies (scratch on the processing thread in stack order, FFT preparation at set-up).
class ElementHostPools : public ProcessingMemoryPool, public ProcessingFFTPool {
public:
    explicit ElementHostPools(ElementHost* host) : m_host(host) {}

    void ReserveProcessingMemory(std::uint32_t bytes) override { m_host->ReserveProcessingMemory(bytes); }
    void* AllocateProcessingMemory(std::uint32_t bytes) override
    {
        return m_host->AllocateProcessingMemory(bytes);
    }
    void ReleaseProcessingMemory(void* block, std::uint32_t bytes) override
    {
        m_host->ReleaseProcessingMemory(block, bytes);
    }
    std::uint32_t GetUsedProcessingMemory() override { return m_host->GetUsedProcessingMemory(); }

    void Reserve(unsigned order) override { m_host->PrepareFFT(order); }
    IPP::FFTState_Float* Get(unsigned order) override { return m_host->GetFFT(order); }
    std::uint8_t* GetWorkBuffer() override { return static_cast<std::uint8_t*>(m_host->GetFFTWorkBuffer()); }

private:
    ElementHost* m_host;
};

} // namespace DSP
