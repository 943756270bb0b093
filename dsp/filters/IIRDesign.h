#pragma once

#include "dsp/filters/PolynomialRootFinder.h"

#include <array>
#include <complex>
#include <memory>

namespace DSP {

class RealFFT;

// Design rate for the analog fits; unset means the designer's default rate.
struct DesignRateOption {
    float rate = 0.0f;
    bool isSet = false;

    DesignRateOption() = default;
    DesignRateOption(float r) : rate(r), isSet(true) {}
};

// Fits digital IIR sections (b0, b1, b2, a0 = 1, a1, a2 each) to a magnitude response given on
// 129 frequencies from 0 to Nyquist: minimum phase from the real cepstrum, then weighted linear
// least squares. The fit may run at a design rate other than the sampling rate; the result is
// mapped to the sampling rate through its analog equivalent, stabilised (pole radius at most
// 0.999999) and, for a single biquad, made minimum phase. Also holds the equalizer's band designs.
// Construction allocates (set-up threads). Designs: one thread at a time per designer (buffers
// are shared scratch), no allocation, no lock; meant for UI-side parameter changes.
class IIRDesign {
public:
    static constexpr int kGridSize = 129;
    static constexpr int kMaxOrder = 10;

    explicit IIRDesign(float sampleRate);
    ~IIRDesign();
    IIRDesign(const IIRDesign&) = delete;
    IIRDesign& operator=(const IIRDesign&) = delete;

    float GetDefaultDesignRate() const { return m_defaultRate; }
    double GetSampleRate() const { return m_fs; }

    // |H| wanted at grid point i; a fit overwrites it with its weights.
    float* GetTarget() { return m_target.data(); }
    const float* GetPhase() const { return m_phase.data(); }
    const float* GetWarpTable() const { return m_warp.data(); }
    // Analog angular frequency (rad/s) that grid point i plays at for design rate r.
    double AnalogFrequencyAt(int i, float designRate) const;

    // One biquad (6 doubles).
    void FitBiquad(double* result, float designRate);
    // Order N even, 2..10: N/2 sections (3 N doubles).
    void FitCascade(double* result, int order, float designRate);
    void ComputeMinimumPhaseSpectrum();
    // polynomials: numerator b0..bN then denominator 1, a1..aN.
    void SplitIntoSections(const double* polynomials, int order, double* sections);

    static void StabilizeBiquadPoles(double* section);
    static void ReflectBiquadZeros(double* section);
    static double BiquadMagnitudeAt(const double* section, double w);

    // Band designs (f in Hz, g in dB); each writes one section unless it says otherwise.
    void DesignLowPass(double* result, double f, double q);
    void DesignHighPass(double* result, double f, double q);
    // g is half the plateau gain; slope clamped to 0..1.
    void DesignLowShelf(double* result, double f, double g, double slope);
    void DesignHighShelf(double* result, double f, double g, double slope);
    void DesignBell(double* result, double f, double g, double q);
    void DesignMatchedBell(double* result, double f, double g, double q);
    // Analog sections p0, p1, p2, q0, q1, q2 in ascending powers of s (rad/s).
    void FitAnalogBiquad(double* result, const double* analog, DesignRateOption option = {});
    // count analog sections fitted as one cascade of order 2 count (count sections out).
    void FitAnalogCascade(double* result, const double* analog, int count, DesignRateOption option = {});
    void BlendTowardsBiquad(double* fitted, const double* analog, const double* plain, double bias) const;

private:
    struct WorkArea;

    void ComplexTarget();
    // Solves the unweighted or weighted least squares for `order` (columns a1..aN, b0..bN).
    bool SolveLeastSquares(int order, const float* weights, double* solution);
    bool SolveFirstOrder(const float* weights, double* solution);
    void MapDesignRate(double* section, float designRate) const;
    void SetGainCascade(double* result, int sections, double gain) const;

    float m_defaultRate;
    double m_fs;
    std::array<float, kGridSize> m_target{};
    std::array<float, kGridSize> m_logMagnitude{};
    std::array<float, 2 * kGridSize> m_spectrum{};
    std::array<float, 2 * kGridSize> m_cepstrum{};
    std::array<float, kGridSize> m_phase{};
    std::array<float, kGridSize> m_warp{};
    std::unique_ptr<RealFFT> m_fft;
    PolynomialRootFinder m_roots;
    std::unique_ptr<WorkArea> m_work;
};

} // namespace DSP
