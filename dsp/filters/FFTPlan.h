#pragma once

#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/IPPVector.h"

#include <cstdint>
#include <memory>

// A power-of-two real or complex FFT with its work memory. Setup allocates; the transforms run in
// place through preallocated memory (no allocation, no lock); one thread at a time.
class FFTPlan {
public:
    // Order = the smallest k >= 1 with 2^k >= size.
    void Setup(bool complex, std::uint32_t size);

    // Real form: 2^order values to 2^order / 2 + 1 packed complex values (2^order + 2 floats), and
    // back with the inverse divided by the length.
    void Forward(const float* input, float* spectrum) const;
    void Inverse(const float* spectrum, float* output) const;
    // Complex form: `size` interleaved complex values in place (zero-padded to 2^order inside).
    void ForwardInPlace(IPP::Complex_Float* data);
    void InverseInPlace(IPP::Complex_Float* data);

    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetOrder() const { return m_order; }
    bool IsComplex() const { return static_cast<bool>(m_complex); }

private:
    void Transform(IPP::Complex_Float* data, bool inverse);

    std::uint32_t m_size = 0;
    std::uint32_t m_order = 0;
    std::unique_ptr<IPP::FFTImpl_Float> m_real;
    std::unique_ptr<IPP::FFTImpl_Complex_Float> m_complex;
    IPP::Vector<IPP::Complex_Float> m_buffer;
};
