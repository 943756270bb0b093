#include "dsp/eq/CrossfadeConvolver.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace DSP::Shared::DynamicEQ {
namespace {

constexpr std::uint32_t kChunk = 16;
// The frequency-domain sum handles up to this many partitions (the equalizer uses 9).
constexpr std::uint32_t kMaxPartitions = 64;

// The ring slot that holds the block i blocks before the one at slot s, in a ring of P slots.
std::size_t SlotBefore(std::int32_t s, std::uint32_t i, std::uint32_t P)
{
    std::int32_t r = s - static_cast<std::int32_t>(i);
    if (r < 0)
        r += static_cast<std::int32_t>(P);
    return static_cast<std::size_t>(r);
}

// Even and odd floats of eight: the real and imaginary parts of four interleaved complex values.
inline void Split(const float* p, __m128& re, __m128& im)
{
    const __m128 a = _mm_loadu_ps(p);
    const __m128 b = _mm_loadu_ps(p + 4);
    re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

inline void Join(__m128 re, __m128 im, float* p)
{
    _mm_storeu_ps(p, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(re, im));
}

// kChunk bins of ((X_(P-1) S + X_(P-2)) S + ... ) S + X_0, times the kernel: the partial sums stay
// in registers across the partitions; the operations are those of the scalar remainder, in its
// order, so every bin gets the same bits.
void HornerChunk(const float* const* slots, std::size_t at, std::uint32_t P, const float* shift, const float* kernel,
                 float* out)
{
    constexpr std::uint32_t V = kChunk / 4;
    __m128 sr[V], si[V], re[V], im[V];
    for (std::uint32_t v = 0; v < V; ++v) {
        Split(shift + 8 * v, sr[v], si[v]);
        Split(slots[P - 1] + at + 8 * v, re[v], im[v]);
    }
    for (std::uint32_t i = P - 1; i-- > 0;) {
        const float* x = slots[i] + at;
        for (std::uint32_t v = 0; v < V; ++v) {
            __m128 xr, xi;
            Split(x + 8 * v, xr, xi);
            const __m128 a = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(re[v], sr[v]), _mm_mul_ps(im[v], si[v])), xr);
            const __m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(re[v], si[v]), _mm_mul_ps(im[v], sr[v])), xi);
            re[v] = a;
            im[v] = b;
        }
    }
    for (std::uint32_t v = 0; v < V; ++v) {
        __m128 kr, ki;
        Split(kernel + 8 * v, kr, ki);
        Join(_mm_sub_ps(_mm_mul_ps(re[v], kr), _mm_mul_ps(im[v], ki)),
             _mm_add_ps(_mm_mul_ps(re[v], ki), _mm_mul_ps(im[v], kr)), out + 8 * v);
    }
}

} // namespace

CrossfadeConvolver::CrossfadeConvolver(std::uint32_t channels)
    : m_channels(channels), m_tail(channels, 0), m_segment(channels, 0),
      m_fade(std::make_unique<std::vector<float>>()), m_fft(std::make_unique<RealFFT>())
{
}

CrossfadeConvolver::~CrossfadeConvolver() = default;

void CrossfadeConvolver::Setup(std::uint32_t kernelLength, std::uint32_t blockLength)
{
    if (kernelLength == 0 || blockLength == 0)
        return;
    const std::uint32_t L = kernelLength;
    const std::uint32_t B = blockLength;
    m_kernelLength = L;
    m_blockLength = B;
    m_partitions = (L + 2 * B - 2) / B;
    std::uint32_t n = 1;
    while (n < L + B - 1)
        n *= 2;
    m_transformSize = n;
    m_bins = n / 2 + 1;
    m_fft->SetSize(n);
    if (m_time.size() != n) {
        m_time.assign(n, 0.0f);
        m_timeUsed = 0;
    }

    const std::uint32_t spectrum = 2 * m_bins;
    // Every channel's spectrum starts on 16 bytes (2K floats alone would put odd channels 8 bytes
    // off), so the transforms into the ring take the library's SIMD plans.
    const std::uint32_t stride = (spectrum + 3u) & ~3u;
    bool keep = m_ring.size() == m_partitions;
    for (const auto& slot : m_ring)
        keep = keep && slot->channelCount == m_channels && slot->frameCount == spectrum && slot->capacity == stride;
    if (!keep) {
        m_ring.clear();
        m_ring.reserve(m_partitions);
        for (std::uint32_t p = 0; p < m_partitions; ++p) {
            m_ring.push_back(std::make_unique<MultichannelBuffer>(m_channels, stride));
            m_ring.back()->SetFrameCount(spectrum);
        }
        m_ringPosition = 0;
        // New sizes: no history, and no previous kernel spectrum of the old length.
        m_previousKernel.clear();
        std::fill(m_tail.samples.begin(), m_tail.samples.end(), 0.0f);
    }
    m_tail.SetFrameCount(B);
    m_previousKernel.reserve(spectrum);
    m_newKernel.resize(spectrum);
    m_product.resize(spectrum);
    m_segment.Resize(2 * B);
    if ((m_partitions + 1) * B <= n && m_partitions <= kMaxPartitions) {
        if (m_shift.size() != spectrum) {
            m_shift.assign(spectrum, 0.0f);
            for (std::uint32_t k = 0; k < m_bins; ++k) {
                const std::uint64_t turns = (static_cast<std::uint64_t>(k) * B) % n;
                const double phase = 2.0 * std::numbers::pi * static_cast<double>(turns) / n;
                m_shift[2 * k] = static_cast<float>(std::cos(phase));
                m_shift[2 * k + 1] = static_cast<float>(std::sin(phase));
            }
        }
    } else {
        m_shift.clear();
    }
    if (m_fade->size() != B) {
        m_fade->resize(B);
        const float step = 1.0f / static_cast<float>(B);
        for (std::uint32_t i = 0; i < B; ++i)
            (*m_fade)[i] = 0.5f - 0.5f * std::cos(3.1415927f * static_cast<float>(i) * step);
    }
}

void CrossfadeConvolver::Reset()
{
    m_previousKernel.clear();
    m_newKernel.clear();
    m_product.clear();
    m_ringPosition = 0;
    for (auto& slot : m_ring)
        std::fill(slot->samples.begin(), slot->samples.end(), 0.0f);
    std::fill(m_tail.samples.begin(), m_tail.samples.end(), 0.0f);
    Setup(m_kernelLength, m_blockLength);
}

void CrossfadeConvolver::ForwardPadded(const float* samples, std::uint32_t count, float* spectrum)
{
    // Out of place from a padded copy that stays zero past the last count: an in-place transform
    // would be staged through another copy, and only what the last call wrote needs clearing.
    float* time = m_time.data();
    std::copy(samples, samples + count, time);
    if (m_timeUsed > count)
        std::fill(time + count, time + m_timeUsed, 0.0f);
    m_timeUsed = count;
    m_fft->Forward(time, spectrum);
}

void CrossfadeConvolver::ProductSlice(const float* input, const float* kernel, std::uint32_t start,
                                      std::uint32_t length, float* out)
{
    float* p = m_product.data();
    for (std::uint32_t k = 0; k < m_bins; ++k) {
        const float ar = input[2 * k], ai = input[2 * k + 1];
        const float br = kernel[2 * k], bi = kernel[2 * k + 1];
        p[2 * k] = ar * br - ai * bi;
        p[2 * k + 1] = ar * bi + ai * br;
    }
    m_fft->Inverse(p, p);
    std::memcpy(out, p + start, length * sizeof(float));
}

void CrossfadeConvolver::Process(float* const* channels, const float* kernel)
{
    const std::uint32_t B = m_blockLength;
    const std::uint32_t L = m_kernelLength;
    const std::uint32_t P = m_partitions;
    const std::uint32_t C = m_channels;
    if (B == 0 || P == 0)
        return;
    const float* w = m_fade->data();
    // The same kernel again: its output over the history is the block's output, no crossfade.
    const bool same = kernel == nullptr;
    if (same && m_previousKernel.empty())
        return;
    if (!same) {
        ForwardPadded(kernel, L, m_newKernel.data());
        if (m_previousKernel.empty())
            m_previousKernel.assign(m_newKernel.begin(), m_newKernel.end());
    }
    const float* newKernel = same ? m_previousKernel.data() : m_newKernel.data();

    const std::int32_t s = m_ringPosition;
    MultichannelBuffer& current = *m_ring[static_cast<std::size_t>(s)];
    for (std::uint32_t c = 0; c < C; ++c)
        ForwardPadded(channels[c], B, current.channelPointers[c]);
    for (std::uint32_t c = 0; c < C; ++c)
        std::fill(channels[c], channels[c] + B, 0.0f);

    // The previous kernel's output: the tail it left plus its part of this block.
    for (std::uint32_t c = 0; c < C && !same; ++c) {
        float* seg = m_segment.channelPointers[c];
        const float* tail = m_tail.channelPointers[c];
        float* out = channels[c];
        ProductSlice(current.channelPointers[c], m_previousKernel.data(), 0, B, seg);
        for (std::uint32_t n = 0; n < B; ++n)
            out[n] += (tail[n] + seg[n]) * (1.0f - w[n]);
    }
    for (std::uint32_t c = 0; c < C; ++c)
        std::fill(m_tail.channelPointers[c], m_tail.channelPointers[c] + B, 0.0f);

    // The new kernel's output over the whole stored history, and its tail for the next block.
    if (!m_shift.empty()) {
        for (std::uint32_t c = 0; c < C; ++c) {
            // Horner over the partitions, oldest first: ((X_(P-1) S + X_(P-2)) S + ...) S + X_0,
            // then times the kernel; a chunk of bins at a time so the chain stays in registers.
            float* __restrict acc = m_product.data();
            const float* __restrict sh = m_shift.data();
            const float* __restrict kn = newKernel;
            const float* slots[kMaxPartitions];
            for (std::uint32_t i = 0; i < P; ++i)
                slots[i] = m_ring[SlotBefore(s, i, P)]->channelPointers[c];
            std::uint32_t k0 = 0;
            for (; k0 + kChunk <= m_bins; k0 += kChunk)
                HornerChunk(slots, 2 * static_cast<std::size_t>(k0), P, sh + 2 * k0, kn + 2 * k0, acc + 2 * k0);
            for (; k0 < m_bins; ++k0) {
                const std::size_t at = 2 * static_cast<std::size_t>(k0);
                const float sr = sh[at], si = sh[at + 1];
                float re = slots[P - 1][at], im = slots[P - 1][at + 1];
                for (std::uint32_t i = P - 1; i-- > 0;) {
                    const float a = re * sr - im * si + slots[i][at];
                    const float b = re * si + im * sr + slots[i][at + 1];
                    re = a;
                    im = b;
                }
                const float kr = kn[at], ki = kn[at + 1];
                acc[at] = re * kr - im * ki;
                acc[at + 1] = re * ki + im * kr;
            }
            m_fft->Inverse(acc, acc);
            float* out = channels[c];
            float* tail = m_tail.channelPointers[c];
            if (same)
                std::copy(acc, acc + B, out);
            else
                for (std::uint32_t n = 0; n < B; ++n)
                    out[n] += w[n] * acc[n];
            std::copy(acc + B, acc + 2 * B, tail);
        }
        m_ringPosition = s + 1 == static_cast<std::int32_t>(m_ring.size()) ? 0 : s + 1;
        if (!same)
            std::copy(m_newKernel.begin(), m_newKernel.end(), m_previousKernel.begin());
        return;
    }
    for (std::uint32_t i = 0; i < P; ++i) {
        const MultichannelBuffer& slot = *m_ring[SlotBefore(s, i, P)];
        const std::uint32_t v = std::min(2 * B, L + B - 1 - i * B);
        const std::uint32_t head = std::min(v, B);
        const std::uint32_t m = v > B ? std::min(B, v - B) : 0;
        for (std::uint32_t c = 0; c < C; ++c) {
            float* seg = m_segment.channelPointers[c];
            float* out = channels[c];
            ProductSlice(slot.channelPointers[c], newKernel, i * B, v, seg);
            for (std::uint32_t n = 0; n < head; ++n)
                out[n] += (same ? 1.0f : w[n]) * seg[n];
            if (i + 1 != P) {
                float* tail = m_tail.channelPointers[c];
                for (std::uint32_t n = 0; n < m; ++n)
                    tail[n] += seg[B + n];
            }
        }
    }

    m_ringPosition = s + 1 == static_cast<std::int32_t>(m_ring.size()) ? 0 : s + 1;
    if (!same)
        std::copy(m_newKernel.begin(), m_newKernel.end(), m_previousKernel.begin());
}

} // namespace DSP::Shared::DynamicEQ
