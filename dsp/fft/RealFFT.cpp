/*
 * Transforms real signals of any length, choosing the engine in SetSize and dispatching to it in
 * Forward and Inverse. Lengths that are not powers of two become a chirp multiplication, a
 * circular convolution through a larger power-of-two FFT, and a second chirp multiplication. Both
 * directions share the work arrays and the chirp spectrum prepared by the constructor, so one
 * object runs one transform at a time.
 */
#include "dsp/fft/RealFFT.h"

#include <cmath>
#include <numbers>

namespace DSP {

BluesteinFFT::BluesteinFFT(unsigned length) : m_length(length), m_fftLength(1)
{
    const std::uint64_t needed = length == 0 ? 1 : 2ull * length - 1;
    // At least 2N - 1 points keep the circular wrap out of the first N results; length 6 needs 11
    // and gets 16.
    while (m_fftLength < needed) {
        m_fftLength *= 2;
    }
    m_weights.resize(length);
    m_chirpSpectrum.resize(m_fftLength);
    m_work.resize(m_fftLength);
    m_product.resize(m_fftLength);
    const unsigned m = m_fftLength;
    for (unsigned n = 0; n < length; ++n) {
        // n * n taken modulo 2N keeps the angle exact for long transforms.
        const double nn = static_cast<double>((static_cast<std::uint64_t>(n) * n) % (2ull * length));
        const double t = std::numbers::pi / length * nn;
        const float c = static_cast<float>(std::cos(t));
        const float s = static_cast<float>(std::sin(t));
        m_work[n] = {c, s};
        m_weights[n] = {c, -s};
        if (n >= 1) {
            // The chirp is even in n, so negative indices are stored from the end: with 16 points,
            // n = 2 fills slots 2 and 14.
            m_work[m - n] = {c, s};
        }
    }
    m_fft = std::make_unique<IPP::FFTImpl_Complex_Float>(0, m);
    m_fft->Forward(m_work.data(), m_chirpSpectrum.data());
}

void BluesteinFFT::Convolve()
{
    // Takes its input from m_work and leaves the result there, overwriting m_product on the way.
    m_fft->Forward(m_work.data(), m_product.data());
    IPP::Mul(m_fftLength, m_chirpSpectrum.data(), m_product.data());
    m_fft->Inverse(m_product.data(), m_work.data());
}

unsigned BluesteinFFT::Forward(const float* src, float* dst)
{
    const unsigned n = m_length;
    for (unsigned i = 0; i < n; ++i) {
        // All of src is consumed here before dst is written, so the two may be the same array.
        m_work[i] = {src[i] * m_weights[i].re, src[i] * m_weights[i].im};
    }
    for (unsigned i = n; i < m_fftLength; ++i) {
        m_work[i] = {0.0f, 0.0f};
    }
    Convolve();
    const unsigned bins = n / 2 + 1;
    for (unsigned k = 0; k < bins; ++k) {
        const IPP::Complex_Float a = m_work[k];
        const IPP::Complex_Float w = m_weights[k];
        dst[2 * k] = a.re * w.re - a.im * w.im;
        dst[2 * k + 1] = a.re * w.im + a.im * w.re;
    }
    return bins;
}

void BluesteinFFT::Inverse(const float* src, float* dst)
{
    const unsigned n = m_length;
    const unsigned half = n / 2;
    // Exchanging real and imaginary parts turns the forward transform into N times the inverse.
    for (unsigned k = 0; k <= half; ++k) {
        m_work[k] = {src[2 * k + 1], src[2 * k]};
    }
    if (n >= 2) {
        for (unsigned k = 1; k <= half; ++k) {
            // A real signal has conjugate-symmetric bins: a + ib at k means a - ib at N - k, which
            // after the exchange is stored as (-b, a).
            m_work[n - k] = {-m_work[k].re, m_work[k].im};
        }
    }
    for (unsigned i = n; i < m_fftLength; ++i) {
        m_work[i] = {0.0f, 0.0f};
    }
    for (unsigned i = 0; i < n; ++i) {
        const IPP::Complex_Float a = m_work[i];
        const IPP::Complex_Float w = m_weights[i];
        m_work[i] = {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
    }
    Convolve();
    const float scale = 1.0f / static_cast<float>(n);
    for (unsigned i = 0; i < n; ++i) {
        const IPP::Complex_Float a = m_work[i];
        const IPP::Complex_Float w = m_weights[i];
        // The imaginary part is the real sample, because the exchange also swaps the parts of the
        // result; scale removes the factor N.
        dst[i] = (a.re * w.im + a.im * w.re) * scale;
    }
}

RealFFT& RealFFT::operator=(const RealFFT& other)
{
    if (this == &other || m_size == other.m_size) {
        return *this;
    }
    // Only the length is copied; SetSize builds this object's own engine, so no work buffers are
    // shared with other.
    m_size = 0;
    if (other.m_size != 0) {
        SetSize(other.m_size);
    }
    return *this;
}

void RealFFT::SetSize(unsigned length)
{
    if (length == m_size) {
        return;
    }
    m_size = length;
    // A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4. Zero passes too, but the
    // transforms return before using the flag.
    m_isPowerOfTwo = (length & (length - 1)) == 0;
    if (length == 0) {
        return;
    }
    if (m_isPowerOfTwo) {
        m_fft = std::make_unique<IPP::FFTImpl_Float>(0, length);
    } else {
        m_bluestein = std::make_unique<BluesteinFFT>(length);
    }
}

int RealFFT::Forward(const float* src, float* dst)
{
    if (m_size == 0) {
        return 0;
    }
    return m_isPowerOfTwo ? m_fft->Forward(src, dst) : static_cast<int>(m_bluestein->Forward(src, dst));
}

void RealFFT::Inverse(const float* src, float* dst)
{
    if (m_size == 0) {
        return;
    }
    if (m_isPowerOfTwo) {
        m_fft->Inverse(src, dst);
    } else {
        m_bluestein->Inverse(src, dst);
    }
}

} // namespace DSP
