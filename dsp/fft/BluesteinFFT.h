#pragma once

#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/IPPVector.h"

#include <memory>

namespace DSP {

// Real transform of any length N by Bluestein's chirp-z algorithm over a complex FFT of
// M >= 2N - 1 points, with the CCS output of the power-of-two transforms (N/2 + 1 bins).
// Construction allocates (set-up); Forward and Inverse write the object's scratch: one thread at a
// time, no allocation, no lock.
class BluesteinFFT {
public:
    explicit BluesteinFFT(unsigned length);

    // N floats in, N/2 + 1 bins (2 * (N/2 + 1) floats) out; returns the bin count.
    unsigned Forward(const float* src, float* dst);
    // N/2 + 1 bins in, N floats out, divided by N.
    void Inverse(const float* src, float* dst);

    unsigned GetLength() const { return m_length; }
    unsigned GetFFTLength() const { return m_fftLength; }

private:
    void Convolve();

    unsigned m_length;
    unsigned m_fftLength;
    IPP::Vector<IPP::Complex_Float> m_weights;
    IPP::Vector<IPP::Complex_Float> m_chirpSpectrum;
    IPP::Vector<IPP::Complex_Float> m_work;
    IPP::Vector<IPP::Complex_Float> m_product;
    std::unique_ptr<IPP::FFTImpl_Complex_Float> m_fft;
};

} // namespace DSP
