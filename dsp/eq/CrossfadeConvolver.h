#pragma once

#include "dsp/fft/RealFFT.h"
#include "platform/vector/AlignedMemory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Shared::DynamicEQ {

// FFT convolution of fixed blocks with a kernel that may change on every block. Each channel keeps
// its last N input samples (N, a power of two, at least L + B - 1): one forward transform of them
// per block, times a kernel's spectrum, gives that kernel's output over the whole input history
// (overlap-save), so the new kernel's output is exact from its first block; within a block the
// output crossfades from the previous kernel's output to the new kernel's, with a raised-cosine
// ramp. P = ceil((L + B - 1) / B) is the count of input blocks one output block reaches back over.
// Threads: one processing thread. Constructor and Setup allocate (set-up); Process and Reset do
// not allocate and take no lock (Reset re-runs Setup with unchanged sizes, which keeps storage).
class CrossfadeConvolver {
public:
    explicit CrossfadeConvolver(std::uint32_t channels);
    ~CrossfadeConvolver();
    CrossfadeConvolver(const CrossfadeConvolver&) = delete;
    CrossfadeConvolver& operator=(const CrossfadeConvolver&) = delete;

    // Again with the same sizes keeps all history.
    void Setup(std::uint32_t kernelLength, std::uint32_t blockLength);
    // channels: C pointers to B frames, filtered in place; kernel: L taps, or null for the last
    // kernel again (no crossfade, one inverse transform per channel fewer; nothing without one).
    void Process(float* const* channels, const float* kernel);
    bool HasKernel() const { return !m_previousKernel.empty(); }
    void Reset();

    std::uint32_t GetChannelCount() const { return m_channels; }
    std::uint32_t GetKernelLength() const { return m_kernelLength; }
    std::uint32_t GetBlockLength() const { return m_blockLength; }
    std::uint32_t GetPartitionCount() const { return m_partitions; }
    std::uint32_t GetTransformSize() const { return m_transformSize; }
    std::uint32_t GetBinCount() const { return m_bins; }

private:
    std::uint32_t m_channels;
    std::uint32_t m_kernelLength = 0;
    std::uint32_t m_blockLength = 0;
    std::uint32_t m_partitions = 0;
    // C channels of N samples, oldest first.
    std::vector<float, XqPlatform::Vector::AlignedAllocator<float>> m_history;
    std::vector<float> m_previousKernel;
    std::vector<float> m_newKernel;
    std::vector<float> m_input;
    std::vector<float> m_product;
    std::vector<float> m_previousOutput;
    std::unique_ptr<std::vector<float>> m_fade;
    std::unique_ptr<RealFFT> m_fft;
    // N samples for the kernel's transform; those from L on stay zero.
    std::vector<float, XqPlatform::Vector::AlignedAllocator<float>> m_time;
    std::uint32_t m_transformSize = 0;
    std::uint32_t m_bins = 0;
};

} // namespace DSP::Shared::DynamicEQ
