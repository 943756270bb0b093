#pragma once

#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/fft/RealFFT.h"
#include "platform/vector/AlignedMemory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Shared::DynamicEQ {

// FFT convolution of fixed blocks with a kernel that may change on every block. The spectra of
// the last P input blocks are kept, so the output of the new kernel is exact for the whole input
// history; within a block the output crossfades from the previous kernel's output (whose tail
// was computed on the last call) to the new kernel's, with a raised-cosine ramp.
// When the transform leaves room for it ((P + 1) B <= N, true for the power-of-two sizes with
// B <= L/2 that the equalizer uses), the P partitions are shifted into place in the frequency
// domain and summed before one inverse transform per channel, instead of one inverse transform
// per partition: the same output with 2C instead of C (P + 1) inverse transforms per block.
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
    void ForwardPadded(const float* samples, std::uint32_t count, float* spectrum);
    // Product of an input spectrum and a kernel spectrum, inverse transform, samples
    // [start, start + length) into out.
    void ProductSlice(const float* input, const float* kernel, std::uint32_t start, std::uint32_t length,
                      float* out);

    std::uint32_t m_channels;
    std::uint32_t m_kernelLength = 0;
    std::uint32_t m_blockLength = 0;
    std::uint32_t m_partitions = 0;
    std::int32_t m_ringPosition = 0;
    std::vector<std::unique_ptr<MultichannelBuffer>> m_ring;
    MultichannelBuffer m_tail;
    std::vector<float> m_previousKernel;
    std::vector<float> m_newKernel;
    std::vector<float> m_product;
    MultichannelBuffer m_segment;
    std::unique_ptr<std::vector<float>> m_fade;
    std::unique_ptr<RealFFT> m_fft;
    // N samples for the forward transforms; those from m_timeUsed on are zero.
    std::vector<float, XqPlatform::Vector::AlignedAllocator<float>> m_time;
    std::uint32_t m_timeUsed = 0;
    // Packed spectrum of a circular advance by B samples (empty when the partitions are
    // inverted one by one).
    std::vector<float> m_shift;
    std::uint32_t m_transformSize = 0;
    std::uint32_t m_bins = 0;
};

} // namespace DSP::Shared::DynamicEQ
