/*
 * Wraps one real or one complex transform, chosen by Setup, which has to run first; calls for the
 * form that was not set up do nothing.
 */
#include "dsp/filters/FFTPlan.h"

#include <algorithm>

void FFTPlan::Setup(bool complex, std::uint32_t size)
{
    m_real.reset();
    m_complex.reset();
    m_buffer.clear();
    m_size = size;
    m_order = 1;
    // A size of 1000 stops at order 10 (1024); the 64-bit shift still reaches sizes above 2^31.
    while ((1ull << m_order) < size) {
        ++m_order;
    }
    const auto order = static_cast<std::int32_t>(m_order);
    if (complex) {
        m_complex = std::make_unique<IPP::FFTImpl_Complex_Float>(order, 0);
        // The transform covers 2^order values; a size below it is zero-padded.
        m_buffer.assign(std::size_t{1} << m_order, IPP::Complex_Float{});
    } else {
        m_real = std::make_unique<IPP::FFTImpl_Float>(order, 0);
    }
}

void FFTPlan::Forward(const float* input, float* spectrum) const
{
    if (m_real) {
        m_real->Forward(input, spectrum);
    }
}

void FFTPlan::Inverse(const float* spectrum, float* output) const
{
    if (m_real) {
        m_real->Inverse(spectrum, output);
    }
}

void FFTPlan::Transform(IPP::Complex_Float* data, bool inverse)
{
    // Sizes 0 and 1 leave the data as it is.
    if (!m_complex || m_size <= 1) {
        return;
    }
    std::copy_n(data, m_size, m_buffer.begin());
    // The buffer still holds the previous result, so the tail has to be cleared each time.
    std::fill(m_buffer.begin() + m_size, m_buffer.end(), IPP::Complex_Float{});
    if (inverse) {
        m_complex->Inverse(m_buffer.data(), m_buffer.data());
    } else {
        m_complex->Forward(m_buffer.data(), m_buffer.data());
    }
    // Only the first m_size results go back; the rest of the buffer is dropped.
    std::copy_n(m_buffer.begin(), m_size, data);
}

void FFTPlan::ForwardInPlace(IPP::Complex_Float* data)
{
    Transform(data, false);
}

void FFTPlan::InverseInPlace(IPP::Complex_Float* data)
{
    Transform(data, true);
}
