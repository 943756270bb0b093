#pragma once

#include <complex>
#include <cstdint>

// Second-order Butterworth low-, band- and high-pass design by the pole-zero route: analog
// prototype, prewarping, frequency transformation, bilinear map, polynomial expansion and the
// gains at DC, centre and Nyquist. Pure values: any thread, no allocation.
namespace DSP {

struct ButterworthCoefficients {
    double numerator[16] = {};
    double denominator[16] = {};
    // 1 / |g|^2, g the gain at DC (low-pass), centre (band-pass) or Nyquist (high-pass).
    double gainFactor = 1.0;
    std::int32_t poleCount = 0;
    std::int32_t zeroCount = 0;
};

class ButterworthDesign {
public:
    enum Type : std::int32_t { LowPass = 0, BandPass = 1, HighPass = 2 };

    // Cutoffs are fractions of the sampling rate; cutoff2 counts for band-pass only.
    void Design(std::int32_t type, double cutoff1, double cutoff2);
    void GetCoefficients(ButterworthCoefficients& out) const;

    std::int32_t GetDigitalPoleCount() const { return m_digitalPoleCount; }
    std::int32_t GetDigitalZeroCount() const { return m_digitalZeroCount; }
    std::complex<double> GetDigitalPole(std::int32_t i) const { return m_digitalPoles[i]; }
    std::complex<double> GetDigitalZero(std::int32_t i) const { return m_digitalZeros[i]; }
    std::complex<double> GetAnalogPole(std::int32_t i) const { return m_analogPoles[i]; }
    std::int32_t GetAnalogPoleCount() const { return m_analogPoleCount; }
    std::complex<double> GetDcGain() const { return m_dcGain; }
    std::complex<double> GetCentreGain() const { return m_centreGain; }
    std::complex<double> GetNyquistGain() const { return m_nyquistGain; }
    double GetPrewarpedCutoff1() const { return m_warped1; }

private:
    std::int32_t m_type = LowPass;
    std::complex<double> m_analogPoles[16];
    std::complex<double> m_analogZeros[16];
    std::int32_t m_analogPoleCount = 0;
    std::int32_t m_analogZeroCount = 0;
    std::complex<double> m_digitalPoles[16];
    std::complex<double> m_digitalZeros[16];
    std::int32_t m_digitalPoleCount = 0;
    std::int32_t m_digitalZeroCount = 0;
    double m_cutoff1 = 0.0;
    double m_cutoff2 = 0.0;
    std::complex<double> m_dcGain;
    std::complex<double> m_centreGain;
    std::complex<double> m_nyquistGain;
    double m_warped1 = 0.0;
    double m_warped2 = 0.0;
    std::uint32_t m_poleMask = ~0u;
    double m_numerator[17] = {};
    double m_denominator[17] = {};
};

} // namespace DSP
