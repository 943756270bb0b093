#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace DSP {

class RealFFT;

// Magnitude (dB), phase, phase delay and group delay of second-order section cascades, FIR taps,
// or both in series, at a list of frequencies. UI thread: every operation may allocate.
class FilterResponse {
public:
    struct Filter {
        // Six values per section (b0 b1 b2 a0 a1 a2, a0 taken as 1), optionally one first-order
        // section of four values at the end; other counts give no section response.
        std::vector<double> sections;
        std::vector<float> taps;
        // 0: sections only, 1: taps only, 2: both in series.
        std::int32_t kind = 0;
    };

    struct OptionalArray {
        float* values = nullptr;
        std::uint32_t length = 0;
        bool present = false;
    };

    // Each used only when present and as long as the frequency list.
    struct Outputs {
        OptionalArray phase;      // radians
        OptionalArray phaseDelay; // seconds
        OptionalArray groupDelay; // seconds
    };

    static std::unique_ptr<FilterResponse> Create(float sampleRate);
    explicit FilterResponse(float sampleRate);
    ~FilterResponse();

    void SetFrequencies(const std::vector<float>& frequencies);
    void Evaluate(const Filter& filter, std::vector<float>& magnitudeDb, Outputs* outputs = nullptr);

    // Samples of delay taken out of the taps' phase, phase delay and group delay (a linear-phase
    // FIR's own latency, which the processing compensates); the magnitude is unchanged.
    void SetFIRLatency(float samples) { m_firLatency = samples; }
    float GetFIRLatency() const { return m_firLatency; }

    void SetDelayFloor(float floor) { m_delayFloor = floor; }
    float GetDelayFloor() const { return m_delayFloor; }

private:
    void AddSections(const std::vector<double>& coefficients, std::vector<float>& magnitudeDb, float* phase,
                     float* phaseDelay, float* groupDelay);
    void AddTaps(const std::vector<float>& taps, std::vector<float>& magnitudeDb, float* phase,
                 float* phaseDelay, float* groupDelay);

    std::vector<float> m_frequencies;
    // e^-jw and e^-2jw per frequency, for the phase and the delays.
    std::vector<std::complex<double>> m_z1;
    std::vector<std::complex<double>> m_z2;
    // b0 b1 b2 a1 a2 per section, kept so that a computation of the same size allocates nothing.
    std::vector<double> m_sectionTerms;
    std::vector<float> m_phi;
    std::vector<float> m_phiSquared;
    std::int32_t m_split = 0;
    std::vector<float> m_tapMagnitude;
    std::vector<float> m_tapPhase;
    std::vector<float> m_tapGroupDelay;
    std::vector<float> m_sectionScratch;
    std::vector<float> m_numerator;
    std::vector<float> m_product;
    std::unique_ptr<RealFFT> m_fft;
    std::uint32_t m_fftSize = 0;
    float m_sampleRate;
    float m_delayFloor = 0.0f;
    float m_firLatency = 0.0f;
};

} // namespace DSP
