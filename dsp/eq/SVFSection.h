#pragma once

#include "dsp/filters/SVFIIRFilter.h"

#include <cstdint>

// Second-order zero-delay-feedback state-variable sections (trapezoidal integrators) over
// interleaved float frames, with double-precision state. The caller passes warp and damping on
// every call, so a cutoff may change from block to block at no cost. Each section belongs to one
// thread at a time (its owner's processing thread): Process never allocates and takes no lock;
// construction and copying allocate.
namespace DSP {

// A rational approximation of tan(w) for 0 <= w < pi/2 (relative error about 2.3e-5).
double TanApprox(double w);

class SVFSection {
public:
    SVFSection(float samplingRate, std::uint32_t channels);

    double GetPiOverRate() const { return m_piOverRate; }
    std::uint32_t GetChannelCount() const { return static_cast<std::uint32_t>(m_state.GetChannelCount()); }
    const SVFIIRFilter::ChannelState& GetState() const { return m_state; }

protected:
    enum class Output { HighPass, LowPass };
    // frames of GetChannelCount() interleaved samples; input may equal output.
    void Run(Output output, std::uint32_t frames, const float* input, float* output_, double g, double k);
    void Run(Output output, std::uint32_t frames, const float* input, float* output_, float cutoff, double q);

private:
    double m_piOverRate;
    SVFIIRFilter::ChannelState m_state;
};

class SVFHighPass : public SVFSection {
public:
    using SVFSection::SVFSection;
    void Process(std::uint32_t frames, const float* input, float* output, double g, double k)
    {
        Run(Output::HighPass, frames, input, output, g, k);
    }
    void Process(std::uint32_t frames, const float* input, float* output, float cutoff, double q)
    {
        Run(Output::HighPass, frames, input, output, cutoff, q);
    }
};

class SVFLowPass : public SVFSection {
public:
    using SVFSection::SVFSection;
    void Process(std::uint32_t frames, const float* input, float* output, double g, double k)
    {
        Run(Output::LowPass, frames, input, output, g, k);
    }
    void Process(std::uint32_t frames, const float* input, float* output, float cutoff, double q)
    {
        Run(Output::LowPass, frames, input, output, cutoff, q);
    }
};

} // namespace DSP
