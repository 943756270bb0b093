#pragma once

#include "dsp/fft/AudioProcessor.h"
#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/fft/detail/ChannelTail.h"

#include <cstdint>
#include <memory>
#include <vector>

// Zero-latency FFT convolution as a chain of stages: a uniformly partitioned (or single-transform)
// head whose block is the caller's block, followed by nested stages of doubled block size for the
// rest of the response. The deepest stage's multiply-accumulate work is spread over the top
// stage's calls. Stages that see the same input can share their input spectra.
// Prepare, SetImpulseResponse with a new shape, SetQuality: set-up (allocate). Process, Reset and
// SetImpulseResponse with the same shape: one processing thread, no allocation, as long as every
// call carries exactly the prepared block (another size re-prepares, which allocates).
class PartConv : public DSP::AudioProcessor {
public:
    PartConv();
    ~PartConv() override;
    PartConv(const PartConv&) = delete;
    PartConv& operator=(const PartConv&) = delete;

    void Prepare(std::int32_t numChannels, std::int32_t sampleRate, std::int32_t maxBlockSize) override;
    // Null output: in place.
    void Process(const float* const* input, std::int32_t numFrames, float* const* output) override;
    void Reset() override;
    virtual void SetImpulseResponse(const float* const* responses, std::int32_t length, std::int32_t count);
    virtual std::int32_t GetImpulseResponseLength() const { return m_responseLength; }
    virtual void SetSpectraExport(bool enable);
    virtual float* const* GetExportedSpectra() const { return m_exportedSpectra.Channels(); }
    virtual void SetSpectraSource(bool enable, PartConv* source);

    void SetQuality(std::int32_t shift);
    void ProcessIncremental(const float* const* input, std::int32_t numFrames, float* const* outputs,
                            std::int32_t targetStep);

    bool HasTail() const { return m_hasTail; }
    const PartConv* GetTail() const { return m_tail.get(); }
    bool IsPartitioned() const { return m_partitioned; }
    std::int32_t GetPartitionCount() const { return m_numPartitions; }
    std::int32_t GetFFTSize() const { return m_fftSize; }
    std::int32_t GetHeadBlocks() const { return m_headBlocks; }
    std::int32_t GetHeadLength() const { return m_headLength; }

private:
    void Configure();
    void ComputeResponseSpectra();
    void Free(bool keepResponses);
    void Advance();
    void TransformInput(std::uint32_t c, const float* input, std::int32_t n, float* target);

    std::vector<IPP::Vector<float>> m_responses;
    bool m_partitioningAllowed = true;
    bool m_splitAllowed = true;
    bool m_incrementalAllowed = true;
    std::int32_t m_headLength = 1;
    std::int32_t m_numResponseChannels = 1;
    std::int32_t m_numPartitions = 0;
    std::int32_t m_delayLineBlocks = 0;
    std::int32_t m_blocksPerPartition = 1;
    std::int32_t m_partitionSize = 0;
    std::int32_t m_delayLineHead = 0;
    std::int32_t m_fftSize = 0;
    std::int32_t m_inputLength = 0;
    bool m_partitioned = false;
    bool m_hasTail = false;
    std::unique_ptr<PartConv> m_tail;
    std::int32_t m_responseLength = 1;
    std::int32_t m_headBlocks = 2;
    std::int32_t m_qualityShift = 0;
    std::int32_t m_splitLimit = 65536;
    std::int32_t m_quickLimit = 16384;
    DSP::FftDetail::ChannelTail m_inputCollector;
    DSP::FftDetail::ChannelTail m_tailOutput;
    std::unique_ptr<DSP::FFTImpl<float>> m_fft;
    IPP::Vector<float> m_timeBuffer;
    IPP::Vector<float> m_spectrumBuffer;
    std::vector<IPP::Vector<float>> m_delayLine;       // per channel: delayLineBlocks spectra of N + 2
    std::vector<IPP::Vector<float>> m_responseSpectra; // per response channel: numPartitions spectra
    std::vector<IPP::Vector<float>> m_inputBuffers;
    std::vector<const float*> m_pointerScratch;
    std::vector<float*> m_tailPointers;
    bool m_exportSpectra = false;
    DSP::FftDetail::ChannelTail m_exportedSpectra;
    bool m_importSpectra = false;
    PartConv* m_spectraSource = nullptr;
    bool m_topLevel = true;
    bool m_skipFirstFinish = true;
    std::int32_t m_deepestPartitions = 0;
    std::int32_t m_deepestRatio = 0;
    std::int32_t m_blockCounter = 0;
    PartConv* m_deepest = nullptr;
    std::int32_t m_incrementalStep = 1;
    std::int32_t m_incrementalFrames = 0;
    std::vector<IPP::Vector<float>> m_incrementalAccumulators;
    std::vector<float*> m_incrementalOutputs;
    bool m_configured = false;
};
