#pragma once

#include "dsp/filters/SVFIIRFilter.h"
#include "platform/vector/AlignedMemory.h"

#include <cstdint>
#include <vector>

// The dynamic equalizer's per-sample band kernels: the band frequency and the instantaneous
// linear gain arrive with every sample, the coefficients are derived on the spot and run through a
// zero-delay-feedback state-variable or one-pole section in double precision, one state set per
// channel. Each kernel has a display companion that designs the band's digital section from the
// same inputs. Kernels: audio thread of the owning band, no allocation, no lock. State records
// allocate when constructed or copied (set-up).
namespace DSP::DynamicBand {

using AlignedDoubles = std::vector<double, XqPlatform::Vector::AlignedAllocator<double>>;

// Kernels A, C, D.
struct SvfKernelState {
    SvfKernelState() = default;
    SvfKernelState(float sampleRate, int channels);
    void Reset() { state.Reset(); }

    double frequencyScale = 0.0; // pi / fs
    DSP::SVFIIRFilter::ChannelState state;
};

// Kernel B.
struct OnePoleKernelState {
    OnePoleKernelState() = default;
    OnePoleKernelState(float sampleRate, int channels);
    void Reset();

    double period = 0.0;
    double frequencyScale = 0.0;
    AlignedDoubles s;
};

// Kernel E.
struct CoupledKernelState {
    CoupledKernelState(float sampleRate, int channels);
    void Reset();

    double frequencyScale = 0.0;
    AlignedDoubles s1;
    AlignedDoubles s2;
    AlignedDoubles s3;
    AlignedDoubles s4;
};

struct OnePoleCoefficients {
    double lowPassMix = 1.0;
    double highPassMix = 1.0;
    double divisor = 1.0; // r
};

// Normalised analog shelf (ml + mb s + m s^2) / (1 + kd s + m s^2).
struct AnalogShelfLinear {
    double ml = 1.0;
    double mb = 2.0;
    double m = 1.0;
    double kd = 2.0;
};

// tan(a) for a in [0, pi/2) by a rational approximation.
double TanPrewarp(double a);
double SvfTick(DSP::SVFIIRFilter::ChannelState& state, int channel, double x,
               const DSP::SVFIIRFilter::SvfCoefficients& c);
double OnePoleTick(double& s, double x, double g, double lowPassMix, double highPassMix);
// Analog biquad (P0, P1, P2, Q0, Q1, Q2) at band frequency f.
DSP::SVFIIRFilter::SvfCoefficients AnalogToSvf(const double* analog, double f, double frequencyScale);
AnalogShelfLinear DesignAnalogShelfLinear(double f, double gain, double minimum, double maximum);
OnePoleCoefficients DesignFirstOrderShelf(double period, double f, double gain);

// A: analog shelf for a linear gain within [minimum, maximum].
double AnalogShelfKernel(SvfKernelState& state, int channel, double x, double f, double gain, double minimum,
                         double maximum);
inline double AnalogShelfKernel(SvfKernelState& state, double x, double f, double gain, double minimum,
                                double maximum)
{
    return AnalogShelfKernel(state, 0, x, f, gain, minimum, maximum);
}
// B: first-order shelf.
double FirstOrderShelfKernel(OnePoleKernelState& state, int channel, double x, double f, double gain);
inline double FirstOrderShelfKernel(OnePoleKernelState& state, double x, double f, double gain)
{
    return FirstOrderShelfKernel(state, 0, x, f, gain);
}
// C: component-modelled low shelf for 20 log10(gain^2) dB and setting p; D: its mirrored form.
double CircuitBandKernel(SvfKernelState& state, int channel, double x, double f, double gain, double p);
double ScaledCircuitBandKernel(SvfKernelState& state, int channel, double x, double f, double gain, double p);
inline double CircuitBandKernel(SvfKernelState& state, double x, double f, double gain, double p)
{
    return CircuitBandKernel(state, 0, x, f, gain, p);
}
inline double ScaledCircuitBandKernel(SvfKernelState& state, double x, double f, double gain, double p)
{
    return ScaledCircuitBandKernel(state, 0, x, f, gain, p);
}
// Mono blocks (channel 0) and interleaved blocks (all channels of the state); gain and p per frame.
void CircuitBandKernel(SvfKernelState& state, std::uint32_t frames, float* samples, double f,
                       const float* gains, const float* p);
void ScaledCircuitBandKernel(SvfKernelState& state, std::uint32_t frames, float* samples, double f,
                             const float* gains, const float* p);
void CircuitBandKernelInterleaved(SvfKernelState& state, std::uint32_t frames, float* interleaved, double f,
                                  const float* gains, const float* p);
void ScaledCircuitBandKernelInterleaved(SvfKernelState& state, std::uint32_t frames, float* interleaved,
                                        double f, const float* gains, const float* p);
// E: four coupled states.
double CoupledKernel(CoupledKernelState& state, int channel, double x, double f, double p1, double p2,
                     double p3);

// Display companions: digital sections (b0, b1, b2, a0 = 1, a1, a2; first order: b0, b1, a0, a1).
void AnalogShelfResponseSection(double* section, double sampleRate, double f, double gain, double minimum,
                                double maximum);
void FirstOrderShelfResponseSection(double* section, double sampleRate, double f, double gain);
void CircuitBandResponseSection(double* section, double sampleRate, double f, double gain, double p);
void ScaledCircuitBandResponseSection(double* section, double sampleRate, double f, double gain, double p);

} // namespace DSP::DynamicBand
