/*
 * Filters interleaved frames with a second-order high-pass or low-pass that keeps two integrator
 * states per channel. The cutoff form of Run derives the warp g and the damping k and hands them
 * to the other form, which picks the kernel. Both stay fixed within a call, while the states carry
 * over to the next one.
 */
#include "dsp/eq/SVFSection.h"

#include <numbers>

namespace DSP {

double TanApprox(double w)
{
    // At w = pi/4 numerator and denominator are both about -1.039, giving about 1; w = 0 gives 0.
    const double w2 = w * w;
    const double w3 = w2 * w;
    return (0.06984410699721913 * w3 + 0.26028726871465285 * w2 - 1.570761257796212 * w) /
           (-0.07463401635898298 * w3 + 0.5874359341671258 * w2 + 0.26140984646484844 * w -
            1.5707963267948966);
}

SVFSection::SVFSection(float samplingRate, std::uint32_t channels)
    : m_piOverRate(std::numbers::pi / static_cast<double>(samplingRate)), m_state(static_cast<int>(channels))
{
}

namespace {

// One frame of one channel; hp and lp as named in the trapezoidal state-variable form.
template <bool HighPass> inline float Step(double x, double g, double gk, double d, double& s1, double& s2)
{
    // Solves hp = x - k * bp - lp for the current sample, where bp and lp themselves depend on hp;
    // d is the resulting divisor. With g = k = 1, cleared states and x = 1, d is 1/3 and hp, bp
    // and lp are each 1/3, which add up to x.
    const double hp = (x - gk * s1 - s2) * d;
    const double bp = g * hp + s1;
    const double lp = g * bp + s2;
    // The states move only after bp and lp have been formed from their old values.
    s1 += 2.0 * g * hp;
    s2 += 2.0 * g * bp;
    return static_cast<float>(HighPass ? hp : lp);
}

template <bool HighPass>
void Kernel(std::uint32_t frames, std::uint32_t channels, const float* in, float* out, double g, double k,
            double* s1, double* s2)
{
    const double gk = g + k;
    const double d = 1.0 / (g * g + 1.0 + g * k);
    if (channels == 1) {
        // The mono and stereo paths run on local copies of the states, which must be written back
        // before returning or the next block would start from old ones.
        double a = s1[0], b = s2[0];
        for (std::uint32_t i = 0; i < frames; ++i) {
            out[i] = Step<HighPass>(in[i], g, gk, d, a, b);
        }
        s1[0] = a;
        s2[0] = b;
        return;
    }
    if (channels == 2) {
        double a0 = s1[0], b0 = s2[0], a1 = s1[1], b1 = s2[1];
        for (std::uint32_t i = 0; i < frames; ++i) {
            const double x0 = in[2 * i], x1 = in[2 * i + 1];
            out[2 * i] = Step<HighPass>(x0, g, gk, d, a0, b0);
            out[2 * i + 1] = Step<HighPass>(x1, g, gk, d, a1, b1);
        }
        s1[0] = a0;
        s2[0] = b0;
        s1[1] = a1;
        s2[1] = b1;
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Widening before the multiplication keeps the offset from wrapping at 32 bits.
        const float* x = in + static_cast<std::size_t>(i) * channels;
        float* y = out + static_cast<std::size_t>(i) * channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            y[c] = Step<HighPass>(x[c], g, gk, d, s1[c], s2[c]);
        }
    }
}

} // namespace

void SVFSection::Run(Output output, std::uint32_t frames, const float* input, float* output_, double g,
                     double k)
{
    const std::uint32_t channels = GetChannelCount();
    if (frames == 0 || channels == 0) {
        return;
    }
    if (output == Output::HighPass) {
        Kernel<true>(frames, channels, input, output_, g, k, m_state.s1.data(), m_state.s2.data());
    } else {
        Kernel<false>(frames, channels, input, output_, g, k, m_state.s1.data(), m_state.s2.data());
    }
}

void SVFSection::Run(Output output, std::uint32_t frames, const float* input, float* output_, float cutoff,
                     double q)
{
    const double w = static_cast<double>(cutoff) * m_piOverRate;
    // The cutoff must stay below half the sampling rate to keep w under pi/2, and q must not be
    // zero.
    Run(output, frames, input, output_, TanApprox(w), 1.0 / q);
}

} // namespace DSP
