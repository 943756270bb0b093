/*
 * Attenuates the weak components of overlapping time-frequency patches and leaves the strong ones.
 * Process appends one column to per-bin histories, T consecutive frames for each bin, and on each
 * fourth call runs ProcessPatch over overlapping bin ranges. The results add up in m_accumulator,
 * which has the same layout, and a frame is read out once the last patch covering it is in. Setup
 * must run before Process, because it builds the window, transforms and gain table.
 */
#include "dsp/filters/SpectrogramGate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace DSP {

namespace {

// Rises smoothly from 0 at q = 0 to 1 at q = 2. Both quartic pieces give 0.5 at q = 1, so there is
// no step; q = 0.5 gives 0.03125.
float SoftGain(float q)
{
    if (q <= 1.0f) {
        return 0.5f * q * q * q * q;
    }
    if (q <= 2.0f) {
        const float r = 2.0f - q;
        return 1.0f - 0.5f * r * r * r * r;
    }
    return 1.0f;
}

} // namespace

void SpectrogramGate::Resize(std::uint32_t bins)
{
    m_bins = bins;
    m_historyLength = m_patchLength;
    const std::size_t n = static_cast<std::size_t>(bins) * m_historyLength;
    m_main.assign(n, 0.0f);
    m_side.assign(n, 0.0f);
    m_accumulator.assign(n, 0.0f);
    // Position 1 pairs with a frame counter at a multiple of 4: the accumulator then shifts at the
    // end of call 3, just before call 4 adds the first patches.
    m_hopPosition = 1;
    m_frameCounter = 0;
}

void SpectrogramGate::Setup()
{
    m_patchLength = 16;
    m_patchHeight = 32;
    m_patchSize = m_patchLength * m_patchHeight;
    m_binHop = 8;
    m_frameHop = 4;
    m_historyLength = m_patchLength;
    const std::size_t n = static_cast<std::size_t>(m_bins) * m_historyLength;
    m_main.resize(n, 0.0f);
    m_side.resize(n, 0.0f);
    m_accumulator.resize(n, 0.0f);
    m_hopPosition = 1;

    m_window.assign(m_patchSize, 0.0f);
    double sumSquares = 0.0;
    const float pi = std::numbers::pi_v<float>;
    for (std::uint32_t r = 0; r < m_patchHeight; ++r) {
        for (std::uint32_t j = 0; j < m_patchLength; ++j) {
            const float w = (1.0f - std::cos(2.0f * pi * (static_cast<float>(j) + 0.5f) / m_patchLength)) *
                            (1.0f - std::cos(2.0f * pi * (static_cast<float>(r) + 0.5f) / m_patchHeight));
            m_window[j + r * m_patchLength] = w;
            sumSquares += static_cast<double>(w) * w;
        }
    }
    // The window is applied twice, before the transform and at overlap-add, so its squares are
    // scaled to sum to 4 * 8 = 32. The 16 patches over an inner cell then have squared weights
    // adding up to 1.
    const auto scale = static_cast<float>(std::sqrt(m_frameHop * m_binHop / sumSquares));
    for (float& w : m_window) {
        w *= scale;
    }
    m_rowFFT.Setup(false, m_patchLength);
    m_columnFFT.Setup(true, m_patchHeight);
    m_patch.assign(m_patchSize, 0.0f);
    m_rowSpectrum.assign(2 * m_patchLength + 2, 0.0f);
    m_spectrum.assign(m_patchSize, IPP::Complex_Float{});
    m_column.assign(m_patchSize, IPP::Complex_Float{});
    m_coefficientCount = (m_patchLength / 2 + 1) * m_patchHeight;
    for (int i = 0; i < 63; ++i) {
        m_gainTable[i] = SoftGain(static_cast<float>(i) / 32.0f);
    }
    m_gainTable[63] = 1.0f;
}

void SpectrogramGate::SetThreshold(float threshold)
{
    m_threshold = threshold;
    const float root = threshold * 10.0f * 0.18f;
    const float product = static_cast<float>(m_patchHeight * m_patchLength) * root * root;
    // At a strictness of 1, a power equal to product lands on index 32, where the gain is 0.5. A
    // zero threshold would divide by zero, so it gets a fixed large scale.
    m_tableScale = product != 0.0f ? 32.0f / product : 100000.0f;
}

std::uint32_t SpectrogramGate::Row(std::int32_t row) const
{
    // Negative rows mirror, -3 reading bin 3, and rows past the end repeat the last bin. m_bins
    // must not be zero here, which Process checks.
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(std::abs(row)), m_bins - 1);
}

void SpectrogramGate::ProcessPatch(std::int32_t firstRow)
{
    const std::uint32_t T = m_patchLength;
    const std::uint32_t F = m_patchHeight;
    const std::uint32_t bins = T / 2 + 1;

    double s = 0.0;
    double e = 0.0;
    double sum = 0.0;
    for (std::uint32_t k = 0; k < F; ++k) {
        const std::size_t row = static_cast<std::size_t>(Row(firstRow + static_cast<std::int32_t>(k))) * T;
        for (std::uint32_t j = 0; j < T; ++j) {
            const float side = m_side[row + j];
            s += side;
            e += static_cast<double>(side) * side;
            m_patch[j + k * T] = m_main[row + j];
            sum += m_main[row + j];
        }
    }
    // RMS over mean of the side-chain patch: a flat positive patch gives 1 and a strictness of
    // 0.5, a single non-zero cell gives sqrt(512), about 22.6, and 8.5. Larger values raise the
    // table index, so weaker coefficients get through.
    const double ratio = std::sqrt(static_cast<double>(m_patchSize)) * std::sqrt(e) / (s + 1e-12);
    const double f = ratio <= 1.5 ? 0.0 : (ratio >= 8.0 ? 1.0 : (ratio - 1.5) / 6.5);
    const auto strictness = static_cast<float>(8.0 * f + 0.5);
    const auto mean = static_cast<float>(sum / m_patchSize);
    for (std::uint32_t i = 0; i < m_patchSize; ++i) {
        m_patch[i] = (m_patch[i] - mean) * m_window[i];
    }

    // Rows along time, then columns across bins.
    for (std::uint32_t k = 0; k < F; ++k) {
        m_rowFFT.Forward(m_patch.data() + k * T, m_rowSpectrum.data());
        for (std::uint32_t t = 0; t < bins; ++t) {
            // Stored transposed, so that each column transform finds its F values side by side.
            m_spectrum[t * F + k] = {m_rowSpectrum[2 * t], m_rowSpectrum[2 * t + 1]};
        }
    }
    const float scale = m_tableScale * strictness;
    for (std::uint32_t t = 0; t < bins; ++t) {
        IPP::Complex_Float* column = m_spectrum.data() + t * F;
        m_columnFFT.ForwardInPlace(column);
        for (std::uint32_t k = 0; k < F; ++k) {
            const float power = column[k].re * column[k].re + column[k].im * column[k].im;
            const float index = std::min(power * scale, 63.0f);
            const float gain = m_gainTable[static_cast<int>(std::nearbyint(index))];
            column[k].re *= gain;
            column[k].im *= gain;
        }
        m_columnFFT.InverseInPlace(column);
    }
    for (std::uint32_t k = 0; k < F; ++k) {
        for (std::uint32_t t = 0; t < bins; ++t) {
            m_rowSpectrum[2 * t] = m_spectrum[t * F + k].re;
            m_rowSpectrum[2 * t + 1] = m_spectrum[t * F + k].im;
        }
        m_rowFFT.Inverse(m_rowSpectrum.data(), m_patch.data() + k * T);
    }

    for (std::uint32_t k = 0; k < F; ++k) {
        const std::int32_t row = firstRow + static_cast<std::int32_t>(k);
        // Mirrored and repeated rows only give the transform context; they have no bin to add to.
        if (row < 0 || row >= static_cast<std::int32_t>(m_bins)) {
            continue;
        }
        float* acc = m_accumulator.data() + static_cast<std::size_t>(row) * T;
        for (std::uint32_t j = 0; j < T; ++j) {
            const float w = m_window[j + k * T];
            acc[j] += (w * mean + m_patch[j + k * T]) * w;
        }
    }
}

void SpectrogramGate::Process(const float* main, const float* sideChain, float* output)
{
    const std::uint32_t L = m_historyLength;
    for (std::uint32_t i = 0; i < m_bins; ++i) {
        // Both inputs are stored before any output is written, which lets output alias main.
        m_main[i * L + L - 1] = main[i];
        m_side[i * L + L - 1] = sideChain[i];
    }
    ++m_frameCounter;
    if (m_bins != 0 && m_frameCounter % m_frameHop == 0) {
        const auto bins = static_cast<std::int32_t>(m_bins);
        const auto height = static_cast<std::int32_t>(m_patchHeight);
        // Starting at -24 gives the lowest bins four overlapping patches too, provided there are
        // at least 24 bins.
        for (auto b = static_cast<std::int32_t>(m_binHop) - height; b < bins;
             b += static_cast<std::int32_t>(m_binHop)) {
            if (b < 0 && b + height > bins) {
                continue;
            }
            ProcessPatch(b);
        }
    }
    const bool passing = delayedPass && m_frameCounter < 32;
    for (std::uint32_t i = 0; i < m_bins; ++i) {
        output[i] = passing ? m_main[i * L + (L - m_patchLength)] : m_accumulator[i * L + m_hopPosition];
    }
    for (std::uint32_t i = 0; i < m_bins; ++i) {
        std::copy(m_main.begin() + i * L + 1, m_main.begin() + (i + 1) * L, m_main.begin() + i * L);
        std::copy(m_side.begin() + i * L + 1, m_side.begin() + (i + 1) * L, m_side.begin() + i * L);
    }
    if (++m_hopPosition == m_frameHop) {
        m_hopPosition = 0;
        for (std::uint32_t i = 0; i < m_bins; ++i) {
            float* acc = m_accumulator.data() + static_cast<std::size_t>(i) * L;
            // Drops the four frames already read and appends zeros, so accumulator and history
            // columns line up again at the next patch call.
            std::copy(acc + m_frameHop, acc + L, acc);
            std::fill(acc + L - m_frameHop, acc + L, 0.0f);
        }
    }
}

} // namespace DSP
