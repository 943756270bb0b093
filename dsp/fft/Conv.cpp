#include "dsp/fft/Conv.h"

#include <algorithm>
#include <cstring>

namespace DSP {

namespace {

// Complex product of two CCS spectra over `bins` bins: dst *= src.
template <typename T> void MultiplySpectra(const T* src, T* dst, std::uint32_t bins)
{
    for (std::uint32_t k = 0; k < bins; ++k) {
        const T re = dst[2 * k] * src[2 * k] - dst[2 * k + 1] * src[2 * k + 1];
        const T im = dst[2 * k] * src[2 * k + 1] + dst[2 * k + 1] * src[2 * k];
        dst[2 * k] = re;
        dst[2 * k + 1] = im;
    }
}

} // namespace

template <typename T> void Conv<T>::SetChannels(std::uint32_t numChannels)
{
    m_numChannels = numChannels;
    const std::size_t length = m_histories.empty() ? 0 : m_histories[0].size();
    m_histories.resize(numChannels);
    for (auto& history : m_histories) {
        history.assign(length, T(0));
    }
}

template <typename T>
void Conv<T>::SetFilter(std::uint32_t index, const T* coefficients, std::uint32_t numFilters,
                        std::uint32_t length)
{
    if (index >= numFilters || length == 0) {
        return;
    }
    const std::uint32_t oldLength = m_filters.empty() ? 0 : static_cast<std::uint32_t>(m_filters[0].size());
    m_filters.resize(numFilters);
    for (auto& filter : m_filters) {
        filter.resize(length);
    }
    std::copy(coefficients, coefficients + length, m_filters[index].begin());
    if (length != oldLength || !m_fft) {
        const std::uint64_t extent =
            static_cast<std::uint64_t>(m_blockSize != 0 ? m_blockSize : length) + length - 1;
        std::uint32_t n = 8;
        while (n < extent) {
            n *= 2;
        }
        m_fftSize = n;
        m_hop = n - length + 1;
        m_fft = std::make_unique<FFTImpl<T>>(n);
    }
    const std::uint32_t n = m_fftSize;
    for (auto& history : m_histories) {
        history.assign(n, T(0));
    }
    m_timeBuffer.resize(n);
    m_filterSpectra.resize(numFilters);
    for (auto& spectrum : m_filterSpectra) {
        spectrum.resize(n + 2);
    }
    m_inputSpectrum.resize(n + 2);
    std::fill(m_timeBuffer.begin() + length, m_timeBuffer.end(), T(0));
    std::copy(coefficients, coefficients + length, m_timeBuffer.begin());
    m_fft->Forward(m_timeBuffer.data(), m_filterSpectra[index].data());
    m_spectrumBuffer.resize(n + 2);
}

template <typename T> void Conv<T>::Hop(std::uint32_t filter, std::uint32_t m, bool fromInputSpectrum, T* out)
{
    const std::uint32_t bins = m_fftSize / 2 + 1;
    if (fromInputSpectrum) {
        std::copy(m_inputSpectrum.begin(), m_inputSpectrum.end(), m_spectrumBuffer.begin());
    }
    MultiplySpectra(m_filterSpectra[filter].data(), m_spectrumBuffer.data(), bins);
    m_fft->Inverse(m_spectrumBuffer.data(), m_timeBuffer.data());
    std::memcpy(out, m_timeBuffer.data() + (m_fftSize - m_hop), sizeof(T) * m);
}

template <typename T>
void Conv<T>::Process(const T* const* input, std::uint32_t numFrames, T* const* const* outputs,
                      std::uint32_t outputOffset, int mode, bool separateTables)
{
    if (!m_fft || m_filters.empty() || m_histories.size() < m_numChannels) {
        return;
    }
    const auto numFilters = static_cast<std::uint32_t>(m_filters.size());
    const std::uint32_t keep = m_fftSize - m_hop; // L - 1
    for (std::uint32_t c = 0; c < m_numChannels; ++c) {
        T* history = m_histories[c].data();
        std::uint32_t first = 0;
        std::uint32_t count = 1;
        std::uint32_t stride = 1;
        bool single = true;
        switch (mode) {
        case 0:
            break;
        case 1:
            first = c;
            break;
        case 3:
            first = c;
            count = m_numChannels;
            stride = m_numChannels;
            single = false;
            break;
        default:
            count = numFilters;
            single = false;
            break;
        }
        for (std::uint32_t start = 0; start < numFrames; start += m_hop) {
            const std::uint32_t m = std::min(m_hop, numFrames - start);
            std::memcpy(history + keep, input[c] + start, sizeof(T) * m);
            std::fill(history + keep + m, history + m_fftSize, T(0));
            m_fft->Forward(history, single ? m_spectrumBuffer.data() : m_inputSpectrum.data());
            for (std::uint32_t j = 0; j < count; ++j) {
                const std::uint32_t filter = first + j * stride;
                if (filter >= numFilters) {
                    break;
                }
                T* out = separateTables ? outputs[j][c] : outputs[0][c + j * m_numChannels];
                Hop(filter, m, !single, out + outputOffset + start);
            }
            std::memmove(history, history + m, sizeof(T) * keep);
        }
    }
}

template class Conv<float>;
template class Conv<double>;

} // namespace DSP
