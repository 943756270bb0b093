#pragma once

#include "dsp/fft/Conv.h"
#include "dsp/fft/PartConv.h"
#include "dsp/fft/detail/ChannelTail.h"

#include <cstdint>
#include <memory>
#include <vector>

// Zero-latency convolution from a direct overlap-save head over the first P taps and partitioned
// tail stages, fed with blocks of exactly P samples, whose output is added P samples later.
// Output channel c + j * channels carries input channel c convolved with response 0 (mode 0),
// c (mode 1), j (mode 2) or c + j * channels (mode 3).
// Setup and SetImpulseResponses allocate (set-up). Process and Reset: one processing thread, no
// allocation; calls longer than Setup's maximum block are processed in chunks of it.
class HybridConv {
public:
    void Setup(std::uint32_t numChannels, std::uint32_t blockSize, std::uint32_t maxBlockSize,
               std::int32_t mode, std::uint32_t numResponses, std::int32_t qualityShift);
    void SetImpulseResponses(const float* const* responses, std::uint32_t length, std::uint32_t count);
    // Null output: the results go through the input table.
    void Process(const float* const* input, std::uint32_t numFrames, float* const* output);
    void Reset();

    std::uint32_t GetPartitionSize() const { return m_partitionSize; }
    bool HasTails() const { return m_hasTails; }
    std::size_t GetTailCount() const { return m_tails.size(); }

private:
    void ProcessChunk(const float* const* input, std::uint32_t numFrames, float* const* output);

    std::uint32_t m_numChannels = 0;
    std::uint32_t m_partitionSize = 1;
    std::uint32_t m_maxBlockSize = 0;
    bool m_hasTails = false;
    std::int32_t m_mode = 0;
    std::vector<float*> m_pointerScratch;
    std::vector<const float*> m_chunkInput;
    std::vector<float*> m_chunkOutput;
    DSP::FftDetail::ChannelTail m_inputCollector;
    DSP::FftDetail::ChannelTail m_tailOutput;
    DSP::FftDetail::ChannelTail m_headOutput;
    DSP::Conv<float> m_head;
    std::vector<std::unique_ptr<PartConv>> m_tails;
};
