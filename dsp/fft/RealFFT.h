#pragma once

#include "dsp/fft/BluesteinFFT.h"
#include "dsp/fft/FFTImpl.h"

#include <memory>

namespace DSP {

// Real float transform of any length: the library's transform for powers of two, Bluestein's
// algorithm otherwise, both with the CCS output (N/2 + 1 bins as N + 2 floats for even N).
// SetSize and assignment allocate (set-up); Forward and Inverse: one thread at a time, no
// allocation, no lock.
class RealFFT {
public:
    RealFFT() = default;
    explicit RealFFT(unsigned length) { SetSize(length); }
    RealFFT(const RealFFT& other) { *this = other; }
    RealFFT& operator=(const RealFFT& other);

    void SetSize(unsigned length);
    unsigned GetSize() const { return m_size; }
    bool IsPowerOfTwo() const { return m_isPowerOfTwo; }

    // Returns the library status (power of two) or the bin count (other lengths); nothing is done
    // while the size is 0.
    int Forward(const float* src, float* dst);
    void Inverse(const float* src, float* dst);

private:
    unsigned m_size = 0;
    bool m_isPowerOfTwo = false;
    std::unique_ptr<IPP::FFTImpl_Float> m_fft;
    std::unique_ptr<BluesteinFFT> m_bluestein;
};

} // namespace DSP
