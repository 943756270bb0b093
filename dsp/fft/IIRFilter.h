#pragma once

#include "dsp/fft/IIRState.h"
#include "dsp/fft/IPPVector.h"

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace DSP {

// One cascade of second-order sections (b0 b1 b2 a0 a1 a2 each) over several channels, each with
// its own state, filtered in double precision. Construction allocates; coefficient changes
// re-initialise the states (owner's thread, between blocks); processing: one thread, no
// allocation, no lock. A block of zeros on a history of zeros costs no recursion, so that a long
// silence takes no pass per sample once the history has decayed.
class IIRFilter {
public:
    // coefficients: 6 * sections doubles, or null for identity sections.
    IIRFilter(int unused, const double* coefficients, std::uint32_t sections, std::uint32_t channels);
    IIRFilter(const IIRFilter&) = delete;
    IIRFilter& operator=(const IIRFilter&) = delete;

    void SetCoefficients(const double* coefficients);
    void SetCoefficientsWith(const std::function<void(std::span<double>)>& write);
    // Divides each section by its a0 (a0 = 0 leaves it), re-initialises the states, clears them.
    void Normalise();
    std::uint32_t GetCoefficients(std::span<double> out) const;
    std::uint32_t GetCoefficients(double* out) const;
    // Empty: clear. Doubles of exactly 2 * sections values: every channel's delay line; other
    // lengths clear. Non-empty float arrays: nothing.
    void SetDelayLine(std::span<const double> values);
    void SetDelayLine(std::span<const float> values);

    void Process(std::uint32_t n, const float* const* input, float* const* output);
    void ProcessInPlace(std::uint32_t n, float* const* channels);
    void ProcessDouble(std::uint32_t n, const double* const* input, double* const* output);
    void ProcessChannel0(std::uint32_t n, const float* input, float* output);
    void ProcessChannel0(std::uint32_t n, const double* input, double* output);
    void ProcessChannel0(std::uint32_t n, float* inOut) { ProcessChannel0(n, inOut, inOut); }
    void ProcessChannel0(std::uint32_t n, double* inOut) { ProcessChannel0(n, inOut, inOut); }
    float ProcessSample(float x);
    double ProcessSample(double x);

    // Tests compare the processing with and without the shortcut for zeros; any thread, between
    // blocks. Not for the product.
    static void SetZeroShortcut(bool on);

    float GetMagnitude(float omega) const;
    float GetGroupDelay(float omega) const;
    std::uint32_t GetSections() const { return m_sections; }
    std::uint32_t GetChannels() const { return m_channels; }

private:
    void ProcessFloat(std::uint32_t n, const float* input, float* output, IPP::IIRState<double>& state);
    void InitStates();
    // The fused cascade kernel over all channels; false when it does not take these states.
    template <class T> bool ProcessFused(std::uint32_t n, const T* const* input, T* const* output);
    void Run(std::uint32_t n, const float* const* input, float* const* output);
    void Run(std::uint32_t n, const double* const* input, double* const* output);
    // Zeros on histories of zeros give zeros and leave the histories so (the signs of the zeros
    // aside, which vary with the block splits anyway): the block is written without the
    // recursion. Answers whether it was.
    template <class T> bool ProcessAtRest(std::uint32_t n, const T* const* input, T* const* output);

    std::uint32_t m_order = 2;
    std::uint32_t m_sections;
    std::uint32_t m_channels;
    std::vector<double> m_coefficients;
    std::vector<std::unique_ptr<IPP::IIRState<double>>> m_states;
    std::vector<XqPlatform::Vector::IirState<double>*> m_rawStates;
    IPP::Vector<double> m_scratch;
};

struct Regulariser {
    double value = 0.0;
    bool enabled = false;
};

// Response of one section of order P (2P + 2 coefficients: b0..bP, a0..aP) at omega.
std::complex<double> EvaluateSection(const double* coefficients, unsigned order, double omega,
                                     Regulariser regulariser = {});
float CascadeMagnitude(float omega, const double* coefficients, unsigned order, unsigned sections);
float SectionPhase(float omega, const double* coefficients);
float CascadeGroupDelay(float omega, const double* coefficients, unsigned order, unsigned sections);

// The loudness pre-filter's high shelf (identity below a rate of 2980 Hz) and its 38 Hz high-pass.
std::array<double, 6> DesignKWeightingShelf(double rate);
std::array<double, 6> DesignKWeightingHighPass(double rate);

} // namespace DSP
