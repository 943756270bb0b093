/*
 * Runs a cascade of second-order filter sections over each channel, with coefficients normalised
 * once at construction and state that carries over from one Process call to the next.
 */
#include "dsp/blocks/detail/BiquadStage.h"

namespace DSP::detail {

BiquadStage::BiquadStage(int, const double* coefficients, std::uint32_t sections, std::uint32_t channels)
    : m_sections(sections), m_channels(channels), m_coefficients(6 * static_cast<std::size_t>(sections)),
      m_state(2 * static_cast<std::size_t>(sections) * channels, 0.0)
{
    for (std::uint32_t s = 0; s < sections; ++s) {
        double* c = &m_coefficients[6 * s];
        if (coefficients) {
            for (int i = 0; i < 6; ++i) {
                c[i] = coefficients[6 * s + i];
            }
        } else {
            // With b0 = a0 = 1 and the rest zero, each section passes its input through.
            c[0] = c[3] = 1.0;
        }
        if (c[3] != 0.0) {
            // Copied because the loop turns c[3] into 1 before it reaches a1 and a2: {2, 0, 0, 2,
            // 1, 0} becomes {1, 0, 0, 1, 0.5, 0}.
            const double a0 = c[3];
            for (int i = 0; i < 6; ++i) {
                c[i] /= a0;
            }
        }
    }
}

void BiquadStage::SetDelayLine(std::span<const double>)
{
    for (double& s : m_state) {
        s = 0.0;
    }
}

void BiquadStage::Process(std::uint32_t frames, const float* const* in, float* const* out)
{
    for (std::uint32_t ch = 0; ch < m_channels; ++ch) {
        const float* x = in[ch];
        float* y = out[ch];
        for (std::uint32_t s = 0; s < m_sections; ++s) {
            const double* c = &m_coefficients[6 * s];
            const double b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[4], a2 = c[5];
            double* st = &m_state[2 * (static_cast<std::size_t>(ch) * m_sections + s)];
            double s1 = st[0], s2 = st[1];
            // Later sections filter the previous one's output in place. Each sample is read before
            // y[i] is written, so out[ch] may be the same buffer as in[ch].
            const float* src = s == 0 ? x : y;
            for (std::uint32_t i = 0; i < frames; ++i) {
                const double v = src[i];
                const double r = b0 * v + s1;
                s1 = b1 * v - a1 * r + s2;
                s2 = b2 * v - a2 * r;
                y[i] = static_cast<float>(r);
            }
            st[0] = s1;
            st[1] = s2;
        }
    }
}

} // namespace DSP::detail
