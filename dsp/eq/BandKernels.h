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

// The shapes that are one state-variable section with a per-frame mix, and that mix per frame,
// for filtering several bands' sections together.
enum class SvfSection { kBell, kProportionalQ, kHighShelf, kLowShelf, kHighPass, kLowPass };
// Each setting twice, for both channels' lanes.
struct alignas(16) SvfMix {
    double g[2];
    double gk[2];   // g + k
    double d[2];    // 1 / (1 + g^2 + k g)
    double twoG[2]; // 2 g
    double m0[2];
    double m1[2];
    double m2[2];
};
// g: the shape's tuning (FastTan of the frequency in radians, as its kernel takes it).
void FillSvfMixes(SvfSection section, std::uint32_t n, double g, const float* q, const float* gain,
                  SvfMix* mixes);
// Interleaved stereo frames in place through up to 32 two-channel sections in order, states[b]
// with mixes[b][0..n); section b works on a frame while section b + 1 works on the one before, so
// that their recursions overlap. Each section's operations are the kernels' own, in their order:
// the same results as filtering band by band.
void ProcessSvfRun(std::uint32_t n, float* audio, SvfState* const* states, const SvfMix* const* mixes,
                   std::uint32_t count);

} // namespace DSP::Shared::DynamicEQ
