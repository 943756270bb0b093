#include "dsp/fft/STFTProcessor.h"

#include "dsp/fft/IPP.h"
#include "dsp/fft/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace DSP {

namespace {

void Assign(std::vector<IPP::Vector<float>>& buffers, std::size_t count, std::size_t length)
{
    buffers.resize(count);
    for (auto& b : buffers) {
        b.assign(length, 0.0f);
    }
}

const IPP::Complex_Float* Bins(const float* spectrum)
{
    return reinterpret_cast<const IPP::Complex_Float*>(spectrum);
}

} // namespace

void STFTProcessor::Configure(int channels, int rate, int maxBlock)
{
    m_channels = std::max(channels, 0);
    m_rate = rate;
    m_maxBlock = maxBlock;
    if (m_overlap != 0) {
        AllocateTables();
    }
    Reset();
}

void STFTProcessor::Setup(int fftSize, int hop, float selector)
{
    const int n = fftSize;
    m_fftSize = m_windowLength = n;
    m_hop = hop;
    m_overlap = n - hop;
    m_fft.SetSize(static_cast<unsigned>(n));
    m_time.assign(n, 0.0f);
    m_analysisWindow.assign(n, 0.0f);
    m_synthesisWindow.assign(n, 0.0f);
    const double pi = std::numbers::pi;
    const float hopScale = static_cast<float>(hop) / (static_cast<float>(n) * 0.5f);
    if (selector >= 0.0f) {
        std::vector<double> kbd(n, 0.0);
        MakeKBDWindow(kbd.data(), n, selector);
        for (int i = 0; i < n; ++i) {
            m_analysisWindow[i] = m_synthesisWindow[i] = static_cast<float>(kbd[i]);
        }
    } else if (selector == -1.0f) {
        for (int i = 0; i < n; ++i) {
            const double t = i + 0.5;
            const double w = 0.5 - 0.5 * std::cos(2.0 * pi * t / n);
            m_analysisWindow[i] = static_cast<float>(w);
            m_synthesisWindow[i] =
                static_cast<float>(2 * hop == n ? w / (std::cos(4.0 * pi * t / n) + 3.0) : w);
        }
    } else if (selector == -2.0f) {
        for (int i = 0; i < n; ++i) {
            const double t = i + 0.5;
            const double w = 0.42 - 0.5 * std::cos(2.0 * pi * t / n) + 0.08 * std::cos(4.0 * pi * t / n);
            m_analysisWindow[i] = m_synthesisWindow[i] = static_cast<float>(w);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const double t = i + 0.5;
            const double e = (t - (n - 1) / 2.0) * 4.0 * pi / n;
            const double s = e == 0.0 ? 1.0 : std::sin(e) / e;
            m_analysisWindow[i] = static_cast<float>((0.5 - 0.5 * std::cos(2.0 * pi * t / n)) * s);
            m_synthesisWindow[i] = 1.0f;
        }
        ApplyKaiserWindow(m_synthesisWindow.data(), n, 14.0, 1);
        for (auto& v : m_synthesisWindow) {
            v *= hopScale;
        }
    }
    double product = 0.0;
    for (int i = 0; i < n; ++i) {
        product += static_cast<double>(m_analysisWindow[i]) * m_synthesisWindow[i];
    }
    m_windowGain = static_cast<float>((n * 0.5) / product);
    for (auto& v : m_analysisWindow) {
        v *= m_windowGain;
    }
    for (auto& v : m_synthesisWindow) {
        v *= hopScale;
    }
    if (m_channels != 0) {
        AllocateTables();
    }
}

void STFTProcessor::SetupForDuration(float seconds, unsigned overlapFactor, float selector)
{
    const int n = FFTSizeForDuration(seconds, static_cast<float>(m_rate));
    Setup(n, n / static_cast<int>(std::max(overlapFactor, 1u)), selector);
}

void STFTProcessor::SetIterativeMode(int enable, int lookahead, int iterations, int groups)
{
    m_iterative = enable != 0;
    m_lookahead = lookahead;
    m_iterations = iterations;
    m_groups = groups;
    m_analysisChannelFactor = 1;
    if (m_channels != 0 && m_overlap != 0) {
        AllocateTables();
    }
}

void STFTProcessor::AllocateTables()
{
    const int n = m_fftSize;
    const auto channels = static_cast<std::size_t>(m_channels);
    Assign(m_history, channels, static_cast<std::size_t>(std::max(m_overlap, 0)));
    Assign(m_accumulator, channels, static_cast<std::size_t>(std::max(m_overlap, 0)));
    m_binLow.assign(n / 2 + 1, 0.0f);
    m_binHigh.assign(n / 2 + 1, 0.0f);
    for (int i = 0; i <= n / 2; ++i) {
        m_binLow[i] = static_cast<float>((i - 0.5) * m_rate / n);
        m_binHigh[i] = static_cast<float>((i + 0.5) * m_rate / n);
    }
    if (n > 0) {
        m_binLow[0] = 0.0f;
        m_binHigh[n / 2] = static_cast<float>(m_rate * 0.5);
    }
    int b = 0;
    if (m_iterative && m_hop > 0) {
        m_ringFrames = n / m_hop + m_lookahead;
        const auto slots = channels * static_cast<std::size_t>(m_ringFrames);
        m_stretch.assign(static_cast<std::size_t>(m_ringFrames) * m_hop + 2 * n, 0.0f);
        m_gains.assign(n + 2, 0.0f);
        m_residual.assign(n + 2, 0.0f);
        Assign(m_spectra, slots, n + 2);
        Assign(m_targets, slots, n / 2 + 1);
        Assign(m_magsEven, slots, n / 2 + 1);
        Assign(m_magsOdd, slots, n / 2 + 1);
        Assign(m_frames, slots, n);
        m_ringSlot = 0;
        b = m_ringFrames - 1;
    }
    m_latency = (b - 1) * m_hop + n;
}

void STFTProcessor::Reset()
{
    if (m_overlap >= 1) {
        for (auto& h : m_history) {
            std::fill(h.begin(), h.end(), 0.0f);
        }
        for (auto& a : m_accumulator) {
            std::fill(a.begin(), a.end(), 0.0f);
        }
    }
    if (m_iterative) {
        for (auto* ring : {&m_spectra, &m_targets, &m_frames}) {
            for (auto& buffer : *ring) {
                std::fill(buffer.begin(), buffer.end(), 0.0f);
            }
        }
        m_ringSlot = 0;
    }
}

void STFTProcessor::Analyse(const float* const* inputs, int n, float* const* outputs)
{
    if (m_hop <= 0 || m_fftSize <= 0) {
        return;
    }
    const int frames = n / m_hop;
    const int analysed = m_groups != 0 ? m_groups * m_analysisChannelFactor : m_channels;
    const int w = m_windowLength;
    const int overlap = m_overlap;
    for (int c = 0; c < analysed && c < m_channels; ++c) {
        const float* history = m_history[c].data();
        for (int j = 0; j < frames; ++j) {
            const int end = (j + 1) * m_hop;
            const int m = std::max(0, w - end);
            for (int i = 0; i < m; ++i) {
                m_time[i] = history[overlap - m + i] * m_analysisWindow[i];
            }
            const float* in = inputs[c] + (m + end - w);
            for (int i = m; i < w; ++i) {
                m_time[i] = in[i - m] * m_analysisWindow[i];
            }
            m_fft.Forward(m_time.data(), outputs[c] + static_cast<std::size_t>(j) * (m_fftSize + 2));
        }
        float* h = m_history[c].data();
        if (overlap > n) {
            std::memmove(h, h + n, sizeof(float) * (overlap - n));
        }
        const int fresh = std::min(n, overlap);
        std::memcpy(h + overlap - fresh, inputs[c] + n - fresh, sizeof(float) * fresh);
    }
}

void STFTProcessor::Synthesise(float* const* outputs, int n, const float* const* inputs)
{
    if (m_hop <= 0 || m_fftSize <= 0) {
        return;
    }
    if (m_iterative) {
        SynthesiseIterative(outputs, n, inputs);
        return;
    }
    const int nfft = m_fftSize;
    const int overlap = m_overlap;
    const int frames = n / m_hop;
    for (int c = 0; c < m_channels; ++c) {
        float* out = outputs[c];
        float* acc = m_accumulator[c].data();
        const int b = std::min(n, overlap);
        std::memcpy(out, acc, sizeof(float) * b);
        std::fill(out + b, out + n, 0.0f);
        if (n < overlap) {
            std::memmove(acc, acc + n, sizeof(float) * (overlap - n));
        }
        std::fill(acc + overlap - b, acc + overlap, 0.0f);
        for (int j = 0; j < frames; ++j) {
            m_fft.Inverse(inputs[c] + static_cast<std::size_t>(j) * (nfft + 2), m_time.data());
            const int d = std::min(nfft, n - j * m_hop);
            float* o = out + j * m_hop;
            for (int k = 0; k < d; ++k) {
                o[k] += m_time[k] * m_synthesisWindow[k];
            }
            for (int k = 0; k < nfft - d; ++k) {
                acc[k] += m_time[d + k] * m_synthesisWindow[d + k];
            }
        }
    }
}

void STFTProcessor::SynthesiseIterative(float* const* outputs, int n, const float* const* inputs)
{
    const int nfft = m_fftSize;
    const int hop = m_hop;
    const int bins = nfft / 2 + 1;
    const int f = m_ringFrames;
    const int sources = SourceChannels();
    const int frames = n / hop;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < m_channels; ++c) {
            const float* in = inputs[c] + static_cast<std::size_t>(i) * (nfft + 2);
            float* slot = Spectrum(c, m_ringSlot);
            std::memcpy(slot, in, sizeof(float) * (nfft + 2));
            if (c < sources) {
                float* target = m_targets[c + m_channels * m_ringSlot].data();
                IPP::Magnitude(bins, Bins(slot), target);
                IPP::AddC(bins, target, 1e-12f);
            }
        }
        m_ringSlot = (m_ringSlot + 1) % f;
        for (int p = 0; p < m_iterations; ++p) {
            auto& latestSet = (p % 2 == 1) ? m_magsOdd : m_magsEven;
            auto& previousSet = (p % 2 == 1) ? m_magsEven : m_magsOdd;
            for (int k = 0; k < sources; ++k) {
                std::memcpy(m_stretch.data(), m_accumulator[k].data(), sizeof(float) * (nfft - hop));
                std::fill(m_stretch.begin() + (nfft - hop), m_stretch.begin() + (nfft - hop + hop * f), 0.0f);
                for (int l = 0; l < f; ++l) {
                    const int x = k + m_channels * ((m_ringSlot + l) % f);
                    if (l <= m_lookahead || (p == 0 && l == f - 1)) {
                        m_fft.Inverse(m_spectra[x].data(), m_frames[x].data());
                        IPP::Mul(nfft, m_synthesisWindow.data(), m_frames[x].data());
                    }
                    IPP::Add(nfft, m_frames[x].data(), m_stretch.data() + l * hop);
                }
                for (int l = 0; l <= m_lookahead && l < f; ++l) {
                    const int x = k + m_channels * ((m_ringSlot + l) % f);
                    const int y = k + m_channels * l;
                    IPP::Mul(nfft, m_stretch.data() + l * hop, m_analysisWindow.data(), m_time.data());
                    float* spectrum = m_spectra[x].data();
                    m_fft.Forward(m_time.data(), spectrum);
                    float* latest = latestSet[y].data();
                    float* previous = previousSet[y].data();
                    const float* target = m_targets[x].data();
                    IPP::Magnitude(bins, Bins(spectrum), latest);
                    IPP::AddC(bins, latest, 1e-12f);
                    for (int b = 0; b < bins; ++b) {
                        const float g = p == 0 ? target[b] / latest[b]
                                               : (target[b] + 0.99f * (latest[b] - previous[b])) / latest[b];
                        previous[b] = g;
                        spectrum[2 * b] *= g;
                        spectrum[2 * b + 1] *= g;
                    }
                }
            }
            if (m_groups != 0) {
                const int perGroup = m_channels / m_groups - 1;
                for (int g = 0; g < m_groups; ++g) {
                    for (int l = 0; l <= m_lookahead && l < f; ++l) {
                        const int z = g + m_channels * ((m_ringSlot + l) % f);
                        const float* mixture = m_spectra[z + perGroup * m_groups].data();
                        for (int b = 0; b < 2 * bins; ++b) {
                            m_residual[b] = -mixture[b];
                        }
                        std::fill(m_gains.begin(), m_gains.end(), 1e-19f);
                        for (int m = 0; m < perGroup; ++m) {
                            const float* s = m_spectra[z + m * m_groups].data();
                            for (int b = 0; b < bins; ++b) {
                                m_residual[2 * b] += s[2 * b];
                                m_residual[2 * b + 1] += s[2 * b + 1];
                                m_gains[b] += std::sqrt(s[2 * b] * s[2 * b] + s[2 * b + 1] * s[2 * b + 1]);
                            }
                        }
                        for (int m = 0; m < perGroup; ++m) {
                            float* s = m_spectra[z + m * m_groups].data();
                            for (int b = 0; b < bins; ++b) {
                                const float w =
                                    std::sqrt(s[2 * b] * s[2 * b] + s[2 * b + 1] * s[2 * b + 1]) / m_gains[b];
                                s[2 * b] -= w * m_residual[2 * b];
                                s[2 * b + 1] -= w * m_residual[2 * b + 1];
                            }
                        }
                    }
                }
            }
        }
        for (int c = 0; c < sources; ++c) {
            float* out = outputs[c] + static_cast<std::size_t>(i) * hop;
            float* acc = m_accumulator[c].data();
            const int overlap = m_overlap;
            std::memcpy(out, acc, sizeof(float) * std::min(hop, overlap));
            if (hop > overlap) {
                std::fill(out + overlap, out + hop, 0.0f);
            }
            if (overlap > hop) {
                std::memmove(acc, acc + hop, sizeof(float) * (overlap - hop));
            }
            std::fill(acc + std::max(0, overlap - hop), acc + overlap, 0.0f);
            m_fft.Inverse(Spectrum(c, m_ringSlot), m_time.data());
            for (int k = 0; k < hop; ++k) {
                out[k] += m_time[k] * m_synthesisWindow[k];
            }
            for (int k = 0; k < nfft - hop; ++k) {
                acc[k] += m_time[hop + k] * m_synthesisWindow[hop + k];
            }
        }
    }
}

int STFTProcessor::FFTSizeForDuration(float seconds, float rate)
{
    int n = 8;
    const float needed = rate * (seconds * 0.7f);
    while (needed > static_cast<float>(n) && n < (1 << 30)) {
        n *= 2;
    }
    return n;
}

int STFTProcessor::HopForDuration(float seconds, float rate, unsigned overlapFactor)
{
    return FFTSizeForDuration(seconds, rate) / static_cast<int>(std::max(overlapFactor, 1u));
}

int STFTProcessor::LatencyForSize(int fftSize, unsigned overlapFactor, bool iterative)
{
    const int k = static_cast<int>(std::max(overlapFactor, 1u));
    return fftSize + (fftSize / k) * (iterative ? k - 1 : -1);
}

int STFTProcessor::LatencyForDuration(float seconds, float rate, unsigned overlapFactor, bool iterative)
{
    return LatencyForSize(FFTSizeForDuration(seconds, rate), overlapFactor, iterative);
}

} // namespace DSP
