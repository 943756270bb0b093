/*
 * Convolves fixed blocks of audio with a kernel by FFT and fades between the outputs of the last
 * two kernels. Setup fixes the sizes and has to come first; Process then filters one block per
 * channel in place, and Reset drops the audio history and the kernel. The last kernel's spectrum
 * is carried from call to call, both as the start of the next fade and for calls without a kernel.
 */
#include "dsp/eq/CrossfadeConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP::Shared::DynamicEQ {
namespace {

// out = a * b over interleaved complex bins.
void MultiplySpectra(const float* __restrict a, const float* __restrict b, float* __restrict out, std::uint32_t bins)
{
    // Callers write into m_product, apart from both inputs, since __restrict promises that the
    // three arrays do not overlap.
    for (std::uint32_t k = 0; k < bins; ++k) {
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        out[2 * k] = ar * br - ai * bi;
        out[2 * k + 1] = ar * bi + ai * br;
    }
}

} // namespace

CrossfadeConvolver::CrossfadeConvolver(std::uint32_t channels)
    : m_channels(channels), m_fade(std::make_unique<std::vector<float>>()), m_fft(std::make_unique<RealFFT>())
{
}

CrossfadeConvolver::~CrossfadeConvolver() = default;

void CrossfadeConvolver::Setup(std::uint32_t kernelLength, std::uint32_t blockLength)
{
    // A zero length changes nothing, which also makes Reset harmless before the first Setup.
    if (kernelLength == 0 || blockLength == 0)
        return;
    const std::uint32_t L = kernelLength;
    const std::uint32_t B = blockLength;
    m_kernelLength = L;
    m_blockLength = B;
    // Rounds (L + B - 1) / B up: L = 1024 and B = 256 give 1534 / 256 = 5.
    m_partitions = (L + 2 * B - 2) / B;
    std::uint32_t n = 1;
    // The smallest power of two that fits: 1279 samples need n = 2048, hence 1025 bins or 2050
    // floats.
    while (n < L + B - 1)
        n *= 2;
    m_fft->SetSize(n);
    const std::uint32_t spectrum = 2 * (n / 2 + 1);
    if (n != m_transformSize || m_history.size() != static_cast<std::size_t>(m_channels) * n) {
        // New sizes: no history, and no previous kernel spectrum of the old length.
        m_history.assign(static_cast<std::size_t>(m_channels) * n, 0.0f);
        m_previousKernel.clear();
    }
    m_transformSize = n;
    m_bins = n / 2 + 1;
    m_time.assign(n, 0.0f);
    // Reserved but not filled: an empty vector means that no kernel has come yet, and the capacity
    // lets Process fill it without allocating.
    m_previousKernel.reserve(spectrum);
    m_newKernel.resize(spectrum);
    m_input.resize(spectrum);
    m_product.resize(spectrum);
    m_previousOutput.resize(B);
    if (m_fade->size() != B) {
        m_fade->resize(B);
        const float step = 1.0f / static_cast<float>(B);
        // The ramp starts at 0 and would reach 1 at i = B, the next block's first sample; for B =
        // 4 it is 0, 0.146, 0.5, 0.854.
        for (std::uint32_t i = 0; i < B; ++i)
            (*m_fade)[i] = 0.5f - 0.5f * std::cos(3.1415927f * static_cast<float>(i) * step);
    }
}

void CrossfadeConvolver::Reset()
{
    m_previousKernel.clear();
    std::fill(m_history.begin(), m_history.end(), 0.0f);
    Setup(m_kernelLength, m_blockLength);
}

void CrossfadeConvolver::Process(float* const* channels, const float* kernel)
{
    const std::uint32_t B = m_blockLength;
    const std::uint32_t L = m_kernelLength;
    const std::uint32_t C = m_channels;
    const std::uint32_t n = m_transformSize;
    if (B == 0 || n == 0)
        return;
    const float* w = m_fade->data();
    // The same kernel again: its output is the block's output, no crossfade.
    const bool same = kernel == nullptr;
    if (same && m_previousKernel.empty())
        return;
    if (!same) {
        // Zero-padded kernel, out of place from a copy whose tail stays zero.
        std::copy(kernel, kernel + L, m_time.begin());
        m_fft->Forward(m_time.data(), m_newKernel.data());
        // The first kernel also serves as its own predecessor, so the output does not fade in from
        // silence.
        if (m_previousKernel.empty())
            m_previousKernel.assign(m_newKernel.begin(), m_newKernel.end());
    }
    const float* newKernel = same ? m_previousKernel.data() : m_newKernel.data();

    // Overlap-save: the last N input samples, transformed once, give both kernels' linear
    // convolutions over the whole history in their last B samples (N >= L + B - 1).
    for (std::uint32_t c = 0; c < C; ++c) {
        float* history = m_history.data() + static_cast<std::size_t>(c) * n;
        std::memmove(history, history + B, (n - B) * sizeof(float));
        std::copy(channels[c], channels[c] + B, history + n - B);
        m_fft->Forward(history, m_input.data());
        float* p = m_product.data();
        float* out = channels[c];
        if (!same) {
            // The old kernel's output is saved first because the new kernel's product reuses the
            // same buffer.
            MultiplySpectra(m_input.data(), m_previousKernel.data(), p, m_bins);
            m_fft->Inverse(p, p);
            std::copy(p + n - B, p + n, m_previousOutput.begin());
        }
        MultiplySpectra(m_input.data(), newKernel, p, m_bins);
        m_fft->Inverse(p, p);
        const float* next = p + n - B;
        if (same) {
            std::copy(next, next + B, out);
        } else {
            const float* previous = m_previousOutput.data();
            for (std::uint32_t i = 0; i < B; ++i)
                out[i] = previous[i] * (1.0f - w[i]) + w[i] * next[i];
        }
    }
    if (!same)
        std::copy(m_newKernel.begin(), m_newKernel.end(), m_previousKernel.begin());
}

} // namespace DSP::Shared::DynamicEQ
