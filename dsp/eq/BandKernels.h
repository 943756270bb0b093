#pragma once

#include <cstdint>
#include <vector>

// The dynamic equalizer's per-sample modulated band kernels: a trapezoidal state-variable section
// whose damping and mix follow the band's per-frame Q and gain buffers while the tuning is fixed
// for the block. Audio is interleaved frames of the record's channel count; state in doubles.
// Audio thread of the owning band: no allocation, no lock. Records allocate when built.
namespace DSP::Shared::DynamicEQ {

// tan(x) for 0 <= x < pi/2 by a rational approximation (pole at pi/2).
double FastTan(double x);

struct SvfState {
    SvfState() = default;
    SvfState(double sampleRate, std::uint32_t channels);
    void Reset();
    std::uint32_t GetChannelCount() const { return static_cast<std::uint32_t>(s1.size()); }

    double radiansPerHertz = 0.0;
    std::vector<double> s1;
    std::vector<double> s2;
};

struct BandShelfState {
    BandShelfState() = default;
    BandShelfState(double sampleRate, std::uint32_t channels);
    void Reset();

    double radiansPerHertz = 0.0;
    std::vector<double> v1;
    std::vector<double> v2;
    std::vector<double> v3;
    std::vector<double> v4;
};

// q: per-frame shape parameter; gain: per-frame amplitude a (the square root of the band's
// linear gain). Values at or below zero (or NaN) are taken as a tiny positive value.
void ProcessBell(std::uint32_t n, const float* input, float* output, float f, SvfState& state, const float* q,
                 const float* gain);
void ProcessProportionalQ(std::uint32_t n, const float* input, float* output, float f, SvfState& state,
                          const float* q, const float* gain);
void ProcessHighShelf(std::uint32_t n, const float* input, float* output, float f, SvfState& state,
                      const float* q, const float* gain);
void ProcessLowShelf(std::uint32_t n, const float* input, float* output, float f, SvfState& state,
                     const float* q, const float* gain);
// q: bandwidth in octaves; shape: the prototype constant (sqrt(0.5)), used as its reciprocal.
void ProcessBandShelf(std::uint32_t n, const float* input, float* output, float f, double shape,
                      BandShelfState& state, const float* q, const float* gain);
// g: FastTan of the block frequency times radians per hertz.
void ProcessHighPass(std::uint32_t n, const float* input, float* output, double g, SvfState& state,
                     const float* q);
void ProcessLowPass(std::uint32_t n, const float* input, float* output, double g, SvfState& state,
                    const float* q);

} // namespace DSP::Shared::DynamicEQ
