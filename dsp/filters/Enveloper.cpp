/*
 * Measures a signal's instantaneous magnitude by sending it through two all-pass chains and taking
 * the root of the sum of their squared outputs as a quadrature pair. Impl holds one channel's
 * filter memory, and its methods all go through Run, so they continue the same stream. Enveloper
 * keeps one Impl per channel and either combines the magnitudes as a root mean square or returns
 * the two paths raw.
 */
#include "dsp/filters/Enveloper.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace DSP {

namespace {

// Coefficients of sections 1..4 for paths A and B, bit-exact.
constexpr std::uint32_t kPathA[4] = {0x3EF57409u, 0x3F604FDBu, 0x3F7A024Cu, 0x3F7F5C1Cu};
constexpr std::uint32_t kPathB[4] = {0x3E25A405u, 0x3F3BA7C8u, 0x3F72026Fu, 0x3F7D97E8u};

} // namespace

Enveloper::Impl::Impl()
{
    std::memset(sections, 0, sizeof(sections));
    for (int s = 0; s < 4; ++s) {
        // Only lanes 0 and 2 get coefficients. Lanes 1 and 3 keep the zeros from memset and output
        // nothing.
        sections[s].c[0] = std::bit_cast<float>(kPathA[s]);
        sections[s].c[2] = std::bit_cast<float>(kPathB[s]);
    }
}

void Enveloper::Impl::Reset()
{
    // Clears the filter memory but not c, which only the constructor fills.
    for (Section& s : sections) {
        for (int l = 0; l < 4; ++l) {
            s.y1[l] = s.y2[l] = s.x1[l] = s.x2[l] = 0.0f;
        }
    }
    previous = 0.0f;
}

inline void Enveloper::Impl::Run(float x, float& a, float& b)
{
    // Path A sees the input one sample late.
    float v[4] = {previous, 0.0f, x, 0.0f};
    previous = x;
    for (int s = 3; s >= 0; --s) {
        Section& sec = sections[s];
        float y[4];
        for (int l = 0; l < 4; ++l) {
            // Second-order all-pass: y[n] = c (x[n] + y[n-2]) - x[n-2]. The shifts below must come
            // after it and move the older value first, or the two-sample delay is lost.
            y[l] = sec.c[l] * (v[l] + sec.y2[l]) - sec.x2[l];
            sec.x2[l] = sec.x1[l];
            sec.x1[l] = v[l];
            sec.y2[l] = sec.y1[l];
            sec.y1[l] = y[l];
            // The output of this section is the input of the next.
            v[l] = y[l];
        }
    }
    a = v[0];
    b = v[2];
}

float Enveloper::Impl::Process(float x)
{
    float a;
    float b;
    Run(x, a, b);
    return std::sqrt(a * a + b * b);
}

void Enveloper::Impl::Process(unsigned frames, const float* input, float* magnitude)
{
    for (unsigned i = 0; i < frames; ++i) {
        magnitude[i] = Process(input[i]);
    }
}

void Enveloper::Impl::Process(unsigned frames, const float* input, float* pathA, float* pathB)
{
    for (unsigned i = 0; i < frames; ++i) {
        Run(input[i], pathA[i], pathB[i]);
    }
}

Enveloper::Enveloper(std::uint32_t channels)
    : m_channels(channels), m_weight(channels != 0 ? 1.0f / static_cast<float>(channels) : 0.0f),
      m_impl(channels)
{
}

float Enveloper::ProcessFrame(const float* frame)
{
    float sum = 0.0f;
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        const float m = m_impl[c].Process(frame[c]);
        sum += m * m;
    }
    // Root mean square over the channels: magnitudes 3 and 4 give sqrt(25 * 0.5), about 3.54.
    return std::sqrt(sum * m_weight);
}

void Enveloper::ProcessBlock(unsigned frames, const float* const* channels, float* output)
{
    for (unsigned i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            const float m = m_impl[c].Process(channels[c][i]);
            sum += m * m;
        }
        // Written after every channel's sample i has been read, so output may be one of the input
        // buffers.
        output[i] = std::sqrt(sum * m_weight);
    }
}

void Enveloper::ProcessQuadrature(unsigned frames, const float* const* input, float* const* pathA,
                                  float* const* pathB)
{
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        // Each channel runs through the whole block before the next, so a path buffer must not
        // overlap a later channel's input.
        m_impl[c].Process(frames, input[c], pathA[c], pathB[c]);
    }
}

void Enveloper::Reset()
{
    for (Impl& impl : m_impl) {
        impl.Reset();
    }
}

} // namespace DSP
