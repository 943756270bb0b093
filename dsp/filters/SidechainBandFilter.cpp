#include "dsp/filters/SidechainBandFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

BandPassSVF::BandPassSVF(float sampleRate, int channels)
    : m_state(channels), m_frequencyScale(sampleRate > 0.0f ? std::numbers::pi / sampleRate : 0.0)
{
}

void BandPassSVF::Process(std::uint32_t frames, const float* input, float* output, double g, double k)
{
    const int channels = m_state.GetChannelCount();
    const double gk = g + k;
    const double d = 1.0 + g * k + g * g;
    double* s1 = m_state.s1.data();
    double* s2 = m_state.s2.data();
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const std::size_t i = static_cast<std::size_t>(f) * static_cast<std::size_t>(channels) +
                                  static_cast<std::size_t>(c);
            const double h = (static_cast<double>(input[i]) - gk * s1[c] - s2[c]) / d;
            const double b = g * h + s1[c];
            output[i] = static_cast<float>(b);
            s2[c] += 2.0 * g * b;
            s1[c] += 2.0 * g * h;
        }
    }
}

void BandPassSVF::ProcessSideBySide(BandPassSVF* const* filters, std::uint32_t count, std::uint32_t frames,
                                    const float* const* input, float* const* output, double g, double k)
{
    constexpr std::uint32_t kLanes = 8;
    const double gk = g + k;
    const double d = 1.0 + g * k + g * g;
    for (std::uint32_t first = 0; first < count; first += kLanes) {
        const std::uint32_t n = std::min(kLanes, count - first);
        double s1[kLanes], s2[kLanes];
        for (std::uint32_t c = 0; c < n; ++c) {
            s1[c] = filters[first + c]->m_state.s1[0];
            s2[c] = filters[first + c]->m_state.s2[0];
        }
        const float* const* in = input + first;
        float* const* out = output + first;
        for (std::uint32_t f = 0; f < frames; ++f) {
            for (std::uint32_t c = 0; c < n; ++c) {
                const double h = (static_cast<double>(in[c][f]) - gk * s1[c] - s2[c]) / d;
                const double b = g * h + s1[c];
                out[c][f] = static_cast<float>(b);
                s2[c] += 2.0 * g * b;
                s1[c] += 2.0 * g * h;
            }
        }
        for (std::uint32_t c = 0; c < n; ++c) {
            filters[first + c]->m_state.s1[0] = s1[c];
            filters[first + c]->m_state.s2[0] = s2[c];
        }
    }
}

SidechainBandFilter::SidechainBandFilter(float sampleRate, bool flag)
    : m_sampleRate(sampleRate), m_bandPass(sampleRate, 1), m_sections(sampleRate, 1, nullptr, 2),
      m_lowState(1), m_highState(1), m_flag(flag)
{
}

void SidechainBandFilter::Process(std::uint32_t frames, const float* input, float* output, float frequency,
                                  float q)
{
    if (frequency > m_sampleRate / 2.0f || !(q > 0.0f)) {
        std::copy_n(input, frames, output);
        return;
    }
    const double f = std::min(frequency, 0.495f * m_sampleRate);
    const double k = 1.0 / q;
    // Kinds 1..3 are the equalizer's own side-chain shapes; until it provides them every kind
    // runs the band-pass.
    m_bandPass.Process(frames, input, output, ApproxTan(m_bandPass.GetFrequencyScale() * f), k);
    const float scale = static_cast<float>(k);
    for (std::uint32_t i = 0; i < frames; ++i) {
        output[i] *= scale;
    }
}

void SidechainBandFilter::ProcessChannels(SidechainBandFilter* const* filters, std::uint32_t count,
                                          std::uint32_t frames, const float* const* input, float* const* output,
                                          float frequency, float q)
{
    if (count == 0)
        return;
    const float sampleRate = filters[0]->m_sampleRate;
    if (frequency > sampleRate / 2.0f || !(q > 0.0f)) {
        for (std::uint32_t c = 0; c < count; ++c)
            std::copy_n(input[c], frames, output[c]);
        return;
    }
    const double f = std::min(frequency, 0.495f * sampleRate);
    const double k = 1.0 / q;
    constexpr std::uint32_t kGroup = 24;
    BandPassSVF* svf[kGroup];
    for (std::uint32_t first = 0; first < count; first += kGroup) {
        const std::uint32_t n = std::min(kGroup, count - first);
        for (std::uint32_t c = 0; c < n; ++c)
            svf[c] = &filters[first + c]->m_bandPass;
        BandPassSVF::ProcessSideBySide(svf, n, frames, input + first, output + first,
                                       ApproxTan(svf[0]->GetFrequencyScale() * f), k);
    }
    const float scale = static_cast<float>(k);
    for (std::uint32_t c = 0; c < count; ++c)
        for (std::uint32_t i = 0; i < frames; ++i)
            output[c][i] *= scale;
}

void SidechainBandFilter::Reset()
{
    m_bandPass.Reset();
    m_sections.Reset();
    m_lowState.Reset();
    m_highState.Reset();
}

void SidechainBandFilter::SetKind(std::int32_t kind)
{
    kind = std::clamp(kind, 0, 3);
    if (kind != m_kind) {
        m_kind = kind;
        Reset();
    }
}
