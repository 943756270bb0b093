#pragma once

#include "XqBase/common/FFTPool.h"
#include "dsp/fft/ElementHostPools.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/fft/ProcessingFFTPool.h"
#include "dsp/fft/ProcessingMemoryPool.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace DSP {

// Zero-latency partitioned FFT convolution: every channel convolved with one or several impulse
// responses. The first partition is applied to every piece of input at once, later partitions
// double in size up to the largest, and the partitions of the largest size share a
// frequency-domain delay line.
// Construction, SetImpulseResponse with a new length, PreparePools: set-up (allocate, plan FFTs).
// SetImpulseResponse up to the capacity length, Process, Reset: the one processing thread; no
// allocation, no lock (scratch comes from the memory pool, sized at construction).
class PartConvNoLock {
public:
    // Host form: any host type that is both a ProcessingMemoryPool and a ProcessingFFTPool.
    template <typename Host>
    requires(std::is_base_of_v<ProcessingMemoryPool, Host>&& std::is_base_of_v<ProcessingFFTPool, Host>)
        PartConvNoLock(std::uint32_t capacityLength, std::uint32_t numChannels, std::uint32_t numResponses,
                       std::uint32_t minExponent, std::uint32_t maxExponent, Host* host, bool useHostPools)
        : PartConvNoLock(capacityLength, numChannels, numResponses, minExponent, maxExponent,
                         static_cast<ProcessingMemoryPool*>(host), static_cast<ProcessingFFTPool*>(host),
                         useHostPools)
    {
    }
    // Host form over the element interface (may be null): its pools through an adapter it owns.
    PartConvNoLock(std::uint32_t capacityLength, std::uint32_t numChannels, std::uint32_t numResponses,
                   std::uint32_t minExponent, std::uint32_t maxExponent, ElementHost* host,
                   bool useHostPools);
    PartConvNoLock(std::uint32_t capacityLength, std::uint32_t numChannels, std::uint32_t numResponses,
                   std::uint32_t minExponent, std::uint32_t maxExponent, ProcessingMemoryPool* memoryPool,
                   ProcessingFFTPool* fftPool, bool useHostPools);
    PartConvNoLock(const PartConvNoLock&) = delete;
    PartConvNoLock& operator=(const PartConvNoLock&) = delete;

    void PlanPartitions();
    // One pointer per response, each with length samples; cut at the plan's coverage.
    void LoadImpulseResponse(std::uint32_t length, const float* const* responses, bool useHostPools = false);
    void SetImpulseResponse(std::uint32_t length, const float* const* responses, bool keepState = false,
                            bool useHostPools = false);

    // outputs: one channel table per response; accumulate adds to what they hold. The input and an
    // output table may be the same.
    void Process(std::uint32_t numFrames, const float* const* input, float* const* const* outputs,
                 bool accumulate);
    void Process(std::uint32_t numFrames, float* const* inOut);
    void Process(std::uint32_t numFrames, const float* const* input, float* const* output);
    void ProcessAccumulate(std::uint32_t numFrames, const float* const* input, float* const* output);
    void Process(std::uint32_t numFrames, float* mono);
    void Reset();

    // Bytes one Process call takes from the memory pool: 16 * Pmax + 16 plus 64 bytes of alignment
    // slack per request, so the transforms run on 64-byte aligned arrays.
    std::uint32_t GetScratchSize() const;
    void PreparePools(ProcessingMemoryPool* memoryPool, ProcessingFFTPool* fftPool) const;

    const std::vector<std::uint32_t>& GetPartitionSizes() const { return m_partitionSizes; }
    std::uint32_t GetTailCount() const { return m_tailCount; }
    std::uint32_t GetLevelCount() const { return static_cast<std::uint32_t>(m_levelSizes.size()); }
    std::uint32_t GetRingLength() const;
    std::uint32_t GetPlannedLength() const { return m_plannedLength; }

private:
    PartConvNoLock(std::uint32_t capacityLength, std::uint32_t numChannels, std::uint32_t numResponses,
                   std::uint32_t minExponent, std::uint32_t maxExponent,
                   std::shared_ptr<ElementHostPools> pools, bool useHostPools, std::true_type ownsPools);

    struct Transform {
        const IPP::FFTState_Float* state;
        std::uint8_t* work;
    };
    Transform GetTransform(std::uint32_t size) const;
    float* TakeScratch(std::uint32_t count, void*& block);
    void GiveScratch(void* block, std::uint32_t count);
    std::uint32_t PartitionCount(std::uint32_t length) const;

    std::shared_ptr<ElementHostPools> m_hostPools; // kept alive for the pointers below
    ProcessingMemoryPool* m_memoryPool = nullptr;
    std::shared_ptr<SimpleProcessingMemoryPool> m_ownMemoryPool;
    ProcessingFFTPool* m_fftPool = nullptr;
    std::shared_ptr<Util::FFTPool> m_localFftPool;
    bool m_transformsFromHost = false;
    std::vector<std::uint32_t> m_fftSizes;
    std::uint32_t m_plannedLength = 0;
    std::uint32_t m_numChannels = 0;
    std::uint32_t m_numResponses = 0;
    std::uint32_t m_minExponent = 0;
    std::uint32_t m_maxExponent = 0;
    std::vector<std::uint32_t> m_partitionSizes;
    std::uint32_t m_firstSize = 0;
    std::uint32_t m_maxSize = 0;
    std::vector<IPP::Vector<float>> m_inputRing;
    std::vector<IPP::Vector<float>> m_outputAccumulators; // channel * numResponses + response
    std::vector<std::uint32_t> m_levelSizes;
    std::vector<std::uint32_t> m_levelReadPositions;
    std::uint32_t m_writePosition = 0;
    std::vector<IPP::Vector<float>> m_responseSpectra;
    std::vector<IPP::Vector<float>> m_delayLine;
    std::vector<IPP::Vector<float>> m_delayLineAccumulators; // channel * numResponses + response
    std::vector<std::uint32_t> m_spectrumOffsets;
    std::vector<std::uint32_t> m_delayLineOffsets;
    std::uint32_t m_tailCount = 0;
    // One delay-line slot and one response partition per tail term, filled per block.
    std::vector<const float*> m_tailSlots;
    std::vector<const float*> m_tailPartitions;
    std::uint32_t m_outputReadPosition = 0;
    std::uint32_t m_delayLineHead = 0;
    IPP::Vector<float> m_loadBuffer; // time buffer of loads without host pools
};

} // namespace DSP
